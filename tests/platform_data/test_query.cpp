// The query component on a real host database: lazy reading, navigation, field types, record
// states with their events, data-source notices.

#include "DBTables.h"
#include "format_settings.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tavro::data;

namespace {

// Fixture with a fresh host and lot data for each test. Queries find the TDatabase by the name
// "Data_Base" and not by a pointer, so a query under another name cannot open here.
class QueryTest : public ::testing::Test {
protected:
    // The rows go in through the admin connection first. The test then works on a connection of
    // its own, whose handle is lent to the TDatabase, so no login takes place.
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database = std::make_unique<TDatabase>();
        database->DatabaseName = "Data_Base";
        database->AttachHandle(connection.handle());
    }
    // Runs after the test body, when queries local to the test are already gone. A query held as a
    // member of a derived fixture is still alive here, so destroying the TDatabase has to cope
    // with a query that may be open.
    void TearDown() override { database.reset(); }

    // Returns a closed query. Parameters, the update object and cached updates are set by the
    // caller before Open.
    static std::unique_ptr<TQuery> query(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
        q->SQL.SetText(sql);
        return q;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // TDatabase goes before the connection whose handle it uses, and the connection before its
    // host.
    tavro::test::HostFixture host;
    Connection connection;
    std::unique_ptr<TDatabase> database;
};

// Ordering by id gives fixed positions, on which the tests below rely: row 1 is lot 1000 and row 5
// is lot 1004.
const char* kLots = "select l.id_lote_separacao, l.peso_limite_lote, l.situacao, l.data_lote\n"
                    "from tavro_pcp.lote_separacao l\norder by l.id_lote_separacao";

TEST_F(QueryTest, OpeningReadsOnlyTheRowsNavigationNeeds) {
    // Runs straight on the connection, past the query component, so the table is named by one
    // quoted identifier with the dot inside it. NUMERO runs from 1 to 5000 and therefore equals
    // the row's position in the ordered result.
    connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)\n"
                    "INSERT INTO \"TAVRO.CLAUSULA_IN\" (CHAVE, NUMERO) SELECT 7, i FROM n");
    auto q = query("select numero from tavro.clausula_in where chave = :chave order by numero");
    q->ParamByName("chave").SetAsInteger(7);
    q->Open();
    // One row is enough to fill the current record and to answer IsEmpty.
    EXPECT_EQ(q->fetchedRowCount(), 1);
    EXPECT_FALSE(q->IsEmpty());
    q->Next();
    q->Next();
    // Each Next fetches a single row: 1 from Open plus 2 makes 3.
    EXPECT_EQ(q->fetchedRowCount(), 3);
    EXPECT_EQ(q->FieldByName("NUMERO").AsInteger(), 3);
    // Locate reads forward until a row matches and stops there. NUMERO 10 is row 10, so exactly 10
    // rows have been fetched.
    ASSERT_TRUE(q->Locate("NUMERO", 10));
    EXPECT_EQ(q->fetchedRowCount(), 10);
    EXPECT_EQ(q->RecNo(), 10);
    // Going back uses the rows already held, so the count neither drops nor grows.
    q->First();
    EXPECT_EQ(q->fetchedRowCount(), 10);
    EXPECT_FALSE(q->allRowsFetched());

    // The total can be known only by reading to the end, so this call fetches the other 4990 rows.
    // On a large result RecordCount is an expensive question.
    EXPECT_EQ(q->RecordCount(), 5000);
    EXPECT_TRUE(q->allRowsFetched());
    EXPECT_EQ(q->RecNo(), 1); // counting does not move
    q->Last();
    EXPECT_EQ(q->FieldByName("numero").AsInteger(), 5000);
    EXPECT_TRUE(q->Eof());

    // Reopening starts over.
    q->Close();
    // The parameter is not bound again: its value 7 survives Close, otherwise no row would be
    // fetched here.
    q->Open();
    EXPECT_EQ(q->fetchedRowCount(), 1);
}

TEST_F(QueryTest, NavigationBofEofAndMoveBy) {
    auto q = query(kLots);
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1000);
    q->Prior(); // already first
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    q->Next();
    EXPECT_FALSE(q->Bof());
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1001);
    // MoveBy returns the rows really moved, not those asked for. From row 2 there are 3 rows left
    // to row 5, and because the request went past the end Eof is set as well.
    EXPECT_EQ(q->MoveBy(10), 3); // stops at the last of five
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1004);
    // At Eof the last record stays current, so fields remain readable and RecNo stays 5.
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 5);
    // Counts from the last row: 5 - 2 = 3, which is lot 1002. A successful move back also clears
    // Eof.
    EXPECT_EQ(q->MoveBy(-2), -2);
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1002);

    // The usual loop visits every row once.
    std::vector<int> ids;
    // Eof turns true when Next fails to advance, not on arrival at the last row. That is why the
    // body still runs for 1004 and runs once for each row.
    for (q->First(); !q->Eof(); q->Next())
        ids.push_back(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1000, 1001, 1002, 1003, 1004}));

    // With no rows both Bof and Eof hold and RecNo is 0. The columns still exist, so FieldByName
    // succeeds and the field reads as null instead of throwing.
    auto empty = query("select * from tavro_pcp.lote_separacao where 1 = 0");
    empty->Open();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecNo(), 0);
    empty->Next();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->FieldByName("SITUACAO").IsNull());
}

