/*
 * Turns Oracle names, pseudo-columns, functions and operators into their SQLite forms by passing a
 * token list through small steps. A step that changes the number of tokens builds a new list and
 * moves it over the old one, while a step that swaps one token for another edits in place.
 * Replacement tokens made through withPlace inherit the spacing and position of the token they
 * stand for. rewriteExpressions chains the steps, each working on the result of the one before,
 * and an unknown called routine or an unsupported TRIM form ends the translation with a
 * TranslationError.
 */
#include "translate_rewrites.h"

#include "oracle_dialect.h"
#include "translate_syntax.h"

#include <array>
#include <utility>

namespace tavro::data::translate {

namespace {

// Decides from the single token before the name whether a table is expected there. DELETE is in
// the list because Oracle allows DELETE schema.table without FROM.
bool inTablePosition(TokenSpan t, std::size_t i) {
    if (i == 0)
        return false;
    const Token& previous = t[i - 1];
    return isWord(previous, "INTO") || isWord(previous, "TABLE") || isWord(previous, "UPDATE") ||
           isWord(previous, "FROM") || isWord(previous, "JOIN") || isWord(previous, "DELETE");
}

// A quoted schema is upper-cased before the catalog is asked, so "Abc" is looked up as ABC; the
// name of an unquoted token is used as it stands.
std::string schemaOf(const Token& t) {
    return t.kind == TokenKind::QuotedIdentifier ? upperCase(t.name) : t.name;
}

Token withPlace(Token token, const Token& original) {
    token.space = original.space;
    token.position = original.position;
    return token;
}

} // namespace

void mapNamesAndRoutines(Tokens& tokens, const Catalog& catalog, RoutineCalls calls) {
    const TokenSpan t(tokens);
    Tokens out;
    out.reserve(tokens.size() + 8);
    for (std::size_t i = 0; i < t.size();) {
        const Token& first = t[i];
        // A part that follows a dot belongs to a name already begun, so it must not start another
        // one.
        const bool startsName =
            (first.kind == TokenKind::Identifier || first.kind == TokenKind::QuotedIdentifier) &&
            !(i > 0 && isOperator(t[i - 1], "."));
        const DottedName name = startsName ? readDottedName(t, i) : DottedName{};
        if (!startsName || name.size() < 2) {
            out.push_back(first);
            ++i;
            continue;
        }
        const bool called = name.end < t.size() && isOperator(t[name.end], "(");
        // In a table position the routine lookup is skipped. Otherwise INSERT INTO S.T (A, B)
        // would look like a call of S.T and fail as an unknown routine.
        if (calls == RoutineCalls::Resolve && !inTablePosition(t, i)) {
            if (auto routine = resolveRoutine(catalog, t, name)) {
                out.push_back(withPlace(makeIdentifier(routine->sqlName), first));
                if (!called) {
                    out.push_back(makeOperator("("));
                    out.push_back(makeOperator(")"));
                }
                // Only the name is consumed. Parentheses and arguments present in the source are
                // handled by the next turns of the loop, so names inside the arguments are mapped
                // too.
                i = name.end;
                continue;
            }
            if (called)
                throw TranslationError("unknown package routine " + dottedText(t, name));
        }
        const std::string schema = schemaOf(first);
        // Schema and table merge into one quoted token and the rest is copied: S.T.C becomes
        // "S.T".C. With four or more parts, or an unknown schema, the tokens are copied unchanged.
        if (name.size() <= 3 && catalog.isSchema(schema)) {
            const Token& table = t[name.parts[1]];
            out.push_back(withPlace(makeQuoted(schema + "." + table.name), first));
            for (std::size_t j = name.parts[1] + 1; j < name.end; ++j)
                out.push_back(t[j]);
        } else {
            for (std::size_t j = i; j < name.end; ++j)
                out.push_back(t[j]);
        }
        i = name.end;
    }
    tokens = std::move(out);
}

void rewritePseudoColumns(Tokens& tokens) {
    Tokens out;
    out.reserve(tokens.size() + 8);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool pseudo = isWord(t, "SYSDATE") || isWord(t, "USER");
        const bool qualified = i > 0 && isOperator(tokens[i - 1], ".");
        const bool followed =
            i + 1 < tokens.size() && (isOperator(tokens[i + 1], "(") || isOperator(tokens[i + 1], "."));
        // A word directly after a complete operand is an alias without AS, as in SELECT X USER,
        // and has to stay a name.
        const bool alias = i > 0 && (isWord(tokens[i - 1], "AS") || endsOperand(tokens[i - 1]));
        if (!pseudo || qualified || followed || alias) {
            out.push_back(t);
            continue;
        }
        const std::string_view function = t.name == "SYSDATE" ? dialect::kSysdate : dialect::kUser;
        out.push_back(withPlace(makeIdentifier(function), t));
        out.push_back(makeOperator("("));
        out.push_back(makeOperator(")"));
    }
    tokens = std::move(out);
}

