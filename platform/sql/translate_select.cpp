/*
 * Rewrites the structure of a query by recursive descent over token views. rewriteQuery peels off
 * a WITH clause, splits the rest at top-level set operators and hands each branch to
 * rewriteSelect, or wraps it when it is parenthesised. rewriteSelect locates the clauses first,
 * then writes select list, FROM with WHERE, and the remaining clauses in source order. Expressions
 * go through rewriteNested, which calls rewriteQuery again for sub-selects. Output is appended to
 * one shared token list, so the order of the calls is the order of the text.
 */
#include "translate_select.h"

#include "translate_syntax.h"

namespace tavro::data::translate {

namespace {

[[noreturn]] void unexpected(const Token& token, const std::string& where = {}) {
    throw TranslationError("unexpected " + std::string(token.text) + (where.empty() ? "" : " " + where) +
                           " at position " + std::to_string(token.position));
}

bool isSetOperator(const Token& t) {
    return isWord(t, "UNION") || isWord(t, "MINUS") || isWord(t, "INTERSECT") || isWord(t, "EXCEPT");
}

// Gives each sort item an explicit place for nulls, because SQLite by default treats them as the
// smallest values. ORDER BY a DESC, b becomes a DESC NULLS FIRST, b NULLS LAST. An item that
// already says NULLS keeps its own choice.
void rewriteOrderBy(TokenSpan body, Tokens& out, const Catalog& catalog) {
    const auto items = splitTopLevelCommas(body);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const TokenSpan item = items[k];
        if (item.empty())
            throw TranslationError("missing ORDER BY item");
        if (k)
            out.push_back(makeOperator(","));
        rewriteNested(item, out, catalog);
        if (findTopLevel(item, "NULLS") != npos)
            continue;
        // Oracle sorts nulls as the largest values.
        out.push_back(makeIdentifier("NULLS"));
        out.push_back(makeIdentifier(isWord(item.back(), "DESC") ? "FIRST" : "LAST"));
    }
}

// Writes one select-list item and gives it an explicit result name, since SQLite's own naming of
// unaliased expressions differs from Oracle's. An item without alias, such as sal * 2, is written
// with AS "SAL*2".
void rewriteSelectItem(TokenSpan item, Tokens& out, const Catalog& catalog) {
    if (item.empty())
        throw TranslationError("missing expression in the select list");
    const std::size_t n = item.size();
    // A star stands for many columns and can take no alias. The token before it tells e.* from a
    // multiplication.
    const bool star = isOperator(item.back(), "*") && (n == 1 || isOperator(item[n - 2], "."));
    if (star) {
        append(out, item);
        return;
    }
    const Token* as = nullptr;
    const Token* alias = nullptr;
    std::size_t expressionEnd = n;
    // An alias without AS is recognised by what precedes it. In sal * 2 total the token before
    // total is the operand 2, so total is the alias; in e.ename a dot precedes the last name, so
    // the whole item is the expression.
    if (n >= 2 && isNamePart(item[n - 1])) {
        if (isWord(item[n - 2], "AS")) {
            as = &item[n - 2];
            alias = &item[n - 1];
            expressionEnd = n - 2;
        } else if (endsOperand(item[n - 2])) {
            alias = &item[n - 1];
            expressionEnd = n - 1;
        }
    }
    // Reached by an item that is just AS and a name: two tokens less two leaves no expression. The
    // alias is set whenever this holds.
    if (expressionEnd == 0)
        throw TranslationError("missing expression before the alias " + std::string(alias->text));
    const TokenSpan expression = item.first(expressionEnd);
    rewriteNested(expression, out, catalog);
    if (alias && alias->kind == TokenKind::QuotedIdentifier) {
        if (as)
            out.push_back(*as);
        out.push_back(*alias); // a quoted alias names the column exactly as written
        return;
    }
    // An unquoted alias is written quoted, in the spelling held by the token's name. The default
    // name is computed from the untouched Oracle tokens, not from what was just appended.
    out.push_back(as ? *as : makeIdentifier("AS", alias ? alias->space : " "));
    out.push_back(makeQuoted(alias ? alias->name : resultColumnName(expression, catalog)));
}

enum class Clause { From, Where, GroupBy, Having, OrderBy, ForUpdate };

struct ClauseAt {
    Clause clause;
    std::size_t keyword; // first keyword token
    std::size_t body;    // first token after the keyword(s)
    std::size_t end = 0; // one past the clause
};

// Gives the order in which clauses may appear. GROUP BY and HAVING share a rank because Oracle
// accepts them either way round.
int rank(Clause c) {
    switch (c) {
    case Clause::From:
        return 1;
    case Clause::Where:
        return 2;
    case Clause::GroupBy:
    case Clause::Having:
        return 3;
    case Clause::OrderBy:
        return 4;
    case Clause::ForUpdate:
        return 5;
    }
    return 0;
}

// Finds the clauses at the top level of one SELECT, in source order. Parenthesised parts are
// jumped over, so the FROM of a sub-select or of EXTRACT(YEAR FROM d) is not mistaken for a clause
// of this query.
std::vector<ClauseAt> findClauses(TokenSpan s) {
    std::vector<ClauseAt> clauses;
    auto add = [&](Clause clause, std::size_t keyword, std::size_t words) {
        for (const ClauseAt& c : clauses) {
            // Rejects a repeated clause and one that comes too late: WHERE (rank 2) after GROUP BY
            // (rank 3) fails here, while HAVING before GROUP BY passes.
            if (c.clause == clause || rank(c.clause) > rank(clause))
                unexpected(s[keyword]);
        }
        clauses.push_back({clause, keyword, keyword + words});
    };
    auto followedBy = [&](std::size_t i, std::string_view word) {
        return i + 1 < s.size() && isWord(s[i + 1], word);
    };
    // The scan starts after the SELECT keyword itself.
    for (std::size_t i = 1; i < s.size(); ++i) {
        const Token& t = s[i];
        if (isOperator(t, "(")) {
            i = closingParen(s, i);
        } else if (isWord(t, "FROM")) {
            add(Clause::From, i, 1);
        } else if (isWord(t, "WHERE")) {
            add(Clause::Where, i, 1);
        } else if (isWord(t, "GROUP") && followedBy(i, "BY")) {
            add(Clause::GroupBy, i, 2);
        } else if (isWord(t, "HAVING")) {
            add(Clause::Having, i, 1);
        } else if (isWord(t, "ORDER") && followedBy(i, "BY")) {
            add(Clause::OrderBy, i, 2);
        } else if (isWord(t, "FOR") && followedBy(i, "UPDATE")) {
            add(Clause::ForUpdate, i, 2);
        } else if ((isWord(t, "CONNECT") && followedBy(i, "BY")) ||
                   (isWord(t, "START") && followedBy(i, "WITH"))) {
            throw TranslationError("hierarchical queries (CONNECT BY) are not supported");
        } else if (isWord(t, "INTO")) {
            throw TranslationError("SELECT ... INTO is not supported");
        }
    }
    // A clause ends where the next one's keyword begins, and the last one runs to the end of the
    // SELECT. This has to wait until all clauses are known.
    for (std::size_t k = 0; k < clauses.size(); ++k)
        clauses[k].end = k + 1 < clauses.size() ? clauses[k + 1].keyword : s.size();
    return clauses;
}

void rewriteSelect(TokenSpan s, Tokens& out, const Catalog& catalog) {
    const std::vector<ClauseAt> clauses = findClauses(s);
    out.push_back(s[0]);
    std::size_t listBegin = 1;
    if (s.size() > 1 && (isWord(s[1], "DISTINCT") || isWord(s[1], "UNIQUE") || isWord(s[1], "ALL"))) {
        Token quantifier = s[1];
        if (quantifier.name == "UNIQUE")
            quantifier.text = "DISTINCT";
        out.push_back(std::move(quantifier));
        listBegin = 2;
    }
    // Without any clause, as in SELECT 1, the list takes the rest of the tokens.
    const std::size_t listEnd = clauses.empty() ? s.size() : clauses.front().keyword;
    const auto items = splitTopLevelCommas(s.subspan(listBegin, listEnd - listBegin));
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k)
            out.push_back(makeOperator(","));
        rewriteSelectItem(items[k], out, catalog);
    }

    // These point into the clause vector, which is const and therefore never reallocates under
    // them.
    const ClauseAt* from = nullptr;
    const ClauseAt* where = nullptr;
    for (const ClauseAt& c : clauses) {
        if (c.clause == Clause::From)
            from = &c;
        else if (c.clause == Clause::Where)
            where = &c;
    }
    auto body = [&](const ClauseAt* c) { return c ? s.subspan(c->body, c->end - c->body) : TokenSpan{}; };
    // The two clauses are rewritten together because a (+) marker in WHERE decides how the tables
    // in FROM are joined.
    if (from || where)
        rewriteFromAndWhere(from ? &s[from->keyword] : nullptr, body(from),
                            where ? &s[where->keyword] : nullptr, body(where), out, catalog);

    for (const ClauseAt& c : clauses) {
        if (c.clause == Clause::From || c.clause == Clause::Where)
            continue;
        if (c.clause == Clause::ForUpdate)
            continue; // rows need no lock of their own: the host database locks as a whole
        for (std::size_t k = c.keyword; k < c.body; ++k)
            out.push_back(s[k]);
        if (c.body == c.end)
            throw TranslationError("missing expression after " + std::string(s[c.keyword].text));
        if (c.clause == Clause::OrderBy)
            rewriteOrderBy(body(&c), out, catalog);
        else
            rewriteNested(body(&c), out, catalog);
    }
}