TEST_F(QueryTest, LocateByTextNumberDateAndSeveralFields) {
    auto q = query("select p.codigo_produto, p.descricao, l.id_lote_separacao, l.data_lote\n"
                   "from tavro_pcp.lote_separacao l, tavro_ven.produto p\n"
                   "where p.sequencial_produto = l.sequencial_produto order by l.id_lote_separacao");
    q->Open();
    // One search from the same starting row. Options of 0 ask for an exact match, including letter
    // case and full length.
    struct Case {
        QString fields;
        QVariant values;
        TLocateOptions options;
        int expectedId; // 0: not found
    };
    // Search values are converted to the column's type: the text "1003" matches a number and
    // "14/12/2026" is read as day, month, year. Several fields are separated by semicolons and
    // take a list of values in the same order. All of them must match in one row: product 100200
    // on 16/12/2026 is lot 1004, while 100100 on that date is no lot.
    const Case cases[] = {
        {"ID_LOTE_SEPARACAO", 1002, 0, 1002},
        {"id_lote_separacao", QStringLiteral("1003"), 0, 1003},
        {"DESCRICAO", QStringLiteral("contra filé"), 0, 0},
        {"DESCRICAO", QStringLiteral("contra filé"), loCaseInsensitive, 1001},
        {"DESCRICAO", QStringLiteral("Picanha"), loPartialKey, 1000},
        {"DESCRICAO", QStringLiteral("Picanha"), 0, 0},
        {"DATA_LOTE", QDateTime(QDate(2026, 12, 16), QTime(0, 0)), 0, 1004},
        {"DATA_LOTE", QStringLiteral("14/12/2026"), 0, 1002},
        {"CODIGO_PRODUTO;DATA_LOTE", QVariantList{QStringLiteral("100200"), QStringLiteral("16/12/2026")}, 0,
         1004},
        {"CODIGO_PRODUTO;DATA_LOTE", QVariantList{QStringLiteral("100100"), QStringLiteral("16/12/2026")}, 0,
         0},
    };
    for (const auto& c : cases) {
        // Starts each case on lot 1001. The match for "Picanha" is lot 1000, before that row, so
        // Locate cannot simply search forward from the current record.
        q->First();
        q->Next(); // a failed search must leave the row where it was
        const bool found = q->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0)
            << c.fields.toStdString() << " " << c.values.toString().toStdString();
        // After a miss the current lot must still be 1001, the row chosen above.
        EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), found ? c.expectedId : 1001)
            << c.fields.toStdString();
    }
    // An unknown field name is an error and is not reported as "not found".
    EXPECT_THROW(q->Locate("NADA", 1), EDatabaseError);
}

