#pragma once
// What the translation reads of a SQLite host database.

#include "oracle_translator.h"

#include <memory>

struct sqlite3;

namespace tavro::data {

// The catalog of a SQLite host database: routines from the routine catalog table, column kinds
// from the declared types (NUMBER, DATE, VARCHAR2/CHAR, BLOB). Read lazily and kept.
class SqliteCatalog : public Catalog {
public:
    explicit SqliteCatalog(sqlite3* db);
    ~SqliteCatalog() override;
    std::optional<RoutineInfo> routine(std::string_view schema, std::string_view package,
                                       std::string_view name) const override;
    ColumnKind columnKind(std::string_view table, std::string_view column) const override;

private:
    struct Data;
    sqlite3* db_;
    std::unique_ptr<Data> data_;
};

} // namespace tavro::data
