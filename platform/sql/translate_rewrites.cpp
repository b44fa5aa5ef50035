/*
 * Turns Oracle names, functions and operators into their SQLite form on a flat token list.
 * rewriteExpressions offers the token at the cursor to the word rewrites in turn: the first that
 * applies appends its replacement and moves the cursor, otherwise the token is copied unchanged.
 * The result then goes through the operator passes and ends with the comparisons. mapNames runs
 * the dotted-name step alone, with routine calls ignored. The first token of a replacement takes
 * over the spacing and source position of the token it stands for.
 */
#include "translate_rewrites.h"

#include "oracle_dialect.h"
#include "translate_syntax.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavro::data::translate {

namespace {

// After one of these words a dotted name is a table, so rewriteDottedName must not look it up as a
// routine. In INSERT INTO hr.emp (id) the name is followed by '(' and would otherwise be reported
// as an unknown package routine.
bool inTablePosition(TokenSpan t, std::size_t i) {
    if (i == 0)
        return false;
    const Token& previous = t[i - 1];
    return isWord(previous, "INTO") || isWord(previous, "TABLE") || isWord(previous, "UPDATE") ||
           isWord(previous, "FROM") || isWord(previous, "JOIN") || isWord(previous, "DELETE");
}

// A quoted schema is upper-cased too, so "hr".emp and hr.emp lead to the same catalog schema.
std::string schemaOf(const Token& t) {
    return t.kind == TokenKind::QuotedIdentifier ? upperCase(t.name) : std::string(t.name);
}

Token withPlace(Token token, const Token& original) {
    token.space = original.space;
    token.position = original.position;
    return token;
}

} // namespace

bool rewriteDottedName(TokenSpan t, std::size_t& i, Tokens& out, const Catalog& catalog, RoutineCalls calls) {
    const Token& first = t[i];
    // A name is read from its first part only; after a dot the cursor stands inside a longer name.
    if ((first.kind != TokenKind::Identifier && first.kind != TokenKind::QuotedIdentifier) ||
        (i > 0 && isOperator(t[i - 1], ".")))
        return false;
    const DottedName name = readDottedName(t, i);
    if (name.size() < 2)
        return false;
    const bool called = name.end < t.size() && isOperator(t[name.end], "(");
    // Routines are tried before tables because schema.routine has the same shape as schema.table.
    if (calls == RoutineCalls::Resolve && !inTablePosition(t, i)) {
        if (auto routine = resolveRoutine(catalog, t, name)) {
            out.push_back(withPlace(makeIdentifier(routine->sqlName), first));
            // Oracle lets a routine without arguments be called bare, but SQLite needs the
            // parentheses. When the source has them, they are still ahead of the cursor and the
            // caller copies them.
            if (!called) {
                out.push_back(makeOperator("("));
                out.push_back(makeOperator(")"));
            }
            i = name.end;
            return true;
        }
        if (called)
            throw TranslationError("unknown package routine " + dottedText(t, name));
    }
    const std::string schema = schemaOf(first);
    // Schema and table melt into one quoted identifier and the rest is copied: hr.emp.name becomes
    // "HR.EMP" followed by .name. Names of four or more parts, or with an unknown schema, pass
    // through as they are.
    if (name.size() <= 3 && catalog.isSchema(schema)) {
        const Token& table = t[name.part(1)];
        out.push_back(withPlace(makeQuoted(schema + "." + std::string(table.name)), first));
        for (std::size_t j = name.part(1) + 1; j < name.end; ++j)
            out.push_back(t[j]);
    } else {
        for (std::size_t j = i; j < name.end; ++j)
            out.push_back(t[j]);
    }
    i = name.end;
    return true;
}

bool rewritePseudoColumn(TokenSpan t, std::size_t& i, Tokens& out) {
    const Token& token = t[i];
    if (!isWord(token, "SYSDATE") && !isWord(token, "USER"))
        return false;
    const bool qualified = i > 0 && isOperator(t[i - 1], ".");
    const bool followed = i + 1 < t.size() && (isOperator(t[i + 1], "(") || isOperator(t[i + 1], "."));
    // In SELECT id user the word follows a complete operand, so it is an alias and must stay a
    // name.
    const bool alias = i > 0 && (isWord(t[i - 1], "AS") || endsOperand(t[i - 1]));
    if (qualified || followed || alias)
        return false;
    const std::string_view function = token.name == "SYSDATE" ? dialect::kSysdate : dialect::kUser;
    out.push_back(withPlace(makeIdentifier(function), token));
    out.push_back(makeOperator("("));
    out.push_back(makeOperator(")"));
    ++i;
    return true;
}

