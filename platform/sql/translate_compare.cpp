// Oracle's implicit conversions in comparisons. A comparison (=, <>, <, >, <=, >=, BETWEEN) of a
// date-valued expression with a text reads the text as a date in the session's format, and of a
// number-valued expression with a text reads the text with the session's decimal character, as
// Oracle does: `TRUNC(l.data_lote) >= '15/12/2026'` -> `ora_trunc(l.data_lote) >=
// ora_implicit_date('15/12/2026')`, `peso = '550,0'` -> `peso = ora_implicit_number('550,0')`. A
// parameter counts as a text (a number or date bound to it passes the conversion unchanged); a text
// that is no date or number fails with Oracle's error, never compares as text.
//
// The kinds come from the catalog (the tables of the statement, by alias or by name) and from the
// host database's functions: SYSDATE, TO_DATE, TRUNC / NVL / MAX / MIN / + of a date are dates,
// TO_CHAR, UPPER, SUBSTR, || ... are texts, counts, sums and TO_NUMBER numbers. Where a kind is not
// known, nothing is converted. It runs on the translated stream, after the other rewrites.

#include "oracle_dialect.h"
#include "translate_rewrites.h"
#include "translate_syntax.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tavro::data::translate {

namespace {

// Open: a column of an inline view whose kind cannot be known before the statement runs; a text
// compared with it is converted as the column's own value calls for (ora_implicit_as).
enum class Kind { Unknown, Number, Date, Text, Parameter, Open };

std::string upperName(std::string_view name) {
    return upperCase(name);
}

class Comparisons;

// The tables and inline views (sub-selects in a FROM list) of a statement, by the names its columns
// are qualified with (alias or table name). A column of an inline view has the kind of its
// expression in the view's select list (of the first branch of a compound whose kind is known).
class Tables {
public:
    Tables(TokenSpan t, const Catalog& catalog) : t_(t), catalog_(catalog) {
        struct Level {
            bool inFrom = false;
        };
        std::vector<Level> levels(1);
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Token& token = t[i];
            const Token* previous = i > 0 ? &t[i - 1] : nullptr;
            const bool fromItem = previous && (isWord(*previous, "FROM") || isWord(*previous, "JOIN") ||
                                               (isOperator(*previous, ",") && levels.back().inFrom));
            if (isOperator(token, "(")) {
                if (fromItem && opensQuery(t, i))
                    addView(i);
                levels.emplace_back();
                continue;
            }
            if (isOperator(token, ")")) {
                if (levels.size() > 1)
                    levels.pop_back();
                continue;
            }
            if (isWord(token, "FROM")) {
                levels.back().inFrom = true;
                continue;
            }
            if (isWord(token, "WHERE") || isWord(token, "GROUP") || isWord(token, "ORDER") ||
                isWord(token, "HAVING") || isWord(token, "UNION") || isWord(token, "INTERSECT") ||
                isWord(token, "EXCEPT") || isWord(token, "SET") || isWord(token, "VALUES")) {
                levels.back().inFrom = false;
                continue;
            }
            if (token.kind != TokenKind::QuotedIdentifier &&
                !(token.kind == TokenKind::Identifier && !isReserved(token)))
                continue;
            if (i + 1 < t.size() && isOperator(t[i + 1], "."))
                continue; // a qualifier, not a table
            if (previous && isOperator(*previous, "."))
                continue;
            const bool afterKeyword =
                fromItem || (previous && (isWord(*previous, "UPDATE") || isWord(*previous, "INTO")));
            const bool qualifiedTable =
                token.kind == TokenKind::QuotedIdentifier && token.name.find('.') != std::string_view::npos;
            if (!afterKeyword && !qualifiedTable)
                continue;
            Source source;
            source.table = std::string(token.name);
            source.position = i;
            sources_.push_back(std::move(source));
            name(upperName(token.name), sources_.size() - 1);
            aliasAt(i + 1);
        }
    }

    void attach(const Comparisons& comparisons) { kinds_ = &comparisons; }

    // `column` as the statement names it: a quoted name as written, an unquoted one in upper case.
    Kind column(std::string_view qualifier, std::string_view column) const {
        if (!qualifier.empty()) {
            auto found = byName_.find(upperName(qualifier));
            return found == byName_.end() || found->second == kAmbiguous ? Kind::Unknown
                                                                         : kindIn(found->second, column);
        }
        return unqualified(column, 0, t_.size());
    }

private:
    static constexpr std::size_t kAmbiguous = static_cast<std::size_t>(-1);

