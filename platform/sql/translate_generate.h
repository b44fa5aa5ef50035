#pragma once
// The last step of every translation: the host database's text of the rewritten tokens. The
// tokenizer and the rewrites before it are the same for every host database; they leave the
// statement as SQLite runs it. Each target has one generator.

#include "oracle_translator.h"
#include "translate_tokens.h"

namespace tavro::data::translate {

// Both targets: ROWNUM <= n, ROWNUM < n or ROWNUM = n as an AND term of a query's WHERE -> LIMIT
// (a query with ORDER BY, GROUP BY or set operators, or ROWNUM elsewhere, is refused).
Tokens rownumAsLimit(const Tokens& tokens);

// SQLite: the tokens as they stand.
TranslatedStatement generateSqlite(const Tokens& tokens);

// PostgreSQL, on the same tokens:
// - "SCHEMA.TABLE" (the one-file names) -> schema.table in lower case; the per-connection work
//   tables (dialect::kWorkTables) -> pg_temp.<table>.
// - :NAME -> $k, k being the name's place in TranslatedStatement::parameters.
// - ora_decode(e, s1, r1, ..., [d]) -> CASE WHEN (e) IS NOT DISTINCT FROM (s1) THEN (r1) ... ELSE (d)
//   END (ELSE (NULL) without a default).
// - ora_concat(a, b, ...) -> ora_concat(ora_text(a), ora_text(b), ...), and `x LIKE p` ->
//   `ora_text(x) LIKE p`: Oracle converts numbers and dates to text there, PostgreSQL does not. A
//   text literal, NULL or a call of a function that gives text is left as it is. (The other
//   functions that take text take numbers and dates too on the server.)
// - ROWID -> ctid.
// - A quoted name in Oracle's folded form ("SEQUENCIA_LOTE", written by the select-list rewrite as
//   the alias of every select item) -> the same name as PostgreSQL folds it (sequencia_lote), so
//   that unquoted references from an enclosing query find it; except the result-column aliases of
//   the outermost select list, which keep the upper-case names the module reads, and the ORDER BY
//   items that name one of them (a bare name is quoted to match).
// - A FROM list that holds a JOIN: its commas -> CROSS JOIN, so that the ON conditions see the
//   tables before them as in SQLite (PostgreSQL binds a JOIN tighter than a comma).
// - A sub-select in a FROM list without an alias gets one (AS ora_subquery_<n>).
// Everything else is written unchanged.
TranslatedStatement generatePostgres(const Tokens& tokens, const Catalog& catalog);

TranslatedStatement generate(const Tokens& tokens, const Catalog& catalog, SqlTarget target);

} // namespace tavro::data::translate
