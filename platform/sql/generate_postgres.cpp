// The PostgreSQL generator (see translate_generate.h). It reads the final token stream in two
// steps: first each token on its own (names, parameters, ROWID, the outermost result names), then
// each parenthesis level as atoms (function calls with their arguments, LIKE, FROM lists).

#include "oracle_dialect.h"
#include "translate_generate.h"
#include "translate_syntax.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tavro::data::translate {

namespace {

// Ends an error message with the position the token carries, so decode can say which call it
// refuses.
std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

// Changes only A to Z, independent of the locale; bytes of other characters pass through as they
// are.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The token names the host function (given in lower case, as in oracle_dialect.h).
bool isFunction(const Token& t, std::string_view function) {
    // Compares against the function name raised to upper case, character by character and without
    // building a string: "ora_mod" matches an unquoted token whose name is ORA_MOD. A quoted
    // identifier never matches.
    if (t.kind != TokenKind::Identifier || t.name.size() != function.size())
        return false;
    for (std::size_t k = 0; k < function.size(); ++k) {
        const char c = function[k];
        if (t.name[k] != ((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c))
            return false;
    }
    return true;
}

// A name as Oracle folds an unquoted one: upper-case letters, digits, '_' and '$'.
bool isFoldedName(std::string_view name) {
    // The empty check has to come before name[0]. ITEM_1 passes; Item, 1A and names with a space
    // do not, and quotedName leaves those quoted as written.
    if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    });
}

// PostgreSQL's reserved words and the words that name no column outside AS or after a dot.
bool isPostgresKeyword(std::string_view lower) {
    static constexpr std::string_view words[] = {"all",
                                                 "analyse",
                                                 "analyze",
                                                 "and",
                                                 "any",
                                                 "array",
                                                 "as",
                                                 "asc",
                                                 "asymmetric",
                                                 "authorization",
                                                 "binary",
                                                 "both",
                                                 "case",
                                                 "cast",
                                                 "check",
                                                 "collate",
                                                 "collation",
                                                 "column",
                                                 "concurrently",
                                                 "constraint",
                                                 "create",
                                                 "cross",
                                                 "current_catalog",
                                                 "current_date",
                                                 "current_role",
                                                 "current_schema",
                                                 "current_time",
                                                 "current_timestamp",
                                                 "current_user",
                                                 "default",
                                                 "deferrable",
                                                 "desc",
                                                 "distinct",
                                                 "do",
                                                 "else",
                                                 "end",
                                                 "except",
                                                 "false",
                                                 "fetch",
                                                 "for",
                                                 "foreign",
                                                 "freeze",
                                                 "from",
                                                 "full",
                                                 "grant",
                                                 "group",
                                                 "having",
                                                 "ilike",
                                                 "in",
                                                 "initially",
                                                 "inner",
                                                 "intersect",
                                                 "into",
                                                 "is",
                                                 "isnull",
                                                 "join",
                                                 "lateral",
                                                 "leading",
                                                 "left",
                                                 "like",
                                                 "limit",
                                                 "localtime",
                                                 "localtimestamp",
                                                 "natural",
                                                 "not",
                                                 "notnull",
                                                 "null",
                                                 "offset",
                                                 "on",
                                                 "only",
                                                 "or",
                                                 "order",
                                                 "outer",
                                                 "overlaps",
                                                 "placing",
                                                 "primary",
                                                 "references",
                                                 "returning",
                                                 "right",
                                                 "select",
                                                 "session_user",
                                                 "similar",
                                                 "some",
                                                 "symmetric",
                                                 "table",
                                                 "tablesample",
                                                 "then",
                                                 "to",
                                                 "trailing",
                                                 "true",
                                                 "union",
                                                 "unique",
                                                 "user",
                                                 "using",
                                                 "variadic",
                                                 "verbose",
                                                 "when",
                                                 "where",
                                                 "window",
                                                 "with"};
    // The comparison is exact and the list is in lower case, so callers must lower the name first.
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
}

// A lower-case name as PostgreSQL reads it: bare when it is an ordinary identifier (a keyword too
// where only a name can stand: after AS or a dot), quoted otherwise.
std::string postgresName(std::string_view lower, bool label) {
    // For example, item stays bare, order is quoted unless label is set, and 1a is quoted either
    // way, because a digit or '$' may not come first.
    const bool plain = !lower.empty() && ((lower[0] >= 'a' && lower[0] <= 'z') || lower[0] == '_') &&
                       std::all_of(lower.begin(), lower.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
                       });
    return plain && (label || !isPostgresKeyword(lower)) ? std::string(lower) : quoteIdentifier(lower);
}

