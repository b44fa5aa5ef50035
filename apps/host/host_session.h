#pragma once
// What the host program does for the module before handing it its connection: prepare the
// session as the real host does (national-language settings, current company) and leave the
// connection parameters in tavro.tavro_session, one "*BDE*" row per parameter.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace tavro::hosting {

struct SessionSettings {
    QString databasePath;
    QString user;
    QString password;
    int language = 1;
    int defaultCompany = 1;
};

// The "*BDE*" parameter lines the host hands over ("NAME=value"), in order.
QStringList sessionParameters(const SessionSettings& settings);
// Prepares the session and writes the parameter rows (private to the connection).
void prepareSession(sqlite3* db, const SessionSettings& settings);

} // namespace tavro::hosting
