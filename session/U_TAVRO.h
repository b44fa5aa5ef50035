#pragma once
// Shared database routines of the host family's screens: the server's clock, the current company
// and user, one-value look-ups, the unsaved-change test of a record, the IN-list work table and the
// hand-over of the host's connection parameters. Each routine runs its statement on the alias
// "Data_Base" through a query of its own, released before it returns.

#include "TDataSet.h"
#include "Variant.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>

namespace tavro::session {

using data::Variant;

// The server's current date and time (seconds).
QDateTime DataServidor();
// The session's current company, an integer variant; 0 when the session has none.
Variant EmpresaAtual();
// The company's name with a-z in capitals (accented letters as they are); "<Todas>" for a code of 0
// or less; the empty text when there is no such company.
QString NomeEmpresa(double codigoEmpresa);
// The current company's logo, owned by the caller, or none (no row, no logo, unreadable picture or
// any failure on the way).
std::unique_ptr<QImage> LogotipoEmpresa();
// The database session user.
QString UsuarioBanco();
// SELECT column FROM table WHERE keyColumn = :1 [AND (condition)] with the key bound as text: the
// first field of the first row, or Null. Table, columns and condition come from the program.
Variant BuscaValor(const QString& table, const QString& column, const QString& keyColumn,
                   const QString& condition, const Variant& key);
// True when the current record of the dataset holds a change.
bool DataSetAlterado(const data::TDataSet* dataSet);
// The IN-list of a key in TAVRO.CLAUSULA_IN.
void ApagaClausulaIn(int chave);
// Adds a value to the IN-list of a key; a value of a kind the list cannot hold raises
// "Tipo de dado inválido!" before anything is written.
void InsereClausulaIn(int chave, const Variant& valor);
// The host's connection parameters ("*BDE*" rows of tavro.tavro_session, in n_value order) as
// name=value lines; the rows read are deleted.
QString LeParametrosSessao();
Variant IIf(const Variant& condicao, const Variant& verdadeiro, const Variant& falso);

} // namespace tavro::session
