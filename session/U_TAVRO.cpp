/*
 * Small routines the module's screens and reports share: questions to the server about its date,
 * user and current company, a lookup of one value, and upkeep of two work tables. Every statement
 * goes through RoutineQuery, a local object bound to the alias "Data_Base", so the query is
 * released on each way out of the routine, exceptions included. Exceptions pass on to the caller,
 * except in LogotipoEmpresa. DataSetAlterado and IIf work on what they are given and run no
 * statement.
 */
#include "U_TAVRO.h"

#include "TField.h"
#include "TQuery.h"

#include <stdexcept>

namespace tavro::session {

namespace {

using data::TQuery;

// A query on the module's alias, released with the routine.
struct RoutineQuery {
    TQuery query;
    explicit RoutineQuery(const QString& sql) {
        query.DatabaseName = QStringLiteral("Data_Base");
        query.SQL.SetText(sql);
    }
    TQuery* operator->() { return &query; }
};

// Changes a to z only, so "São José" becomes "SãO JOSé"; accented letters stay as they are.
QString asciiUpper(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

} // namespace

QDateTime DataServidor() {
    // The quotes keep the alias in mixed case; Oracle would otherwise return it in capitals.
    RoutineQuery q(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q->Open();
    return q->FieldByName(QStringLiteral("Data")).AsDateTime();
}

Variant EmpresaAtual() {
    RoutineQuery q(QStringLiteral("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual"));
    q->Open();
    auto& field = q->FieldByName(QStringLiteral("EMPRESA"));
    // A session without a company gives 0, which NomeEmpresa shows as "<Todas>".
    return Variant(field.IsNull() ? 0 : field.AsInteger());
}

QString NomeEmpresa(double codigoEmpresa) {
    // Zero and negative codes stand for all companies and are answered without a query.
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    RoutineQuery q(
        QStringLiteral("select RAZAO_SOCIAL NOME from TAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(codigoEmpresa);
    q->Open();
    // An unknown code gives a null string, not "<Todas>".
    if (q->IsEmpty())
        return QString();
    return asciiUpper(q->FieldByName(QStringLiteral("NOME")).AsString());
}

// No row, a null column, bytes Qt cannot read as an image and any exception all end as nullptr, so
// the caller has one case to test. The caller owns the image.
std::unique_ptr<QImage> LogotipoEmpresa() {
    try {
        RoutineQuery q(QStringLiteral("SELECT LOGOTIPO FROM TAVRO_FIS.EMPRESA\n"
                                      " WHERE CODIGO_EMPRESA = TAVRO.PKG_TAVRO.GET_EMPRESA"));
        q->Open();
        if (q->IsEmpty())
            return nullptr;
        auto& field = q->FieldByName(QStringLiteral("LOGOTIPO"));
        if (field.IsNull())
            return nullptr;
        auto image = std::make_unique<QImage>();
        if (!image->loadFromData(field.Value().toByteArray()))
            return nullptr;
        return image;
    } catch (...) {
        // A missing logo never stops a report.
        return nullptr;
    }
}

QString UsuarioBanco() {
    // USER is a reserved word in Oracle, so it can be an alias only in quotes.
    RoutineQuery q(QStringLiteral("select user \"USER\" from dual"));
    q->Open();
    return q->FieldByName(QStringLiteral("USER")).AsString();
}

Variant BuscaValor(const QString& table, const QString& column, const QString& keyColumn,
                   const QString& condition, const Variant& key) {
    // Table, column and key column become part of the statement as written, as does the condition;
    // only the key is a parameter. It is bound as text, and Oracle converts it when the key column
    // has another type.
    RoutineQuery q(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1"));
    // The parentheses keep an OR inside the condition from undoing the key test: "A = 1 OR B = 2"
    // becomes "AND (A = 1 OR B = 2)".
    if (!condition.isEmpty())
        q->SQL.Add(QStringLiteral("AND (") + condition + QStringLiteral(")"));
    q->ParamByName(QStringLiteral("1")).SetAsString(key.toString());
    q->Open();
    // No row gives null; with several rows the first one is taken.
    if (q->IsEmpty())
        return Variant::null();
    return q->Fields(0).AsVariant();
}

bool DataSetAlterado(const data::TDataSet* dataSet) {
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return false;
    const auto state = dataSet->State();
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const data::TField& field = dataSet->Fields(i);
        // A blob is judged by its modified flag in any state, without comparing contents.
        if (field.DataType() == data::TFieldType::ftBlob) {
            if (field.Modified())
                return true;
        } else if (state == data::TDataSetState::dsEdit) {
            // Old and new values are compared as text, so a field typed over with the same value
            // does not count as changed.
            if (Variant::fromQVariant(field.Value()).toString() !=
                Variant::fromQVariant(field.OldValue()).toString())
                return true;
        } else if (state == data::TDataSetState::dsInsert) {
            // A new record has no earlier values to compare with: one filled field is enough, even
            // if a default filled it.
            if (!field.IsNull())
                return true;
        }
    }
    return false;
}

void ApagaClausulaIn(int chave) {
    RoutineQuery q(QStringLiteral("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q->ParamByName(QStringLiteral("Chave")).SetAsInteger(chave);
    q->ExecSQL();
}

void InsereClausulaIn(int chave, const Variant& valor) {
    QString column;
    // The value's type picks the column it is stored in: an integer 10 goes to NUMERO, a string
    // "10" to CARACTER. A type outside these lists throws before any statement is run.
    switch (valor.type()) {
    case data::VarType::Smallint:
    case data::VarType::Integer:
    case data::VarType::Single:
    case data::VarType::Double:
    case data::VarType::Currency:
    case data::VarType::Byte:
        column = QStringLiteral("NUMERO ) ");
        break;
    case data::VarType::Date:
        column = QStringLiteral("DATA )");
        break;
    case data::VarType::String:
    case data::VarType::UString:
        column = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw std::runtime_error("Tipo de dado inválido!");
    }
    RoutineQuery q(QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , "));
    q->SQL.Add(column);
    q->SQL.Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(chave);
    // Bound as text whatever the column; the conversion to the column's type is left to Oracle.
    q->ParamByName(QStringLiteral("DADOS")).SetAsString(valor.toString());
    q->ExecSQL();
}

// Reads the parameters once: the rows are deleted after reading, so a second call gives an empty
// text unless new ones were written. A row "*BDE*MAX ROWS" with the value "-1" becomes the line
// "MAX ROWS=-1".
QString LeParametrosSessao() {
    RoutineQuery q(
        QStringLiteral("select * from tavro.tavro_session where name like '*BDE*%' order by n_value"));
    q->Open();
    QString text;
    for (; !q->Eof(); q->Next()) {
        QString name = q->FieldByName(QStringLiteral("name")).AsString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        text += name + QLatin1Char('=') + q->FieldByName(QStringLiteral("c_value")).AsString() +
                QLatin1Char('\n');
    }
    // The same query object runs the delete, so the result is closed before its statement is
    // replaced.
    q->Close();
    q->SQL.SetText(QStringLiteral("delete tavro.tavro_session where name like '*BDE*%'"));
    q->ExecSQL();
    return text;
}

// Unlike the ?: operator, both values are worked out before the call, so neither may depend on the
// condition to be valid.
Variant IIf(const Variant& condicao, const Variant& verdadeiro, const Variant& falso) {
    return condicao.toBool() ? verdadeiro : falso;
}

} // namespace tavro::session
