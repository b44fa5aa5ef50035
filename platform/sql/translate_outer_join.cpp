// Oracle outer joins: `WHERE p.id = pa.id(+)` -> `FROM p LEFT JOIN pa ON p.id = pa.id`.
// The WHERE condition is split into its top-level AND conjuncts. A conjunct whose columns carry
// the marker belongs to the one table carrying it; that table leaves the comma list and becomes
// `LEFT JOIN t ON <its conjuncts>`, placed after the tables its conjuncts refer to. The other
// conjuncts stay in WHERE. What cannot be rewritten faithfully is an error.

#include "translate_select.h"
#include "translate_syntax.h"

#include <algorithm>
#include <set>

namespace tavro::data::translate {

namespace {

std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

struct Conjunct {
    const Token* andToken = nullptr; // the AND before it (null for the first)
    TokenSpan tokens;
    std::string marked; // the table whose columns carry (+), empty for none
};

// `conjuncts` holds indices into the conjunct vector, later written as this item's ON condition;
// `dependsOn` names the other FROM items that must be placed before it. Both stay empty while
// `marked` is false.
struct FromItem {
    TokenSpan tokens;
    std::string name; // alias, or table name, upper case; empty when it cannot be referred to
    std::vector<std::size_t> conjuncts;
    std::set<std::string> dependsOn;
    bool marked = false;
};

// Calls f(i) for the tokens of `t` outside nested queries, at every parenthesis depth.
template <typename F> void forEachOutsideQueries(TokenSpan t, F&& f) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isOperator(t[i], "(") && opensQuery(t, i)) {
            // Jumps to the closing parenthesis and lets the loop step past it, so a marker or OR
            // inside a sub-select does not count for the enclosing condition.
            i = closingParen(t, i);
            continue;
        }
        f(i);
    }
}

// The top-level AND conjuncts; a WHERE with a top-level OR is one conjunct.
std::vector<Conjunct> splitConjuncts(TokenSpan where) {
    std::vector<std::size_t> ands;
    bool topLevelOr = false;
    bool between = false;
    int caseDepth = 0;
    for (std::size_t i = 0; i < where.size(); ++i) {
        const Token& t = where[i];
        if (isOperator(t, "(")) {
            i = closingParen(where, i);
        } else if (isWord(t, "CASE")) {
            ++caseDepth;
        } else if (isWord(t, "END")) {
            // This test must precede the depth check, or the depth would not fall back to 0 after
            // a CASE and every later AND would be missed.
            --caseDepth;
        } else if (caseDepth > 0) {
            continue;
        } else if (isWord(t, "BETWEEN")) {
            between = true;
        } else if (isWord(t, "AND")) {
            // The first AND after BETWEEN belongs to it: `a BETWEEN 1 AND 5 AND b = 2` records
            // just the second AND, giving two conjuncts.
            if (between)
                between = false;
            else
                ands.push_back(i);
        } else if (isWord(t, "OR")) {
            topLevelOr = true;
        }
    }
    // AND binds tighter than OR, so cutting `a = 1 AND b = 2 OR c = 3` at the AND would change its
    // meaning. Kept whole, such a WHERE is refused by markedTable if it carries a marker outside a
    // sub-select.
    if (topLevelOr)
        ands.clear();
    std::vector<Conjunct> conjuncts;
    std::size_t start = 0;
    const Token* andToken = nullptr;
    for (std::size_t a : ands) {
        conjuncts.push_back({andToken, where.subspan(start, a - start), {}});
        andToken = &where[a];
        start = a + 1;
    }
    conjuncts.push_back({andToken, where.subspan(start), {}});
    for (const Conjunct& c : conjuncts) {
        if (c.tokens.empty())
            throw TranslationError("missing condition next to AND" +
                                   at(c.andToken ? *c.andToken : where.front()));
    }
    return conjuncts;
}

// The name by which the conjunct's columns refer to a FROM item.
std::string referenceName(const Token& t) {
    return std::string(t.name);
}

// The table whose columns carry (+) in the conjunct, or empty.
std::string markedTable(const Conjunct& c) {
    const TokenSpan t = c.tokens;
    std::string table;
    const Token* orToken = nullptr;
    const Token* firstMarker = nullptr;
    forEachOutsideQueries(t, [&](std::size_t i) {
        if (isWord(t[i], "OR"))
            orToken = &t[i];
        if (t[i].kind != TokenKind::OuterJoinMarker)
            return;
        if (!firstMarker)
            firstMarker = &t[i];
        // The marker must end `table . column (+)`: with it at i, the dot is at i - 2 and the
        // table at i - 3. The i < 3 test keeps the unsigned index from wrapping.
        if (i < 3 || !isOperator(t[i - 2], ".") || !isNamePart(t[i - 3]))
            throw TranslationError("outer join marker (+) on an unqualified column" + at(t[i]));
        const std::string qualifier = referenceName(t[i - 3]);
        // One conjunct can go into the ON of just one join.
        if (!table.empty() && table != qualifier)
            throw TranslationError("outer join markers (+) on two tables in one condition" + at(t[i]));
        table = qualifier;
    });
    // Tested after the walk because an OR may follow the marker, at any parenthesis depth.
    if (firstMarker && orToken)
        throw TranslationError("outer join marker (+) inside OR" + at(*firstMarker));
    return table;
}

