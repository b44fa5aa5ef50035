/*
 * Sets up the module's database component and puts each server session in the state the module
 * expects: role, language settings and current company. The constructor fills in Database1 and
 * installs two handlers, one for a connection newly opened and one for a session made again.
 * SetEmpresa changes the company and remembers it, so that the second handler can restore it. The
 * queries reach the database through the alias "Data_Base", which must therefore match the name
 * given to Database1. The free functions at the end read deployment settings.
 */
#include "U_Datamodule_Library.h"

#include "TQuery.h"
#include "format_settings.h"
#include "secrets.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tavro::session {

// The constructor does not set it, so it can be null although an instance exists.
TDataModule_Library* DataModule_Library = nullptr;

TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent) {
    siLangDispatcher_Main.setObjectName(QStringLiteral("siLangDispatcher_Main"));
    Database1.setObjectName(QStringLiteral("Database1"));
    Database1.DatabaseName = QStringLiteral("Data_Base");
    Database1.DriverName = QStringLiteral("ORACLE");
    Database1.LoginPrompt = false;
    Database1.SessionName = QStringLiteral("Default");
    Database1.SetParams(presetParams());
    // Both handlers capture this object; Database1 is its member and is destroyed with it.
    Database1.AfterConnect = [this](data::TDatabase& sender) { Database1AfterConnect(sender); };
    Database1.AfterReconnect = [this](data::TDatabase& sender) { Database1AfterReconnect(sender); };
    Database1.SetStatementTimeout(statementTimeoutSetting());
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    // Data sets are closed first, while the connection they read from is still there.
    Database1.CloseDataSets();
    if (Database1.Connected())
        Database1.Close();
}

// One "NAME=value" per entry. "DEFAULT COMPANY" is the one the two connection handlers below read
// back.
QStringList TDataModule_Library::presetParams() {
    return {QStringLiteral("NET PROTOCOL=TNS"),      QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),   QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"),     QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),  QStringLiteral("MAX ROWS=-1"),
            QStringLiteral("BATCH COUNT=200"),       QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
            QStringLiteral("SCHEMA CACHE DIR="),     QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"), QStringLiteral("LIST SYNONYMS=NONE"),
            QStringLiteral("ROWSET SIZE=20"),        QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),        QStringLiteral("DEFAULT COMPANY=1")};
}

void TDataModule_Library::DataModuleCreate() {
    // The grids keep their built-in texts unless the translation file stands beside the program.
    cxLocalizer.LoadFromProgramFolder();
}

void TDataModule_Library::Database1AfterConnect(data::TDatabase& Sender) {
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QStringLiteral("SET ROLE TAVRO_USER IDENTIFIED BY ") + rolePasswordSetting());
    query.ExecSQL();
    query.SQL.SetText(QStringLiteral("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"));
    query.ExecSQL();
    query.SQL.SetText(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;"));
    // A missing or non-numeric company gives company 1.
    auto company = data::tryStrToFloat(Sender.ParamValue(QStringLiteral("DEFAULT COMPANY")).trimmed());
    query.ParamByName(QStringLiteral("empresa")).SetAsFloat(company.value_or(1.0));
    query.ExecSQL();
}

void TDataModule_Library::Database1AfterReconnect(data::TDatabase& Sender) {
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    // Without a configured role password the session reads only, as it would have from the start.
    if (const QString password = rolePasswordSetting(); !password.isEmpty()) {
        // The password goes in as a quoted identifier with inner double quotes doubled, so ab"c is
        // written "ab""c". Because the statement carries it, the local string is wiped before the
        // statement runs and the query's text is cleared afterwards.
        QString statement = QStringLiteral("SET ROLE TAVRO_USER IDENTIFIED BY \"") +
                            QString(password).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                            QLatin1Char('"');
        query.SQL.SetText(statement);
        security::wipe(statement);
        query.ExecSQL();
        query.SQL.Clear();
    }
    query.SQL.SetText(QStringLiteral("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"));
    query.ExecSQL();
    query.SQL.SetText(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;"));
    // The company set by SetEmpresa wins, then the parameter, then 1. After SetEmpresa(3) the
    // result is 3 whatever the parameter says; without it " 2 " gives 2 and "abc" gives 1.
    const double company = empresa_.value_or(
        data::tryStrToFloat(Sender.ParamValue(QStringLiteral("DEFAULT COMPANY")).trimmed()).value_or(1.0));
    query.ParamByName(QStringLiteral("empresa")).SetAsFloat(company);
    query.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    // Stored before the statement runs, so a session made again from here on takes the new
    // company, even if the statement below fails.
    empresa_ = codigo_empresa;
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;"));
    query.ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo_empresa);
    query.ExecSQL();
}

int statementTimeoutSetting() {
    QString value = qEnvironmentVariable("TAVRO_STATEMENT_TIMEOUT").trimmed();
    // Only an empty variable leads to the file. One that is set but unusable, such as "abc", does
    // not fall back to it and ends in the default.
    if (value.isEmpty()) {
        QString file = qEnvironmentVariable("TAVRO_MODULE_SETTINGS");
        if (file.isEmpty())
            file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath(QStringLiteral("tavro/lotes-producao.ini"));
        // A missing file or key gives an empty text, which fails the conversion below and so gives
        // the default.
        QSettings settings(file, QSettings::IniFormat);
        value = settings.value(QStringLiteral("Database/StatementTimeout")).toString().trimmed();
    }
    bool ok = false;
    const int seconds = value.toInt(&ok);
    // "60" gives 60 and "0" is kept as no limit; "-5", "2.5" and "abc" give 30.
    return ok && seconds >= 0 ? seconds : kDefaultStatementTimeout;
}

QString rolePasswordSetting() {
    // The namespace is needed: without it the function would call itself.
    return security::rolePasswordSetting();
}

} // namespace tavro::session
