#pragma once
// The module's lifetime: what loading the library creates, what the host's calls do, and the
// server-clock check that guards the modal opening of the lot screen.
//
// The exports themselves (DBSync, Ex_F_SeparacaoLotes, LibExit, with C linkage, and DBSyncPG, the
// sync of a host whose database is a PostgreSQL server) live in the shared library and call these
// functions; tests call them in-process as well.

#include "ui_form.h"

#include <QDateTime>

#include <functional>

struct sqlite3;
struct pg_conn;

namespace tavro::host {

// Creates the global objects in their order and sets the module-wide date format. The host's
// QApplication must exist.
void ModuleLoad();
// Whether the global objects exist (between ModuleLoad and LibExit).
bool ModuleLoaded();
// DBSync: installs F_Erro.Translate as the application's exception event, attaches the host's
// handle, reads and consumes the session parameters, makes them the database component's parameters
// and selects the language.
void DBSync(sqlite3* DatabaseHandle);
// DBSyncPG: the same on the host's PostgreSQL connection (its session set up by the host), which
// stays the host's.
void DBSyncPostgres(pg_conn* PGconnHandle);
// Ex_F_SeparacaoLotes: creates the lot screen and shows it.
void Ex_F_SeparacaoLotes(bool Modal);
// Shows the screen modelessly, or modally after the clock check (warning and no screen when the
// server's clock differs from the workstation's by more than 3 hours); a modal screen is destroyed
// afterwards. `localClock` reads the workstation's clock.
void ExibeSeparacaoLotes(ui::TForm* screen, bool Modal,
                         const std::function<QDateTime()>& localClock = &QDateTime::currentDateTime);
// LibExit: frees the global objects, emptying each reference before freeing it, and leaves no error
// routed to a freed form.
void LibExit();

// The language number the "LANGUAGE" parameter selects: 1 when absent, empty or not an integer.
int languageFromParams(const QStringList& params);

inline constexpr const char* kClockWarning = "Data/hora do servidor é muito diferente do computador local.";

} // namespace tavro::host
