/*
 * Builds and swaps the WHERE and ORDER BY lines of the search dialogs' statements and checks the
 * typed value first. LinhaWhere joins the column expression and the predicate, both following the
 * same letter-case mode; the two Troca functions then put the finished line behind its marker.
 * They rely on the WHERE marker standing before the ORDER BY marker, with the ordering last.
 */
#include "search_sql.h"

#include "TDataSet.h"
#include "TField.h"
#include "TStrings.h"
#include "format_settings.h"
#include "ui_application.h"
#include "ui_dialogs.h"

namespace tavro::search {

// Strips control characters as well as spaces, at both ends only: "  a b" plus a tab gives "a b".
// Text made up of blanks gives an empty string.
QString SemBrancos(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

// An inner quote is doubled, so a"b becomes "a""b". A quoted name is matched with its exact case,
// so it must be spelled as the result column is.
QString NomeEntreAspas(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ExpressaoColuna(const QString& column, TModoLetra modo) {
    switch (modo) {
    case TModoLetra::Maiuscula:
        return QStringLiteral("Upper(") + NomeEntreAspas(column) + QLatin1Char(')');
    case TModoLetra::Minuscula:
        return QStringLiteral("Lower(") + NomeEntreAspas(column) + QLatin1Char(')');
    case TModoLetra::Identico:
        break;
    }
    return NomeEntreAspas(column);
}

QString ValorPesquisa(const QString& typed, TModoLetra modo) {
    // The database turns every letter (ç, ã, é ...) in UPPER and LOWER; the typed text must be
    // turned the same way, or "ação" would never find "AÇÃO".
    switch (modo) {
    case TModoLetra::Maiuscula:
        return typed.toUpper();
    case TModoLetra::Minuscula:
        return typed.toLower();
    case TModoLetra::Identico:
        break;
    }
    return typed;
}

// Blanks are trimmed and apostrophes doubled: d'água with "Contendo" gives LIKE '%d''água%'. A
// typed % or _ keeps its wildcard meaning under LIKE. Any other operator is copied as it stands
// before the quoted value.
QString Predicado(const QString& operador, const QString& valor) {
    QString v = SemBrancos(valor);
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE '") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("' ");
    return operador + QStringLiteral(" '") + v + QStringLiteral("' ");
}

// Column NOME, "Contendo", upper case and " silva " give WHERE Upper("NOME") LIKE '%SILVA%'.
QString LinhaWhere(const QString& coluna, const QString& operador, TModoLetra modo, const QString& texto) {
    return QStringLiteral("WHERE ") + ExpressaoColuna(coluna, modo) + QLatin1Char(' ') +
           Predicado(operador, ValorPesquisa(texto, modo));
}

// Must name the same three words as Predicado; a further LIKE operator has to be added in both.
bool OperadorComparacao(const QString& operador) {
    return operador != QLatin1String("Contendo") && operador != QLatin1String("Iniciado") &&
           operador != QLatin1String("Finalizado");
}

namespace {

// Searches upwards, so the dialog's own marker wins over the same text inside the caller's
// statement. Without a match the result is 0, just as for a match on the first line, so the marker
// must be present.
int lastLineContaining(const data::TStrings& sql, const char* marker) {
    const QString m = QString::fromLatin1(marker);
    for (int i = sql.Count() - 1; i >= 0; --i)
        if (sql[i].contains(m))
            return i;
    return 0;
}

} // namespace

void TrocaClausulaWhere(data::TStrings& sql, const QString& whereLine) {
    sql.BeginUpdate();
    const int w = lastLineContaining(sql, kMarcaWhere);
    const int o = lastLineContaining(sql, kMarcaOrderBy);
    // Deletes the old marker and filter but not the ORDER BY marker. With markers at 3 and 4, one
    // line goes; after a first search they stand at 3 and 5, and two go.
    if (o > w)
        for (int i = 0; i < o - w; ++i)
            sql.Delete(w);
    sql.Insert(w, QString::fromLatin1(kMarcaWhere));
    sql.Insert(w + 1, whereLine);
    sql.EndUpdate();
}

void TrocaClausulaOrderBy(data::TStrings& sql, const QString& orderLine) {
    sql.BeginUpdate();
    const int o = lastLineContaining(sql, kMarcaOrderBy);
    // Everything from the marker to the end is ordering, so it all goes; the WHERE lines lie above
    // it.
    while (sql.Count() > o)
        sql.Delete(o);
    sql.Add(QString::fromLatin1(kMarcaOrderBy));
    sql.Add(orderLine);
    sql.EndUpdate();
}

// Steps at most one row past the first instead of counting the rows. It moves the cursor, and with
// several rows puts it back on the first.
bool UmUnicoRegistro(data::TDataSet& dataSet) {
    if (dataSet.IsEmpty())
        return false;
    dataSet.First();
    dataSet.Next();
    if (dataSet.Eof())
        return true;
    dataSet.First();
    return false;
}

void ValidaValor(const data::TField* field, const QString& column, const QString& operador, TModoLetra modo,
                 const QString& valor) {
    // Upper, Lower and LIKE work on text, so any value will do there; an unknown column is not
    // checked either.
    if (!field || modo != TModoLetra::Identico || !OperadorComparacao(operador))
        return;
    const QString v = SemBrancos(valor);
    QString forma;
    switch (field->DataType()) {
    case data::TFieldType::ftFloat:
    case data::TFieldType::ftInteger:
    case data::TFieldType::ftSmallint:
        if (data::tryStrToFloat(v))
            return;
        // The sample number uses the current decimal separator, for example 1234,5, so the user
        // sees the form that is accepted.
        forma = QString::fromUtf8(kFormaNumero)
                    .arg(QStringLiteral("1234") + data::formatSettings().decimalSeparator + QLatin1Char('5'));
        break;
    case data::TFieldType::ftDateTime:
        if (data::tryStrToDateTime(v))
            return;
        forma = QString::fromUtf8(kFormaData);
        break;
    default:
        return;
    }
    ui::MessageDlg(QString::fromUtf8(kValorInvalido).arg(v, column, forma), ui::mtError, {ui::mbOK});
    ui::Abort();
}

} // namespace tavro::search