TEST_F(QueryTest, FieldsAreTypedFromDeclaredTypesAndFirstValues) {
    // Mixes table columns with expressions, which have no declared type, so the type of those has
    // to come from the values read.
    auto q = query("select l.id_lote_separacao, l.peso_produzido, l.data_lote, l.situacao, e.logotipo,\n"
                   "  l.peso_produzido * 2 dobro, 'abc' texto, count(*) over () total, sysdate agora,\n"
                   "  case when l.id_lote_separacao = 1000 then null else l.data_lote end depois,\n"
                   "  null nada\n"
                   "from tavro_pcp.lote_separacao l, tavro_fis.empresa e\n"
                   "where e.codigo_empresa = l.codigo_empresa order by l.id_lote_separacao");
    q->Open();
    struct Case {
        const char* field;
        TFieldType type;
    };
    // Whole numbers, such as the id and the count, are ftFloat too. DEPOIS and NADA are left out
    // because both are null in the first row, where their type cannot be told yet; they are
    // checked further down.
    const Case cases[] = {
        {"ID_LOTE_SEPARACAO", TFieldType::ftFloat},
        {"PESO_PRODUZIDO", TFieldType::ftFloat},
        {"DATA_LOTE", TFieldType::ftDateTime},
        {"SITUACAO", TFieldType::ftString},
        {"LOGOTIPO", TFieldType::ftBlob},
        {"DOBRO", TFieldType::ftFloat},
        {"TEXTO", TFieldType::ftString},
        {"TOTAL", TFieldType::ftFloat},
        {"AGORA", TFieldType::ftDateTime},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q->FieldByName(c.field).DataType(), c.type) << c.field;

    // Lot 1000: produced 990.5 on 15/12/2026.
    TField& produced = q->FieldByName("peso_produzido");
    // Value keeps the number, while AsString writes it with a decimal comma.
    EXPECT_EQ(produced.Value(), QVariant(990.5));
    EXPECT_EQ(produced.AsString(), "990,5");
    EXPECT_EQ(produced.AsInteger(), 990); // half to even
    EXPECT_EQ(produced.AsVariant().type(), VarType::Double);
    // The format affects DisplayText only. Its three zeros after the point force three decimals,
    // so 990.5 is shown as "990,500"; the point in the mask stands for the decimal separator,
    // which is a comma here.
    produced.DisplayFormat = "##,###,##0.000";
    EXPECT_EQ(produced.DisplayText(), "990,500");
    // Without a format a whole number is shown with neither decimals nor thousands separators.
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").DisplayText(), "1000");
    TField& date = q->FieldByName("DATA_LOTE");
    EXPECT_EQ(date.AsDateTime(), wallClock(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(date.DisplayText(), "15/12/2026");
    EXPECT_EQ(date.AsVariant().type(), VarType::Date);
    EXPECT_EQ(q->FieldByName("SITUACAO").AsVariant(), Variant::string8("I"));
    EXPECT_TRUE(q->FieldByName("LOGOTIPO").IsNull());

    // A column null in the first row takes its type from the first value that is not.
    EXPECT_TRUE(q->FieldByName("DEPOIS").IsNull());
    // The case expression yields null for lot 1000 and a date from lot 1001 on, so reading the
    // second row settles the column's type.
    q->Next();
    EXPECT_EQ(q->FieldByName("DEPOIS").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("DEPOIS").AsDateTime(), wallClock(QDate(2026, 12, 15), QTime(0, 0)));
    // Last reads every row. NADA is null in all of them, so no value ever gives it a type and it
    // ends as ftString.
    q->Last();
    EXPECT_EQ(q->FieldByName("NADA").DataType(), TFieldType::ftString);
    EXPECT_EQ(q->FieldByName("TOTAL").AsInteger(), 5);

    // An unknown name throws instead of returning null, and the message quotes the name as the
    // caller wrote it.
    try {
        q->FieldByName("INEXISTENTE");
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'INEXISTENTE' not found");
    }
}

// Runs a test under another time zone, giving the machine's one back afterwards.
class TimeZoneScope {
public:
    // The old value is copied before setenv, because the pointer from getenv may no longer hold it
    // afterwards. tzset makes the C library take up the new zone. The change is process-wide, so
    // no other thread should be using the environment or local time meanwhile.
    explicit TimeZoneScope(const char* zone) {
        if (const char* current = std::getenv("TZ"))
            saved_ = current;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Runs on early returns and exceptions too. A TZ that was not set before is removed again,
    // since an empty TZ is not the same as none.
    ~TimeZoneScope() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at construction, which tells that case from a TZ set to an empty
    // text.
    std::optional<std::string> saved_;
};

// Database dates carry no zone: a midnight the machine's zone skips (clocks moved forward at 00:00
// on 06/09/2026 in Santiago) is read, shown, bound and saved as the date it is.
TEST_F(QueryTest, DatesAreWallClockValuesWhateverTheMachinesZone) {
    // Declared first, so that it is destroyed last and the zone holds until the test's other
    // objects are gone. It needs a name: an unnamed temporary would restore the zone at the end of
    // this statement.
    const TimeZoneScope zone("America/Santiago");
    ASSERT_FALSE(QDateTime(QDate(2026, 9, 6), QTime(0, 0)).isValid()); // the zone does skip it
    // Stores the date as text directly, so that no date conversion of the component can affect the
    // starting value.
    connection.exec("UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET DATA_LOTE = '2026-09-06 00:00:00'\n"
                    "WHERE ID_LOTE_SEPARACAO = 1001");

    // The lower bound equals the stored value exactly and BETWEEN includes its ends. If binding
    // moved the skipped midnight to 01:00, the row at 00:00 would fall out of the range and the
    // result would be empty.
    auto q = query("select l.id_lote_separacao, l.data_lote, l.peso_limite_lote\n"
                   "from tavro_pcp.lote_separacao l\n"
                   "where l.data_lote between :inicio and :fim order by l.id_lote_separacao");
    // Bound from the value a date edit gives: a local midnight, skipped by the zone.
    q->ParamByName("inicio").SetAsDateTime(QDateTime(QDate(2026, 9, 6), QTime(0, 0)));
    q->ParamByName("fim").SetAsDateTime(QDateTime(QDate(2026, 9, 6), QTime(23, 59, 59)));
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    TField& date = q->FieldByName("DATA_LOTE");
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1001);
    EXPECT_TRUE(date.AsDateTime().isValid());
    // wallClock is compared instead of a local QDateTime, which would be invalid for this very
    // midnight.
    EXPECT_EQ(date.AsDateTime(), wallClock(QDate(2026, 9, 6)));
    EXPECT_EQ(date.DisplayText(), "06/09/2026");
    EXPECT_EQ(date.AsString(), "06/09/2026");
    EXPECT_EQ(date.AsVariant().toString(), "06/09/2026");

    // Saving another column of the row writes the date back as it was.
    TUpdateSQL update;
    // A plain parameter name takes the field's current value, and the OLD_ prefix takes the value
    // from before the edit. DATA_LOTE is in the statement although it is not edited, so the date
    // makes the whole trip from reading to binding.
    update.ModifySQL.SetText("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE,\n"
                             " DATA_LOTE = :DATA_LOTE WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO");
    q->UpdateObject = &update;
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(650);
    // CachedUpdates is off, so Post runs the statement at once and the next query can look at the
    // stored row.
    q->Post();
    // to_char builds the text inside the database, so the check does not pass through the client's
    // own date conversion.
    auto stored = query("select to_char(data_lote, 'DD/MM/YYYY HH24:MI:SS') d from tavro_pcp.lote_separacao\n"
                        "where id_lote_separacao = 1001");
    stored->Open();
    EXPECT_EQ(stored->FieldByName("D").AsString(), "06/09/2026 00:00:00");

    // A date set from a local midnight the zone skips is that date; a value with no date is refused.
    q->Edit();
    // Both this value and the empty one below are invalid to Qt. The setter therefore cannot go by
    // isValid(): it has to look at whether there is a date part.
    date.SetAsDateTime(QDateTime(QDate(2026, 9, 6), QTime(0, 0)));
    EXPECT_EQ(date.AsDateTime(), wallClock(QDate(2026, 9, 6)));
    EXPECT_THROW(date.SetAsDateTime(QDateTime()), EDatabaseError);
    q->Cancel();
}

TEST_F(QueryTest, ErrorsLeaveTheQueryClosed) {
    auto q = query("select * from tavro_pcp.nao_existe");
    // Two exception types are in play. DatabaseError carries what the database itself refuses,
    // here a missing table; EDatabaseError is raised for the component's own rules, such as an
    // unknown database name below.
    EXPECT_THROW(q->Open(), DatabaseError);
    EXPECT_FALSE(q->Active());
    auto unbound = query("select * from dual where 1 = :x");
    unbound->ParamByName("x").SetAsInteger(1);
    unbound->Open();
    EXPECT_FALSE(unbound->IsEmpty());
    auto alias = query("select * from dual");
    // The assignment is accepted as it is; the name is resolved on Open, and that is where the
    // failure shows.
    alias->DatabaseName = "Outra_Base";
    EXPECT_THROW(alias->Open(), EDatabaseError);
    EXPECT_FALSE(alias->Active());
}

// Record states and their events, on a query with cached updates (the browse query's shape).
class RecordStates : public QueryTest {
protected:
    // The base SetUp must run first, because Open needs the TDatabase it registers. The query is
    // then opened with updates cached, and each test starts on lot 1000 in browse state.
    void SetUp() override {
        QueryTest::SetUp();
        q = query(kLots);
        update.ModifySQL.SetText("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE,\n"
                                 " SITUACAO = :SITUACAO WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO");
        // Statements made only of a comment let the dataset accept inserts and deletes, while
        // applying them leaves the tables untouched.
        update.InsertSQL.SetText("/* inserido para permitir inserir */");
        update.DeleteSQL.SetText("/* inserido para permitir excluir */");
        q->UpdateObject = &update;
        q->CachedUpdates = true;
        // Gives every listed event a handler that appends its name to the log. The name is copied
        // into each handler, since the loop variables do not outlive their pass. A test that
        // assigns its own handler replaces this one, and that event then no longer appears in the
        // log.
        for (auto [event, name] : std::initializer_list<std::pair<TDataSetNotifyEvent*, const char*>>{
                 {&q->BeforeOpen, "BeforeOpen"},
                 {&q->AfterOpen, "AfterOpen"},
                 {&q->BeforeClose, "BeforeClose"},
                 {&q->AfterClose, "AfterClose"},
                 {&q->BeforeInsert, "BeforeInsert"},
                 {&q->AfterInsert, "AfterInsert"},
                 {&q->BeforeEdit, "BeforeEdit"},
                 {&q->AfterEdit, "AfterEdit"},
                 {&q->BeforePost, "BeforePost"},
                 {&q->AfterPost, "AfterPost"},
                 {&q->BeforeCancel, "BeforeCancel"},
                 {&q->AfterCancel, "AfterCancel"},
                 {&q->BeforeDelete, "BeforeDelete"},
                 {&q->AfterDelete, "AfterDelete"},
                 {&q->BeforeScroll, "BeforeScroll"},
                 {&q->AfterScroll, "AfterScroll"},
                 {&q->OnNewRecord, "OnNewRecord"}})
            *event = [this, name = std::string(name)](TDataSet&) { events.push_back(name); };
        q->Open();
        // Drops the events of Open, so tests see only what they cause themselves.
        events.clear();
    }
    // Asks the database through a second query on the same connection, so it returns the stored
    // value and not the one waiting in q's cache. Inside a transaction it also sees what that
    // transaction has written.
    double limitInDatabase(int id) {
        auto check =
            query("select peso_limite_lote from tavro_pcp.lote_separacao where id_lote_separacao = :id");
        check->ParamByName("id").SetAsInteger(id);
        check->Open();
        return check->FieldByName("PESO_LIMITE_LOTE").AsFloat();
    }
    std::unique_ptr<TQuery> q;
    TUpdateSQL update;
    // Event names in the order they fired; tests clear it before the part they check.
    std::vector<std::string> events;
};

TEST_F(RecordStates, EditPostCancelAndTheirEvents) {
    // The reference stays good while the dataset moves, posts and cancels: a TField reads whatever
    // record is current.
    TField& limit = q->FieldByName("PESO_LIMITE_LOTE");
    try {
        limit.SetAsFloat(1);
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Dataset not in edit or insert mode");
    }
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);

    q->Edit();
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    // Text for a number is read with a decimal comma. Until Post, OldValue still gives 1000 while
    // NewValue gives the 1200.5 being edited.
    limit.SetAsString("1200,5");
    EXPECT_EQ(limit.AsFloat(), 1200.5);
    EXPECT_EQ(limit.OldValue(), QVariant(1000.0));
    EXPECT_EQ(limit.NewValue(), QVariant(1200.5));
    q->Cancel();
    EXPECT_EQ(limit.AsFloat(), 1000.0);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    // A cancelled edit leaves no trace in the cache.
    EXPECT_FALSE(q->UpdatesPending());

    q->Edit();
    limit.SetAsFloat(1100);
    q->Post();
    // The log covers both edits. Setting a field fires none of the logged events, and neither did
    // the assignment refused in browse state.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel",
                                                "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usModified);
    EXPECT_EQ(limitInDatabase(1000), 1000.0); // cached, not written

    // Scrolling away from a changed record posts it first.
    events.clear();
    q->Edit();
    limit.SetAsFloat(1150);
    q->Next();
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost",
                                                "BeforeScroll", "AfterScroll"}));
    // Back on lot 1000 the second edit is found: 1150 has taken the place of the 1100 cached
    // before.
    q->Prior();
    EXPECT_EQ(limit.AsFloat(), 1150.0);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
}