// Writes one operand of a set operation. A parenthesised query becomes SELECT * FROM (...),
// optionally followed by its own ORDER BY; anything else after the closing parenthesis is an
// error.
void rewriteBranch(TokenSpan branch, Tokens& out, const Catalog& catalog) {
    if (branch.empty())
        throw TranslationError("missing SELECT");
    if (isWord(branch[0], "SELECT")) {
        rewriteSelect(branch, out, catalog);
        return;
    }
    if (!isOperator(branch[0], "("))
        unexpected(branch[0], "where a SELECT was expected");
    // SQLite takes no parenthesised query here: it becomes a sub-select.
    const std::size_t close = closingParen(branch, 0);
    out.push_back(makeIdentifier("SELECT", branch[0].space));
    out.push_back(makeOperator("*", " "));
    out.push_back(makeIdentifier("FROM"));
    out.push_back(makeOperator("(", " "));
    // The closing index also gives the length: with the parentheses at 0 and 5, subspan(1, 4)
    // covers tokens 1 to 4.
    rewriteQuery(branch.subspan(1, close - 1), out, catalog);
    out.push_back(branch[close]);
    const TokenSpan rest = branch.subspan(close + 1);
    if (rest.empty())
        return;
    // Three tokens are the least that ORDER BY with one sort item can have.
    if (rest.size() < 3 || !isWord(rest[0], "ORDER") || !isWord(rest[1], "BY"))
        unexpected(rest[0], "after a parenthesised query");
    out.push_back(rest[0]);
    out.push_back(rest[1]);
    rewriteOrderBy(rest.subspan(2), out, catalog);
}

