#pragma once
// What the host program does for the module before handing it its connection: prepare the
// session as the real host does (national-language settings, current company) and leave the
// connection parameters in tavro.tavro_session, one "*BDE*" row per parameter. Everything runs as
// Oracle SQL through the data layer, so that it serves the SQLite file and a PostgreSQL server alike.

#include <QString>
#include <QStringList>

namespace tavro::data {
class OracleConnection;
}

namespace tavro::hosting {

struct SessionSettings {
    // The file, or the server's URI (without a password).
    QString databasePath;
    QString user;
    QString password;
    // The application role's password: the session enables TAVRO_USER with it, so that the module
    // writes what the role grants; empty leaves the session reading only.
    QString rolePassword;
    int language = 1;
    int defaultCompany = 1;
};

// The "*BDE*" parameter lines the host hands over ("NAME=value"), in order.
QStringList sessionParameters(const SessionSettings& settings);
// Whether the logged-in user may work for the company.
bool companyPermitted(data::OracleConnection& connection, int company);
// Prepares the session (the role enabled when its password is known, the NLS settings, the
// company) and writes the parameter rows (private to the connection).
void prepareSession(data::OracleConnection& connection, const SessionSettings& settings);

} // namespace tavro::hosting
