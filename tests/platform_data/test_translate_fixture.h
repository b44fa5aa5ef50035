#pragma once
// A plain SQLite database for the translation tests: the routine catalog with the host's routines,
// "SCHEMA.TABLE" tables with Oracle column types, and simple stand-ins for the host functions so
// that translated statements prepare and run. The real host functions are tested with hostdb.

#include "oracle_translator.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::test {

class TranslateFixture : public ::testing::Test {
protected:
    TranslateFixture();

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
    // Runs SQLite's own SQL.
    void exec(std::string_view sqlite) { db.exec(sqlite); }

    // The small plant used by the module's statements: companies, products, orders, lots and
    // pre-labels (see the definition for what each row shows).
    void insertPlant();

    data::Connection db;
    std::unique_ptr<data::SqliteCatalog> catalog;
    std::unique_ptr<data::Translator> translator;
};

} // namespace tavro::test
