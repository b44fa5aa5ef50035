#pragma once
// What the search dialogs write into a statement: the search's WHERE line between the marker
// comments, the ORDER BY line after the second marker, the predicate of a typed value, and the
// single-hit test. Shared by the word-search dialogs and the report search.

#include <QString>

namespace tavro::data {
class TDataSet;
class TField;
class TStrings;
} // namespace tavro::data

namespace tavro::search {

// Style of a word-search dialog: the list only, or the list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

inline constexpr const char* kMarcaWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcaOrderBy = "/* Clausula ORDER BY */";

// The letter-case mode of a search: "Maiúsculas", "Minúsculas", "Idêntico".
enum class TModoLetra { Maiuscula, Minuscula, Identico };

// The text without leading and trailing blanks and control characters.
QString SemBrancos(const QString& text);
// A column name as a quoted identifier: enclosed in double quotes, each double quote inside doubled.
QString NomeEntreAspas(const QString& name);

// The column expression the search compares: Upper("X"), Lower("X") or "X".
QString ExpressaoColuna(const QString& column, TModoLetra modo);
// The typed text as the search compares it: every letter in upper case (as the database's UPPER
// turns them, accented ones included), every letter in lower case, or unchanged.
QString ValorPesquisa(const QString& typed, TModoLetra modo);

// The predicate that follows the column expression: LIKE '%v%' for "Contendo", LIKE 'v%' for
// "Iniciado", LIKE '%v' for "Finalizado", otherwise the operator and 'v'; v is the value without
// its outer blanks, single quotes doubled. Each result ends with one blank. "%" and "_" keep their
// LIKE meaning.
QString Predicado(const QString& operador, const QString& valor);

// The search's WHERE line: "WHERE " + the column expression + " " + the predicate of the typed text
// turned by the letter-case mode.
QString LinhaWhere(const QString& coluna, const QString& operador, TModoLetra modo, const QString& texto);

// Whether the operator compares values ("=", "<", ...) rather than matching with LIKE.
bool OperadorComparacao(const QString& operador);

// Replaces the search's WHERE line: the lines from the last WHERE marker up to the last ORDER BY
// marker go, and the WHERE marker and `whereLine` take their place.
void TrocaClausulaWhere(data::TStrings& sql, const QString& whereLine);
// Replaces everything from the last ORDER BY marker to the end by the marker and `orderLine`.
void TrocaClausulaOrderBy(data::TStrings& sql, const QString& orderLine);

// The single-hit test on an open result: true when it holds exactly one row. Steps at most two
// rows, so a large result is never fetched to be counted; with two or more rows the result is left
// on its first row.
bool UmUnicoRegistro(data::TDataSet& dataSet);

// For an operator that compares values ("=", "<", ...), on a column compared as it is (mode
// "Idêntico"): a number column takes a number with the workstation's decimal separator, a date
// column a date "dd/mm/yyyy" (a time of day may follow). Any other value is refused before the
// statement is touched: the message names the column and the form it takes (error icon), and the
// search ends silently with the list as it was.
void ValidaValor(const data::TField* field, const QString& column, const QString& operador, TModoLetra modo,
                 const QString& valor);

// The refusal: the value, the column, and the form the column takes (kFormaNumero, kFormaData).
inline constexpr const char* kValorInvalido = "O valor \"%1\" não serve para a coluna \"%2\": informe %3.";
// %1 is an example written with the workstation's decimal separator ("1234,5").
inline constexpr const char* kFormaNumero = "um número, como %1";
inline constexpr const char* kFormaData = "uma data no formato dd/mm/aaaa, como 31/12/2026";

} // namespace tavro::search
