#pragma once
// The statements of the production-lot screens: the lot list and its company list, the pre-labels of
// a lot, the statements that write them back, and the texts handed to the search dialog and to the
// look-ups of the filter fields.

#include <QDate>
#include <QString>
#include <QStringList>

namespace tavro::lots {

// The lot list of one company, period, product, production order and the situations stored under
// key 1 of TAVRO.CLAUSULA_IN; newest day first, a day's lots newest sequence first (then newest
// key, on every database alike). Its columns are those of an outer select
// that ends with the marker lines "/* Clausula WHERE */" and "/* Clausula ORDER BY */" before its
// ORDER BY, so the filter command and the title-click ordering can rewrite it.
QStringList SqlMainTable();
// The modify statement of the lot list: weight limit, who changed it when, and the reason typed for
// the change (the update object's parameter MOTIVO_ALTERACAO_PESO). It writes only a lot that still
// holds what the list read.
QStringList SqlUpdMainTable();
// The companies the user may work with: code and "code - name".
QStringList SqlEmpresa();
// The pre-labels of a lot, with the box number of those that came from an entry lot.
QStringList SqlPreEtiqueta();
// The modify statement of a pre-label's sample mark; it writes only a pre-label that still holds
// the mark the grid read.
QStringList SqlUpdPreEtiqueta();
// The weight-limit history of a lot, newest change first.
QStringList SqlHistoricoPeso();

// A text as an SQL literal: enclosed in single quotes, inner quotes doubled.
QString QuotedStr(const QString& text);
// A date as a quoted literal in the module's short date format ('15/12/2026').
QString QuotedDate(const QDate& date);
// A number written into SQL text: digits with '.' as the decimal point, whatever the workstation.
QString SqlNumber(double value);

// The production orders of a company programmed in a period, newest first, for the search dialog.
QString SqlPesquisaOrdemProducao(const QDate& inicio, const QDate& fim, double empresa);
// The products of a production order (every product for order 0), plus the "<Todos>" row.
QString SqlPesquisaProduto(double ordemProducao);
// The extra condition of the production-order look-up: the company and the period.
QString CondicaoOrdemProducao(double empresa, const QDate& inicio, const QDate& fim);

} // namespace tavro::lots
