// a || b || c -> ora_concat(a, b, c), and a + b - c -> ora_subtract(ora_add(a, b), c). The operands
// are found on the token stream: the stream of one parenthesis level is read as atoms (a primary with
// its qualifiers, arguments and OVER clause, a parenthesised group, CASE ... END, an operator, a
// keyword). An operand of || is a signed primary joined by arithmetic operators to more primaries; a
// term of + and - is a signed primary joined by * / % to more primaries. Anything else ends them: a
// comma, a comparison, a keyword, or an alias after a complete operand.

#include "oracle_dialect.h"
#include "translate_rewrites.h"
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

namespace {

enum class AtomKind { Primary, Case, Concat, Arithmetic, Other };

struct Atom {
    AtomKind kind = AtomKind::Other;
    std::size_t begin = 0; // token range
    std::size_t end = 0;
};

void appendConcatenation(TokenSpan t, Tokens& out);
void appendAdditive(TokenSpan t, Tokens& out);
using Rewrite = void (*)(TokenSpan, Tokens&);

bool isPrimary(const Atom& atom) {
    return atom.kind == AtomKind::Primary || atom.kind == AtomKind::Case;
}

// Index of the END that closes the CASE at `start`.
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

// One past the last token of the primary that starts with the name at `i`: its qualifiers,
// arguments, outer-join marker and OVER clause.
std::size_t primaryEnd(TokenSpan t, std::size_t i) {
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
            atom.kind = AtomKind::Primary;
        } else if (isNamePart(token)) {
            atom.kind = AtomKind::Primary;
            atom.end = primaryEnd(t, i);
        } else if (isOperator(token, "||")) {
            atom.kind = AtomKind::Concat;
        } else if (isOperator(token, "+") || isOperator(token, "-") || isOperator(token, "*") ||
                   isOperator(token, "/") || isOperator(token, "%")) {
            atom.kind = AtomKind::Arithmetic;
        }
        atoms.push_back(atom);
        i = atom.end;
    }
    return atoms;
}

[[noreturn]] void missingOperand(const Token& concat) {
    throw TranslationError("missing operand of || at position " + std::to_string(concat.position));
}

class Chains {
public:
    Chains(TokenSpan t, const std::vector<Atom>& atoms) : t_(t), atoms_(atoms) {}

    bool isSign(std::size_t a) const {
        return atoms_[a].kind == AtomKind::Arithmetic &&
               (isOperator(t_[atoms_[a].begin], "+") || isOperator(t_[atoms_[a].begin], "-"));
    }

    // First atom of the operand that ends just before the '||' at `k` (not before `floor`).
    std::size_t operandStart(std::size_t floor, std::size_t k) const {
        if (k == floor || !isPrimary(atoms_[k - 1]))
            missingOperand(t_[atoms_[k].begin]);
        std::size_t start = k - 1;
        while (true) {
            std::size_t p = start;
            while (p > floor && isSign(p - 1) && (p - 1 == floor || !isPrimary(atoms_[p - 2])))
                --p; // unary signs
            start = p;
            if (p >= floor + 2 && atoms_[p - 1].kind == AtomKind::Arithmetic && isPrimary(atoms_[p - 2])) {
                start = p - 2;
                continue;
            }
            return start;
        }
    }

    // One past the last atom of the operand that starts just after the '||' at `k`.
    std::size_t operandEnd(std::size_t k) const {
        std::size_t j = k + 1;
        while (j < atoms_.size() && isSign(j))
            ++j;
        if (j >= atoms_.size() || !isPrimary(atoms_[j]))
            missingOperand(t_[atoms_[k].begin]);
        std::size_t end = j + 1;
        while (end < atoms_.size() && atoms_[end].kind == AtomKind::Arithmetic) {
            std::size_t q = end + 1;
            while (q < atoms_.size() && isSign(q))
                ++q;
            if (q >= atoms_.size() || !isPrimary(atoms_[q]))
                break;
            end = q + 1;
        }
        return end;
    }

private:
    TokenSpan t_;
    const std::vector<Atom>& atoms_;
};

// Writes the atom with the inside of its parentheses (or of CASE ... END) rewritten.
void appendAtom(TokenSpan t, const Atom& atom, Tokens& out, Rewrite inner = appendConcatenation) {
    if (atom.kind == AtomKind::Case) {
        out.push_back(t[atom.begin]);
        inner(t.subspan(atom.begin + 1, atom.end - atom.begin - 2), out);
        out.push_back(t[atom.end - 1]);
        return;
    }
    for (std::size_t i = atom.begin; i < atom.end; ++i) {
        out.push_back(t[i]);
        if (isOperator(t[i], "(")) {
            const std::size_t close = closingParen(t, i);
            inner(t.subspan(i + 1, close - i - 1), out);
            out.push_back(t[close]);
            i = close;
        }
    }
}

void appendConcatenation(TokenSpan t, Tokens& out) {
    if (std::none_of(t.begin(), t.end(), [](const Token& token) { return isOperator(token, "||"); })) {
        append(out, t);
        return;
    }
    const std::vector<Atom> atoms = readAtoms(t);
    const Chains chains(t, atoms);
    std::size_t cursor = 0; // atoms before it are written
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].kind != AtomKind::Concat)
            continue;
        const std::size_t start = chains.operandStart(cursor, k);
        std::vector<std::pair<std::size_t, std::size_t>> operands{{start, k}};
        std::size_t j = k;
        while (j < atoms.size() && atoms[j].kind == AtomKind::Concat) {
            const std::size_t end = chains.operandEnd(j);
            operands.emplace_back(j + 1, end);
            j = end;
        }
        for (std::size_t a = cursor; a < start; ++a)
            appendAtom(t, atoms[a], out);

        Token function = makeIdentifier(dialect::kConcat, t[atoms[start].begin].space);
        function.position = t[atoms[start].begin].position;
        out.push_back(std::move(function));
        out.push_back(makeOperator("("));
        for (std::size_t n = 0; n < operands.size(); ++n) {
            if (n)
                out.push_back(makeOperator(","));
            const std::size_t first = out.size();
            for (std::size_t a = operands[n].first; a < operands[n].second; ++a)
                appendAtom(t, atoms[a], out);
            out[first].space = n ? " " : "";
        }
        out.push_back(makeOperator(")"));
        cursor = j;
        k = j - 1;
    }
    for (std::size_t a = cursor; a < atoms.size(); ++a)
        appendAtom(t, atoms[a], out);
}

