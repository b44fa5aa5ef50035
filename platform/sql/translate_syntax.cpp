/*
 * Answers structural questions about a token sequence by index, leaving the tokens as they are:
 * where a parenthesis or CASE closes, where a keyword or comma stands at the current level, what a
 * dotted name denotes. Scans stay on one level by jumping from a '(' to the index closingParen
 * returns, so they rely on balanced input, which checkParentheses establishes by throwing
 * otherwise. readAtoms builds on these scans to cut an expression into operands and operators.
 * Results are indexes or subspans into the caller's tokens and lose their meaning once that
 * sequence changes.
 */
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

void checkParentheses(TokenSpan tokens) {
    // One entry per open '(' (true) or CASE (false). Refused before any rewrite: the rewrites walk
    // each level again, and the translated expression nests at least as deeply.
    std::vector<std::pair<bool, std::size_t>> open;
    // The size is tested before the push, so 100 open entries are accepted and the 101st throws.
    // CASE shares the limit with parentheses because both take an entry on the one stack.
    auto enter = [&](bool paren, const Token& t) {
        if (open.size() >= kMaxNestingDepth)
            throw TranslationError("expression nested too deeply: more than " +
                                   std::to_string(kMaxNestingDepth) +
                                   (paren ? " levels of parentheses" : " levels of CASE and parentheses") +
                                   " at position " + std::to_string(t.position));
        open.emplace_back(paren, t.position);
    };
    for (const Token& t : tokens) {
        if (isOperator(t, "(")) {
            enter(true, t);
        } else if (isWord(t, "CASE")) {
            enter(false, t);
        } else if (isWord(t, "END")) {
            if (!open.empty() && !open.back().first)
                open.pop_back(); // an END of a block closes no CASE
        } else if (isOperator(t, ")")) {
            while (!open.empty() && !open.back().first)
                open.pop_back(); // a CASE without END: reported by the rewrite that reads it
            if (open.empty())
                throw TranslationError("unexpected ')' at position " + std::to_string(t.position));
            open.pop_back();
        }
    }
    // Dropping leftover CASE entries leaves an unclosed '(' on top, if there is one. For "( CASE"
    // the error then names position 1, the parenthesis, and not the CASE.
    while (!open.empty() && !open.back().first)
        open.pop_back();
    if (!open.empty())
        throw TranslationError("missing ')' for the '(' at position " + std::to_string(open.back().second));
}

// `open` must index a '(', since the count starts there. In "( a ( b ) )" the depth runs 1, 2, 1,
// 0 and index 5 is returned.
std::size_t closingParen(TokenSpan tokens, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (isOperator(tokens[i], "("))
            ++depth;
        else if (isOperator(tokens[i], ")") && --depth == 0)
            return i;
    }
    throw TranslationError("missing ')'");
}

// On a '(' the index jumps to its ')' and the loop steps past it, so the FROM of a sub-select is
// not found. A ')' does not stop the scan, so the span should end where the level ends.
std::size_t findTopLevel(TokenSpan tokens, std::string_view word, std::size_t from) {
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (isOperator(tokens[i], "("))
            i = closingParen(tokens, i);
        else if (isWord(tokens[i], word))
            return i;
    }
    return npos;
}

// "a, f(b, c)" gives two pieces, "a" and "f(b, c)". A trailing comma leaves an empty last piece.
// The pieces are views, so the caller's tokens must outlive them.
std::vector<TokenSpan> splitTopLevelCommas(TokenSpan tokens) {
    std::vector<TokenSpan> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (isOperator(tokens[i], "(")) {
            i = closingParen(tokens, i);
        } else if (isOperator(tokens[i], ",")) {
            pieces.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(tokens.subspan(start));
    return pieces;
}

bool opensQuery(TokenSpan tokens, std::size_t open) {
    if (open + 1 >= tokens.size() || !isOperator(tokens[open], "("))
        return false;
    const Token& first = tokens[open + 1];
    if (isWord(first, "SELECT") || isWord(first, "WITH"))
        return true;
    // ((SELECT ...) UNION (SELECT ...))
    if (!opensQuery(tokens, open + 1))
        return false;
    // The recursive call has already shown that this token is a '('. What follows its ')' decides:
    // "((SELECT 1) + 2)" is arithmetic on a scalar sub-select, so the outer '(' opens no query.
    const std::size_t close = closingParen(tokens, open + 1);
    if (close + 1 >= tokens.size())
        return false;
    const Token& after = tokens[close + 1];
    return isWord(after, "UNION") || isWord(after, "MINUS") || isWord(after, "INTERSECT") ||
           isWord(after, "EXCEPT");
}

bool startsQuery(TokenSpan tokens) {
    if (tokens.empty())
        return false;
    return isWord(tokens[0], "SELECT") || isWord(tokens[0], "WITH") || opensQuery(tokens, 0);
}

bool isNamePart(const Token& token) {
    return token.kind == TokenKind::QuotedIdentifier ||
           (token.kind == TokenKind::Identifier && !isReserved(token));
}

// The token at `i` is taken unchecked, and later parts are tested by kind alone, so a reserved
// word after a dot still counts as a part. "A.B.*" from index 0 ends at 3, because '*' is an
// operator.
DottedName readDottedName(TokenSpan tokens, std::size_t i) {
    std::size_t j = i + 1;
    while (j + 1 < tokens.size() && isOperator(tokens[j], ".") &&
           (tokens[j + 1].kind == TokenKind::Identifier || tokens[j + 1].kind == TokenKind::QuotedIdentifier))
        j += 2;
    return DottedName{i, j};
}

std::string dottedText(TokenSpan tokens, const DottedName& name) {
    std::string text;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (k)
            text += '.';
        text += tokens[name.part(k)].name;
    }
    return text;
}