    struct Item {
        std::string name;              // the result-column name
        std::vector<TokenSpan> values; // its expression in each branch that has it
    };
    struct Source {
        std::string table;    // a table's SQLite name; empty for an inline view
        std::size_t position; // the table's token, or the view's '('
        std::size_t end = 0;  // an inline view's ')'
        std::vector<Item> items;
        bool star = false; // the view's select list holds a * item
    };

    void name(const std::string& key, std::size_t source) {
        auto [at, added] = byName_.emplace(key, source);
        if (!added && at->second != source &&
            (at->second == kAmbiguous || sources_[at->second].table.empty() ||
             sources_[at->second].table != sources_[source].table))
            at->second = kAmbiguous;
    }

    void aliasAt(std::size_t a) {
        if (a < t_.size() && isWord(t_[a], "AS"))
            ++a;
        if (a < t_.size() && (t_[a].kind == TokenKind::QuotedIdentifier ||
                              (t_[a].kind == TokenKind::Identifier && !isReserved(t_[a]))))
            name(upperName(t_[a].name), sources_.size() - 1);
    }

    // A sub-select in a FROM list: its result columns, from the select list of each branch.
    void addView(std::size_t open) {
        Source view;
        view.position = open;
        view.end = closingParen(t_, open);
        const TokenSpan query = t_.subspan(open + 1, view.end - open - 1);
        std::size_t start = 0;
        std::size_t branch = 0;
        auto readBranch = [&](TokenSpan b) {
            if (b.empty() || !isWord(b[0], "SELECT"))
                return;
            std::size_t listBegin = 1;
            if (b.size() > 1 && (isWord(b[1], "DISTINCT") || isWord(b[1], "ALL")))
                listBegin = 2;
            const std::size_t from = findTopLevel(b, "FROM", listBegin);
            const auto items =
                splitTopLevelCommas(b.subspan(listBegin, (from == npos ? b.size() : from) - listBegin));
            for (std::size_t k = 0; k < items.size(); ++k) {
                const TokenSpan item = items[k];
                if (item.empty())
                    continue;
                if (isOperator(item.back(), "*")) {
                    view.star = true;
                    continue;
                }
                if (item.back().kind != TokenKind::QuotedIdentifier || item.size() < 2)
                    continue;
                std::size_t valueEnd = item.size() - 1;
                if (isWord(item[valueEnd - 1], "AS"))
                    --valueEnd;
                if (branch == 0)
                    view.items.push_back({std::string(item.back().name), {}});
                if (!view.star && k < view.items.size())
                    view.items[k].values.push_back(item.first(valueEnd));
            }
            ++branch;
        };
        for (std::size_t i = 0; i < query.size(); ++i) {
            if (isOperator(query[i], "(")) {
                i = closingParen(query, i);
            } else if (isWord(query[i], "UNION") || isWord(query[i], "INTERSECT") ||
                       isWord(query[i], "EXCEPT")) {
                readBranch(query.subspan(start, i - start));
                if (i + 1 < query.size() && isWord(query[i + 1], "ALL"))
                    ++i;
                start = i + 1;
            }
        }
        readBranch(query.subspan(start));
        sources_.push_back(std::move(view));
        aliasAt(sources_.back().end + 1);
    }

    Kind kindIn(std::size_t source, std::string_view column) const;

    // The column looked up in every table and view between the tokens `begin` and `end`: the kind
    // they agree on, Unknown when they disagree or none has it.
    Kind unqualified(std::string_view column, std::size_t begin, std::size_t end) const {
        Kind kind = Kind::Unknown;
        bool open = false;
        for (std::size_t s = 0; s < sources_.size(); ++s) {
            if (sources_[s].position < begin || sources_[s].position >= end)
                continue;
            const Kind k = kindIn(s, column);
            open = open || k == Kind::Open;
            if (k == Kind::Unknown || k == Kind::Open)
                continue;
            if (kind != Kind::Unknown && kind != k)
                return Kind::Open;
            kind = k;
        }
        return kind == Kind::Unknown && open ? Kind::Open : kind;
    }

    static Kind kindOf(ColumnKind kind) {
        switch (kind) {
        case ColumnKind::Number:
            return Kind::Number;
        case ColumnKind::Date:
            return Kind::Date;
        case ColumnKind::Text:
            return Kind::Text;
        default:
            return Kind::Unknown;
        }
    }