// As the old library: Open scrolls only to a record that exists, and Next at Eof or Prior at Bof
// moves nothing and is no scroll.
TEST_F(RecordStates, ScrollEventsOnOpenAndAtEitherEnd) {
    q->Close();
    events.clear();
    q->Open();
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    events.clear();
    q->Prior(); // on the first record, Bof
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeScroll"}));
    // Last sets Eof immediately, so the Next that follows has nowhere to go and stops after
    // BeforeScroll. Arriving on the last row by Next does not set Eof, as the pair of calls
    // further down shows.
    q->Last();
    events.clear();
    q->Next(); // on the last record, Eof after Last
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeScroll"}));
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1004);
    q->Prior();
    events.clear();
    q->Next(); // reaches the last record: a scroll
    q->Next(); // tries past it: sets Eof, still a scroll attempt that completes
    EXPECT_EQ(events,
              (std::vector<std::string>{"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}));
    EXPECT_TRUE(q->Eof());

    q->Close();
    // On an empty result there is no record to arrive at, so Open fires no AfterScroll, and Next
    // and Prior each get no further than BeforeScroll.
    q->SQL.SetText("select * from tavro_pcp.lote_separacao where 1 = 0");
    events.clear();
    q->Open();
    q->Next();
    q->Prior();
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeScroll", "BeforeScroll"}));
}

TEST_F(RecordStates, ABeforeHandlerThatThrowsAbortsTheOperation) {
    TField& limit = q->FieldByName("PESO_LIMITE_LOTE");
    // Replaces the logging handler with a rule that compares the new limit with the old one: 10
    // against 1000 throws, 2000 passes.
    q->BeforePost = [](TDataSet& ds) {
        if (ds.FieldByName("PESO_LIMITE_LOTE").AsFloat() <
            ds.FieldByName("PESO_LIMITE_LOTE").OldValue().toDouble())
            throw std::runtime_error("Atenção! o Peso Limite não pode ser menor que o peso produzido!");
    };
    q->Edit();
    limit.SetAsFloat(10);
    // The handler's exception reaches the caller unchanged. The record stays in edit with the
    // rejected 10, so it can be corrected and posted again, and nothing has entered the cache.
    EXPECT_THROW(q->Post(), std::runtime_error);
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    EXPECT_EQ(limit.AsFloat(), 10.0);
    EXPECT_FALSE(q->UpdatesPending());
    limit.SetAsFloat(2000);
    q->Post();
    EXPECT_TRUE(q->UpdatesPending());

    // Throwing before the edit or the delete begins leaves the dataset in browse state with all
    // five rows.
    q->BeforeEdit = [](TDataSet&) { throw std::runtime_error("no"); };
    EXPECT_THROW(q->Edit(), std::runtime_error);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    q->BeforeDelete = [](TDataSet&) { throw std::runtime_error("no"); };
    EXPECT_THROW(q->Delete(), std::runtime_error);
    EXPECT_EQ(q->RecordCount(), 5);
}

TEST_F(RecordStates, InsertDeleteAndCancelUpdatesRestoreTheRows) {
    // Takes the place of the logging handler, which is why OnNewRecord is missing from the event
    // list below.
    q->OnNewRecord = [](TDataSet& ds) { ds.FieldByName("SITUACAO").SetAsString("A"); };
    q->Next(); // on 1001
    events.clear();
    // The new record is put before the current one: it becomes row 2 and lot 1001 moves to row 3.
    // The move counts as a scroll, so the scroll events are interleaved with the insert events.
    q->Insert();
    EXPECT_EQ(events,
              (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(q->State(), TDataSetState::dsInsert);
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->FieldByName("SITUACAO").AsString(), "A");
    EXPECT_TRUE(q->FieldByName("ID_LOTE_SEPARACAO").IsNull());
    q->FieldByName("ID_LOTE_SEPARACAO").SetAsInteger(2000);
    q->Post();
    EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usInserted);
    EXPECT_EQ(q->RecordCount(), 6);

    // An insert left untouched is dropped when the user moves on.
    q->Insert();
    q->Next();
    EXPECT_EQ(q->RecordCount(), 6);

    // Change 1000, delete 1002.
    q->Locate("ID_LOTE_SEPARACAO", 1000);
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(1);
    q->Post();
    q->Locate("ID_LOTE_SEPARACAO", 1002);
    q->Delete();
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1003); // the next row becomes current
    EXPECT_EQ(q->RecordCount(), 5);

    // Undoes all three kinds of change together. The inserted 2000 disappears, 1000 gets its limit
    // of 1000 back and the deleted 1002 returns between 1001 and 1003.
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    std::vector<std::pair<int, double>> rows;
    for (q->First(); !q->Eof(); q->Next())
        rows.emplace_back(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(),
                          q->FieldByName("PESO_LIMITE_LOTE").AsFloat());
    EXPECT_EQ(rows, (std::vector<std::pair<int, double>>{
                        {1000, 1000}, {1001, 500}, {1002, 800}, {1003, 700}, {1004, 900}}));
}

TEST_F(RecordStates, ApplyWritesTheCacheWithNewAndOldValues) {
    // Builds a cache with two changed rows and one deleted row. Nothing reaches the database until
    // ApplyUpdates.
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(1234.567);
    q->Post();
    q->Next();
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(600);
    q->Post();
    q->Next();
    q->Delete(); // the delete statement is a comment: nothing is deleted
    q->ApplyUpdates();
    EXPECT_TRUE(q->UpdatesPending()); // until the cache is committed
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(limitInDatabase(1000), 1234.567);
    EXPECT_EQ(limitInDatabase(1001), 600.0);
    // The two sides now differ on purpose: lot 1002 is still stored with its 800, while the
    // dataset, having accepted the delete, shows 4 rows.
    EXPECT_EQ(limitInDatabase(1002), 800.0);
    EXPECT_EQ(q->RecordCount(), 4);
}

TEST_F(RecordStates, AFailedApplyChangesNothingAndKeepsTheCache) {
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(1500);
    q->Post();
    q->Next();
    q->Edit();
    // The cached Post takes the null without complaint, because the constraint belongs to the
    // database and is met only when the cache is applied.
    q->FieldByName("SITUACAO").Clear(); // NOT NULL in the database
    q->Post();
    // Applying is all or nothing: the change to lot 1000 is valid by itself, but it must not stay
    // when the one to lot 1001 is refused. Both rows keep their cached values and their modified
    // status for another attempt.
    EXPECT_THROW(q->ApplyUpdates(), DatabaseError);
    EXPECT_EQ(limitInDatabase(1000), 1000.0);
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usModified);
    q->Prior();
    EXPECT_EQ(q->UpdateStatus(), TUpdateStatus::usModified);
    EXPECT_EQ(q->FieldByName("PESO_LIMITE_LOTE").AsFloat(), 1500.0);

    // Corrected, the same cache applies.
    q->Next();
    q->Edit();
    q->FieldByName("SITUACAO").SetAsString("F");
    q->Post();
    // Sends the whole cache again, so the 1500 on lot 1000 is written along with the corrected
    // row.
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_EQ(limitInDatabase(1000), 1500.0);
    auto check = query("select situacao from tavro_pcp.lote_separacao where id_lote_separacao = 1001");
    check->Open();
    EXPECT_EQ(check->FieldByName("SITUACAO").AsString(), "F");
}

