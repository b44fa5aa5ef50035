/*
 * Rebuilds one parameter list from all three statements whenever one of them changes, and tells
 * text made only of comments from text that has something to run.
 */
#include "TUpdateSQL.h"

namespace tavro::data {

TUpdateSQL::TUpdateSQL(QObject* parent) : QObject(parent) {
    for (TStrings* statement : {&ModifySQL, &InsertSQL, &DeleteSQL})
        statement->OnChange = [this] { rebuildParams(); };
}

void TUpdateSQL::rebuildParams() {
    QStringList names;
    // Names are compared without regard to case and the first spelling stays, so :Reason and
    // :REASON give one entry.
    for (const TStrings* statement : {&ModifySQL, &InsertSQL, &DeleteSQL})
        for (const QString& name : parseParameterNames(statement->Text()))
            if (!name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) &&
                !names.contains(name, Qt::CaseInsensitive))
                names << name;
    Params.Rebuild(names);
}

bool isCommentOnly(const QString& sql) {
    QString rest;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // Leaves i on the closing slash, which the loop's ++i then passes; an unclosed comment
            // runs to the end.
            i = end < 0 ? n : end + 1;
        } else if (sql[i] == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else {
            rest += sql[i];
        }
    }
    // Blank text does not count as comment-only, hence the second test.
    return rest.trimmed().isEmpty() && !sql.trimmed().isEmpty();
}

} // namespace tavro::data
