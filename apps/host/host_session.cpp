/*
 * Readies a database session before the module receives its connection. prepareSession enables the
 * role first, when its password is given, so that the later statements run with the role's grants.
 * It then sets the national-language settings and the company, and last stores the lines from
 * sessionParameters as rows.
 */
#include "host_session.h"

#include "oracle_connection.h"
#include "secrets.h"

namespace tavro::hosting {

QStringList sessionParameters(const SessionSettings& s) {
    return {QStringLiteral("SERVER NAME=") + s.databasePath, QStringLiteral("USER NAME=") + s.user,
            // No password: the module works on the host's open connection and never logs in with
            // these parameters, and the session table is no place for a secret.
            QStringLiteral("NET PROTOCOL=TNS"), QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"), QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"),
            QStringLiteral("LANGUAGE=") + QString::number(s.language),
            QStringLiteral("DEFAULT COMPANY=") + QString::number(s.defaultCompany)};
}

bool companyPermitted(data::OracleConnection& connection, int company) {
    auto permitted =
        connection.open("select 1 from tavro.empresas_permitidas where codigo_empresa = :empresa",
                        {{"empresa", static_cast<double>(company)}});
    return permitted.next();
}

void prepareSession(data::OracleConnection& oracle, const SessionSettings& settings) {
    if (!settings.rolePassword.isEmpty()) {
        std::string statement =
            "SET ROLE TAVRO_USER IDENTIFIED BY \"" +
            QString(settings.rolePassword).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toStdString() +
            "\"";
        try {
            oracle.execute(statement);
        } catch (...) {
            // The statement carries the role password in clear, so it is wiped on the failing path
            // as well as after success.
            security::wipe(statement);
            throw;
        }
        security::wipe(statement);
    }
    oracle.execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    oracle.execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;",
                   {{"empresa", static_cast<double>(settings.defaultCompany)}});
    // Earlier parameter rows go first, so a second call replaces them instead of adding
    // duplicates.
    oracle.execute("delete tavro.tavro_session where name like '*BDE*%'");
    int order = 0;
    for (const QString& line : sessionParameters(settings)) {
        // The first equals sign divides the line, so a value with one of its own stays whole:
        // A=B=C splits into A and B=C.
        int eq = line.indexOf(QLatin1Char('='));
        oracle.execute(
            "insert into tavro.tavro_session (name, c_value, n_value) values (:name, :valor, :ordem)",
            {{"name", ("*BDE*" + line.left(eq)).toStdString()},
             {"valor", line.mid(eq + 1).toStdString()},
             {"ordem", static_cast<double>(++order)}});
    }
}

} // namespace tavro::hosting