TEST_F(RecordStates, SaveInATransactionWhileTheQueryIsStillReading) {
    // The point of the test depends on this: rows are still unread, so the cursor is open
    // throughout the transactions below.
    ASSERT_FALSE(q->allRowsFetched());
    database->StartTransaction();
    EXPECT_TRUE(database->InTransaction());
    // Transactions do not nest; a second start is an error and leaves the first one running, as
    // the Rollback below relies on.
    EXPECT_THROW(database->StartTransaction(), EDatabaseError);
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(1111);
    q->Post();
    q->ApplyUpdates();
    // Rollback takes back what was written but does not touch the cache, so the same changes can
    // be applied again without editing the row anew.
    database->Rollback();
    EXPECT_FALSE(database->InTransaction());
    EXPECT_EQ(limitInDatabase(1000), 1000.0);
    EXPECT_TRUE(q->UpdatesPending());

    database->StartTransaction();
    q->ApplyUpdates();
    database->Commit();
    // Called after the database's Commit and not before: this step forgets the pending changes,
    // and had the commit failed they would be lost.
    q->CommitUpdates();
    EXPECT_EQ(limitInDatabase(1000), 1111.0);
    q->Next(); // the cursor still reads
    EXPECT_EQ(q->FieldByName("ID_LOTE_SEPARACAO").AsInteger(), 1001);
}

