#pragma once
// What the translation reads of a PostgreSQL host database.

#include "oracle_translator.h"

#include <memory>

struct pg_conn;
using PGconn = pg_conn;

namespace tavro::data {

// The catalog of a PostgreSQL host database: routines from sys.all_procedures (their sql_name is
// the server function, used as it stands), column kinds from the server's own catalog for the
// one-file names ("TAVRO_PCP.LOTE_SEPARACAO" is tavro_pcp.lote_separacao; the per-connection work
// tables live in pg_temp). Read lazily and kept.
class PgCatalog : public Catalog {
public:
    explicit PgCatalog(PGconn* connection);
    ~PgCatalog() override;
    std::optional<RoutineInfo> routine(std::string_view schema, std::string_view package,
                                       std::string_view name) const override;
    ColumnKind columnKind(std::string_view table, std::string_view column) const override;
    // Forgets what was read (after the schema changed).
    void clear();

private:
    struct Data;
    PGconn* connection_;
    std::unique_ptr<Data> data_;
};

// The server table of a one-file name: "TAVRO_PCP.LOTE_SEPARACAO" -> {"tavro_pcp", "lote_separacao"};
// a work table -> {"pg_temp", name}.
std::pair<std::string, std::string> pgTableOf(std::string_view oneFileName);

} // namespace tavro::data
