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

void appendConcatenation(TokenSpan t, Tokens& out);
void appendAdditive(TokenSpan t, Tokens& out);
using Rewrite = void (*)(TokenSpan, Tokens&);

[[noreturn]] void missingOperand(const Token& concat) {
    throw TranslationError("missing operand of || at position " + std::to_string(concat.position));
}

bool isAdditive(TokenSpan t, const Atom& atom) {
    return atom.kind == AtomKind::Arithmetic &&
           (isOperator(t[atom.begin], "+") || isOperator(t[atom.begin], "-"));
}

// Which operators join primaries into one operand: any arithmetic one for an operand of ||, only
// * / % for a term of + and -.
enum class Joining { Arithmetic, Multiplicative };

// Reads the operands on the atoms of one parenthesis level: a signed primary joined to more
// primaries, signs and joining operators in any mix ("a * -b").
class Operands {
public:
    Operands(TokenSpan t, const std::vector<Atom>& atoms, Joining joining)
        : t_(t), atoms_(atoms), joining_(joining) {}

    // A + or - at `k` after a complete operand is binary; otherwise it is a sign.
    bool binaryAdditiveAt(std::size_t floor, std::size_t k) const {
        return isAdditive(t_, atoms_[k]) && k > floor && isPrimary(atoms_[k - 1]);
    }

    // First atom of the operand that ends just before the operator at `k` (not before `floor`); `k`
    // itself when none does.
    std::size_t start(std::size_t floor, std::size_t k) const {
        if (k == floor || !isPrimary(atoms_[k - 1]))
            return k;
        std::size_t first = k - 1;
        while (true) {
            std::size_t p = first;
            while (p > floor && isSign(p - 1) && (p - 1 == floor || !isPrimary(atoms_[p - 2])))
                --p; // signs
            first = p;
            if (p >= floor + 2 && joins(p - 1) && isPrimary(atoms_[p - 2])) {
                first = p - 2;
                continue;
            }
            return first;
        }
    }

    // One past the last atom of the operand that starts just after the operator at `k`; `k` itself
    // when none does.
    std::size_t end(std::size_t k) const {
        std::size_t j = k + 1;
        while (j < atoms_.size() && isSign(j))
            ++j;
        if (j >= atoms_.size() || !isPrimary(atoms_[j]))
            return k;
        std::size_t last = j + 1;
        while (last < atoms_.size() && joins(last)) {
            std::size_t q = last + 1;
            while (q < atoms_.size() && isSign(q))
                ++q;
            if (q >= atoms_.size() || !isPrimary(atoms_[q]))
                break;
            last = q + 1;
        }
        return last;
    }

private:
    bool isSign(std::size_t a) const { return isAdditive(t_, atoms_[a]); }
    bool joins(std::size_t a) const {
        return atoms_[a].kind == AtomKind::Arithmetic && (joining_ == Joining::Arithmetic || !isSign(a));
    }
    TokenSpan t_;
    const std::vector<Atom>& atoms_;
    Joining joining_;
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
    const Operands scanner(t, atoms, Joining::Arithmetic);
    std::size_t cursor = 0; // atoms before it are written
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].kind != AtomKind::Concat)
            continue;
        const std::size_t start = scanner.start(cursor, k);
        if (start == k)
            missingOperand(t[atoms[k].begin]);
        std::vector<std::pair<std::size_t, std::size_t>> operands{{start, k}};
        std::size_t j = k;
        while (j < atoms.size() && atoms[j].kind == AtomKind::Concat) {
            const std::size_t end = scanner.end(j);
            if (end == j)
                missingOperand(t[atoms[j].begin]);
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

// The calls and parentheses open around the level appendAdditive writes, in the translated text: a
// chain of n terms nests n - 1 calls, which SQLite's parser holds no deeper than the statement's own
// parentheses (kMaxNestingDepth).
thread_local std::size_t additiveDepth = 0;

struct Nesting {
    explicit Nesting(std::size_t levels) : levels_(levels) { additiveDepth += levels; }
    ~Nesting() { additiveDepth -= levels_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    std::size_t levels_;
};

void appendAdditive(TokenSpan t, Tokens& out) {
    const Nesting level(1);
    if (std::none_of(t.begin(), t.end(),
                     [](const Token& token) { return isOperator(token, "+") || isOperator(token, "-"); })) {
        append(out, t);
        return;
    }
    const std::vector<Atom> atoms = readAtoms(t);
    const Operands terms(t, atoms, Joining::Multiplicative);
    std::size_t cursor = 0; // atoms before it are written
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (!terms.binaryAdditiveAt(cursor, k))
            continue;
        const std::size_t start = terms.start(cursor, k);
        // The chain a op b op c ..., left to right.
        std::vector<std::pair<std::size_t, std::size_t>> operands{{start, k}};
        std::vector<bool> subtract;
        std::size_t j = k;
        while (j < atoms.size() && terms.binaryAdditiveAt(cursor, j)) {
            const std::size_t end = terms.end(j);
            if (end == j)
                break;
            // Refused as soon as the chain is known to be too long, before anything is written.
            if (additiveDepth + subtract.size() >= kMaxNestingDepth)
                throw TranslationError("expression nested too deeply: more than " +
                                       std::to_string(kMaxNestingDepth) +
                                       " levels of parentheses and + or - terms at position " +
                                       std::to_string(t[atoms[start].begin].position));
            subtract.push_back(isOperator(t[atoms[j].begin], "-"));
            operands.emplace_back(j + 1, end);
            j = end;
        }
        if (subtract.empty())
            continue;
        const Nesting calls(subtract.size());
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

// a / b -> a / ora_divisor(b): the divisor is the signed primary after the operator.
void appendDivision(TokenSpan t, Tokens& out) {
    if (std::none_of(t.begin(), t.end(), [](const Token& token) { return isOperator(token, "/"); })) {
        append(out, t);
        return;
    }
    const std::vector<Atom> atoms = readAtoms(t);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].kind == AtomKind::Arithmetic && isOperator(t[atoms[k].begin], "/")) {
            std::size_t j = k + 1;
            while (j < atoms.size() && isAdditive(t, atoms[j]))
                ++j;
            if (j < atoms.size() && isPrimary(atoms[j])) {
                out.push_back(t[atoms[k].begin]);
                out.push_back(makeIdentifier(dialect::kDivisor, t[atoms[k + 1].begin].space));
                out.push_back(makeOperator("("));
                const std::size_t first = out.size();
                for (std::size_t a = k + 1; a <= j; ++a)
                    appendAtom(t, atoms[a], out, appendDivision);
                if (first < out.size())
                    out[first].space = "";
                out.push_back(makeOperator(")"));
                k = j;
                continue;
            }
        }
        appendAtom(t, atoms[k], out, appendDivision);
    }
}

} // namespace

Tokens rewriteDivision(TokenSpan tokens) {
    Tokens out;
    out.reserve(tokens.size() + 16);
    appendDivision(tokens, out);
    return out;
}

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
