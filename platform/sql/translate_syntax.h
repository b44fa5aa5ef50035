#pragma once
// Small structural helpers over token sequences: parentheses, top-level keywords and commas,
// dotted names, and the resolution of a dotted name to a stored routine.

#include "oracle_translator.h"
#include "translate_tokens.h"

#include <optional>
#include <string>
#include <vector>

namespace tavro::data::translate {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The deepest nesting of parentheses a statement may have: SQLite's parser holds no more than 100
// levels (it fails with "parser stack overflow" just below that), so nothing deeper can run.
inline constexpr std::size_t kMaxNestingDepth = 100;

// Throws TranslationError unless every '(' has its ')' and no more than kMaxNestingDepth parentheses
// and CASE expressions are open at any point.
void checkParentheses(TokenSpan tokens);
// Index of the ')' closing the '(' at `open`; the sequence is balanced.
std::size_t closingParen(TokenSpan tokens, std::size_t open);
// Index of the first unquoted `word` outside parentheses, from `from`; npos when there is none.
std::size_t findTopLevel(TokenSpan tokens, std::string_view word, std::size_t from = 0);
// The pieces between the commas outside parentheses (one empty piece for an empty sequence).
std::vector<TokenSpan> splitTopLevelCommas(TokenSpan tokens);
// The token at `open` is '(' and a query is inside it: SELECT or WITH follows, or a parenthesised
// query followed by a set operator.
bool opensQuery(TokenSpan tokens, std::size_t open);
// True when the sequence starts a query: SELECT, WITH, or '(' followed by a query.
bool startsQuery(TokenSpan tokens);

// A name part: an unquoted identifier that is not a reserved word, or a quoted identifier.
bool isNamePart(const Token& token);

// name.name.name from `begin` to `end` (one past the last part); the parts are every other token.
struct DottedName {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return (end - begin + 1) / 2; }
    std::size_t part(std::size_t k) const { return begin + 2 * k; }
    std::size_t last() const { return end - 1; }
};
// Reads the dotted name that starts at `i` (a name part); a trailing ".*" is not part of it.
DottedName readDottedName(TokenSpan tokens, std::size_t i);
// The upper-case Oracle spelling of the name ("TAVRO.PKG_TAVRO.GET_EMPRESA").
std::string dottedText(TokenSpan tokens, const DottedName& name);

// A stored routine named by 2 or 3 parts: schema.package.routine, schema.routine (stand-alone)
// or package.routine (any schema).
std::optional<RoutineInfo> resolveRoutine(const Catalog& catalog, TokenSpan tokens, const DottedName& name);

// The SQLite table a dotted name in a table position denotes ("TAVRO_PCP.LOTE_SEPARACAO", or the
// plain name upper case); empty when it is no table name.
std::string sqliteTableName(const Catalog& catalog, TokenSpan tokens, const DottedName& name);

// One parenthesis level read as atoms: a primary with its qualifiers, arguments, outer-join marker
// and OVER clause, a parenthesised group, CASE ... END, an operator, a keyword.
enum class AtomKind { Primary, Case, Concat, Arithmetic, Other };
struct Atom {
    AtomKind kind = AtomKind::Other;
    std::size_t begin = 0; // token range
    std::size_t end = 0;
};
std::vector<Atom> readAtoms(TokenSpan tokens);
inline bool isPrimary(const Atom& atom) {
    return atom.kind == AtomKind::Primary || atom.kind == AtomKind::Case;
}
// Index of the END that closes the CASE at `start`.
std::size_t caseEnd(TokenSpan tokens, std::size_t start);

// The parameter names of a statement, in order of first use, each once.
std::vector<std::string> collectParameters(TokenSpan tokens);

// Appends tokens to a sequence.
inline void append(Tokens& out, TokenSpan tokens) {
    out.insert(out.end(), tokens.begin(), tokens.end());
}

} // namespace tavro::data::translate
