#pragma once
// The module's one non-visual container: the database component behind the alias "Data_Base",
// the language dispatcher every translated screen follows, and the localizer of the grids' own
// texts.

#include "TDatabase.h"
#include "grid_localizer.h"
#include "si_lang.h"

#include <QObject>
#include <QString>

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
    // Makes the company the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    // The parameter list Database1 holds until the host's session parameters replace it.
    static QStringList presetParams();
};

// The password of the database role TAVRO_USER, a deployment setting: the environment variable
// TAVRO_ROLE_PASSWORD, else "Database/RolePassword" of the module's settings file (the file named by
// TAVRO_MODULE_SETTINGS, by default tavro/lotes-producao.ini in the user's configuration folder).
// Empty when not configured. Never logged or shown.
QString rolePasswordSetting();

extern TDataModule_Library* DataModule_Library;

} // namespace tavro::session