    TokenSpan t_;
    const Catalog& catalog_;
    const Comparisons* kinds_ = nullptr;
    std::unordered_map<std::string, std::size_t> byName_;
    std::vector<Source> sources_;
    mutable std::vector<std::size_t> looking_; // the views whose columns are being worked out
};

bool isComparison(const Token& t) {
    static constexpr std::array<std::string_view, 7> operators = {"=", "<>", "!=", "<", ">", "<=", ">="};
    return t.kind == TokenKind::Operator &&
           std::find(operators.begin(), operators.end(), t.text) != operators.end();
}

bool named(const Token& t, std::string_view upper) {
    return t.kind == TokenKind::Identifier && t.name == upper;
}

bool namedFunction(const Token& t, std::string_view dialectName) {
    return t.kind == TokenKind::Identifier && t.name == upperName(dialectName);
}

class Comparisons {
public:
    explicit Comparisons(const Tables& tables) : tables_(tables) {}

    // The kind of the value of an expression (one operand).
    Kind kindOfSpan(TokenSpan t) const {
        if (t.empty())
            return Kind::Unknown;
        const std::vector<Atom> atoms = readAtoms(t);
        if (atoms.size() == 1)
            return kindOfAtom(t, atoms[0]);
        // Primaries joined by * / % (+ and - are functions by now), or a signed primary: a number.
        const bool arithmetic = std::all_of(atoms.begin(), atoms.end(), [](const Atom& a) {
            return isPrimary(a) || a.kind == AtomKind::Arithmetic;
        });
        return arithmetic ? Kind::Number : Kind::Unknown;
    }