// Another workstation holds the write lock and commits a little later: the save's transaction
// waits its turn through the busy timeout, reads what the other one committed, and writes. Begun
// as a read, it would see the database as before and its write would be refused as locked at once.
TEST_F(RecordStates, ASaveWaitsForAnotherWorkstationsCommitInsteadOfFailing) {
    q->RecordCount(); // every row read: no cursor keeps a snapshot open
    ASSERT_TRUE(q->allRowsFetched());
    Connection other = host.connect();
    // Tells the main thread that the write lock is held. Without this signal StartTransaction
    // could get in first and there would be nothing to wait for.
    std::promise<void> writing;
    std::thread workstation([&] {
        other.exec("BEGIN IMMEDIATE; UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = 2000 "
                   "WHERE ID_LOTE_SEPARACAO = 1000");
        writing.set_value();
        // Keeps the lock long enough for the main thread to run into it. The busy timeout must be
        // longer than this pause for the test to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.exec("COMMIT");
    });
    // Joins on every way out, including a failed assertion or an exception: destroying a
    // std::thread that is still joinable ends the program. Being declared after the thread, it is
    // destroyed before it.
    struct Join {
        std::thread& thread;
        ~Join() { thread.join(); }
    } join{workstation};
    writing.get_future().wait();

    database->StartTransaction();
    // Seeing 2000 shows that the transaction began only after the other connection's commit.
    EXPECT_EQ(limitInDatabase(1000), 2000.0);
    q->Next();
    q->Edit();
    q->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(600);
    q->Post();
    EXPECT_NO_THROW(q->ApplyUpdates());
    database->Commit();
    q->CommitUpdates();
    EXPECT_FALSE(database->InTransaction());
    // The cache holds lot 1001 only, so applying it does not overwrite the other workstation's
    // value on lot 1000.
    EXPECT_EQ(limitInDatabase(1000), 2000.0);
    EXPECT_EQ(limitInDatabase(1001), 600.0);
}

TEST_F(QueryTest, WithoutCachedUpdatesPostWritesAtOnce) {
    auto q =
        query("select t.id_pre_etiqueta, nvl(t.amostra, 'N') amostra, t.user_separacao_amostra\n"
              "from tavro_pcp.pre_etiqueta t where t.id_lote_separacao = :id order by t.sequencia_etiqueta");
    q->ParamByName("id").SetAsFloat(1000);
    q->Open();
    EXPECT_THROW(q->Edit(), EDatabaseError); // read-only: no update object
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);

    TUpdateSQL update;
    update.ModifySQL.Add("UPDATE TAVRO_PCP.PRE_ETIQUETA SET AMOSTRA = :AMOSTRA,");
    update.ModifySQL.Add(
        " USER_SEPARACAO_AMOSTRA = :USER_SEPARACAO_AMOSTRA WHERE ID_PRE_ETIQUETA = :OLD_ID_PRE_ETIQUETA ");
    // Assigning an update object to the open query is enough to make it editable; it need not be
    // reopened.
    q->UpdateObject = &update;
    q->Locate("ID_PRE_ETIQUETA", 9002);
    q->Edit();
    q->FieldByName("AMOSTRA").SetAsString("S");
    q->FieldByName("USER_SEPARACAO_AMOSTRA").SetAsString("OPERADOR");
    q->Post();
    // With caching off the row went to the database inside Post, so nothing is left pending.
    EXPECT_FALSE(q->UpdatesPending());
    auto check = query(
        "select amostra, user_separacao_amostra from tavro_pcp.pre_etiqueta where id_pre_etiqueta = 9002");
    check->Open();
    EXPECT_EQ(check->FieldByName("AMOSTRA").AsString(), "S");
    EXPECT_EQ(check->FieldByName("USER_SEPARACAO_AMOSTRA").AsString(), "OPERADOR");

    // A row that is gone: the update touches nothing and fails.
    ASSERT_EQ(q->RecordCount(), 5);
    connection.exec("DELETE FROM \"TAVRO_PCP.PRE_ETIQUETA\" WHERE ID_PRE_ETIQUETA = 9004");
    q->Locate("ID_PRE_ETIQUETA", 9004);
    q->Edit();
    q->FieldByName("AMOSTRA").SetAsString("N");
    // No row affected counts as a failure. The record stays in edit with its values, as after any
    // refused Post.
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
}

TEST_F(QueryTest, CriteriaTableInMemoryThroughCommentOnlyStatements) {
    // The condition is never true, so the query serves only to define five text columns. The
    // records are then made entirely in the cache.
    auto q = query("select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador,\n"
                   "rpad(' ',40) valor1, rpad(' ',40) valor2 from dual where 1 = 0");
    TUpdateSQL update;
    update.ModifySQL.SetText("/* inserido para permitir alterar */");
    update.InsertSQL.SetText("/* inserido para permitir inserir */");
    update.DeleteSQL.SetText("/* inserido para permitir excluir */");
    q->UpdateObject = &update;
    q->CachedUpdates = true;
    q->Open();
    ASSERT_TRUE(q->IsEmpty());
    // Field names come in upper case although the statement writes them in lower case.
    EXPECT_EQ(q->FieldNames(), (QStringList{"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"}));
    for (const char* field : {"CONECTOR", "CAMPO", "VALOR2"})
        EXPECT_EQ(q->FieldByName(field).DataType(), TFieldType::ftString);

    for (const char* campo : {"DESCRICAO", "PESO_LIMITE_LOTE"}) {
        q->Append();
        q->FieldByName("CONECTOR").SetAsString("E");
        q->FieldByName("CAMPO").SetAsString(campo);
        q->Post();
    }
    q->First();
    q->Edit();
    q->FieldByName("OPERADOR").SetAsString("IGUAL");
    q->Post();
    // Removes the second criterion, itself only a cached insert, and the Append after it puts
    // another in its place.
    q->Last();
    q->Delete();
    q->Append();
    q->FieldByName("CAMPO").SetAsString("SITUACAO");
    q->Post();
    // The comments run without affecting a row, and here that is no error, unlike a real UPDATE
    // that finds no row. CommitUpdates then keeps the records in the dataset.
    q->ApplyUpdates();
    q->CommitUpdates();

    QStringList rows;
    for (q->First(); !q->Eof(); q->Next())
        rows << q->FieldByName("CAMPO").AsString() + "/" + q->FieldByName("OPERADOR").AsString();
    // OPERADOR was never set on the second record; the null reads as an empty text, giving
    // "SITUACAO/".
    EXPECT_EQ(rows, (QStringList{"DESCRICAO/IGUAL", "SITUACAO/"}));

    // An empty statement, unlike a comment, is an error when it is needed.
    update.InsertSQL.Clear();
    // Append and Post still succeed with the statement gone, because it is looked at only when the
    // cache is applied.
    q->Append();
    q->FieldByName("CAMPO").SetAsString("X");
    q->Post();
    EXPECT_THROW(q->ApplyUpdates(), EDatabaseError);
}

