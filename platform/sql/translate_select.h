#pragma once
// The structural rewrites of a query, on a small parsed form of each SELECT (sub-selects and
// union branches included): result columns named as Oracle names them, NULLS LAST / FIRST on
// ORDER BY items, and Oracle outer joins turned into LEFT JOINs. They run on the Oracle tokens,
// before the token-stream rewrites, so that generated names keep the Oracle spelling.

#include "oracle_translator.h"
#include "translate_tokens.h"

namespace tavro::data::translate {

// What to do with an outer-join marker "(+)" met outside a WHERE condition that owns it.
enum class Markers { Forbidden, Drop };

// Rewrites one query (WITH ..., a compound of SELECTs, a SELECT, or a parenthesised query).
void rewriteQuery(TokenSpan tokens, Tokens& out, const Catalog& catalog);

// Rewrites the queries nested anywhere in an expression or clause (inside parentheses).
void rewriteNested(TokenSpan tokens, Tokens& out, const Catalog& catalog,
                   Markers markers = Markers::Forbidden);

// The result-column name Oracle gives an expression without alias: a column reference gives its
// column name, anything else its text upper-cased outside quoted names, without whitespace.
std::string resultColumnName(TokenSpan expression, const Catalog& catalog);

// The FROM list and WHERE condition of one SELECT with (+) outer joins turned into LEFT JOINs.
// `fromKeyword` / `whereKeyword` are null when the clause is absent.
void rewriteFromAndWhere(const Token* fromKeyword, TokenSpan from, const Token* whereKeyword, TokenSpan where,
                         Tokens& out, const Catalog& catalog);

} // namespace tavro::data::translate