    void append(TokenSpan t, Tokens& out) const {
        const std::vector<Atom> atoms = readAtoms(t);
        // What to write around the operand that starts at atom k: the conversion and the operand's
        // end; for ora_implicit_as also the other operand's atoms.
        struct Wrap {
            std::string_view function;
            std::size_t end = 0;
            std::size_t otherBegin = 0;
            std::size_t otherEnd = 0;
        };
        std::vector<Wrap> wraps(atoms.size());
        // An IN list at atom k: the kind of its subject (and the subject's atoms for a kind not known).
        std::vector<Wrap> lists;
        std::vector<std::size_t> listAt;
        auto operandBefore = [&](std::size_t k) {
            std::size_t s = k;
            while (s > 0 && (isPrimary(atoms[s - 1]) || atoms[s - 1].kind == AtomKind::Arithmetic)) {
                if (isPrimary(atoms[s - 1]) && s < k && isPrimary(atoms[s]))
                    break; // two primaries side by side: an alias, not one operand
                --s;
            }
            return s;
        };
        auto operandAfter = [&](std::size_t k) {
            std::size_t e = k + 1;
            while (e < atoms.size() && (isPrimary(atoms[e]) || atoms[e].kind == AtomKind::Arithmetic)) {
                if (isPrimary(atoms[e]) && e > k + 1 && isPrimary(atoms[e - 1]))
                    break;
                ++e;
            }
            return e;
        };
        auto span = [&](std::size_t first, std::size_t end) {
            return t.subspan(atoms[first].begin, atoms[end - 1].end - atoms[first].begin);
        };
        auto convertible = [](Kind k) { return k == Kind::Text || k == Kind::Parameter; };
        // The conversion of a text compared with an operand of kind `other`, at atoms [os, oe).
        auto conversion = [&](Kind other, std::size_t os, std::size_t oe) -> Wrap {
            if (other == Kind::Date)
                return {dialect::kImplicitDate};
            if (other == Kind::Number)
                return {dialect::kImplicitNumber};
            if (other == Kind::Open && copyable(span(os, oe)))
                return {dialect::kImplicitAs, 0, os, oe};
            return {};
        };
        auto decide = [&](std::size_t ls, std::size_t le, std::size_t rs, std::size_t re) {
            if (ls >= le || rs >= re)
                return;
            const Kind left = kindOfSpan(span(ls, le));
            const Kind right = kindOfSpan(span(rs, re));
            auto wrap = [&](std::size_t first, std::size_t end, Wrap w) {
                if (w.function.empty() || wraps[first].end != 0)
                    return;
                w.end = end;
                wraps[first] = w;
            };
            if (convertible(right) && !convertible(left))
                wrap(rs, re, conversion(left, ls, le));
            else if (convertible(left) && !convertible(right))
                wrap(ls, le, conversion(right, rs, re));
        };
        bool assigning = false; // UPDATE ... SET a = b: assignments, converted by the DML rewrite
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            const Token& token = t[atoms[k].begin];
            if (named(token, "SET"))
                assigning = true;
            else if (named(token, "WHERE"))
                assigning = false;
            if (assigning)
                continue;
            if (atoms[k].kind == AtomKind::Other && isComparison(token)) {
                decide(operandBefore(k), k, k + 1, operandAfter(k));
            } else if (named(token, "BETWEEN")) {
                const std::size_t low = operandAfter(k);
                if (low < atoms.size() && named(t[atoms[low].begin], "AND")) {
                    const std::size_t subject = operandBefore(k);
                    decide(subject, k, k + 1, low);
                    decide(subject, k, low + 1, operandAfter(low));
                }
            } else if (named(token, "IN") && k + 1 < atoms.size() && isOperator(t[atoms[k + 1].begin], "(") &&
                       !opensQuery(t, atoms[k + 1].begin)) {
                // x [NOT] IN (a, b, ...): each text in the list converted as x calls for.
                const std::size_t subjectEnd = k > 0 && named(t[atoms[k - 1].begin], "NOT") ? k - 1 : k;
                const std::size_t subject = operandBefore(subjectEnd);
                if (subject < subjectEnd) {
                    const Kind kind = kindOfSpan(span(subject, subjectEnd));
                    if (!convertible(kind)) {
                        Wrap w = conversion(kind, subject, subjectEnd);
                        if (!w.function.empty()) {
                            listAt.push_back(k + 1);
                            lists.push_back(w);
                        }
                    }
                }
            }
        }
        std::size_t nextList = 0;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            if (nextList < listAt.size() && listAt[nextList] == k) {
                appendList(t, atoms[k], lists[nextList++], atoms, out);
                continue;
            }
            const Wrap& w = wraps[k];
            if (w.end) {
                out.push_back(makeIdentifier(w.function, t[atoms[k].begin].space));
                out.push_back(makeOperator("("));
                const std::size_t first = out.size();
                for (std::size_t a = k; a < w.end; ++a)
                    appendAtom(t, atoms[a], out);
                out[first].space = "";
                if (w.function == dialect::kImplicitAs)
                    appendOther(t, atoms, w.otherBegin, w.otherEnd, out);
                out.push_back(makeOperator(")"));
                k = w.end - 1;
                continue;
            }
            appendAtom(t, atoms[k], out);
        }
    }

