// The loadable extension: a plain SQLite connection (as the sqlite3 shell opens the file) checks
// and queries a host database once it has loaded it.

#include "host_fixture.h"
#include "lot_fixture.h"
#include "sqlite_db.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::Statement;

std::string firstText(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.step())
        return "(no row)";
    const auto value = statement.column(0);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    return "(other)";
}

TEST(Extension, APlainConnectionChecksAndQueriesAHostDatabaseOnceLoaded) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    Connection plain = Connection::open(host.path(), false);
    // What the standard shell meets without the extension.
    EXPECT_THROW(firstText(plain.handle(), "PRAGMA integrity_check"), DatabaseError);

    sqlite3_enable_load_extension(plain.handle(), 1);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_load_extension(plain.handle(), TAVRO_EXTENSION_PATH, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    EXPECT_EQ(firstText(plain.handle(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(firstText(plain.handle(), "SELECT count(*) FROM pragma_foreign_key_check"), "0");
    // The date collation, the built-ins and the packages.
    EXPECT_EQ(
        firstText(plain.handle(),
                  R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE DATA_LOTE >= '15/12/2026')"),
        firstText(plain.handle(),
                  R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE DATA_LOTE >= '2026-12-15')"));
    EXPECT_EQ(firstText(plain.handle(), "SELECT ora_decode(NULL, NULL, 'nulo', 'outro')"), "nulo");
    EXPECT_EQ(firstText(plain.handle(), "SELECT ora_user()"), "SYS");
    EXPECT_EQ(
        firstText(plain.handle(),
                  "SELECT tavro_pcp_pkg_lote_separacao_etiqueta_lote('2026-12-15 00:00:00', '1234', 7, 1)"),
        "L261215-1234-0007");
    // The value rules apply to what the shell writes, too.
    EXPECT_THROW(
        Connection::borrow(plain.handle())
            .exec(R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'SIM' WHERE ID_PRE_ETIQUETA = 9002)"),
        DatabaseError);
}

} // namespace
