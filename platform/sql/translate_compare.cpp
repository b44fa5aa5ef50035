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

enum class Kind { Unknown, Number, Date, Text, Parameter };

std::string upperName(std::string_view name) {
    return upperCase(name);
}

// The tables of a statement: by the names its columns are qualified with (alias or table name).
class Tables {
public:
    Tables(TokenSpan t, const Catalog& catalog) : catalog_(catalog) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Token& token = t[i];
            if (token.kind != TokenKind::QuotedIdentifier &&
                !(token.kind == TokenKind::Identifier && !isReserved(token)))
                continue;
            if (i + 1 < t.size() && isOperator(t[i + 1], "."))
                continue; // a qualifier, not a table
            if (i > 0 && isOperator(t[i - 1], "."))
                continue;
            const bool afterKeyword = i > 0 && (isWord(t[i - 1], "FROM") || isWord(t[i - 1], "JOIN") ||
                                                isWord(t[i - 1], "UPDATE") || isWord(t[i - 1], "INTO"));
            const bool qualifiedTable =
                token.kind == TokenKind::QuotedIdentifier && token.name.find('.') != std::string_view::npos;
            if (!afterKeyword && !qualifiedTable)
                continue;
            const std::string table(token.name);
            if (std::find(all_.begin(), all_.end(), table) == all_.end())
                all_.push_back(table);
            byName_[table] = table;
            std::size_t a = i + 1;
            if (a < t.size() && isWord(t[a], "AS"))
                ++a;
            if (a < t.size() && (t[a].kind == TokenKind::QuotedIdentifier ||
                                 (t[a].kind == TokenKind::Identifier && !isReserved(t[a]))))
                byName_[upperName(t[a].name)] = table;
        }
    }

    Kind column(std::string_view qualifier, std::string_view column) const {
        const std::string name = upperName(column);
        if (!qualifier.empty()) {
            auto found = byName_.find(upperName(qualifier));
            return found == byName_.end() ? Kind::Unknown : kindOf(catalog_.columnKind(found->second, name));
        }
        Kind kind = Kind::Unknown;
        for (const std::string& table : all_) {
            const Kind k = kindOf(catalog_.columnKind(table, name));
            if (k == Kind::Unknown)
                continue;
            if (kind != Kind::Unknown && kind != k)
                return Kind::Unknown;
            kind = k;
        }
        return kind;
    }

private:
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
    const Catalog& catalog_;
    std::unordered_map<std::string, std::string> byName_;
    std::vector<std::string> all_;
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
        // wraps[k]: the conversion function that wraps the operand starting at atom k, and its end.
        std::vector<std::pair<std::string_view, std::size_t>> wraps(atoms.size(), {std::string_view(), 0});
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
        auto decide = [&](std::size_t ls, std::size_t le, std::size_t rs, std::size_t re) {
            if (ls >= le || rs >= re)
                return;
            const Kind left = kindOfSpan(span(ls, le));
            const Kind right = kindOfSpan(span(rs, re));
            auto convertible = [](Kind k) { return k == Kind::Text || k == Kind::Parameter; };
            auto wrap = [&](std::size_t first, std::size_t end, Kind target) {
                if (wraps[first].second == 0)
                    wraps[first] = {target == Kind::Date ? dialect::kImplicitDate : dialect::kImplicitNumber,
                                    end};
            };
            if ((left == Kind::Date || left == Kind::Number) && convertible(right))
                wrap(rs, re, left);
            else if ((right == Kind::Date || right == Kind::Number) && convertible(left))
                wrap(ls, le, right);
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
            }
        }
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            const std::size_t ends = wraps[k].second;
            if (ends) {
                out.push_back(makeIdentifier(wraps[k].first, t[atoms[k].begin].space));
                out.push_back(makeOperator("("));
                const std::size_t first = out.size();
                for (std::size_t a = k; a < ends; ++a)
                    appendAtom(t, atoms[a], out);
                out[first].space = "";
                out.push_back(makeOperator(")"));
                k = ends - 1;
                continue;
            }
            appendAtom(t, atoms[k], out);
        }
    }

private:
    // Writes the atom with the inside of its parentheses (or of CASE ... END) rewritten.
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
                append(t.subspan(i + 1, close - i - 1), out);
                out.push_back(t[close]);
                i = close;
            }
        }
    }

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
            return tables_.column({}, first.kind == TokenKind::QuotedIdentifier ? first.name : first.text);
        const Token& qualifier = t[name.part(name.size() - 2)];
        const Token& column = t[name.last()];
        return tables_.column(qualifier.name,
                              column.kind == TokenKind::QuotedIdentifier ? column.name : column.text);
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
        return kind == Kind::Parameter ? Kind::Unknown : kind;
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
        for (std::string_view text :
             {dialect::kToChar, dialect::kUpper, dialect::kLower, dialect::kSubstr, dialect::kLpad,
              dialect::kRpad, dialect::kTrim, dialect::kLtrim, dialect::kRtrim, dialect::kConcat})
            if (namedFunction(function, text))
                return Kind::Text;
        if (namedFunction(function, dialect::kTrunc)) {
            const Kind kind = argument(0);
            return kind == Kind::Date ? Kind::Date : (kind == Kind::Unknown ? Kind::Unknown : Kind::Number);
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

} // namespace

Tokens rewriteComparisons(TokenSpan tokens, const Catalog& catalog) {
    const Tables tables(tokens, catalog);
    Tokens out;
    out.reserve(tokens.size() + 16);
    Comparisons(tables).append(tokens, out);
    return out;
}

} // namespace tavro::data::translate
