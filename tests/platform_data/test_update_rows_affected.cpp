// An update object whose WHERE compares the old values: a row another connection changed or deleted
// after it was read is written by nobody and reported as changed by another user; a parameter that
// names no field takes the update object's own value.

#include "DBTables.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tavro::data;

namespace {

// Holds one query with cached updates and a second connection that plays the other user. Each test
// edits through q, applies the cache and then looks at what the table really holds.
class StaleUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database = std::make_unique<TDatabase>();
        database->DatabaseName = "Data_Base";
        database->AttachHandle(connection.handle());
        // The WHERE names the old limit beside the key, so the statement matches no row once
        // either has changed. Both sides are rounded to three decimals, so that tiny
        // floating-point differences do not look like another user's change.
        update.ModifySQL.SetText("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE,\n"
                                 "       SITUACAO = :SITUACAO_NOVA\n"
                                 " WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO\n"
                                 "   AND round(PESO_LIMITE_LOTE, 3) = round(:OLD_PESO_LIMITE_LOTE, 3)");
        update.DeleteSQL.SetText("DELETE FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO = -1\n"
                                 "   AND ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO");
        q.DatabaseName = "Data_Base";
        q.SQL.SetText("select id_lote_separacao, peso_limite_lote from tavro_pcp.lote_separacao\n"
                      " order by id_lote_separacao");
        q.UpdateObject = &update;
        q.CachedUpdates = true;
        q.Open();
        // The rows have to be in q before a test changes the table elsewhere: lot 1004 is located
        // and edited after its row has been deleted.
        q.RecordCount();
    }
    // The query is closed while the database object it works through still exists.
    void TearDown() override {
        q.Close();
        database.reset();
    }

    // Another workstation's statement, committed at once.
    void elsewhere(const std::string& sql) { other.exec(sql); }
    std::string stored(int id) {
        TQuery check;
        check.DatabaseName = "Data_Base";
        check.SQL.SetText("select peso_limite_lote, situacao\n"
                          "  from tavro_pcp.lote_separacao where id_lote_separacao = :id");
        check.ParamByName("id").SetAsInteger(id);
        check.Open();
        if (check.IsEmpty())
            return "<none>";
        return QString::number(check.FieldByName("PESO_LIMITE_LOTE").AsFloat()).toStdString() + "|" +
               check.FieldByName("SITUACAO").AsString().toStdString();
    }
    void typeLimit(int id, double limit) {
        // ASSERT needs a function that returns void, and on failure it leaves just this helper,
        // before any edit is made.
        ASSERT_TRUE(q.Locate("ID_LOTE_SEPARACAO", id));
        q.Edit();
        q.FieldByName("PESO_LIMITE_LOTE").SetAsFloat(limit);
        q.Post();
    }

    // The order of the members matters: other is opened from host, so host must come first, and q
    // comes after update because it points to it and is therefore destroyed before it.
    tavro::test::HostFixture host;
    Connection connection;
    Connection other = host.connect();
    std::unique_ptr<TDatabase> database;
    TUpdateSQL update;
    TQuery q;
};

TEST_F(StaleUpdate, ARowChangedOrDeletedElsewhereIsReportedAndNothingIsWritten) {
    update.Params.ParamByName("SITUACAO_NOVA").SetAsString("F");
    elsewhere(
        "UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = 1500 WHERE ID_LOTE_SEPARACAO = 1000");
    elsewhere("DELETE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1004");
    const struct {
        int lot;
        std::string after;
    } cases[] = {{1000, "1500|I"}, {1004, "<none>"}};
    for (const auto& c : cases) {
        typeLimit(c.lot, 950);
        database->StartTransaction();
        EXPECT_THROW(q.ApplyUpdates(), ERecordChanged) << c.lot;
        database->Rollback();
        EXPECT_EQ(stored(c.lot), c.after);
        EXPECT_TRUE(q.UpdatesPending()) << "the cache is kept for another try";
        // Drops the failed edit, which would otherwise still be pending in the next round and be
        // applied along with that round's own row.
        q.CancelUpdates();
    }

    // A row nobody else touched is written, with the update object's own value for SITUACAO_NOVA.
    typeLimit(1001, 650.5);
    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_EQ(stored(1001), "650.5|F");
}

TEST_F(StaleUpdate, AnInsertThatWritesNothingIsAFailureOfItsOwn) {
    // WHERE 1 = 0 makes a valid INSERT that adds no row, so the database itself raises no error
    // and the zero count is the sole sign of failure.
    update.InsertSQL.SetText("INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO)\n"
                             "SELECT :ID_LOTE_SEPARACAO FROM DUAL WHERE 1 = 0");
    q.Append();
    q.FieldByName("ID_LOTE_SEPARACAO").SetAsInteger(9999);
    q.Post();
    // The narrower handler stands first, so that if ERecordChanged derives from EDatabaseError it
    // is not taken by the general one.
    try {
        q.ApplyUpdates();
        ADD_FAILURE() << "no error";
    } catch (const ERecordChanged&) {
        ADD_FAILURE() << "an insert has no row to find changed";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Update failed");
    }
}

} // namespace
