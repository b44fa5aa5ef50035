#pragma once
// The stored packages and procedures of the host database, as SQLite functions bound to the
// session: TAVRO.PKG_TAVRO (current company, user rights), TAVRO.SET_NLS_PARAMETERS,
// TAVRO.PKG_ERRO (the user's wording of an error), TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL (pending
// accounting inconsistencies), TAVRO_PCP.PKG_LOTE_SEPARACAO (printable lot number), and the two
// functions the business triggers call: tavro_require_right and tavro_fis_ctb_online_lote.

#include "session.h"

#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace tavro::hostdb {

// One row of the routine catalog ("SYS.ALL_PROCEDURES"). An empty package is a stand-alone routine.
struct CatalogRoutine {
    std::string_view owner;
    std::string_view package;
    std::string_view name;
    std::string_view type; // "FUNCTION" or "PROCEDURE"
    std::string_view sqlName;
};
std::span<const CatalogRoutine> routineCatalog();

void registerPackages(sqlite3* db, Session& session);

// TAVRO.PKG_ERRO.MENSAGEM_ERRO: a sentence for the plant user where the kind of error is known
// (duplicate record, record in use or missing reference, required field, locked record, value too
// large, no privilege), the raw text otherwise.
std::string userMessageForError(std::string_view raw);

// TAVRO_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE: the printable lot number of a lot date, product code
// (as printed), lot sequence and lot-number format. See packages.cpp for the formats.
std::string lotLabel(const DateTime& lotDate, std::string_view productCode, std::int64_t sequence,
                     int format);

} // namespace tavro::hostdb
