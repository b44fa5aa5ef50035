// A number written into a DATE column through Oracle SQL is refused by the server as Oracle
// refuses it, with Oracle's message; dates are taken (the table the SQLite file passes as well).

#include "date_values.h"
#include "lot_fixture.h"
#include "oracle_connection.h"
#include "pg_db.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"

#include <gtest/gtest.h>

namespace {

TEST(PgDateValues, NumbersAreRefusedAndDatesTaken) {
    tavro::test::PgTestDatabase db;
    tavro::hostdb::pg::attach(db.admin());
    tavro::data::OracleConnection admin(tavro::data::PgConnection::borrow(db.admin()));
    tavro::test::insertLotFixture(admin);
    tavro::test::expectDateValueRules(admin);
}

} // namespace