// The FROM items the conjunct's columns refer to (qualifier.column), sub-selects included.
std::set<std::string> referencedItems(TokenSpan t, const std::vector<FromItem>& items) {
    std::set<std::string> names;
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        // Takes just the first part of a dotted name: in `pa.id` pa is looked up and id is passed
        // over. Names that match no FROM item are ignored.
        if (!isNamePart(t[i]) || !isOperator(t[i + 1], ".") || (i > 0 && isOperator(t[i - 1], ".")))
            continue;
        const std::string name = referenceName(t[i]);
        if (std::any_of(items.begin(), items.end(), [&](const FromItem& item) { return item.name == name; }))
            names.insert(name);
    }
    return names;
}

FromItem readFromItem(TokenSpan tokens, const Token& position) {
    if (tokens.empty())
        throw TranslationError("missing table in the FROM list" + at(position));
    FromItem item;
    item.tokens = tokens;
    std::size_t end = 0;
    const Token* last = nullptr;
    if (isOperator(tokens[0], "(")) {
        end = closingParen(tokens, 0) + 1;
    } else if (isNamePart(tokens[0])) {
        const DottedName name = readDottedName(tokens, 0);
        end = name.end;
        last = &tokens[name.last()];
    } else {
        throw TranslationError("unexpected " + std::string(tokens[0].text) + " in the FROM list" +
                               at(tokens[0]));
    }
    if (end < tokens.size() && isWord(tokens[end], "AS"))
        ++end;
    // An alias replaces the table name: `TAVRO.CLAUSULA_IN c` is known as C, without the alias as
    // CLAUSULA_IN. A sub-select without an alias leaves `last` null and the name empty, so no
    // condition can refer to it.
    if (end < tokens.size() && isNamePart(tokens[end]))
        last = &tokens[end++];
    if (end != tokens.size())
        throw TranslationError("unexpected " + std::string(tokens[end].text) + " in the FROM list" +
                               at(tokens[end]));
    if (last)
        item.name = referenceName(*last);
    return item;
}

void appendConjuncts(const std::vector<Conjunct>& conjuncts, const std::vector<std::size_t>& which,
                     Tokens& out, const Catalog& catalog, Markers markers) {
    for (std::size_t k = 0; k < which.size(); ++k) {
        const Conjunct& c = conjuncts[which[k]];
        // The first conjunct written follows ON or WHERE, so its own AND is dropped; later ones
        // keep theirs.
        if (k)
            out.push_back(c.andToken ? *c.andToken : makeIdentifier("AND"));
        const std::size_t first = out.size();
        rewriteNested(c.tokens, out, catalog, markers);
        if (k == 0 && out.size() > first && out[first].space.empty())
            out[first].space = " ";
    }
}

bool hasAnsiJoin(TokenSpan from) {
    return findTopLevel(from, "JOIN") != npos || findTopLevel(from, "NATURAL") != npos;
}

// Writes the clauses in source order with no outer-join rewriting.
void appendPlain(const Token* fromKeyword, TokenSpan from, const Token* whereKeyword, TokenSpan where,
                 Tokens& out, const Catalog& catalog) {
    if (fromKeyword) {
        out.push_back(*fromKeyword);
        rewriteNested(from, out, catalog);
    }
    if (whereKeyword) {
        out.push_back(*whereKeyword);
        rewriteNested(where, out, catalog);
    }
}

} // namespace

