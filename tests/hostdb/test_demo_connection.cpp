// The demo generator on the connection that runs it.

#include "demo_data.h"
#include "hostdb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Generates a small demo database and then queries the work table on the same connection. A
// missing table would throw; the count itself is not checked, so an empty table passes.
TEST(DemoDataSession, TheGeneratingConnectionKeepsItsPrivateWorkTables) {
    QTemporaryDir dir;
    auto db = tavro::hostdb::openAdmin(dir.filePath("demo.db").toStdString());
    tavro::hostdb::DemoOptions options;
    options.lots = 10;
    options.labelsPerLot = 3;
    tavro::hostdb::generateDemo(db.handle(), options);
    tavro::data::Statement statement(db.handle(), "SELECT count(*) FROM \"TAVRO.CLAUSULA_IN\"");
    EXPECT_TRUE(statement.step());
}

} // namespace