private:
    // An operand short enough, and free of sub-selects and CASE, to be written twice: once compared
    // and once telling the kind of a value compared with it.
    static bool copyable(TokenSpan operand) {
        if (operand.empty() || operand.size() > 40)
            return false;
        return std::none_of(operand.begin(), operand.end(), [](const Token& token) {
            return named(token, "CASE") || named(token, "SELECT") || named(token, "NULL") ||
                   token.kind == TokenKind::String || token.kind == TokenKind::Parameter;
        });
    }

    // ", <the other operand>" closing an ora_implicit_as call.
    void appendOther(TokenSpan t, const std::vector<Atom>& atoms, std::size_t begin, std::size_t end,
                     Tokens& out) const {
        out.push_back(makeOperator(","));
        const std::size_t first = out.size();
        for (std::size_t a = begin; a < end; ++a)
            appendAtom(t, atoms[a], out);
        out[first].space = " ";
    }

    // The list of an IN: every text or parameter in it converted.
    void appendList(TokenSpan t, const Atom& list, const auto& wrap, const std::vector<Atom>& atoms,
                    Tokens& out) const {
        out.push_back(t[list.begin]);
        const auto items = splitTopLevelCommas(t.subspan(list.begin + 1, list.end - list.begin - 2));
        for (std::size_t n = 0; n < items.size(); ++n) {
            if (n)
                out.push_back(makeOperator(","));
            const TokenSpan item = items[n];
            if (item.empty())
                continue;
            if (!(item.size() == 1 &&
                  (item[0].kind == TokenKind::String || item[0].kind == TokenKind::Parameter))) {
                append(item, out);
                continue;
            }
            out.push_back(makeIdentifier(wrap.function, item[0].space));
            out.push_back(makeOperator("("));
            out.push_back(item[0]);
            out.back().space = "";
            if (wrap.function == dialect::kImplicitAs)
                appendOther(t, atoms, wrap.otherBegin, wrap.otherEnd, out);
            out.push_back(makeOperator(")"));
        }
        out.push_back(t[list.end - 1]);
    }

    // Writes the atom with the inside of its parentheses (or of CASE ... END) rewritten. DECODE of a
    // date against a text compares the date as text (in the session's format), of a text against a
    // date the text as a date: Oracle converts the expression to the kind of the first search value.
    void appendAtom(TokenSpan t, const Atom& atom, Tokens& out) const {
        if (atom.kind == AtomKind::Case) {
            out.push_back(t[atom.begin]);
            append(t.subspan(atom.begin + 1, atom.end - atom.begin - 2), out);
            out.push_back(t[atom.end - 1]);
            return;
        }
        for (std::size_t i = atom.begin; i < atom.end; ++i) {
            out.push_back(t[i]);
            if (isOperator(t[i], "(")) {
                const std::size_t close = closingParen(t, i);
                const TokenSpan inside = t.subspan(i + 1, close - i - 1);
                if (i > atom.begin && namedFunction(t[i - 1], dialect::kDecode))
                    appendDecode(inside, out);
                else
                    append(inside, out);
                out.push_back(t[close]);
                i = close;
            }
        }
    }

    void appendDecode(TokenSpan inside, Tokens& out) const {
        const auto args = splitTopLevelCommas(inside);
        if (args.size() < 3 || args[0].empty() || args[1].empty()) {
            append(inside, out);
            return;
        }
        const Kind expression = kindOfSpan(args[0]);
        const Kind search = kindOfSpan(args[1]);
        std::string_view function;
        if (expression == Kind::Date && search == Kind::Text)
            function = dialect::kToChar;
        else if (convertible(expression) && search == Kind::Date)
            function = dialect::kImplicitDate;
        if (function.empty()) {
            append(inside, out);
            return;
        }
        out.push_back(makeIdentifier(function, args[0][0].space));
        out.push_back(makeOperator("("));
        const std::size_t first = out.size();
        append(args[0], out);
        out[first].space = "";
        out.push_back(makeOperator(")"));
        append(inside.subspan(args[0].size()), out);
    }

    static bool convertible(Kind k) { return k == Kind::Text || k == Kind::Parameter; }

    Kind kindOfAtom(TokenSpan t, const Atom& atom) const {
        const Token& first = t[atom.begin];
        if (atom.kind == AtomKind::Case)
            return kindOfCase(t.subspan(atom.begin + 1, atom.end - atom.begin - 2));
        if (atom.kind != AtomKind::Primary)
            return Kind::Unknown;
        switch (first.kind) {
        case TokenKind::String:
            return Kind::Text;
        case TokenKind::Number:
            return Kind::Number;
        case TokenKind::Parameter:
            return Kind::Parameter;
        default:
            break;
        }
        if (named(first, "NULL"))
            return Kind::Unknown;
        if (isOperator(first, "(")) {
            if (opensQuery(t, atom.begin))
                return Kind::Unknown;
            return kindOfSpan(t.subspan(atom.begin + 1, atom.end - atom.begin - 2));
        }
        // A name: a column (qualified or not) or a function call.
        const DottedName name = readDottedName(t, atom.begin);
        const bool call = name.end < atom.end && isOperator(t[name.end], "(");
        if (call) {
            if (name.size() != 1)
                return Kind::Unknown; // a stored routine
            const std::size_t open = name.end;
            const std::size_t close = closingParen(t, open);
            return kindOfCall(first, t.subspan(open + 1, close - open - 1));
        }
        if (name.end != atom.end)
            return Kind::Unknown;
        if (name.size() == 1)
            return tables_.column({}, first.name);
        return tables_.column(t[name.part(name.size() - 2)].name, t[name.last()].name);
    }

    Kind kindOfCase(TokenSpan inside) const {
        // The kind of the first result.
        const std::size_t then = findTopLevel(inside, "THEN");
        if (then == npos)
            return Kind::Unknown;
        std::size_t end = then + 1;
        while (end < inside.size() && !named(inside[end], "WHEN") && !named(inside[end], "ELSE") &&
               !named(inside[end], "END")) {
            if (isOperator(inside[end], "("))
                end = closingParen(inside, end);
            else if (named(inside[end], "CASE"))
                end = caseEnd(inside, end);
            ++end;
        }
        const Kind kind = kindOfSpan(inside.subspan(then + 1, end - then - 1));
        return kind == Kind::Parameter || kind == Kind::Open ? Kind::Unknown : kind;
    }

    Kind kindOfCall(const Token& function, TokenSpan arguments) const {
        const auto args = splitTopLevelCommas(arguments);
        auto argument = [&](std::size_t n) { return n < args.size() ? kindOfSpan(args[n]) : Kind::Unknown; };
        for (std::string_view date : {dialect::kSysdate, dialect::kToDate, dialect::kImplicitDate})
            if (namedFunction(function, date))
                return Kind::Date;
        for (std::string_view number :
             {dialect::kToNumber, dialect::kLength, dialect::kInstr, dialect::kImplicitNumber})
            if (namedFunction(function, number))
                return Kind::Number;
        for (std::string_view number :
             {"COUNT", "SUM", "AVG", "ABS", "ROUND", "MOD", "FLOOR", "CEIL", "SIGN"})
            if (named(function, number))
                return Kind::Number;
        for (std::string_view text : {dialect::kUser, dialect::kToChar, dialect::kUpper, dialect::kLower,
                                      dialect::kSubstr, dialect::kLpad, dialect::kRpad, dialect::kTrim,
                                      dialect::kLtrim, dialect::kRtrim, dialect::kConcat})
            if (namedFunction(function, text))
                return Kind::Text;
        if (namedFunction(function, dialect::kTrunc)) {
            const Kind kind = argument(0);
            return kind == Kind::Date
                       ? Kind::Date
                       : (kind == Kind::Unknown || kind == Kind::Open ? Kind::Unknown : Kind::Number);
        }
        if (named(function, "MAX") || named(function, "MIN")) {
            const Kind kind = argument(0);
            return kind == Kind::Parameter ? Kind::Unknown : kind;
        }
        if (namedFunction(function, dialect::kNvl)) {
            for (std::size_t n = 0; n < args.size(); ++n) {
                const Kind kind = argument(n);
                if (kind != Kind::Unknown && kind != Kind::Parameter)
                    return kind;
            }
            return Kind::Unknown;
        }
        if (namedFunction(function, dialect::kDecode)) {
            const Kind kind = argument(2);
            return kind == Kind::Parameter ? Kind::Unknown : kind;
        }
        if (namedFunction(function, dialect::kAdd) || namedFunction(function, dialect::kSubtract)) {
            const Kind a = argument(0);
            const Kind b = argument(1);
            if (a == Kind::Date && b == Kind::Date)
                return Kind::Number;
            if (a == Kind::Date || b == Kind::Date)
                return Kind::Date;
            if (a == Kind::Number || b == Kind::Number)
                return Kind::Number;
            return Kind::Unknown;
        }
        return Kind::Unknown;
    }

    const Tables& tables_;
};

