#include "pg_fixture.h"
#include "pg_hostdb.h"

#include <gtest/gtest.h>

#include <string>

using tavro::test::pgScalar;
using tavro::test::PgTestDatabase;

TEST(PgSchema, CreatesTheSchemasOfTheHostDatabase) {
    PgTestDatabase db;
    EXPECT_EQ(pgScalar(db.admin(),
                       "SELECT count(*) FROM pg_namespace WHERE nspname IN "
                       "('tavro','tavro_fis','tavro_pcp','tavro_ven','tavro_pec','tavro_mat','sys')"),
              "7");
}
