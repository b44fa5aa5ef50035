#include "module_entry.h"

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_SeparacaoLotes.h"
#include "U_TAVRO.h"
#include "format_settings.h"
#include "hostdb.h"
#include "pg_hostdb.h"
#include "secrets.h"
#include "ui_application.h"

#include <QLocale>

#include <utility>

namespace tavro::host {

using session::DataModule_Library;

void ModuleLoad() {
    // The database component connects by itself (never in the host's normal use) through the host
    // database's own login.
    data::TDatabase::SetConnectionFactory([](const data::LoginParams& login) {
        security::keepSecretsOutOfCoreDumps();
        hostdb::Credentials credentials{login.userName.toStdString(), login.password.toStdString()};
        const security::WipeAtExit forget(credentials.password);
        return hostdb::open(login.serverName.toStdString(), credentials);
    });
    // A server session made again after its connection went away gets the host database's
    // settings and work tables, as the host's own connection had them.
    data::TDatabase::SetServerSessionSetup([](PGconn* connection) { hostdb::pg::attach(connection); });
    // The global forms of the module, in their order, before the data module.
    ui::Application::CreateForm(search::F_PesquisaGlobal);
    ui::Application::CreateForm(search::F_PesquisaGlobal2);
    ui::Application::CreateForm(search::F_PesquisaGlobal5);
    ui::Application::CreateForm(search::F_PesquisaGlobal5Report);
    ui::Application::CreateForm(errors::F_Erro);
    DataModule_Library = new session::TDataModule_Library();
    data::FormatSettings settings = data::FormatSettings::fromLocale(QLocale::system());
    settings.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    data::setFormatSettings(settings);
}

bool ModuleLoaded() {
    return DataModule_Library != nullptr;
}

int languageFromParams(const QStringList& params) {
    for (const QString& line : params) {
        int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).compare(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        int language = line.mid(eq + 1).trimmed().toInt(&ok);
        return ok ? language : 1;
    }
    return 1;
}

namespace {

// What DBSync does on either kind of connection; `attach` hands the host's connection to the
// database component.
void Sync(const std::function<void(data::TDatabase&)>& attach) {
    // From here on every error that escapes a handler of the module's forms is translated.
    ui::Application::OnException = errors::TranslateEvent();
    auto& database = DataModule_Library->Database1;
    database.CloseDataSets();
    if (database.Connected())
        database.Close();
    attach(database);
    QString text = session::LeParametrosSessao();
    database.DetachHandle();
    QStringList params = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    database.SetParams(params);
    attach(database);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(languageFromParams(params));
}

} // namespace

// The module may be loaded by a host that does not guard its memory: the session it reads holds
// the user's login, so the process writes no core file from here on.
void DBSync(sqlite3* DatabaseHandle) {
    security::keepSecretsOutOfCoreDumps();
    Sync([DatabaseHandle](data::TDatabase& database) { database.AttachHandle(DatabaseHandle); });
}

void DBSyncPostgres(pg_conn* PGconnHandle) {
    security::keepSecretsOutOfCoreDumps();
    Sync([PGconnHandle](data::TDatabase& database) { database.AttachPostgres(PGconnHandle); });
}

void Ex_F_SeparacaoLotes(bool Modal) {
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    ExibeSeparacaoLotes(lots::F_SeparacaoLotes, Modal);
}

void ExibeSeparacaoLotes(ui::TForm* screen, bool Modal, const std::function<QDateTime()>& localClock) {
    // A screen that will not be shown (modal, or failing before it is shown) is destroyed here.
    auto destroy = [screen] {
        if (screen == lots::F_SeparacaoLotes)
            lots::F_SeparacaoLotes = nullptr;
        screen->Free();
    };
    try {
        QDateTime server = session::DataServidor();
        QDateTime local = localClock();
        if (!Modal) {
            screen->Show();
            return;
        }
        // More than 3 hours (0.125 of a day) apart, in either direction, refuses the screen. Compared
        // in milliseconds so that exactly 3 hours passes whatever the rounding of day fractions.
        constexpr qint64 limit = 3LL * 60 * 60 * 1000;
        // Both as wall clocks: the server's date carries no zone.
        qint64 difference = data::wallClock(local).msecsTo(data::wallClock(server));
        if (difference > limit || difference < -limit)
            ui::Application::MessageBox(QString::fromUtf8(kClockWarning), ui::Application::Title(),
                                        ui::MB_OK | ui::MB_ICONWARNING);
        else
            screen->ShowModal();
    } catch (...) {
        destroy();
        throw;
    }
    destroy();
}

namespace {

// Takes the form out of its global reference, then frees it.
template <class T> void FreeGlobal(T*& reference) {
    if (T* form = std::exchange(reference, nullptr))
        form->Free();
}

} // namespace

void LibExit() {
    // No error may reach a form that is about to be freed.
    ui::Application::clearOnException();
    // Each reference is emptied before its object is freed, in the order of creation.
    FreeGlobal(search::F_PesquisaGlobal);
    FreeGlobal(search::F_PesquisaGlobal2);
    FreeGlobal(search::F_PesquisaGlobal5);
    FreeGlobal(search::F_PesquisaGlobal5Report);
    FreeGlobal(errors::F_Erro);
    delete std::exchange(DataModule_Library, nullptr);
    // Forms still owned by the application (a modeless screen left open) go before the library does.
    ui::Application::DestroyForms();
    lots::F_SeparacaoLotes = nullptr;
}

} // namespace tavro::host