// Functions that give text: their calls need no ora_text().
constexpr std::array<std::string_view, 12> kTextFunctions = {
    dialect::kText,  dialect::kConcat, dialect::kLpad,  dialect::kRpad,  dialect::kSubstr, dialect::kTrim,
    dialect::kLtrim, dialect::kRtrim,  dialect::kUpper, dialect::kLower, dialect::kToChar, dialect::kUser};

// Decides where a FROM list stops, for level's look-ahead as well as for its running state.
// Commas, JOIN and ON are absent because they belong to the list, and a quoted name such as
// "WHERE" does not count.
bool isFromListEnd(const Token& t) {
    static constexpr std::string_view words[] = {
        "WHERE",   "GROUP", "HAVING", "ORDER",  "UNION", "INTERSECT", "EXCEPT", "MINUS",
        "CONNECT", "START", "FOR",    "WINDOW", "LIMIT", "OFFSET",    "FETCH",  "RETURNING"};
    if (isOperator(t, ";"))
        return true;
    return t.kind == TokenKind::Identifier &&
           std::find(std::begin(words), std::end(words), t.name) != std::end(words);
}

// Serves one statement: the result names and the subquery counter build up during run and are not
// reset. mapTokens must finish before level starts, since level works on the names and parameters
// already rewritten.
class PostgresGenerator {
public:
    // Both arguments are kept by reference and must outlive the generator.
    PostgresGenerator(const Catalog& catalog, const std::vector<std::string>& parameters)
        : catalog_(catalog), parameters_(parameters) {}

    Tokens run(const Tokens& tokens) {
        const Tokens mapped = mapTokens(tokens);
        Tokens out;
        // Room for the tokens the second step adds (CASE, ora_text, aliases); only an estimate,
        // the vector may still grow.
        out.reserve(mapped.size() + mapped.size() / 4 + 8);
        level(mapped, out);
        return out;
    }

private:
    // The clause of the outermost query being read. None holds before its first SELECT; Other
    // stands for the clauses where result names have no special treatment.
    enum class Clause { None, SelectList, OrderBy, Other };

    // ------------------------------------------------------------------ tokens on their own

