// a || b || c -> ora_concat(a, b, c). The operands are found on the token stream: the stream of one
// parenthesis level is read as atoms (a primary with its qualifiers, arguments and OVER clause, a
// parenthesised group, CASE ... END, an operator, a keyword), and an operand is a signed primary
// joined by arithmetic operators to more primaries. Anything else ends it: a comma, a comparison,
// a keyword, or an alias after a complete operand.

#include "oracle_dialect.h"
#include "translate_rewrites.h"
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

namespace {

enum class AtomKind { Primary, Concat, Arithmetic, Other };

struct Atom {
    AtomKind kind = AtomKind::Other;
    Tokens tokens; // already rewritten inside
};

bool isSign(const Atom& atom) {
    return atom.kind == AtomKind::Arithmetic && (atom.tokens[0].text == "+" || atom.tokens[0].text == "-");
}

// Appends t[begin, end) with the inside of every parenthesised group rewritten.
void appendRewritten(TokenSpan t, std::size_t begin, std::size_t end, Tokens& out) {
    for (std::size_t i = begin; i < end; ++i) {
        if (isOperator(t[i], "(")) {
            const std::size_t close = closingParen(t, i);
            out.push_back(t[i]);
            append(out, rewriteConcatenation(t.subspan(i + 1, close - i - 1)));
            out.push_back(t[close]);
            i = close;
        } else {
            out.push_back(t[i]);
        }
    }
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

// One past the last token of the primary that starts with the name at `i`.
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
        Atom atom;
        std::size_t next = i + 1;
        if (isOperator(token, "(")) {
            atom.kind = AtomKind::Primary;
            next = closingParen(t, i) + 1;
            appendRewritten(t, i, next, atom.tokens);
        } else if (isWord(token, "CASE")) {
            const std::size_t end = caseEnd(t, i);
            atom.kind = AtomKind::Primary;
            atom.tokens.push_back(token);
            append(atom.tokens, rewriteConcatenation(t.subspan(i + 1, end - i - 1)));
            atom.tokens.push_back(t[end]);
            next = end + 1;
        } else if (isWord(token, "NULL")) {
            atom.kind = AtomKind::Primary;
            atom.tokens.push_back(token);
        } else if (isNamePart(token)) {
            atom.kind = AtomKind::Primary;
            next = primaryEnd(t, i);
            appendRewritten(t, i, next, atom.tokens);
        } else if (token.kind == TokenKind::String || token.kind == TokenKind::Number ||
                   token.kind == TokenKind::Parameter) {
            atom.kind = AtomKind::Primary;
            atom.tokens.push_back(token);
        } else {
            const bool arithmetic = isOperator(token, "+") || isOperator(token, "-") ||
                                    isOperator(token, "*") || isOperator(token, "/") ||
                                    isOperator(token, "%");
            atom.kind = isOperator(token, "||") ? AtomKind::Concat
                        : arithmetic            ? AtomKind::Arithmetic
                                                : AtomKind::Other;
            atom.tokens.push_back(token);
        }
        atoms.push_back(std::move(atom));
        i = next;
    }
    return atoms;
}

[[noreturn]] void missingOperand(const Atom& concat) {
    throw TranslationError("missing operand of || at position " + std::to_string(concat.tokens[0].position));
}

// First atom of the operand that ends just before the '||' at `k` (not before `floor`).
std::size_t operandStart(const std::vector<Atom>& atoms, std::size_t floor, std::size_t k) {
    if (k == floor || atoms[k - 1].kind != AtomKind::Primary)
        missingOperand(atoms[k]);
    std::size_t start = k - 1;
    while (true) {
        std::size_t p = start;
        while (p > floor && isSign(atoms[p - 1]) &&
               (p - 1 == floor || atoms[p - 2].kind != AtomKind::Primary))
            --p; // unary signs
        start = p;
        if (p >= floor + 2 && atoms[p - 1].kind == AtomKind::Arithmetic &&
            atoms[p - 2].kind == AtomKind::Primary) {
            start = p - 2;
            continue;
        }
        return start;
    }
}

// One past the last atom of the operand that starts just after the '||' at `k`.
std::size_t operandEnd(const std::vector<Atom>& atoms, std::size_t k) {
    std::size_t j = k + 1;
    while (j < atoms.size() && isSign(atoms[j]))
        ++j;
    if (j >= atoms.size() || atoms[j].kind != AtomKind::Primary)
        missingOperand(atoms[k]);
    std::size_t end = j + 1;
    while (end < atoms.size() && atoms[end].kind == AtomKind::Arithmetic) {
        std::size_t q = end + 1;
        while (q < atoms.size() && isSign(atoms[q]))
            ++q;
        if (q >= atoms.size() || atoms[q].kind != AtomKind::Primary)
            break;
        end = q + 1;
    }
    return end;
}

} // namespace

Tokens rewriteConcatenation(TokenSpan tokens) {
    if (std::none_of(tokens.begin(), tokens.end(), [](const Token& t) { return isOperator(t, "||"); }))
        return Tokens(tokens.begin(), tokens.end());

    std::vector<Atom> atoms = readAtoms(tokens);
    Tokens out;
    out.reserve(tokens.size() + 8);
    std::size_t cursor = 0;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        if (atoms[k].kind != AtomKind::Concat)
            continue;
        const std::size_t start = operandStart(atoms, cursor, k);
        std::vector<std::pair<std::size_t, std::size_t>> operands{{start, k}};
        std::size_t j = k;
        while (j < atoms.size() && atoms[j].kind == AtomKind::Concat) {
            const std::size_t end = operandEnd(atoms, j);
            operands.emplace_back(j + 1, end);
            j = end;
        }
        for (std::size_t a = cursor; a < start; ++a)
            append(out, atoms[a].tokens);

        Token function = makeIdentifier(dialect::kConcat, atoms[start].tokens[0].space);
        function.position = atoms[start].tokens[0].position;
        out.push_back(std::move(function));
        out.push_back(makeOperator("("));
        for (std::size_t n = 0; n < operands.size(); ++n) {
            if (n)
                out.push_back(makeOperator(","));
            const std::size_t first = out.size();
            for (std::size_t a = operands[n].first; a < operands[n].second; ++a)
                append(out, atoms[a].tokens);
            out[first].space = n ? " " : "";
        }
        out.push_back(makeOperator(")"));
        cursor = j;
        k = j - 1;
    }
    for (std::size_t a = cursor; a < atoms.size(); ++a)
        append(out, atoms[a].tokens);
    return out;
}

} // namespace tavro::data::translate