// Handles a list of name (columns) AS (query), where the column list is optional and copied
// untouched. The named queries are rewritten recursively, and what follows the last one is
// rewritten as the main query.
void rewriteWith(TokenSpan t, Tokens& out, const Catalog& catalog) {
    out.push_back(t[0]);
    std::size_t i = 1;
    // Captures the cursor by reference, so the message gives the place reached when it is called;
    // at the end of the input it falls back to the last token.
    auto malformed = [&]() -> TranslationError {
        return TranslationError("malformed WITH clause at position " +
                                std::to_string(i < t.size() ? t[i].position : t.back().position));
    };
    while (true) {
        if (i >= t.size() || !isNamePart(t[i]))
            throw malformed();
        out.push_back(t[i++]);
        if (i < t.size() && isOperator(t[i], "(")) {
            const std::size_t close = closingParen(t, i);
            append(out, t.subspan(i, close - i + 1));
            i = close + 1;
        }
        if (i >= t.size() || !isWord(t[i], "AS"))
            throw malformed();
        out.push_back(t[i++]);
        if (i >= t.size() || !isOperator(t[i], "("))
            throw malformed();
        const std::size_t close = closingParen(t, i);
        out.push_back(t[i]);
        rewriteQuery(t.subspan(i + 1, close - i - 1), out, catalog);
        out.push_back(t[close]);
        i = close + 1;
        if (i < t.size() && isOperator(t[i], ",")) {
            out.push_back(t[i++]);
            continue;
        }
        break;
    }
    rewriteQuery(t.subspan(i), out, catalog);
}

} // namespace