TEST_F(QueryTest, DataSourcesHearOfChanges) {
    auto q = query(kLots);
    // Caching alone makes the query editable here; no update object is assigned, as nothing is
    // ever applied.
    q->CachedUpdates = true;
    TDataSource source;
    source.SetDataSet(q.get());
    int data = 0, state = 0, scroll = 0, active = 0;
    std::vector<QString> fields;
    QObject::connect(&source, &TDataSource::dataChanged, [&] { ++data; });
    QObject::connect(&source, &TDataSource::stateChanged, [&] { ++state; });
    QObject::connect(&source, &TDataSource::scrolled, [&] { ++scroll; });
    QObject::connect(&source, &TDataSource::activeChanged, [&] { ++active; });
    QObject::connect(&source, &TDataSource::recordChanged,
                     [&](TField* f) { fields.push_back(f->FieldName()); });
    q->Open();
    EXPECT_EQ(active, 1);
    q->Next();
    EXPECT_EQ(scroll, 1);
    q->Edit();
    // The count is 1 after Edit, so Open announced itself through activeChanged and not through
    // stateChanged.
    EXPECT_EQ(state, 1);
    q->FieldByName("SITUACAO").SetAsString("F");
    // The notice carries the changed field, which lets a listener refresh that one alone.
    EXPECT_EQ(fields, std::vector<QString>{"SITUACAO"});
    q->Post();
    EXPECT_EQ(state, 2);
    // Only a lower bound: the exact number of general data notices is not promised.
    EXPECT_GE(data, 1);

    // Between the two calls the dataset really moves, but listeners hear nothing. EnableControls
    // then sends a single dataChanged, however many moves were made.
    q->DisableControls();
    const int before = scroll;
    q->Next();
    q->Next();
    EXPECT_EQ(scroll, before);
    const int dataBefore = data;
    q->EnableControls();
    EXPECT_EQ(data, dataBefore + 1);
    q->Close();
    EXPECT_EQ(active, 2);

    // The data source outlives its dataset safely.
    q.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
}

// Uses no fixture, because it needs a TDatabase that logs in by itself instead of starting with an
// attached handle.
TEST(DatabaseTest, ParametersLoginAndAlias) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    TDatabase database;
    database.DatabaseName = "Data_Base";
    // Databases are found by name without regard to letter case; parameter names, further down,
    // work the same way.
    EXPECT_EQ(TDatabase::Find("DATA_BASE"), &database);
    database.SetParams({"SERVER NAME=" + QString::fromStdString(host.path()), "USER NAME=operador",
                        "PASSWORD=" + QString::fromStdString(host.password("OPERADOR")),
                        "DEFAULT COMPANY=2"});
    EXPECT_EQ(database.ParamValue("default company"), "2");

    LoginParams seen;
    // The factory is static and so shared by all databases, and this one writes to a local
    // variable. It must be taken out again before the test returns, which the last line does.
    TDatabase::SetConnectionFactory([&](const LoginParams& login) {
        seen = login;
        return tavro::hostdb::open(login.serverName.toStdString(),
                                   {login.userName.toStdString(), login.password.toStdString()});
    });
    int connects = 0;
    // Runs within the connect, with the database already usable: the handler's own query finds it
    // by name and executes on it without starting another connect.
    database.AfterConnect = [&](TDatabase& db) {
        ++connects;
        TQuery q;
        q.DatabaseName = db.DatabaseName;
        q.SQL.Add("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;");
        q.ParamByName("empresa").SetAsFloat(db.ParamValue("DEFAULT COMPANY").toDouble());
        q.ExecSQL();
    };
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add("select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA, user \"USER\" from dual");
    // The company set by the handler is already in effect for this select: "DEFAULT COMPANY=2"
    // travels through SET_EMPRESA and comes back as EMPRESA 2.
    q.Open(); // connects by itself
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(seen.userName, "operador");
    EXPECT_EQ(q.FieldByName("EMPRESA").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("USER").AsString(), "OPERADOR");
    // Parameters describe the login, so changing them is refused while connected, whether by login
    // or, as below, through an attached handle.
    EXPECT_THROW(database.SetParams({}), EDatabaseError);

    // Closing the connection closes its queries; an attached handle runs no after-connect handler.
    database.Close();
    EXPECT_FALSE(q.Active());
    database.SetParams({"DEFAULT COMPANY=1"});
    Connection host2 = host.connect();
    database.AttachHandle(host2.handle());
    q.Open();
    EXPECT_EQ(connects, 1);
    EXPECT_THROW(database.SetParams({}), EDatabaseError);
    // Detaching ends the queries' use of the handle, closes them and leaves the database free to
    // take new parameters.
    database.DetachHandle();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(database.Connected());
    database.SetParams({"LANGUAGE=1"});

    // A wrong password is the database's error, and nothing stays connected.
    database.SetParams(
        {"SERVER NAME=" + QString::fromStdString(host.path()), "USER NAME=OPERADOR", "PASSWORD=x"});
    EXPECT_THROW(database.Open(), DatabaseError);
    EXPECT_FALSE(database.Connected());
    TDatabase::SetConnectionFactory(nullptr);
}

