#pragma once
// The host program's export without the screen, for scheduled and batch use:
//
//     tavro-host ... --export-lots FILE [--from DD/MM/YYYY] [--to DD/MM/YYYY] [--order N]
//                    [--product CODE] [--situations LETTERS]
//     tavro-host ... --export-pending LOT FILE [--order N] [--product CODE]
//
// The lot list and the pending-samples report of a lot come from the module's own screen, queries
// and report definitions; FILE ending in .pdf gets the listing or the band report, .csv their rows.
// The file is written under a temporary name beside it and renamed once complete, so a refusal or
// a failure leaves no file, or the earlier file as it was.

#include <QString>

#include <variant>

class QCommandLineParser;
struct sqlite3;
struct pg_conn;

namespace tavro::hosting {

// The host's connection as the module's sync entry points take it: a SQLite file's handle (DBSync)
// or a PostgreSQL connection (DBSyncPG).
using HostHandle = std::variant<sqlite3*, pg_conn*>;

// Whether the command line asks for an export; read before the application object exists, since an
// export runs on the offscreen platform.
bool exportRequested(int argc, char** argv);
bool exportRequested(const QCommandLineParser& parser);

void addExportOptions(QCommandLineParser& parser);

// The fault of the export options alone (dates, situation letters, numbers, file kind), or an empty
// text when they are sound.
QString checkExportOptions(const QCommandLineParser& parser);

// Runs the export on the host's connection, its session prepared: loads the module's objects, hands
// them the connection, checks the company and the lot, writes the file. Returns the exit code (0
// written, 1 refused or failed, 2 bad options); messages go to standard error.
int runExport(const QCommandLineParser& parser, HostHandle connection);

} // namespace tavro::hosting