bool isAdditive(TokenSpan t, const Atom& atom) {
    return atom.kind == AtomKind::Arithmetic &&
           (isOperator(t[atom.begin], "+") || isOperator(t[atom.begin], "-"));
}

// The terms of + and -: a signed primary joined by * / % to more primaries.
class Terms {
public:
    Terms(TokenSpan t, const std::vector<Atom>& atoms) : t_(t), atoms_(atoms) {}

    // A + or - at `k` with a complete term before it is binary; otherwise it is a sign.
    bool binaryAt(std::size_t floor, std::size_t k) const {
        return isAdditive(t_, atoms_[k]) && k > floor && isPrimary(atoms_[k - 1]);
    }

    // First atom of the term that ends just before the operator at `k` (not before `floor`): back over
    // signs and * / % operands, in any mix ("a * -b").
    std::size_t termStart(std::size_t floor, std::size_t k) const {
        std::size_t start = k - 1;
        while (true) {
            std::size_t p = start;
            while (p > floor && isAdditive(t_, atoms_[p - 1]) &&
                   (p - 1 == floor || !isPrimary(atoms_[p - 2])))
                --p; // signs
            start = p;
            if (p >= floor + 2 && isMultiplicative(p - 1) && isPrimary(atoms_[p - 2])) {
                start = p - 2;
                continue;
            }
            return start;
        }
    }

    // One past the last atom of the term that starts just after the operator at `k`; `k` itself when
    // no term follows (the statement is then left as written for SQLite to report).
    std::size_t termEnd(std::size_t k) const {
        std::size_t j = k + 1;
        while (j < atoms_.size() && isAdditive(t_, atoms_[j]))
            ++j;
        if (j >= atoms_.size() || !isPrimary(atoms_[j]))
            return k;
        std::size_t end = j + 1;
        while (end + 1 < atoms_.size() && isMultiplicative(end)) {
            std::size_t q = end + 1;
            while (q < atoms_.size() && isAdditive(t_, atoms_[q]))
                ++q;
            if (q >= atoms_.size() || !isPrimary(atoms_[q]))
                break;
            end = q + 1;
        }
        return end;
    }

private:
    bool isMultiplicative(std::size_t a) const {
        return atoms_[a].kind == AtomKind::Arithmetic && !isAdditive(t_, atoms_[a]);
    }
    TokenSpan t_;
    const std::vector<Atom>& atoms_;
};

void appendAdditive(TokenSpan t, Tokens& out) {
    if (std::none_of(t.begin(), t.end(),
                     [](const Token& token) { return isOperator(token, "+") || isOperator(token, "-"); })) {
        append(out, t);
        return;
    }
    const std::vector<Atom> atoms = readAtoms(t);
    const Terms terms(t, atoms);
    std::size_t cursor = 0; // atoms before it are written
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (!terms.binaryAt(cursor, k))
            continue;
        const std::size_t start = terms.termStart(cursor, k);
        // The chain a op b op c ..., left to right.
        std::vector<std::pair<std::size_t, std::size_t>> operands{{start, k}};
        std::vector<bool> subtract;
        std::size_t j = k;
        while (j < atoms.size() && terms.binaryAt(cursor, j)) {
            const std::size_t end = terms.termEnd(j);
            if (end == j)
                break;
            subtract.push_back(isOperator(t[atoms[j].begin], "-"));
            operands.emplace_back(j + 1, end);
            j = end;
        }
        if (subtract.empty())
            continue;
        for (std::size_t a = cursor; a < start; ++a)
            appendAtom(t, atoms[a], out, appendAdditive);
        for (std::size_t n = subtract.size(); n-- > 0;) {
            Token function = makeIdentifier(subtract[n] ? dialect::kSubtract : dialect::kAdd,
                                            n + 1 == subtract.size() ? t[atoms[start].begin].space : "");
            function.position = t[atoms[start].begin].position;
            out.push_back(std::move(function));
            out.push_back(makeOperator("("));
        }
        for (std::size_t n = 0; n < operands.size(); ++n) {
            if (n)
                out.push_back(makeOperator(","));
            const std::size_t first = out.size();
            for (std::size_t a = operands[n].first; a < operands[n].second; ++a)
                appendAtom(t, atoms[a], out, appendAdditive);
            if (first < out.size())
                out[first].space = n ? " " : "";
            if (n)
                out.push_back(makeOperator(")"));
        }
        cursor = j;
        k = j - 1;
    }
    for (std::size_t a = cursor; a < atoms.size(); ++a)
        appendAtom(t, atoms[a], out, appendAdditive);
}

} // namespace

Tokens rewriteAdditive(TokenSpan tokens) {
    Tokens out;
    out.reserve(tokens.size() + 16);
    appendAdditive(tokens, out);
    return out;
}

Tokens rewriteConcatenation(TokenSpan tokens) {
    Tokens out;
    out.reserve(tokens.size() + 16);
    appendConcatenation(tokens, out);
    return out;
}

} // namespace tavro::data::translate
