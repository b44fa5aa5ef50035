#pragma once
// The rewrites that work on the token stream alone, each a small named step. They run after the
// structural rewrites of the statement (select lists, outer joins, DML). The word rewrites look
// at one token (or one dotted name) and its neighbours and run together in one pass, in this order
// of precedence: names and routine calls, pseudo-columns, built-in functions, empty literals, set
// operators, division. String concatenation needs the operands and runs after them.

#include "oracle_translator.h"
#include "translate_tokens.h"

namespace tavro::data::translate {

enum class RoutineCalls { Resolve, Ignore };

// Each word rewrite looks at t[i]: when it applies it appends the SQLite tokens to `out`, moves
// `i` past what it consumed and returns true.

// schema.table -> "SCHEMA.TABLE"; schema.table.column -> "SCHEMA.TABLE".column; stored routines
// (schema.package.routine, package.routine, schema.routine) -> SQL_NAME(args) or SQL_NAME().
// A dotted name followed by '(' that names no routine is an error (unless calls are ignored).
bool rewriteDottedName(TokenSpan t, std::size_t& i, Tokens& out, const Catalog& catalog,
                       RoutineCalls calls = RoutineCalls::Resolve);
// SYSDATE -> ora_sysdate(), USER -> ora_user(), unless quoted, qualified, called or an alias.
bool rewritePseudoColumn(TokenSpan t, std::size_t& i, Tokens& out);
// DECODE, NVL, LPAD, ... -> the host database's functions; TRIM(LEADING ... FROM ...) is an error.
bool rewriteBuiltinFunction(TokenSpan t, std::size_t& i, Tokens& out);
// '' -> NULL: Oracle's empty text is null.
bool rewriteEmptyLiteral(TokenSpan t, std::size_t& i, Tokens& out);
// MINUS -> EXCEPT.
bool rewriteSetOperator(TokenSpan t, std::size_t& i, Tokens& out);

// Only the names: schema.table and schema.table.column (statements passed through).
Tokens mapNames(TokenSpan tokens, const Catalog& catalog);

// a || b || c -> ora_concat(a, b, c), inside function arguments and sub-selects too.
Tokens rewriteConcatenation(TokenSpan tokens);

// a + b - c -> ora_subtract(ora_add(a, b), c): numbers as SQLite adds them, and Oracle's date
// arithmetic (a date plus days, a date minus days, the days between two dates).
Tokens rewriteAdditive(TokenSpan tokens);

// Comparisons of a date- or number-valued expression with a text (or a parameter): the text is
// converted as Oracle converts it implicitly (ora_implicit_date / ora_implicit_number).
Tokens rewriteComparisons(TokenSpan tokens, const Catalog& catalog);

// a / b -> a / ora_divisor(b): Oracle's division (ORA-01476 for a zero divisor, never an integer
// division).
Tokens rewriteDivision(TokenSpan tokens);

// The word rewrites, then the concatenation, then addition and subtraction, then division, then the
// implicit conversions of comparisons.
Tokens rewriteExpressions(Tokens tokens, const Catalog& catalog);

} // namespace tavro::data::translate