Kind Tables::kindIn(std::size_t source, std::string_view column) const {
    const Source& s = sources_[source];
    if (!s.table.empty())
        return kindOf(catalog_.columnKind(s.table, upperName(column)));
    // A view's column; a view met again while its own columns are worked out knows none.
    if (!kinds_ || std::find(looking_.begin(), looking_.end(), source) != looking_.end())
        return Kind::Unknown;
    looking_.push_back(source);
    Kind kind = Kind::Unknown;
    const auto item =
        std::find_if(s.items.begin(), s.items.end(), [&](const Item& i) { return i.name == column; });
    if (item != s.items.end()) {
        kind = Kind::Open;
        for (TokenSpan value : item->values) {
            const Kind k = kinds_->kindOfSpan(value);
            if (k != Kind::Unknown && k != Kind::Parameter && k != Kind::Open) {
                kind = k;
                break;
            }
        }
    } else if (s.star) {
        kind = unqualified(column, s.position + 1, s.end);
    }
    looking_.pop_back();
    return kind;
}

} // namespace

Tokens rewriteComparisons(TokenSpan tokens, const Catalog& catalog) {
    Tables tables(tokens, catalog);
    const Comparisons comparisons(tables);
    tables.attach(comparisons);
    Tokens out;
    out.reserve(tokens.size() + 16);
    comparisons.append(tokens, out);
    return out;
}

} // namespace tavro::data::translate
