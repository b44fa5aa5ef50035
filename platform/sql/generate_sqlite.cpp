// The SQLite generator: the rewritten tokens are the SQLite statement, except the conversions that
// depend on a value known only when the statement runs (dialect::kImplicitAs).

#include "oracle_dialect.h"
#include "translate_generate.h"
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

namespace {

// ora_implicit_as(x, a) -> CASE WHEN typeof(a) IN ('integer', 'real') THEN ora_implicit_number(x)
// WHEN a GLOB '<ISO date-time>' THEN ora_implicit_date(x) ELSE x END. The rewrite writes it only
// with a short operand `a` free of sub-selects and CASE, so `a` is copied, never nested.
bool isImplicitAs(const Token& t) {
    // The constant is lower case while identifier tokens are compared in upper case, so it is
    // upper-cased once, on the first call, and kept.
    static const std::string name = upperCase(dialect::kImplicitAs);
    return t.kind == TokenKind::Identifier && t.name == name;
}

// Makes one pass over the tokens: each call found is replaced by its CASE, and other tokens are
// copied as they stand. In the result `x` appears three times and `a` twice.
Tokens implicitAs(const Tokens& t) {
    Tokens out;
    out.reserve(t.size() + 32);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The name counts as a call only when "(" follows; the size test comes first so that a
        // name at the very end does not read past the tokens.
        if (!(isImplicitAs(t[i]) && i + 1 < t.size() && isOperator(t[i + 1], "("))) {
            out.push_back(t[i]);
            continue;
        }
        const std::size_t close = closingParen(t, i + 1);
        // The span leaves out both parentheses: with the name at 4, "(" at 5 and ")" at 11, it
        // starts at 6 and takes 11 - 4 - 2 = 5 tokens, 6 to 10.
        const auto arguments = splitTopLevelCommas(TokenSpan(t).subspan(i + 2, close - i - 2));
        if (arguments.size() != 2 || arguments[0].empty() || arguments[1].empty())
            throw TranslationError("malformed implicit conversion at position " +
                                   std::to_string(t[i].position));
        // Writes `x` inside a call of `function`, or bare when the name is empty. Only the first
        // copied token has its spacing changed: none after "(", one blank after ELSE. That token
        // exists because empty arguments were refused above.
        auto value = [&](std::string_view function) {
            if (!function.empty()) {
                out.push_back(makeIdentifier(function));
                out.push_back(makeOperator("("));
            }
            const std::size_t first = out.size();
            append(out, arguments[0]);
            out[first].space = function.empty() ? " " : "";
            if (!function.empty())
                out.push_back(makeOperator(")"));
        };
        // Writes a copy of `a`, with the spacing its place needs: "" just after "(", " " after
        // WHEN.
        auto other = [&](std::string_view space) {
            const std::size_t first = out.size();
            append(out, arguments[1]);
            out[first].space = space;
        };
        // CASE takes over the spacing of the name it replaces, so the text before the call still
        // joins up as it did.
        out.push_back(makeIdentifier("CASE", t[i].space));
        out.push_back(makeIdentifier("WHEN"));
        out.push_back(makeIdentifier("typeof"));
        out.push_back(makeOperator("("));
        other("");
        out.push_back(makeOperator(")"));
        out.push_back(makeIdentifier("IN"));
        out.push_back(makeOperator("(", " "));
        out.push_back(makeString("integer", ""));
        out.push_back(makeOperator(","));
        out.push_back(makeString("real"));
        out.push_back(makeOperator(")"));
        out.push_back(makeIdentifier("THEN"));
        value(dialect::kImplicitNumber);
        out.push_back(makeIdentifier("WHEN"));
        other(" ");
        out.push_back(makeIdentifier("GLOB"));
        // GLOB must match the whole text, one digit per bracket: '2026-12-15 08:30:00' matches,
        // '2026-12-15' does not and falls to ELSE. A NULL `a` satisfies neither WHEN, so `x`
        // passes unchanged there too.
        out.push_back(
            makeString("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
        out.push_back(makeIdentifier("THEN"));
        value(dialect::kImplicitDate);
        out.push_back(makeIdentifier("ELSE"));
        value({});
        out.push_back(makeIdentifier("END"));
        // Continues after the call: the loop's own increment steps past the ")".
        i = close;
    }
    return out;
}

bool isRownum(const Token& t) {
    return t.kind == TokenKind::Identifier && t.name == "ROWNUM";
}

[[noreturn]] void unsupportedRownum(const Token& t) {
    throw TranslationError(
        "ROWNUM is supported as ROWNUM <= n, ROWNUM < n or ROWNUM = n, an AND term of the "
        "outermost query's WHERE, without ORDER BY, GROUP BY or set operators, at position " +
        std::to_string(t.position));
}

} // namespace

// Turns the ROWNUM term into a LIMIT in three steps: scan for the outer clauses, check the shape
// of the term, then rebuild the tokens without it. For example, SELECT a FROM t WHERE b = 1 AND
// ROWNUM <= 5; becomes SELECT a FROM t WHERE b = 1 LIMIT 5; and a statement without ROWNUM comes
// back unchanged.
Tokens rownumAsLimit(const Tokens& t) {
    const auto rownum = std::find_if(t.begin(), t.end(), isRownum);
    if (rownum == t.end())
        return t;
    // Other statements, such as an UPDATE limited by ROWNUM, are refused, because the LIMIT
    // written here belongs to a SELECT.
    if (t.empty() || !isWord(t.front(), "SELECT"))
        unsupportedRownum(*rownum);
    // The query's own clauses (outside parentheses): its WHERE, where it ends, and its ROWNUM term.
    std::size_t where = t.size(), end = t.size(), term = t.size();
    // Positions equal to t.size() mean "not found"; depth 0 is the outermost query.
    std::size_t depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Parentheses are counted first, so a ROWNUM is judged at its real depth. One inside
        // parentheses, a second one, or one ahead of WHERE is refused here.
        if (isOperator(t[i], "("))
            ++depth;
        else if (isOperator(t[i], ")"))
            depth = depth ? depth - 1 : 0;
        else if (isRownum(t[i]) && (depth > 0 || term != t.size() || where == t.size()))
            unsupportedRownum(t[i]);
        // Clauses of a sub-select are not the query's own: an ORDER BY or OR inside parentheses
        // must not cause a refusal, nor an inner WHERE replace the outer one.
        if (depth > 0)
            continue;
        // LIMIT cuts the finished result, while Oracle numbers rows before sorting and grouping,
        // so with those clauses the two would keep different rows. After an OR, ROWNUM would no
        // longer bound every row.
        if (isWord(t[i], "WHERE"))
            where = i;
        else if (isRownum(t[i]))
            term = i;
        else if (isOperator(t[i], ";"))
            end = std::min(end, i);
        else if (isWord(t[i], "ORDER") || isWord(t[i], "GROUP") || isWord(t[i], "HAVING") ||
                 isWord(t[i], "UNION") || isWord(t[i], "INTERSECT") || isWord(t[i], "EXCEPT") ||
                 isWord(t[i], "MINUS") || (where < i && isWord(t[i], "OR")))
            unsupportedRownum(*rownum);
    }
    // The operator and the bound must both lie before `end`. The bound must be plain digits: a
    // parameter, 5.5 or 1e3 is refused.
    if (term == t.size() || term + 2 >= end || t[term + 2].kind != TokenKind::Number ||
        t[term + 2].text.find_first_not_of("0123456789") != std::string_view::npos)
        unsupportedRownum(*rownum);
    const Token& bound = t[term + 2];
    const bool below = isOperator(t[term + 1], "<");
    if (!below && !isOperator(t[term + 1], "<=") && !isOperator(t[term + 1], "="))
        unsupportedRownum(*rownum);
    // The check above gives term + 3 <= end, so when the term is not last, t[term + 3] is still
    // inside the statement.
    const bool last = term + 3 == end;
    if (!last && !isWord(t[term + 3], "AND"))
        unsupportedRownum(*rownum);
    // The term goes with the AND that joins it; alone, with its WHERE.
    std::size_t from = term, to = term + 3;
    // WHERE precedes the term, so term - 1 is a valid index. In WHERE ROWNUM <= 5 AND b = 1 the
    // AND after the term is dropped, leaving WHERE b = 1; between two ANDs, the first one goes and
    // the second still joins its neighbours.
    if (isWord(t[term - 1], "AND") || last)
        --from;
    else
        ++to;
    Tokens out(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(from));
    out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(to),
               t.begin() + static_cast<std::ptrdiff_t>(end));
    // LIMIT goes after the last remaining condition and before any ";", which is put back with the
    // tail at the end.
    out.push_back(makeIdentifier("LIMIT"));
    if (isOperator(t[term + 1], "=") && bound.text != "1") {
        // ROWNUM = n gives no row past the first: the n-th row is never reached.
        out.push_back(makeNumber("0"));
    } else if (below) {
        out.push_back(makeNumber(bound.text));
        out.push_back(makeOperator("-", " "));
        out.push_back(makeNumber("1"));
    } else {
        // The digits are carried over as text, never converted, so a long bound cannot overflow
        // here.
        out.push_back(makeNumber(isOperator(t[term + 1], "=") ? "1" : bound.text));
    }
    out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(end), t.end());
    return out;
}

// The order matters: ROWNUM is removed first, and parameters are collected before the CASE
// expansion. The expansion only repeats operands already present, and a repeated :NAME is still
// one parameter, so the list stays right.
TranslatedStatement generateSqlite(const Tokens& original) {
    const Tokens tokens = rownumAsLimit(original);
    TranslatedStatement statement;
    statement.parameters = collectParameters(tokens);
    const bool implicit = std::any_of(tokens.begin(), tokens.end(), isImplicitAs);
    statement.sql = render(implicit ? implicitAs(tokens) : tokens);
    return statement;
}

// The catalog serves the PostgreSQL generator only; the SQLite one works from the tokens alone.
TranslatedStatement generate(const Tokens& tokens, const Catalog& catalog, SqlTarget target) {
    return target == SqlTarget::Postgres ? generatePostgres(tokens, catalog) : generateSqlite(tokens);
}

} // namespace tavro::data::translate
