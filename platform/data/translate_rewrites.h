#pragma once
// The rewrites that work on the token stream alone, each a small named step. They run after the
// structural rewrites of the statement (select lists, outer joins, DML) in this order:
// names and routine calls, pseudo-columns, built-in functions, empty literals, set operators,
// string concatenation, division.

#include "oracle_translator.h"
#include "translate_tokens.h"

namespace tavro::data::translate {

enum class RoutineCalls { Resolve, Ignore };

// schema.table -> "SCHEMA.TABLE"; schema.table.column -> "SCHEMA.TABLE".column; stored routines
// (schema.package.routine, package.routine, schema.routine) -> SQL_NAME(args) or SQL_NAME().
// A dotted name followed by '(' that names no routine is an error (unless calls are ignored).
void mapNamesAndRoutines(Tokens& tokens, const Catalog& catalog, RoutineCalls calls = RoutineCalls::Resolve);

// SYSDATE -> ora_sysdate(), USER -> ora_user(), unless quoted, qualified, called or an alias.
void rewritePseudoColumns(Tokens& tokens);

// DECODE, NVL, LPAD, ... -> the host database's functions; TRIM(LEADING ... FROM ...) is an error.
void rewriteBuiltinFunctions(Tokens& tokens);

// '' -> NULL: Oracle's empty text is null.
void rewriteEmptyLiterals(Tokens& tokens);

// MINUS -> EXCEPT.
void rewriteSetOperators(Tokens& tokens);

// a || b || c -> ora_concat(a, b, c), inside function arguments and sub-selects too.
Tokens rewriteConcatenation(TokenSpan tokens);

// a / b -> a * 1.0 / b: integer operands divide as Oracle numbers do.
void rewriteDivision(Tokens& tokens);

// All of the above, in order.
Tokens rewriteExpressions(Tokens tokens, const Catalog& catalog);

} // namespace tavro::data::translate
