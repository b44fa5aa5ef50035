// The library's exports, with C linkage, in the order and meaning the host expects. No error may
// cross into the host: whatever escapes is shown through the module's application object.

#include "module_entry.h"

#include "ui_application.h"

namespace {

template <class F> void guardedExport(F&& work) noexcept {
    try {
        work();
    } catch (...) {
        tavro::ui::Application::HandleCurrentException();
    }
}

// The system may keep the library's image when the host unloads it (it does for libraries with
// unique symbols): loading it again then runs no initialiser, so an export called after LibExit
// creates the global objects again first.
void reloadIfReleased() {
    if (!tavro::host::ModuleLoaded())
        tavro::host::ModuleLoad();
}

// Loading the library creates the module's global objects.
struct ModuleLoader {
    ModuleLoader() {
        guardedExport([] { tavro::host::ModuleLoad(); });
    }
} moduleLoader;

} // namespace

extern "C" {

void DBSync(void* /*ignored*/, void* DatabaseHandle, void* /*ignored*/) {
    guardedExport([&] {
        reloadIfReleased();
        tavro::host::DBSync(static_cast<sqlite3*>(DatabaseHandle));
    });
}

void Ex_F_SeparacaoLotes(void* /*ignored*/, unsigned char Modal) {
    guardedExport([&] {
        reloadIfReleased();
        tavro::host::Ex_F_SeparacaoLotes(Modal != 0);
    });
}

void LibExit() {
    guardedExport([] { tavro::host::LibExit(); });
}

// The sync of a host whose database is a PostgreSQL server: its open connection (PGconn*).
void DBSyncPG(void* PGconnHandle) {
    guardedExport([&] {
        reloadIfReleased();
        tavro::host::DBSyncPostgres(static_cast<pg_conn*>(PGconnHandle));
    });
}

} // extern "C"
