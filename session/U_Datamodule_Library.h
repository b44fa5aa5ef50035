#pragma once
// The module's one non-visual container: the database component behind the alias "Data_Base",
// the language dispatcher every translated screen follows, and the localizer of the grids' own
// texts.

#include "TDatabase.h"
#include "grid_localizer.h"
#include "si_lang.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavro::session {

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    i18n::TsiLangDispatcher siLangDispatcher_Main;
    data::TDatabase Database1;
    i18n::GridLocalizer cxLocalizer;

    // Runs once, when the instance is created.
    void DataModuleCreate();
    // Runs each time Database1 opens a connection of its own (never when a host handle is attached).
    void Database1AfterConnect(data::TDatabase& Sender);
    // Runs when Database1's server session was made again after its connection went away: the
    // role enabled again with its password (when one is configured), the language settings and
    // the current company, as the host left them.
    void Database1AfterReconnect(data::TDatabase& Sender);
    // Makes the company the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    // The parameter list Database1 holds until the host's session parameters replace it.
    static QStringList presetParams();

private:
    // The company last made current (SetEmpresa), for a session made again; until then the
    // "DEFAULT COMPANY" parameter's.
    std::optional<double> empresa_;
};

// The longest a statement may run on the server before it is cancelled, in seconds: the
// environment variable TAVRO_STATEMENT_TIMEOUT, else "Database/StatementTimeout" of the module's
// settings file; 30 when neither gives a whole number of seconds (0 lets statements run without
// a limit).
int statementTimeoutSetting();
inline constexpr int kDefaultStatementTimeout = 30;

// The password of the database role TAVRO_USER, a deployment setting: the environment variable
// TAVRO_ROLE_PASSWORD, else "Database/RolePassword" of the module's settings file (the file named by
// TAVRO_MODULE_SETTINGS, by default tavro/lotes-producao.ini in the user's configuration folder).
// Empty when not configured. Never logged or shown.
QString rolePasswordSetting();

extern TDataModule_Library* DataModule_Library;

} // namespace tavro::session
