#include "TUpdateSQL.h"

namespace tavro::data {

bool isCommentOnly(const QString& sql) {
    QString rest;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (sql[i] == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else {
            rest += sql[i];
        }
    }
    return rest.trimmed().isEmpty() && !sql.trimmed().isEmpty();
}

} // namespace tavro::data