    Tokens mapTokens(TokenSpan t) {
        // The copy keeps one output token for each input token, so index i means the same in both.
        // Neighbours are looked up in t, which still has the original tokens, so a rewrite never
        // affects the decision about the next one.
        Tokens out(t.begin(), t.end());
        std::size_t depth = 0;
        Clause clause = Clause::None;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Token& token = t[i];
            if (isOperator(token, "(")) {
                ++depth;
                continue;
            }
            if (isOperator(token, ")")) {
                // A stray closing parenthesis leaves the depth at 0 instead of wrapping the
                // unsigned counter.
                depth = depth ? depth - 1 : 0;
                continue;
            }
            const bool top = depth == 0;
            // Only words outside parentheses move the clause, so the SELECT or ORDER BY of a
            // subquery does not disturb the outer query's state.
            if (top && token.kind == TokenKind::Identifier)
                clause = clauseAfter(t, i, clause);
            switch (token.kind) {
            case TokenKind::Parameter:
                out[i].text = parameter(token);
                break;
            case TokenKind::Identifier:
                // PostgreSQL's row address is ctid. The name changes along with the text so that
                // later comparisons see the new word; ROWID followed by a parenthesis is a call
                // and stays.
                if (token.name == "ROWID" && !(i + 1 < t.size() && isOperator(t[i + 1], "("))) {
                    out[i].text = "ctid";
                    out[i].name = "CTID";
                } else if (const auto own = oracleBuiltin(t, i)) {
                    out[i].text = *own;
                } else if (top && clause == Clause::OrderBy && namesResultAlias(t, i)) {
                    // Result names are written quoted in upper case. A bare TOTAL would be folded
                    // to total by PostgreSQL and miss the column "TOTAL", so the item becomes a
                    // quoted name, which then gets back the position of the original token.
                    out[i] = makeQuoted(token.name, token.space);
                    out[i].position = token.position;
                }
                break;
            case TokenKind::QuotedIdentifier:
                out[i].text = quotedName(t, i, top ? clause : Clause::None);
                break;
            default:
                break;
            }
        }
        return out;
    }

    // Oracle built-ins PostgreSQL lacks or gives otherwise (MOD by zero, GREATEST with a NULL), called
    // by their Oracle names: the host's own are named ora_ and the Oracle name in lower case.
    static std::optional<std::string_view> oracleBuiltin(TokenSpan t, std::size_t i) {
        static constexpr std::pair<std::string_view, std::string_view> names[] = {
            {"MOD", "ora_mod"},
            {"NVL2", "ora_nvl2"},
            {"GREATEST", "ora_greatest"},
            {"LEAST", "ora_least"},
            {"ADD_MONTHS", "ora_add_months"},
            {"LAST_DAY", "ora_last_day"},
            {"MONTHS_BETWEEN", "ora_months_between"}};
        // Only a direct call qualifies: MOD without a parenthesis may be a column, and PKG.MOD( is
        // a member of something else.
        if (!(i + 1 < t.size() && isOperator(t[i + 1], "(")) || (i > 0 && isOperator(t[i - 1], ".")))
            return std::nullopt;
        for (const auto& [oracle, own] : names)
            if (t[i].name == oracle)
                return own;
        return std::nullopt;
    }

    // Each SELECT at the outer level starts a select list again, so the branches of a UNION all
    // contribute their result names. ORDER counts only with BY behind it, and words not listed
    // leave the clause unchanged.
    static Clause clauseAfter(TokenSpan t, std::size_t i, Clause clause) {
        const Token& token = t[i];
        if (token.name == "SELECT")
            return Clause::SelectList;
        if (token.name == "ORDER" && i + 1 < t.size() && isWord(t[i + 1], "BY"))
            return Clause::OrderBy;
        static constexpr std::string_view others[] = {"FROM",  "WHERE",     "GROUP",  "HAVING",
                                                      "UNION", "INTERSECT", "EXCEPT", "MINUS"};
        if (std::find(std::begin(others), std::end(others), token.name) != std::end(others))
            return Clause::Other;
        return clause;
    }

    // Numbers start at 1 and follow the place in the list: with parameters A and B, each use of B
    // becomes $2. The name must be in the list, which holds because generatePostgres collects it
    // from the same tokens. keep() is needed because the result is a view and the string built
    // here is temporary.
    std::string_view parameter(const Token& token) const {
        const auto found = std::find(parameters_.begin(), parameters_.end(), token.name);
        return keep("$" + std::to_string(found - parameters_.begin() + 1));
    }

    // An ORDER BY item of the outermost query that is just the name of one of its result aliases.
    bool namesResultAlias(TokenSpan t, std::size_t i) const {
        // ORDER BY TOTAL DESC qualifies, ORDER BY TOTAL + 1 does not: PostgreSQL accepts a result
        // name only as a whole item and reads names inside an expression as input columns. One
        // pass is enough because the select list comes before ORDER BY.
        if (i == 0 || !(isWord(t[i - 1], "BY") || isOperator(t[i - 1], ",")))
            return false;
        if (i + 1 < t.size() && !isOperator(t[i + 1], ",") && !isWord(t[i + 1], "ASC") &&
            !isWord(t[i + 1], "DESC") && !isWord(t[i + 1], "NULLS") && !isOperator(t[i + 1], ";"))
            return false;
        return std::find(aliases_.begin(), aliases_.end(), t[i].name) != aliases_.end();
    }

    // Turns a quoted, Oracle-folded name into the lower-case one used in PostgreSQL, except where
    // the quotes must stay. The token before it tells its role: after AS or right behind an
    // operand it is an alias, after a dot a part of a longer name.
    std::string_view quotedName(TokenSpan t, std::size_t i, Clause clause) {
        const Token& token = t[i];
        const Token* previous = i > 0 ? &t[i - 1] : nullptr;
        const bool afterAs = previous && isWord(*previous, "AS");
        const bool alias = previous && (afterAs || endsOperand(*previous));
        const std::string_view name = token.name;
        const std::size_t dot = name.find('.');
        // One quoted token may hold schema and table together. With a schema APP in the catalog,
        // "APP.ITEM" becomes app.item; an alias, a second dot or an unknown schema leaves the
        // token as it is.
        if (dot != std::string_view::npos) {
            const std::string_view schema = name.substr(0, dot);
            const std::string_view table = name.substr(dot + 1);
            if (alias || table.find('.') != std::string_view::npos || !catalog_.isSchema(schema))
                return token.text;
            // The work tables are compared by their full name, schema included, and are looked up
            // in the session's temporary schema instead of the one written.
            const bool work = std::find(dialect::kWorkTables.begin(), dialect::kWorkTables.end(), name) !=
                              dialect::kWorkTables.end();
            return keep((work ? std::string("pg_temp") : lowerAscii(schema)) + "." +
                        postgresName(lowerAscii(table), true));
        }
        if (!isFoldedName(name))
            return token.text;
        // A result name keeps its quotes and upper case, so the caller finds the column under the
        // Oracle name. It is remembered because ORDER BY must then spell it the same way.
        if (clause == Clause::SelectList && alias) {
            aliases_.push_back(name);
            return token.text;
        }
        if (clause == Clause::OrderBy && std::find(aliases_.begin(), aliases_.end(), name) != aliases_.end())
            return token.text;
        const bool label = afterAs || (previous && isOperator(*previous, "."));
        const std::string lower = lowerAscii(name);
        if (alias && !label && isPostgresKeyword(lower))
            return keep("AS " + lower); // a keyword names a column or table only after AS
        return keep(postgresName(lower, label));
    }

    // ------------------------------------------------------------------ parenthesis levels

    // Writes one parenthesis level (a whole statement, or the inside of a pair of parentheses).
    void level(TokenSpan t, Tokens& out) {
        // LIKE is seen only after its left operand would have been written, so a first pass marks
        // those operands. In NAME NOT LIKE 'A%' the LIKE is atom 2, the step over NOT leads to
        // atom 1, and atom 0 is marked.
        const std::vector<Atom> atoms = readAtoms(t);
        std::vector<bool> likeSubject(atoms.size(), false);
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            if (!isWord(t[atoms[k].begin], "LIKE"))
                continue;
            std::size_t j = k;
            if (j > 0 && isWord(t[atoms[j - 1].begin], "NOT"))
                --j;
            if (j > 0 && isPrimary(atoms[j - 1]))
                likeSubject[j - 1] = true;
        }
        // inFrom holds from FROM to the end of its list, crossJoin says that the list also
        // contains a JOIN, and itemStart that the next operand opens a list item. They are local
        // to the call, so a nested query has its own.
        bool inFrom = false;
        bool crossJoin = false;
        bool itemStart = false;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            const Atom& atom = atoms[k];
            const Token& first = t[atom.begin];
            if (atom.kind != AtomKind::Primary && atom.kind != AtomKind::Case) {
                // The FROM of IS DISTINCT FROM is part of a comparison and opens no list.
                if (isWord(first, "FROM") && !(k > 0 && isWord(t[atoms[k - 1].begin], "DISTINCT"))) {
                    inFrom = true;
                    itemStart = true;
                    crossJoin = false;
                    // Looks ahead because a comma may come before the JOIN that decides how it is
                    // written. A JOIN inside a subquery does not count: it is hidden in an atom of
                    // this level.
                    for (std::size_t j = k + 1; j < atoms.size() && !isFromListEnd(t[atoms[j].begin]); ++j)
                        crossJoin = crossJoin || isWord(t[atoms[j].begin], "JOIN");
                    out.push_back(first);
                    continue;
                }
                if (inFrom && isFromListEnd(first))
                    inFrom = false;
                if (inFrom && isOperator(first, ",")) {
                    // JOIN binds tighter than a comma in PostgreSQL, so in FROM A, B JOIN C ON ...
                    // the condition could not refer to A. Written as A CROSS JOIN B JOIN C ON ...,
                    // the joins group from the left and A is visible.
                    if (crossJoin) {
                        out.push_back(makeIdentifier("CROSS"));
                        out.push_back(makeIdentifier("JOIN"));
                    } else {
                        out.push_back(first);
                    }
                    itemStart = true;
                    continue;
                }
                // After JOIN a new item begins; another word or operator, such as ON, ends the
                // wait for one.
                itemStart = inFrom && isWord(first, "JOIN");
                emit(t, atom.begin, atom.end, out);
                continue;
            }
            // PostgreSQL's LIKE has no form for a number or a date on its left, so a marked
            // operand that is not plainly text is converted first.
            if (likeSubject[k] && needsText(t.subspan(atom.begin, atom.end - atom.begin)))
                emitAsText(t.subspan(atom.begin, atom.end - atom.begin), out);
            else
                emit(t, atom.begin, atom.end, out);
            // Oracle lets a subquery in FROM go without an alias, which PostgreSQL may refuse, so
            // one is made up. The inside is written first, so of two nested subqueries the inner
            // gets ora_subquery_1 and the outer ora_subquery_2; the shared counter keeps the names
            // distinct.
            if (inFrom && itemStart && isOperator(first, "(") && opensQuery(t, atom.begin)) {
                const bool aliased = k + 1 < atoms.size() && (isWord(t[atoms[k + 1].begin], "AS") ||
                                                              isNamePart(t[atoms[k + 1].begin]));
                if (!aliased) {
                    out.push_back(makeIdentifier("AS"));
                    out.push_back(makeIdentifier("ora_subquery_" + std::to_string(++subqueries_)));
                }
            }
            // The first operand uses up the item start, so an alias or a later parenthesis is not
            // taken for a new FROM item.
            itemStart = false;
        }
    }

    // Writes the tokens [begin, end) of one atom: the inside of parentheses (and of CASE ... END) as
    // a level of its own, calls of the functions that change as their own form.
    void emit(TokenSpan t, std::size_t begin, std::size_t end, Tokens& out) {
        // The part between CASE and END goes through level, so a LIKE in a WHEN condition gets the
        // same treatment as elsewhere. Two tokens are the minimum, which keeps the length passed
        // to subspan from going below zero.
        if (isWord(t[begin], "CASE") && isWord(t[end - 1], "END") && end - begin >= 2) {
            out.push_back(t[begin]);
            level(t.subspan(begin + 1, end - begin - 2), out);
            out.push_back(t[end - 1]);
            return;
        }
        for (std::size_t i = begin; i < end; ++i) {
            const Token& token = t[i];
            if (token.kind == TokenKind::Identifier && i + 1 < end && isOperator(t[i + 1], "(") &&
                !(i > 0 && isOperator(t[i - 1], "."))) {
                const std::size_t close = closingParen(t, i + 1);
                // When call returns true it has written the whole call, and i jumps to the closing
                // parenthesis. When it returns false nothing has been written: the name is copied
                // below and the next round handles the parenthesis and its arguments.
                if (call(token, t.subspan(i + 2, close - i - 2), out)) {
                    i = close;
                    continue;
                }
            }
            if (isOperator(token, "(")) {
                const std::size_t close = closingParen(t, i);
                out.push_back(token);
                // Recursing here gives the contents their own atoms and FROM state. The
                // parentheses themselves are copied, so their spacing survives.
                level(t.subspan(i + 1, close - i - 1), out);
                out.push_back(t[close]);
                i = close;
                continue;
            }
            out.push_back(token);
        }
    }

    // The calls written in their own form: DECODE and the concatenation.
    bool call(const Token& function, TokenSpan inside, Tokens& out) {
        // Only the first argument is written; the wrapper and its other arguments vanish. The
        // value takes over the space before the function name, otherwise it could run into the
        // preceding word.
        if (isFunction(function, dialect::kImplicitAs)) {
            // The server resolves an untyped value by the type of the other operand.
            const auto arguments = splitTopLevelCommas(inside);
            Tokens value;
            emit(arguments[0], value);
            if (!value.empty())
                value[0].space = function.space;
            append(out, value);
            return true;
        }
        if (isFunction(function, dialect::kDecode)) {
            decode(function, inside, out);
            return true;
        }
        if (!isFunction(function, dialect::kConcat))
            return false;
        out.push_back(function);
        out.push_back(makeOperator("("));
        const auto arguments = splitTopLevelCommas(inside);
        for (std::size_t n = 0; n < arguments.size(); ++n) {
            if (n)
                out.push_back(makeOperator(","));
            // Each argument is judged alone: for a column A and the literal 'x', A is wrapped in
            // ora_text() and the literal stays as it is.
            if (needsText(arguments[n]))
                emitAsText(arguments[n], out);
            else
                emit(arguments[n], out);
        }
        out.push_back(makeOperator(")"));
        return true;
    }

    // Treats an argument as a level of its own, and writes nothing for an empty one.
    void emit(TokenSpan argument, Tokens& out) {
        if (!argument.empty())
            level(argument, out);
    }

    // ora_decode(e, s1, r1, ..., [d]) -> CASE WHEN (e) IS NOT DISTINCT FROM (s1) THEN (r1) ... ELSE (d) END
    void decode(const Token& function, TokenSpan inside, Tokens& out) {
        // The arguments are split on commas outside nested parentheses, so a call used as an
        // argument stays whole. Fewer than three cannot form even one search and result pair.
        const auto arguments = splitTopLevelCommas(inside);
        if (arguments.size() < 3)
            throw TranslationError("DECODE needs at least three arguments" + at(function));
        std::vector<Tokens> written;
        for (TokenSpan argument : arguments) {
            // Tested before front() below, which needs at least one token.
            if (argument.empty())
                throw TranslationError("missing DECODE argument" + at(function));
            Tokens tokens;
            level(argument, tokens);
            // The argument will follow an opening parenthesis directly, so its leading space is
            // dropped.
            tokens.front().space = "";
            written.push_back(std::move(tokens));
        }
        // The parentheses keep an argument such as A + 1 or a whole condition together, whatever
        // the precedence of the words around it.
        auto parenthesised = [&](const Tokens& tokens) {
            out.push_back(makeOperator("(", " "));
            out.insert(out.end(), tokens.begin(), tokens.end());
            out.push_back(makeOperator(")"));
        };
        Token caseToken = makeIdentifier("CASE", function.space);
        caseToken.position = function.position;
        out.push_back(caseToken);
        std::size_t n = 1;
        // Index 0 is the compared value, then come pairs. For DECODE(S, 1, 'A', 2, 'B', 'C') n
        // takes 1 and 3 and stops at 5, where 'C' is left over as the default; without 'C' there
        // are five entries and nothing is left.
        for (; n + 1 < written.size(); n += 2) {
            out.push_back(makeIdentifier("WHEN"));
            // The compared value is written again in each branch. IS NOT DISTINCT FROM is used
            // because DECODE counts two NULLs as equal, which a plain = or the short form CASE S
            // WHEN ... would not.
            parenthesised(written[0]);
            for (std::string_view word : {"IS", "NOT", "DISTINCT", "FROM"})
                out.push_back(makeIdentifier(word));
            parenthesised(written[n]);
            out.push_back(makeIdentifier("THEN"));
            parenthesised(written[n + 1]);
        }
        out.push_back(makeIdentifier("ELSE"));
        if (n < written.size())
            parenthesised(written[n]);
        else
            parenthesised(Tokens{makeIdentifier("NULL", "")});
        out.push_back(makeIdentifier("END"));
    }

    // The operand needs ora_text(): it is neither a text literal, NULL nor a call that gives text.
    static bool needsText(TokenSpan operand) {
        // A single token is text only if it is a string literal; NULL needs no conversion either.
        // Columns and parameters answer true, since their types are not known here.
        if (operand.size() == 1 && (operand[0].kind == TokenKind::String || isWord(operand[0], "NULL")))
            return false;
        // The parenthesis after the name must close at the very last token. Otherwise an operand
        // that only begins with a text function, such as a call followed by + 1, would pass for
        // text.
        if (operand.size() >= 3 && operand[0].kind == TokenKind::Identifier && isOperator(operand[1], "(") &&
            closingParen(operand, 1) == operand.size() - 1) {
            return std::none_of(kTextFunctions.begin(), kTextFunctions.end(),
                                [&](std::string_view f) { return isFunction(operand[0], f); });
        }
        return true;
    }

    void emitAsText(TokenSpan operand, Tokens& out) {
        if (operand.empty())
            return;
        // The function name takes the operand's leading space, and the operand's first token loses
        // it once written.
        out.push_back(makeIdentifier(dialect::kText, operand.front().space));
        out.push_back(makeOperator("("));
        // An index rather than a reference, because writing the operand may reallocate out.
        const std::size_t first = out.size();
        level(operand, out);
        if (first < out.size())
            out[first].space = "";
        out.push_back(makeOperator(")"));
    }

    const Catalog& catalog_;
    const std::vector<std::string>& parameters_;
    // Views of the token names, so the token stream must stay alive while they are in use.
    // mapTokens fills the list in reading order.
    std::vector<std::string_view> aliases_; // the outermost select lists' result names
    // The last number given to a made-up subquery alias, counted across all levels of the
    // statement.
    int subqueries_ = 0;
};

} // namespace

// The ROWNUM rewrite comes first, so the parameters are collected from the very tokens that are
// generated and $1, $2 and so on match the order of statement.parameters. That list must be
// complete before the generator is built, which holds a reference to it. A TranslationError from
// the generator goes through to the caller.
TranslatedStatement generatePostgres(const Tokens& original, const Catalog& catalog) {
    const Tokens tokens = rownumAsLimit(original);
    TranslatedStatement statement;
    statement.parameters = collectParameters(tokens);
    statement.sql = render(PostgresGenerator(catalog, statement.parameters).run(tokens));
    return statement;
}

} // namespace tavro::data::translate
