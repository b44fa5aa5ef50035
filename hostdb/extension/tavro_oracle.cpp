// The host database's Oracle functions, date collation, stored packages and value rules as a
// loadable SQLite extension, so that the standard shell and other SQLite tools open a host database
// file: `.load /path/to/tavro_oracle` in the sqlite3 shell. The connection that loads it works as the
// file's administrator (USER "SYS"), as whoever may open the file may change it anyway.
//
// The extension calls SQLite through the shared library it was linked with, so it is for programs
// that use the system's libsqlite3 (Debian's sqlite3 shell, Python's sqlite3 module, ...).

#include "hostdb.h"

#include <sqlite3ext.h>

#include <exception>

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int
sqlite3_tavrooracle_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    try {
        tavro::hostdb::attach(db, "SYS");
    } catch (const std::exception& e) {
        if (error)
            *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}