namespace {

// Expects the index of the opening parenthesis. The top-level search for FROM also catches
// TRIM('x' FROM C), which has no keyword, while a FROM nested in a sub-select argument does not
// count.
void checkTrimForm(TokenSpan t, std::size_t open) {
    const std::size_t close = closingParen(t, open);
    const TokenSpan arguments = t.subspan(open + 1, close - open - 1);
    const bool keyword =
        !arguments.empty() &&
        (isWord(arguments[0], "LEADING") || isWord(arguments[0], "TRAILING") || isWord(arguments[0], "BOTH"));
    if (keyword || findTopLevel(arguments, "FROM") != npos)
        throw TranslationError("TRIM(LEADING|TRAILING|BOTH ... FROM ...) is not supported");
}

} // namespace

void rewriteBuiltinFunctions(Tokens& tokens) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> builtins = {{
        {"DECODE", dialect::kDecode},
        {"NVL", dialect::kNvl},
        {"LPAD", dialect::kLpad},
        {"RPAD", dialect::kRpad},
        {"SUBSTR", dialect::kSubstr},
        {"TRIM", dialect::kTrim},
        {"LTRIM", dialect::kLtrim},
        {"RTRIM", dialect::kRtrim},
        {"UPPER", dialect::kUpper},
        {"LOWER", dialect::kLower},
        {"TO_DATE", dialect::kToDate},
        {"TO_CHAR", dialect::kToChar},
        {"TO_NUMBER", dialect::kToNumber},
        {"TRUNC", dialect::kTrunc},
        {"LENGTH", dialect::kLength},
        {"INSTR", dialect::kInstr},
    }};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& t = tokens[i];
        // Only an unquoted name directly before '(' is a built-in call; a column called LENGTH or
        // a member after a dot keeps its name.
        if (t.kind != TokenKind::Identifier || i + 1 >= tokens.size() || !isOperator(tokens[i + 1], "(") ||
            (i > 0 && isOperator(tokens[i - 1], ".")))
            continue;
        for (const auto& [oracle, sqlite] : builtins) {
            if (t.name != oracle)
                continue;
            if (oracle == "TRIM")
                checkTrimForm(tokens, i + 1);
            t = withPlace(makeIdentifier(sqlite), t);
            break;
        }
    }
}

void rewriteEmptyLiterals(Tokens& tokens) {
    for (Token& t : tokens) {
        // Compares the whole literal with its quotes, so ' ' and '''' stay strings.
        if (t.kind == TokenKind::String && t.text == "''")
            t = withPlace(makeIdentifier("NULL"), t);
    }
}

void rewriteSetOperators(Tokens& tokens) {
    for (Token& t : tokens) {
        if (isWord(t, "MINUS"))
            t = withPlace(makeIdentifier("EXCEPT"), t);
    }
}

void rewriteDivision(Tokens& tokens) {
    Tokens out;
    out.reserve(tokens.size() + 8);
    for (const Token& t : tokens) {
        if (!isOperator(t, "/")) {
            out.push_back(t);
            continue;
        }
        // The multiplication goes before the slash so that the left operand is already a real
        // number when the division runs: 7 / 2 becomes 7 * 1.0 / 2, which gives 3.5 and not 3.
        // Both operators have equal precedence and group from the left, so longer chains keep
        // their meaning.
        out.push_back(withPlace(makeOperator("*"), t));
        if (out.back().space.empty())
            out.back().space = " ";
        out.push_back(makeNumber("1.0"));
        Token slash = t;
        slash.space = " ";
        out.push_back(std::move(slash));
    }
    tokens = std::move(out);
}

Tokens rewriteExpressions(Tokens tokens, const Catalog& catalog) {
    mapNamesAndRoutines(tokens, catalog);
    rewritePseudoColumns(tokens);
    rewriteBuiltinFunctions(tokens);
    rewriteEmptyLiterals(tokens);
    rewriteSetOperators(tokens);
    // This step returns a new list instead of editing its argument, so the division step must work
    // on that result.
    Tokens concatenated = rewriteConcatenation(tokens);
    rewriteDivision(concatenated);
    return concatenated;
}

} // namespace tavro::data::translate
