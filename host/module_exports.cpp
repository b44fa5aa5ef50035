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

// Loading the library creates the module's global objects.
struct ModuleLoader {
    ModuleLoader() {
        guardedExport([] { tavro::host::ModuleLoad(); });
    }
} moduleLoader;

} // namespace

extern "C" {

void DBSync(void* /*ignored*/, void* DatabaseHandle, void* /*ignored*/) {
    guardedExport([&] { tavro::host::DBSync(static_cast<sqlite3*>(DatabaseHandle)); });
}

void Ex_F_SeparacaoLotes(void* /*ignored*/, unsigned char Modal) {
    guardedExport([&] { tavro::host::Ex_F_SeparacaoLotes(Modal != 0); });
}

void LibExit() {
    guardedExport([] { tavro::host::LibExit(); });
}

} // extern "C"