namespace {
// Unquoted names are already upper case in `name`; a quoted one keeps its case and is folded here
// so that it can match a schema.
std::string schemaCandidate(const Token& t) {
    return t.kind == TokenKind::QuotedIdentifier ? upperCase(t.name) : std::string(t.name);
}
} // namespace

std::optional<RoutineInfo> resolveRoutine(const Catalog& catalog, TokenSpan tokens, const DottedName& name) {
    if (name.size() == 3) {
        return catalog.routine(schemaCandidate(tokens[name.part(0)]), tokens[name.part(1)].name,
                               tokens[name.part(2)].name);
    }
    if (name.size() == 2) {
        const std::string first = schemaCandidate(tokens[name.part(0)]);
        const std::string_view second = tokens[name.part(1)].name;
        // A stand-alone routine of the schema comes first. When the schema has none of that name,
        // the first part is tried as a package, so a package named like a schema is still found.
        if (catalog.isSchema(first)) {
            if (auto routine = catalog.routine(first, "", second))
                return routine;
        }
        return catalog.routine("", tokens[name.part(0)].name, second);
    }
    return std::nullopt;
}

// Two parts whose first is no schema, and names of three or more parts, give the empty text. The
// table part is used as its token holds it, so a quoted table keeps its case.
std::string sqliteTableName(const Catalog& catalog, TokenSpan tokens, const DottedName& name) {
    if (name.size() == 1)
        return std::string(tokens[name.part(0)].name);
    if (name.size() == 2) {
        const std::string schema = schemaCandidate(tokens[name.part(0)]);
        if (catalog.isSchema(schema))
            return schema + "." + std::string(tokens[name.part(1)].name);
    }
    return {};
}

// Names compare without ':' and in upper case, so :id and :ID give one entry.
std::vector<std::string> collectParameters(TokenSpan tokens) {
    std::vector<std::string> names;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Parameter && std::find(names.begin(), names.end(), t.name) == names.end())
            names.emplace_back(t.name);
    }
    return names;
}

// `start` must index a CASE. Nested ones raise the depth: "CASE WHEN a THEN CASE WHEN b THEN 1 END
// END" runs 1, 2, 1, 0 and returns the last END. Parenthesised groups are skipped whole.
std::size_t caseEnd(TokenSpan t, std::size_t start) {
    int depth = 0;
    for (std::size_t i = start; i < t.size(); ++i) {
        if (isOperator(t[i], "("))
            i = closingParen(t, i);
        else if (isWord(t[i], "CASE"))
            ++depth;
        else if (isWord(t[i], "END") && --depth == 0)
            return i;
    }
    throw TranslationError("CASE without END at position " + std::to_string(t[start].position));
}

namespace {

// One past the last token of the primary that starts with the name at `i`: its qualifiers,
// arguments, outer-join marker and OVER clause.
std::size_t primaryEnd(TokenSpan t, std::size_t i) {
    // The optional parts are tried in the order the syntax allows them, each starting where the
    // one before it ended. "SUM(x) OVER (ORDER BY y)" is therefore one primary, and so is
    // "t.c(+)".
    std::size_t j = readDottedName(t, i).end;
    if (j + 1 < t.size() && isOperator(t[j], ".") && isOperator(t[j + 1], "*"))
        j += 2;
    if (j < t.size() && isOperator(t[j], "("))
        j = closingParen(t, j) + 1;
    if (j < t.size() && t[j].kind == TokenKind::OuterJoinMarker)
        ++j;
    if (j + 1 < t.size() && isWord(t[j], "OVER") && isOperator(t[j + 1], "("))
        j = closingParen(t, j + 1) + 1;
    return j;
}

} // namespace

// The atoms cover the tokens without gaps. "a.b || f(1) + 2" has ten tokens and gives the ranges
// 0-3, 3-4, 4-8, 8-9 and 9-10: Primary, Concat, Primary, Arithmetic, Primary.
std::vector<Atom> readAtoms(TokenSpan t) {
    std::vector<Atom> atoms;
    atoms.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const Token& token = t[i];
        Atom atom{AtomKind::Other, i, i + 1};
        if (isOperator(token, "(")) {
            atom.kind = AtomKind::Primary;
            atom.end = closingParen(t, i) + 1;
        } else if (isWord(token, "CASE")) {
            atom.kind = AtomKind::Case;
            atom.end = caseEnd(t, i) + 1;
        } else if (isWord(token, "NULL") || token.kind == TokenKind::String ||
                   token.kind == TokenKind::Number || token.kind == TokenKind::Parameter) {
            // NULL needs its own test because it is a reserved word, which isNamePart refuses.
            atom.kind = AtomKind::Primary;
        } else if (isNamePart(token)) {
            atom.kind = AtomKind::Primary;
            atom.end = primaryEnd(t, i);
        } else if (isOperator(token, "||")) {
            atom.kind = AtomKind::Concat;
        } else if (isOperator(token, "+") || isOperator(token, "-") || isOperator(token, "*") ||
                   isOperator(token, "/") || isOperator(token, "%")) {
            // The kind follows from the token alone: a sign before a number or the '*' of a select
            // list is Arithmetic too.
            atom.kind = AtomKind::Arithmetic;
        }
        atoms.push_back(atom);
        // `end` is at least one past `begin` in each branch, so the loop moves forward.
        i = atom.end;
    }
    return atoms;
}

} // namespace tavro::data::translate
