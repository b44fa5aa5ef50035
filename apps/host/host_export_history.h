#pragma once
// The weight-limit history written without the screen, for the plant's audits:
//
//     tavro-host ... --export-limit-history FILE [--from DD/MM/YYYY] [--to DD/MM/YYYY]
//                    [--company N] [--lot N]
//
// Every change of a lot's weight limit the database kept (TAVRO_PCP.LOTE_SEPARACAO_HISTORICO), of the
// companies the user may see, oldest first: when, company, lot, limit before and after, produced
// weight, user, workstation, reason. --from and --to bound the day of the change (each inclusive;
// without them, every change); --company keeps one company (which is also the session's company),
// --lot one lot. FILE ending in .csv gets the rows as the other exports write them (UTF-8 with a
// byte-order mark, ';' between fields, CR LF), .pdf the listing; written under a temporary name
// and renamed once complete.

#include "host_export.h"

class QCommandLineParser;

namespace tavro::hosting {

bool limitHistoryRequested(const QCommandLineParser& parser);

// Adds --export-limit-history and --lot (--from, --to and --company are the host's already).
void addLimitHistoryOptions(QCommandLineParser& parser);

// The fault of the options alone, or an empty text when they are sound.
QString checkLimitHistoryOptions(const QCommandLineParser& parser);

// Writes the file on the host's connection, its session prepared. Returns the exit code (0 written,
// 1 refused or failed, 2 bad options); messages go to standard error.
int runLimitHistoryExport(const QCommandLineParser& parser, HostHandle connection);

} // namespace tavro::hosting