// Assigns each conjunct to a join or to WHERE, orders the FROM items by their dependencies and
// then writes them. The marker and ordering checks run before anything is written to `out`. A null
// keyword means that the clause is absent.
void rewriteFromAndWhere(const Token* fromKeyword, TokenSpan from, const Token* whereKeyword, TokenSpan where,
                         Tokens& out, const Catalog& catalog) {
    if (fromKeyword && from.empty())
        throw TranslationError("missing table after FROM" + at(*fromKeyword));
    if (whereKeyword && where.empty())
        throw TranslationError("missing condition after WHERE" + at(*whereKeyword));
    const bool anyMarker = whereKeyword && std::any_of(where.begin(), where.end(), [](const Token& t) {
                               return t.kind == TokenKind::OuterJoinMarker;
                           });
    if (!anyMarker) {
        appendPlain(fromKeyword, from, whereKeyword, where, out, catalog);
        return;
    }

    std::vector<Conjunct> conjuncts = splitConjuncts(where);
    bool marked = false;
    for (Conjunct& c : conjuncts) {
        c.marked = markedTable(c);
        marked = marked || !c.marked.empty();
    }
    if (!marked) { // every marker lies in a sub-select of the condition
        appendPlain(fromKeyword, from, whereKeyword, where, out, catalog);
        return;
    }
    const Token& firstMarker = *std::find_if(
        where.begin(), where.end(), [](const Token& t) { return t.kind == TokenKind::OuterJoinMarker; });
    if (!fromKeyword)
        throw TranslationError("outer join marker (+) without a FROM list" + at(firstMarker));
    if (hasAnsiJoin(from))
        throw TranslationError("outer join marker (+) in a SELECT with ANSI JOIN" + at(firstMarker));

    std::vector<FromItem> items;
    for (TokenSpan piece : splitTopLevelCommas(from))
        items.push_back(readFromItem(piece, *fromKeyword));

    std::vector<std::size_t> remaining;
    for (std::size_t k = 0; k < conjuncts.size(); ++k) {
        const Conjunct& c = conjuncts[k];
        // An unmarked condition stays in WHERE and so filters after the join: `pa.id IS NULL`
        // finds rows with no partner, which it could not do inside ON.
        if (c.marked.empty()) {
            remaining.push_back(k);
            continue;
        }
        auto item =
            std::find_if(items.begin(), items.end(), [&](const FromItem& i) { return i.name == c.marked; });
        if (item == items.end())
            throw TranslationError("outer join marker (+) on " + c.marked +
                                   ", which is not in the FROM list");
        item->marked = true;
        item->conjuncts.push_back(k);
        // `pa.tipo(+) = 1` adds no dependency but still moves to ON; in WHERE it would discard the
        // rows without a partner. The table's own name is left out of dependsOn, as waiting for
        // itself would look like a cycle.
        for (const std::string& name : referencedItems(c.tokens, items)) {
            if (name != c.marked)
                item->dependsOn.insert(name);
        }
    }

    // Unmarked items keep their place; each outer-joined item follows every item it depends on.
    std::vector<std::size_t> order;
    std::set<std::string> placed;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!items[k].marked) {
            order.push_back(k);
            placed.insert(items[k].name);
        }
    }
    // A LEFT JOIN needs a table on its left, so at least one item must be unmarked.
    if (order.empty())
        throw TranslationError("every table of the FROM list is outer-joined" + at(firstMarker));
    // Entries of `order` before this index form the comma list; those from it on become LEFT
    // JOINs.
    const std::size_t inner = order.size();
    // Each pass places the first marked item whose dependencies are all placed, then starts over.
    // For `FROM c, b, a` with `a.id = b.id(+) AND b.id = c.id(+)`, order starts as {2}, then gains
    // 1 and then 0: a, b, c.
    while (order.size() < items.size()) {
        bool progress = false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            FromItem& item = items[k];
            if (!item.marked || std::find(order.begin(), order.end(), k) != order.end())
                continue;
            if (std::all_of(item.dependsOn.begin(), item.dependsOn.end(),
                            [&](const std::string& d) { return placed.count(d) > 0; })) {
                order.push_back(k);
                placed.insert(item.name);
                progress = true;
                break;
            }
        }
        // A full pass without a placement means the items left wait for each other, as with `a.x =
        // b.x(+) AND b.y = a.y(+)` beside an unmarked third table; without this test the loop
        // would not end.
        if (!progress)
            throw TranslationError("outer joins (+) form a cycle" + at(firstMarker));
    }

    out.push_back(*fromKeyword);
    for (std::size_t n = 0; n < order.size(); ++n) {
        const FromItem& item = items[order[n]];
        if (n < inner) {
            if (n)
                out.push_back(makeOperator(","));
            rewriteNested(item.tokens, out, catalog);
            continue;
        }
        out.push_back(makeIdentifier("LEFT"));
        out.push_back(makeIdentifier("JOIN"));
        const std::size_t first = out.size();
        rewriteNested(item.tokens, out, catalog);
        // In `FROM p,pa` the token pa has no leading space and would be glued to JOIN.
        out[first].space = " ";
        out.push_back(makeIdentifier("ON"));
        appendConjuncts(conjuncts, item.conjuncts, out, catalog, Markers::Drop);
    }
    // When every conjunct moved to an ON, WHERE must go too, as it cannot stand without a
    // condition. The remaining conjuncts carry no marker of their own.
    if (!remaining.empty()) {
        out.push_back(*whereKeyword);
        appendConjuncts(conjuncts, remaining, out, catalog, Markers::Forbidden);
    }
}

} // namespace tavro::data::translate