namespace {

void checkTrimForm(TokenSpan t, std::size_t open) {
    const std::size_t close = closingParen(t, open);
    const TokenSpan arguments = t.subspan(open + 1, close - open - 1);
    // Both tests are needed: TRIM('0' FROM x) has no leading keyword, and is caught by its
    // top-level FROM.
    const bool keyword =
        !arguments.empty() &&
        (isWord(arguments[0], "LEADING") || isWord(arguments[0], "TRAILING") || isWord(arguments[0], "BOTH"));
    if (keyword || findTopLevel(arguments, "FROM") != npos)
        throw TranslationError("TRIM(LEADING|TRAILING|BOTH ... FROM ...) is not supported");
}

} // namespace

bool rewriteBuiltinFunction(TokenSpan t, std::size_t& i, Tokens& out) {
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
    const Token& token = t[i];
    // Without a following '(' the word may be a column called LENGTH, and after a dot it belongs
    // to a qualified name; both are left alone.
    if (token.kind != TokenKind::Identifier || i + 1 >= t.size() || !isOperator(t[i + 1], "(") ||
        (i > 0 && isOperator(t[i - 1], ".")))
        return false;
    for (const auto& [oracle, sqlite] : builtins) {
        if (token.name != oracle)
            continue;
        if (oracle == "TRIM")
            checkTrimForm(t, i + 1);
        out.push_back(withPlace(makeIdentifier(sqlite), token));
        ++i;
        return true;
    }
    return false;
}

bool rewriteEmptyLiteral(TokenSpan t, std::size_t& i, Tokens& out) {
    if (t[i].kind != TokenKind::String || t[i].text != "''")
        return false;
    out.push_back(withPlace(makeIdentifier("NULL"), t[i]));
    ++i;
    return true;
}

bool rewriteSetOperator(TokenSpan t, std::size_t& i, Tokens& out) {
    if (!isWord(t[i], "MINUS"))
        return false;
    out.push_back(withPlace(makeIdentifier("EXCEPT"), t[i]));
    ++i;
    return true;
}

Tokens mapNames(TokenSpan t, const Catalog& catalog) {
    Tokens out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        if (!rewriteDottedName(t, i, out, catalog, RoutineCalls::Ignore))
            out.push_back(t[i++]);
    }
    return out;
}

Tokens rewriteExpressions(Tokens tokens, const Catalog& catalog) {
    Tokens words;
    {
        // The view lives in this inner block so that it is gone before the tokens it points into
        // are released.
        const TokenSpan t(tokens);
        words.reserve(t.size() + t.size() / 8 + 8);
        for (std::size_t i = 0; i < t.size();) {
            if (rewriteDottedName(t, i, words, catalog) || rewritePseudoColumn(t, i, words) ||
                rewriteBuiltinFunction(t, i, words) || rewriteEmptyLiteral(t, i, words) ||
                rewriteSetOperator(t, i, words))
                continue;
            words.push_back(t[i++]);
        }
    }
    Tokens().swap(tokens);
    // Each pass reads the output of the one before, so the order matters. A pass is skipped when
    // its operator does not occur, which spares a copy of the whole list.
    if (std::any_of(words.begin(), words.end(), [](const Token& t) { return isOperator(t, "||"); }))
        words = rewriteConcatenation(words);
    if (std::any_of(words.begin(), words.end(),
                    [](const Token& t) { return isOperator(t, "+") || isOperator(t, "-"); }))
        words = rewriteAdditive(words);
    if (std::any_of(words.begin(), words.end(), [](const Token& t) { return isOperator(t, "/"); }))
        words = rewriteDivision(words);
    return rewriteComparisons(words, catalog);
}

} // namespace tavro::data::translate