TEST_F(QueryTest, ExecSqlBindsParametersAndCountsRows) {
    auto q = query("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )");
    // One query object is executed three times with new values. RowsAffected speaks of the latest
    // run, hence 1 each time and not a running total.
    for (const char* code : {"F", "A", "I"}) {
        q->ParamByName("CHAVE").SetAsInteger(1);
        q->ParamByName("DADOS").SetAsString(code);
        q->ExecSQL();
        EXPECT_EQ(q->RowsAffected(), 1);
    }
    auto del = query("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = :Chave");
    del->ParamByName("Chave").SetAsInteger(1);
    del->ExecSQL();
    // The one delete removes the three rows inserted above; the short form without FROM is
    // accepted.
    EXPECT_EQ(del->RowsAffected(), 3);

    // A block counts each statement's own changes once: the procedure calls after the update add
    // nothing, so an update object written as a block posts.
    auto block = query("BEGIN\n UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE\n"
                       " WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO;\n"
                       " TAVRO.PKG_TAVRO.SET_EMPRESA(1);\n TAVRO.PKG_TAVRO.SET_EMPRESA(1);\nEND;");
    block->ParamByName("PESO_LIMITE_LOTE").SetAsFloat(1100);
    block->ParamByName("OLD_ID_LOTE_SEPARACAO").SetAsInteger(1000);
    block->ExecSQL();
    EXPECT_EQ(block->RowsAffected(), 1);

    auto lots = query(kLots);
    TUpdateSQL update;
    // The block is used as the update statement, its parameters now filled from the fields. Since
    // Post fails when no row is affected, it depends on the block's row count being right.
    update.ModifySQL.SetText(block->SQL.Text());
    lots->UpdateObject = &update;
    lots->Open();
    lots->Edit();
    lots->FieldByName("PESO_LIMITE_LOTE").SetAsFloat(1200);
    lots->Post();
    auto check =
        query("select peso_limite_lote from tavro_pcp.lote_separacao where id_lote_separacao = 1000");
    check->Open();
    EXPECT_EQ(check->FieldByName("PESO_LIMITE_LOTE").AsFloat(), 1200.0);
}

} // namespace

namespace {

TEST_F(QueryTest, FieldRulesWhileEditing) {
    auto q = query("select e.codigo_empresa, e.razao_social, e.logotipo from tavro_fis.empresa e\n"
                   "order by e.codigo_empresa");
    TUpdateSQL update;
    update.ModifySQL.SetText("/* inserido para permitir alterar */");
    update.InsertSQL.SetText("/* inserido para permitir inserir */");
    q->UpdateObject = &update;
    q->CachedUpdates = true;
    q->Open();
    TField& logo = q->FieldByName("LOGOTIPO");
    TField& code = q->FieldByName("CODIGO_EMPRESA");
    // Blocks assignments to this field even in edit state, while the other fields of the record
    // stay writable.
    code.ReadOnly = true;

    q->Edit();
    EXPECT_FALSE(logo.Modified());
    logo.SetValue(QByteArray("\x89PNG", 4));
    EXPECT_TRUE(logo.Modified());
    EXPECT_THROW(code.SetAsInteger(9), EDatabaseError);
    try {
        // A number put into a text field is stored as text with a decimal comma.
        q->FieldByName("RAZAO_SOCIAL").SetAsFloat(1.5);
        EXPECT_EQ(q->FieldByName("RAZAO_SOCIAL").AsString(), "1,5");
        // Lifted first, so that the error caught below comes from the text "abc" and not from the
        // read-only rule.
        code.ReadOnly = false;
        code.SetAsString("abc");
        FAIL() << "a text that is no number was taken";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid floating point value");
    }
    // For a numeric field an empty text means null, not zero and not an error.
    code.SetAsString("");
    EXPECT_TRUE(code.IsNull());
    q->Post();
    // Modified refers to the edit in progress, so Post resets it while the new value stays.
    EXPECT_FALSE(logo.Modified());
    EXPECT_EQ(logo.Value().toByteArray(), QByteArray("\x89PNG", 4));

    // Values handed on through variants come back as they were: texts of any character, bytes.
    q->Edit();
    TField& name = q->FieldByName("RAZAO_SOCIAL");
    name.SetAsString(QStringLiteral("Frigorífico “Modelo” – 10€"));
    name.SetAsVariant(name.AsVariant());
    EXPECT_EQ(name.AsString(), QStringLiteral("Frigorífico “Modelo” – 10€"));
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end.
    const QByteArray bytes("\x89\xe2\x80\x9c\x00\xff", 6);
    logo.SetValue(bytes);
    logo.SetAsVariant(logo.AsVariant());
    EXPECT_EQ(logo.Value().toByteArray(), bytes);
    q->Cancel();

    // A new record has no old values; a failing new-record handler leaves no record behind.
    q->Insert();
    // An invalid QVariant tells "there was no record before" from an old value that was null.
    EXPECT_FALSE(code.OldValue().isValid());
    q->Cancel();
    q->OnNewRecord = [](TDataSet&) { throw std::runtime_error("no"); };
    // The exception passes through Append, and the half-made record is removed: the state returns
    // to browse and the count is still the three companies.
    EXPECT_THROW(q->Append(), std::runtime_error);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q->RecordCount(), 3);
}

} // namespace

namespace {

TEST_F(QueryTest, CancelUpdatesPutsEveryRowBackInItsPlace) {
    TUpdateSQL update;
    update.ModifySQL.SetText(QStringLiteral("/* inserido para permitir alterar */"));
    update.DeleteSQL.SetText(QStringLiteral("/* inserido para permitir excluir */"));
    // The filter keeps four lots, as 1003 is not among them.
    auto q = query(QStringLiteral("select id_lote_separacao, situacao from tavro_pcp.lote_separacao "
                                  "where codigo_empresa = 1 order by id_lote_separacao"));
    q->CachedUpdates = true;
    q->UpdateObject = &update;
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("SITUACAO")).SetAsString(QStringLiteral("F"));
    q->Post(); // 1000 changed
    q->Next();
    q->Delete(); // 1001 deleted
    q->First();
    // The hard case: this row has a cached change and a delete on top. Undoing only the delete
    // would bring it back with "F"; the expected "1000:I" is the value first read.
    q->Delete(); // 1000, changed before, deleted too
    // Both deleted rows stood before the current one, so restoring them must also put them back
    // ahead of 1002 and in their old order.
    q->CancelUpdates();
    QStringList rows;
    for (q->First(); !q->Eof(); q->Next())
        rows << q->Fields(0).AsString() + QLatin1Char(':') + q->Fields(1).AsString();
    EXPECT_EQ(rows, (QStringList{"1000:I", "1001:A", "1002:F", "1004:A"}));
}

} // namespace