void rewriteQuery(TokenSpan t, Tokens& out, const Catalog& catalog) {
    if (t.empty())
        throw TranslationError("missing query");
    if (isWord(t[0], "WITH")) {
        rewriteWith(t, out, catalog);
        return;
    }
    // Each top-level set operator closes the branch that began at start. MINUS is passed on as it
    // is and becomes EXCEPT later, in rewriteSetOperator. A missing operand leaves an empty
    // branch, which rewriteBranch rejects.
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isOperator(t[i], "(")) {
            i = closingParen(t, i);
        } else if (isSetOperator(t[i])) {
            rewriteBranch(t.subspan(start, i - start), out, catalog);
            out.push_back(t[i]);
            if (isWord(t[i], "UNION") && i + 1 < t.size() && isWord(t[i + 1], "ALL"))
                out.push_back(t[++i]);
            start = i + 1;
        }
    }
    rewriteBranch(t.subspan(start), out, catalog);
}

void rewriteNested(TokenSpan t, Tokens& out, const Catalog& catalog, Markers markers) {
    // Copies tokens and descends into each pair of parentheses, as a query or as an ordinary
    // expression. The markers choice is handed down through plain parentheses but not into a
    // sub-select, which deals with the markers of its own WHERE.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        if (isOperator(token, "(")) {
            const std::size_t close = closingParen(t, i);
            const TokenSpan inside = t.subspan(i + 1, close - i - 1);
            out.push_back(token);
            if (opensQuery(t, i))
                rewriteQuery(inside, out, catalog);
            else
                rewriteNested(inside, out, catalog, markers);
            out.push_back(t[close]);
            // The loop's increment then steps past the closing parenthesis already written.
            i = close;
        } else if (token.kind == TokenKind::OuterJoinMarker) {
            if (markers == Markers::Forbidden)
                throw TranslationError("outer join marker (+) outside a WHERE condition at position " +
                                       std::to_string(token.position));
        } else {
            out.push_back(token);
        }
    }
}

std::string resultColumnName(TokenSpan expression, const Catalog& catalog) {
    if (!expression.empty() && isNamePart(expression[0])) {
        const DottedName name = readDottedName(expression, 0);
        // The name must cover the whole expression: e.ename gives ENAME, but e.sal + 1 goes on to
        // the text form. A dotted name that resolves to a routine is a call without parentheses,
        // not a column, and is named by its text as well.
        if (name.end == expression.size() && (name.size() == 1 || !resolveRoutine(catalog, expression, name)))
            return std::string(expression[name.last()].name);
    }
    std::string text;
    // Spacing is held apart from the token text, so joining the texts drops it: nvl(a, 'x') gives
    // NVL(A,'X').
    for (const Token& t : expression) {
        switch (t.kind) {
        case TokenKind::Identifier:
            text += t.name;
            break;
        case TokenKind::String:
            text += upperCase(t.text);
            break;
        default:
            text += t.text;
            break;
        }
    }
    return text;
}

} // namespace tavro::data::translate
