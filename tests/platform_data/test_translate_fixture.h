#pragma once
// The translation tests' database: a real host database (a temporary file with the full schema, the
// routine catalog and the host functions) holding the small plant of lot_fixture.h, connected as
// OPERADOR with the server clock fixed at 15/12/2026 10:00:00. Translated statements run there
// through the host's own functions.

#include "host_fixture.h"
#include "oracle_translator.h"
#include "sqlite_catalog.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::test {

// One Oracle statement and the SQLite text it must translate to.
struct TranslationCase {
    const char* oracle;
    const char* sqlite;
};

class TranslateFixture : public ::testing::Test {
protected:
    TranslateFixture();

    // Checks each case's translation; a case that raises is reported and the others still run.
    void check(const std::vector<TranslationCase>& cases);

    // The SQLite text of a one-statement translation.
    std::string sqlOf(std::string_view oracle);
    // The message of the TranslationError the statement raises ("" when it translates).
    std::string errorOf(std::string_view oracle);

    // Runs a translated query with parameters bound by name and returns its rows, each row's
    // values joined by '|' (NULL as "~", whole numbers without decimals).
    std::vector<std::string> rows(std::string_view oracle,
                                  const std::vector<std::pair<std::string, data::SqlValue>>& params = {});
    // The result-column names SQLite reports for a translated query.
    std::vector<std::string> columns(std::string_view oracle);
    // Runs a translated statement (every statement of a block).
    void execute(std::string_view oracle,
                 const std::vector<std::pair<std::string, data::SqlValue>>& params = {});
    // Runs SQLite's own SQL on the OPERADOR connection.
    void exec(std::string_view sqlite) { db.exec(sqlite); }

    HostFixture host;
    data::Connection db;
    std::unique_ptr<data::SqliteCatalog> catalog;
    std::unique_ptr<data::Translator> translator;
};

} // namespace tavro::test
