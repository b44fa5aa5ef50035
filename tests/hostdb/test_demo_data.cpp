// The demonstration data: the same seed gives the same database; lots in every situation on the
// current day; every reference holds, including the ones the screens join on without keys; the
// samples agree with their lots; users and role are created from the options.

#include "demo_data.h"
#include "hostdb.h"
#include "sqlite_db.h"

#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::SqlValue;
using tavro::data::Statement;
using tavro::hostdb::DemoOptions;
using tavro::hostdb::DemoSummary;

// Generates demonstration databases from fixed options and inspects them through SQL. DemoDatabase
// bundles a temporary directory, the administrator's connection and the returned summary;
// integer() and texts() read query results, and digest() reduces the business tables to one hash
// for comparing whole databases. DemoDataTest shares one database among the checks that only read,
// while tests with other options or extra logins generate their own. Many queries count offending
// rows, so 0 is the good result. The day is fixed here and spelled out as 2026-12-15 in the SQL
// below, so both have to change together.
const QDate kToday(2026, 12, 15);

// Gives the first column of the first row. A query without rows gives -1, which no count(*) can
// return, so an empty result does not pass for a count of 0. A NULL is read as 0.
std::int64_t integer(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.step())
        return -1;
    return sqlite3_column_int64(statement.handle(), 0);
}

// Reads the first column only. A value not stored as text, such as a number or NULL, becomes "",
// so a numeric column has to be cast to TEXT in the query.
std::vector<std::string> texts(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    std::vector<std::string> result;
    while (statement.step()) {
        const SqlValue value = statement.column(0);
        result.push_back(std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "");
    }
    return result;
}

// A new host database filled with demonstration data.
struct DemoDatabase {
    // The order matters: the path needs the directory, the connection needs the path, and
    // generateDemo fills the database through that connection.
    explicit DemoDatabase(const DemoOptions& options) {
        path = dir.filePath("demo.db").toStdString();
        admin = tavro::hostdb::openAdmin(path);
        summary = tavro::hostdb::generateDemo(admin.handle(), options);
    }
    // The handle still belongs to admin and must not be used after this object is gone.
    sqlite3* db() const { return admin.handle(); }

    // Declared before admin so that it is destroyed after it: members go in reverse order, and the
    // connection closes its file before the directory is removed.
    QTemporaryDir dir;
    // Kept so that a test can open further connections to the same file under other users.
    std::string path;
    Connection admin;
    DemoSummary summary;
};

// Fixes seed and day together. Without the day the generator would take the current date, and the
// queries that name 2026-12-15 would find nothing to match. Everything else keeps its default,
// such as 3 companies and 300 lots.
DemoOptions optionsFor(std::uint64_t seed) {
    DemoOptions options;
    options.seed = seed;
    options.today = kToday;
    return options;
}

// Only tables named here take part in digest(), so a new business table has to be added or its
// differences go unnoticed. The login tables are not in the list, so users and passwords do not
// affect the digest.
const std::vector<std::string> kBusinessTables = {
    "TAVRO_FIS.EMPRESA",
    "TAVRO_VEN.PRODUTO",
    "TAVRO_PEC.DESTINO_ABATE",
    "TAVRO_VEN.ORDEM_VENDA",
    "TAVRO_PCP.TABELA_PCP",
    "TAVRO_PCP.ITEM_TABELA_PCP",
    "TAVRO_MAT.CAMARA",
    "TAVRO_MAT.ENDERECO_ALMOXARIFADO",
    "TAVRO_PCP.LOTE_SEPARACAO",
    "TAVRO_PCP.PRE_ETIQUETA",
    "TAVRO_PCP.LOTE_ENTRADA",
    "TAVRO_PCP.PRODUCAO_AUTOMATICA",
    "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO",
};

// A digest of every row of every business table, in key order, values with their types.
QByteArray digest(sqlite3* db) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& table : kBusinessTables) {
        // SQL promises no row order without ORDER BY, and the hash depends on the order in which
        // rows are fed to it.
        Statement rows(db, "SELECT * FROM \"" + table + "\" ORDER BY 1");
        while (rows.step()) {
            for (int i = 0; i < rows.columnCount(); ++i) {
                // Read before the blob call below: fetching a number as a blob converts it, and
                // SQLite leaves the reported type undefined after a conversion.
                const int type = sqlite3_column_type(rows.handle(), i);
                // The type goes into the hash because the integer 1 and the text '1' both arrive
                // as the same single byte.
                hash.addData(QByteArray::number(type));
                // Numbers come back as their text form. NULL gives a null pointer with a length of
                // 0, which the view accepts, so only the type code represents it in the hash.
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows.handle(), i));
                hash.addData(QByteArrayView(bytes, sqlite3_column_bytes(rows.handle(), i)));
                // Keeps neighbouring values apart. The texts "ab" and "c" feed "3ab|3c|", while
                // "a" and "bc" feed "3a|3bc|".
                hash.addData("|");
            }
        }
    }
    return hash.result();
}

// One demonstration database shared by the tests that only read it.
class DemoDataTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the 300 lots are generated a single time. A
    // test that wrote to this database would change what the following tests read.
    static void SetUpTestSuite() { demo_ = std::make_unique<DemoDatabase>(optionsFor(2026)); }
    // Closes the connection and removes the directory when the suite ends instead of leaving that
    // to the destruction of static objects at program exit.
    static void TearDownTestSuite() { demo_.reset(); }
    static sqlite3* db() { return demo_->db(); }
    static const DemoSummary& summary() { return demo_->summary; }

    static std::unique_ptr<DemoDatabase> demo_;
};
std::unique_ptr<DemoDatabase> DemoDataTest::demo_;

TEST(DemoData, TheSameSeedGivesTheSameDatabase) {
    DemoDatabase first(optionsFor(11));
    DemoDatabase second(optionsFor(11));
    // The third database guards the comparison itself: a generator that ignored its seed, or a
    // digest that ignored the rows, would make all three equal.
    DemoDatabase other(optionsFor(12));
    EXPECT_EQ(first.summary, second.summary);
    EXPECT_EQ(digest(first.db()), digest(second.db()));
    EXPECT_NE(digest(first.db()), digest(other.db()));
}

TEST_F(DemoDataTest, TheSummaryCountsWhatWasWritten) {
    const DemoSummary& s = summary();
    // Each entry sets a field of the summary against a count taken from the tables, so a counter
    // that drifts from what was inserted shows up under its own name.
    const std::vector<std::tuple<const char*, std::int64_t, const char*>> counts = {
        {"companies", s.companies, R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA")"},
        {"products", s.products, R"(SELECT count(*) FROM "TAVRO_VEN.PRODUTO")"},
        {"destinations", s.destinations, R"(SELECT count(*) FROM "TAVRO_PEC.DESTINO_ABATE")"},
        {"sales orders", s.salesOrders, R"(SELECT count(*) FROM "TAVRO_VEN.ORDEM_VENDA")"},
        {"production orders", s.productionOrders, R"(SELECT count(*) FROM "TAVRO_PCP.TABELA_PCP")"},
        {"order items", s.orderItems, R"(SELECT count(*) FROM "TAVRO_PCP.ITEM_TABELA_PCP")"},
        {"chambers", s.chambers, R"(SELECT count(*) FROM "TAVRO_MAT.CAMARA")"},
        {"addresses", s.addresses, R"(SELECT count(*) FROM "TAVRO_MAT.ENDERECO_ALMOXARIFADO")"},
        {"lots", s.lots, R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO")"},
        {"open lots", s.lotsOpen, R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO = 'A')"},
        {"closed lots", s.lotsClosed,
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO = 'F')"},
        {"inconsistent lots", s.lotsInconsistent,
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO = 'I')"},
        {"lots of today", s.lotsToday,
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE DATA_LOTE = '2026-12-15 00:00:00')"},
        {"complete lots", s.completeLots,
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE PESO_PRODUZIDO >= PESO_LIMITE_LOTE)"},
        {"pre-labels", s.preLabels, R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA")"},
        {"samples", s.samples, R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S')"},
        {"automatic samples", s.automaticSamples,
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA = 1)"},
        {"manual samples", s.manualSamples,
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA = 0)"},
        {"samples at the order's closing", s.closingSamples,
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_SETADA_ENC_OP = 1)"},
        {"pending samples", s.pendingSamples,
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND DATA_COLETA_AMOSTRA IS NULL)"},
        {"automatic productions", s.automaticProductions,
         R"(SELECT count(*) FROM "TAVRO_PCP.PRODUCAO_AUTOMATICA")"},
        {"entry lots", s.entryLots, R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_ENTRADA")"},
    };
    for (const auto& [what, expected, sql] : counts) {
        EXPECT_EQ(integer(db(), sql), expected) << what;
        // Without this, a kind of row that was never generated would pass as 0 equal to 0.
        EXPECT_GT(expected, 0) << what;
    }
    EXPECT_EQ(s.lots, 300);
    // Every lot has to fall into one of the three situations. A lot with a fourth letter would be
    // counted in lots but in none of the parts, and the sum would come out too small.
    EXPECT_EQ(s.lots, s.lotsOpen + s.lotsClosed + s.lotsInconsistent);
    // With 300 lots this allows 10,800 to 13,200 pre-labels. The cast keeps the fraction: 13,350
    // pre-labels are 44.5 per lot and fail, where integer division would give 44 and pass.
    EXPECT_NEAR(static_cast<double>(s.preLabels) / s.lots, 40.0, 4.0);
}

// One size of database for the test below. The flag is off where a company has too few lots to
// show all three situations by itself.
struct SituationCase {
    const char* what;
    int companies;
    int lots;
    int lotsPerDay;
    bool everyCompany; // each company has all three situations today
};

TEST(DemoData, TodayHasLotsInEverySituation) {
    // In "one lot per company" three lots have to cover three situations, so the set is complete
    // only across all companies together. The other rows are also checked company by company.
    const std::vector<SituationCase> cases = {
        {"default", 3, 300, 5, true},
        {"one lot per company", 3, 3, 5, false},
        {"one company", 1, 40, 8, true},
        {"plant day", 2, 200, 20, true},
    };
    for (const SituationCase& c : cases) {
        // Adds the case name to every failure in this pass, which the plain comparisons below do
        // not carry.
        SCOPED_TRACE(c.what);
        DemoOptions options = optionsFor(5);
        options.companies = c.companies;
        options.lots = c.lots;
        options.lotsPerDay = c.lotsPerDay;
        DemoDatabase demo(options);
        EXPECT_EQ(demo.summary.lots, c.lots);
        // Deliberately left open: the inner SELECT still lacks its closing parenthesis, so a
        // caller can add a condition or an order before closing it. Used without that, the query
        // does not parse.
        const std::string today = R"(SELECT group_concat(SITUACAO, '') FROM (SELECT DISTINCT SITUACAO
                                       FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE DATA_LOTE = '2026-12-15 00:00:00')";
        // Turns a joined text such as "AFI" into the set A, F, I, so the order of the letters does
        // not matter. When no lot matches, group_concat gives NULL, texts() makes it "" and the
        // set is empty.
        auto situations = [&](const std::string& sql) {
            auto text = texts(demo.db(), sql);
            return text.empty() ? std::set<char>{} : std::set<char>(text[0].begin(), text[0].end());
        };
        EXPECT_EQ(situations(today + " ORDER BY 1)"), (std::set<char>{'A', 'F', 'I'}));
        // The flag stands in the loop condition, so a case without it skips the check by company
        // altogether. Company codes are taken to run from 1 to the number of companies.
        for (int company = 1; c.everyCompany && company <= c.companies; ++company) {
            EXPECT_EQ(situations(today + " AND CODIGO_EMPRESA = " + std::to_string(company) + ")"),
                      (std::set<char>{'A', 'F', 'I'}))
                << "company " << company;
        }
    }
}

TEST(DemoData, TheCurrentDateIsTheDefaultDay) {
    // Does not go through optionsFor, because the day has to stay at its default here.
    DemoOptions options;
    options.lots = 30;
    options.labelsPerLot = 4;
    DemoDatabase demo(options);
    // Builds the text exactly as DATA_LOTE stores it, the ISO date followed by midnight, because
    // the query compares strings.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString() + " 00:00:00";
    EXPECT_GT(integer(demo.db(),
                      R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE DATA_LOTE = ')" + today + "'"),
              0);
}

// Rows the screens join on, by key or not, always find their partner.
TEST_F(DemoDataTest, EveryReferenceHolds) {
    // SQLite lists one row for each violation of a declared foreign key, and does so even for rows
    // written while enforcement was off. Relations without a declared key need the queries below.
    EXPECT_EQ(integer(db(), "SELECT count(*) FROM pragma_foreign_key_check"), 0);
    // Each query counts rows that break a relation. A pre-label reaches its order item through
    // order and product, so that pair must exist and be unique: an item programmed twice would
    // return each of its pre-labels twice. The LEFT JOIN catches both an item without a sales
    // order and a sales order without a destination. The form of the dates matters because they
    // are compared as text, here by their first ten characters.
    const std::vector<std::pair<const char*, const char*>> strays = {
        {"pre-label of another product than its lot",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
            ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO WHERE P.SEQUENCIAL_PRODUTO <> L.SEQUENCIAL_PRODUTO)"},
        {"pre-label without an item of its order for its product",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P WHERE NOT EXISTS (SELECT 1
            FROM "TAVRO_PCP.ITEM_TABELA_PCP" IT WHERE IT.ID_TABELA_PCP = P.ID_TABELA_PCP
             AND IT.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO))"},
        {"order item programmed twice for a product",
         R"(SELECT count(*) FROM (SELECT 1 FROM "TAVRO_PCP.ITEM_TABELA_PCP"
            GROUP BY ID_TABELA_PCP, SEQUENCIAL_PRODUTO HAVING count(*) > 1))"},
        {"order item without a sales order and destination",
         R"(SELECT count(*) FROM "TAVRO_PCP.ITEM_TABELA_PCP" IT LEFT JOIN "TAVRO_VEN.ORDEM_VENDA" OV
            ON OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA WHERE OV.ID_DESTINO_ABATE IS NULL)"},
        {"pre-label of another company's order",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
            ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO JOIN "TAVRO_PCP.TABELA_PCP" T
            ON T.ID_TABELA_PCP = P.ID_TABELA_PCP WHERE T.CODIGO_EMPRESA <> L.CODIGO_EMPRESA)"},
        {"pre-label weighed on another day than its lot's",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
            ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO WHERE substr(P.DATA_CRIACAO, 1, 10) <> substr(L.DATA_LOTE, 1, 10))"},
        {"box stored in another company's chamber",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_ENTRADA" LE JOIN "TAVRO_MAT.ENDERECO_ALMOXARIFADO" E
            ON E.ID_ENDERECO_ALMOXARIFADO = LE.ID_ENDERECO_ALMOXARIFADO JOIN "TAVRO_MAT.CAMARA" C
            ON C.ID_CAMARA = E.ID_CAMARA WHERE C.CODIGO_EMPRESA <> LE.CODIGO_EMPRESA)"},
        {"date not in the stored form",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE DATA_CRIACAO NOT GLOB
            '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')"},
    };
    for (const auto& [what, sql] : strays)
        EXPECT_EQ(integer(db(), sql), 0) << what;
}

TEST_F(DemoDataTest, EveryCompanyHasPastWeightLimitChangesThatAgreeWithTheirLots) {
    // The inner query counts the changes of one company and the outer one counts companies with
    // fewer than 3, so 0 means that each company has at least 3.
    EXPECT_EQ(integer(db(), R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA" E WHERE (SELECT count(*)
                FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" H JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
                  ON L.ID_LOTE_SEPARACAO = H.ID_LOTE_SEPARACAO WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA) < 3)"),
              0);
    // IS NOT treats NULL as a value, so a limit, user or time missing on one side counts as a
    // difference; with <> the row would drop out. Each history row is compared with the lot's
    // present limit, so a lot changed from 1000 to 1200 and then to 1500 would fail on its first
    // row. The new limit may equal the produced weight but not be below it.
    const std::vector<std::pair<const char*, const char*>> violations = {
        {"lot stamped as changed without its change in the history",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" L WHERE L.USUARIO_ALTERACAO_PESO IS NOT NULL
             AND NOT EXISTS (SELECT 1 FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" H
                              WHERE H.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO))"},
        {"change whose lot holds another limit, user or time than the change set",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" H JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
             ON L.ID_LOTE_SEPARACAO = H.ID_LOTE_SEPARACAO
             WHERE H.PESO_LIMITE_NOVO IS NOT L.PESO_LIMITE_LOTE OR H.USUARIO IS NOT L.USUARIO_ALTERACAO_PESO
                OR H.DATA_ALTERACAO IS NOT L.DATA_ALTERACAO_PESO)"},
        {"change that changed nothing, went below zero or below the produced weight of its moment",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO"
             WHERE PESO_LIMITE_ANTERIOR = PESO_LIMITE_NOVO OR PESO_LIMITE_ANTERIOR < 0
                OR PESO_LIMITE_NOVO < PESO_PRODUZIDO)"},
    };
    for (const auto& [what, sql] : violations)
        EXPECT_EQ(integer(db(), sql), 0) << what;
}

// Weights and sample totals stored on a lot repeat what its pre-labels say, so the queries
// recompute them from the pre-labels. Sequences need all three conditions: 1, 2, 4 has a maximum
// of 4 for 3 rows, while 1, 1, 3 passes on minimum and maximum and is caught only by its 2
// distinct values.
TEST_F(DemoDataTest, SamplesAndWeightsAgreeWithTheirLots) {
    const std::vector<std::pair<const char*, const char*>> violations = {
        {"lot whose sample total differs from its marked pre-labels",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" L WHERE L.TOTAL_AMOSTRAS <> (SELECT count(*)
            FROM "TAVRO_PCP.PRE_ETIQUETA" P WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO AND P.AMOSTRA = 'S'))"},
        // To the gram: kilograms of three decimals are binary fractions, so their sums are compared
        // in grams (an exact comparison of the sums differs in the last binary digit).
        {"lot whose produced weight is not the sum of its pre-labels to the gram",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" L WHERE round(L.PESO_PRODUZIDO * 1000) <>
            (SELECT sum(round(PESO_LIQUIDO * 1000)) FROM "TAVRO_PCP.PRE_ETIQUETA" P
              WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO))"},
        {"pre-label whose net weight is not gross minus tare to the gram",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA"
             WHERE round(PESO_LIQUIDO * 1000) <> round(PESO_BRUTO * 1000) - round(TARA * 1000))"},
        {"weight with more than three decimals",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA"
             WHERE PESO_LIQUIDO <> round(PESO_LIQUIDO, 3) OR PESO_BRUTO <> round(PESO_BRUTO, 3))"},
        {"lot whose pre-label sequences are not 1..n",
         R"(SELECT count(*) FROM (SELECT 1 FROM "TAVRO_PCP.PRE_ETIQUETA" GROUP BY ID_LOTE_SEPARACAO
            HAVING min(SEQUENCIA_ETIQUETA) <> 1 OR max(SEQUENCIA_ETIQUETA) <> count(*)
                OR count(DISTINCT SEQUENCIA_ETIQUETA) <> count(*)))"},
        {"lot with a pre-label weighed before an earlier sequence",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" A JOIN "TAVRO_PCP.PRE_ETIQUETA" B
            ON B.ID_LOTE_SEPARACAO = A.ID_LOTE_SEPARACAO AND B.SEQUENCIA_ETIQUETA = A.SEQUENCIA_ETIQUETA + 1
            WHERE B.DATA_CRIACAO < A.DATA_CRIACAO)"},
        {"weight outside 18 to 32 kg or no pieces",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE PESO_LIQUIDO NOT BETWEEN 18 AND 32 OR PECAS < 1)"},
        {"sample with no kind",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA IS NULL)"},
        {"sample marked by hand without user or time",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA = 0
            AND (USER_SEPARACAO_AMOSTRA IS NULL OR DATA_SEPARACAO_AMOSTRA IS NULL))"},
        {"collection or closing flag on a pre-label that is no sample",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA <> 'S'
            AND (DATA_COLETA_AMOSTRA IS NOT NULL OR AMOSTRA_SETADA_ENC_OP = 1 OR AMOSTRA_AUTOMATICA = 1))"},
        {"sample collected before it was drawn",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE DATA_COLETA_AMOSTRA < DATA_SEPARACAO_AMOSTRA)"},
        {"closed lot with a sample still to collect",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
            ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO
            WHERE L.SITUACAO = 'F' AND P.AMOSTRA = 'S' AND P.DATA_COLETA_AMOSTRA IS NULL)"},
        {"inconsistent lot with nothing to collect",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" L WHERE L.SITUACAO = 'I' AND NOT EXISTS (SELECT 1
            FROM "TAVRO_PCP.PRE_ETIQUETA" P WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO
             AND P.AMOSTRA = 'S' AND P.DATA_COLETA_AMOSTRA IS NULL))"},
        {"last-box flag away from the last pre-label of a finished lot",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.LOTE_SEPARACAO" L
            ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO WHERE P.ULTIMA_ETIQUETA_LOTE = 1
            AND (L.SITUACAO = 'A' OR P.SEQUENCIA_ETIQUETA <> (SELECT max(SEQUENCIA_ETIQUETA)
                 FROM "TAVRO_PCP.PRE_ETIQUETA" X WHERE X.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO)))"},
        {"finished lot without its last box flagged",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" L WHERE L.SITUACAO <> 'A' AND NOT EXISTS (SELECT 1
            FROM "TAVRO_PCP.PRE_ETIQUETA" P WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO
             AND P.ULTIMA_ETIQUETA_LOTE = 1))"},
        {"automatic first box missing where the destination draws it",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.ITEM_TABELA_PCP" IT
            ON IT.ID_TABELA_PCP = P.ID_TABELA_PCP AND IT.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
            JOIN "TAVRO_VEN.ORDEM_VENDA" OV ON OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
            JOIN "TAVRO_PEC.DESTINO_ABATE" D ON D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
            WHERE P.SEQUENCIA_ETIQUETA = 1 AND D.UTILIZA_COLETA_LOTE = 1 AND D.COLETA_PRIMEIRA_CAIXA_LOTE = 1
              AND NOT (P.AMOSTRA = 'S' AND P.AMOSTRA_AUTOMATICA = 1))"},
    };
    // The queries lean on each other. A first box marked 'S' with a NULL kind makes the NOT in the
    // first-box query NULL and slips through it, but "sample with no kind" reports it. Dropping
    // one query can therefore open a hole in another.
    for (const auto& [what, sql] : violations)
        EXPECT_EQ(integer(db(), sql), 0) << what;

    // And the variety the screens and the report show.
    const std::vector<std::pair<const char*, const char*>> present = {
        {"automatic random sample",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND AMOSTRA_AUTOMATICA = 1
            AND SEQUENCIA_ETIQUETA > 1 AND ULTIMA_ETIQUETA_LOTE = 0 AND AMOSTRA_SETADA_ENC_OP = 0)"},
        {"automatic last-box sample",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'S' AND ULTIMA_ETIQUETA_LOTE = 1)"},
        {"mark taken back by hand",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE AMOSTRA = 'N' AND AMOSTRA_AUTOMATICA = 0)"},
        {"open lot already complete",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO = 'A' AND PESO_PRODUZIDO >= PESO_LIMITE_LOTE)"},
        {"lot exactly at its limit",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE PESO_PRODUZIDO = PESO_LIMITE_LOTE)"},
        {"finished lot below its limit",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO <> 'A' AND PESO_PRODUZIDO < PESO_LIMITE_LOTE)"},
        {"limit changed by a user",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE USUARIO_ALTERACAO_PESO IS NOT NULL
            AND DATA_ALTERACAO_PESO IS NOT NULL)"},
        {"lot with boxes of two production orders",
         R"(SELECT count(*) FROM (SELECT 1 FROM "TAVRO_PCP.PRE_ETIQUETA" GROUP BY ID_LOTE_SEPARACAO
            HAVING count(DISTINCT ID_TABELA_PCP) > 1))"},
        {"pre-label without automatic production",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P WHERE NOT EXISTS (SELECT 1
            FROM "TAVRO_PCP.PRODUCAO_AUTOMATICA" PA WHERE PA.ID_PRE_ETIQUETA = P.ID_PRE_ETIQUETA))"},
        {"automatic production without an entry lot",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRODUCAO_AUTOMATICA" WHERE ID_LOTE_ENTRADA IS NULL)"},
        {"entry lot without an address",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_ENTRADA" WHERE ID_ENDERECO_ALMOXARIFADO IS NULL)"},
        {"pending sample at a known address",
         R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA" P JOIN "TAVRO_PCP.PRODUCAO_AUTOMATICA" PA
            ON PA.ID_PRE_ETIQUETA = P.ID_PRE_ETIQUETA JOIN "TAVRO_PCP.LOTE_ENTRADA" LE
            ON LE.ID_LOTE_ENTRADA = PA.ID_LOTE_ENTRADA
            WHERE P.AMOSTRA = 'S' AND P.DATA_COLETA_AMOSTRA IS NULL AND LE.ID_ENDERECO_ALMOXARIFADO IS NOT NULL)"},
    };
    // The sense is reversed here: at least one such row must exist. An empty table would satisfy
    // every violation query above, and these counts rule that out. Several of them want a broken
    // chain on purpose, from pre-label to automatic production, entry lot and address, so that
    // each link is missing somewhere in the data.
    for (const auto& [what, sql] : present)
        EXPECT_GT(integer(db(), sql), 0) << what;
}

TEST_F(DemoDataTest, RegistersReadLikeAPlant) {
    // Every company has a logo that decodes as a picture; at least one posts its accounts online.
    Statement logos(db(), R"(SELECT LOGOTIPO FROM "TAVRO_FIS.EMPRESA")");
    // The blob pointer is valid only until the next step, so each picture is decoded within its
    // own pass.
    while (logos.step()) {
        const auto* bytes = static_cast<const uchar*>(sqlite3_column_blob(logos.handle(), 0));
        // Naming the format makes Qt decode the bytes as PNG instead of detecting the type. Bytes
        // that do not decode give a null image of width 0, which also fails the comparison of
        // width and height.
        const QImage logo = QImage::fromData(bytes, sqlite3_column_bytes(logos.handle(), 0), "PNG");
        EXPECT_FALSE(logo.isNull());
        EXPECT_GT(logo.width(), logo.height());
    }
    // Together with the next check this requires both values of the flag among the companies.
    EXPECT_GE(integer(db(), R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA" WHERE CONTABILIZACAO_ONLINE = 1)"),
              1);
    EXPECT_GE(integer(db(), R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA" WHERE CONTABILIZACAO_ONLINE = 0)"),
              1);

    // Comparing the whole vector also requires that the code belongs to exactly one product.
    EXPECT_EQ(texts(db(), R"(SELECT DESCRICAO FROM "TAVRO_VEN.PRODUTO" WHERE CODIGO_PRODUTO = '100101')"),
              std::vector<std::string>{"Picanha Bovina Resfriada"});
    // A valid code has six characters: 1 or 2, two zeros and three digits, as in 100101. The query
    // counts the codes that do not fit.
    EXPECT_EQ(
        integer(
            db(),
            R"(SELECT count(*) FROM "TAVRO_VEN.PRODUTO" WHERE CODIGO_PRODUTO NOT GLOB '[12]00[0-9][0-9][0-9]')"),
        0);
    // count(DISTINCT) leaves NULL out, so 2 means two real values are in use.
    EXPECT_EQ(integer(db(), R"(SELECT count(DISTINCT UTILIZA_PRE_PESAGEM) FROM "TAVRO_VEN.PRODUTO")"), 2);
    // The names are joined into the SQL text, which works because none of them contains a single
    // quote.
    for (const char* destination : {"Mercado Interno", "União Europeia - Cota Hilton", "China"})
        EXPECT_EQ(integer(db(), std::string(
                                    R"(SELECT count(*) FROM "TAVRO_PEC.DESTINO_ABATE" WHERE DESCRICAO = ')") +
                                    destination + "'"),
                  1)
            << destination;
    EXPECT_EQ(integer(db(), R"(SELECT count(DISTINCT FORMATACAO_LOTE) FROM "TAVRO_PEC.DESTINO_ABATE")"), 3);
    // More than one match is accepted for this chamber name and for the address below, unlike the
    // destinations, which must be unique.
    EXPECT_GT(
        integer(db(),
                R"(SELECT count(*) FROM "TAVRO_MAT.CAMARA" WHERE DESCRICAO = 'Câmara 01 - Resfriados')"),
        0);
    EXPECT_GT(integer(db(), R"(SELECT count(*) FROM "TAVRO_MAT.ENDERECO_ALMOXARIFADO"
                               WHERE DESCRICAO = 'Rua A - Prédio 3 - Nível 2')"),
              0);
    // Production is programmed before and after the current day.
    EXPECT_GT(
        integer(
            db(),
            R"(SELECT count(*) FROM "TAVRO_PCP.TABELA_PCP" WHERE DATA_PROGRAMACAO > '2026-12-16 00:00:00')"),
        0);
    EXPECT_GT(
        integer(
            db(),
            R"(SELECT count(*) FROM "TAVRO_PCP.TABELA_PCP" WHERE DATA_PROGRAMACAO < '2026-12-15 00:00:00')"),
        0);
}

// A new random text of 36 characters on each call. No password is written in the source, and two
// users never share one, which the crossed login at the end of the next test relies on.
std::string secret() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Creates the users as part of the load and then logs in as each of them, so the options are
// judged by what the connections can see and do.
TEST(DemoData, CreatesTheUsersAndTheRoleFromTheOptions) {
    DemoOptions options = optionsFor(3);
    options.lots = 12;
    options.labelsPerLot = 3;
    const std::string operadorPassword = secret();
    const std::string consultaPassword = secret();
    options.rolePassword = secret();
    // The name given in lower case is used as OPERADOR in the login below. An empty company list
    // opens all 3 companies, while {2} limits CONSULTA to company 2. CONSULTA's three true flags
    // withhold rights, as the refused changes below show.
    options.users = {{"operador", operadorPassword, "Operador de Produção", {}, {}},
                     {"CONSULTA", consultaPassword, "Consulta da Qualidade", {true, true, true}, {2}}};
    DemoDatabase demo(options);

    Connection operador = tavro::hostdb::open(demo.path, {"OPERADOR", operadorPassword});
    EXPECT_EQ(integer(operador.handle(), R"(SELECT count(*) FROM "TAVRO.EMPRESAS_PERMITIDAS")"), 3);
    // The password is bound as a parameter, and the role is requested only when the statement is
    // stepped, so the step is what must not throw.
    Statement setRole(operador.handle(), "SELECT ora_set_role('TAVRO_USER', ?)");
    setRole.bind(1, options.rolePassword);
    EXPECT_NO_THROW(setRole.step());

    Connection consulta = tavro::hostdb::open(demo.path, {"CONSULTA", consultaPassword});
    // The cast is needed because texts() turns a value not stored as text into "", which would
    // hide which company was found.
    EXPECT_EQ(
        texts(consulta.handle(), R"(SELECT CAST(CODIGO_EMPRESA AS TEXT) FROM "TAVRO.EMPRESAS_PERMITIDAS")"),
        std::vector<std::string>{"2"});
    // The rights checks are all in place after the load.
    for (const char* change : {R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'S')",
                               R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO,
                                  ID_TABELA_PCP, SEQUENCIAL_PRODUTO) SELECT 1, ID_LOTE_SEPARACAO, ID_TABELA_PCP,
                                  SEQUENCIAL_PRODUTO FROM "TAVRO_PCP.PRE_ETIQUETA" LIMIT 1)",
                               R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA,
                                  SEQUENCIAL_PRODUTO, DATA_LOTE, SEQUENCIA_LOTE)
                                  VALUES (99999, 2, 1001, '2026-12-15 00:00:00', 99))"}) {
        // The exact message matters: an insert that failed on a key or another constraint would
        // throw as well, but with a different text, and would not prove that the rights were
        // checked.
        try {
            // There is no savepoint here, so a change that got through would stay in the database
            // for the statements after it.
            Connection::borrow(consulta.handle()).exec(change);
            ADD_FAILURE() << "a user without the right changed: " << change;
        } catch (const DatabaseError& error) {
            EXPECT_STREQ(error.what(), "ORA-01031: insufficient privileges") << change;
        }
    }
    // The password is valid, but for the other user.
    EXPECT_THROW(tavro::hostdb::open(demo.path, {"OPERADOR", consultaPassword}), DatabaseError);
}

TEST(DemoData, RefusesAFilledDatabaseAndOptionsOutOfRange) {
    DemoOptions small = optionsFor(4);
    small.lots = 6;
    small.labelsPerLot = 2;
    DemoDatabase demo(small);
    // Taken after the first load, so the comparison after the refused second load shows whether
    // any business row was added, changed or removed.
    const QByteArray before = digest(demo.db());
    // The options are the same valid ones that filled the database, so the existing rows are the
    // only reason to refuse them.
    EXPECT_THROW(tavro::hostdb::generateDemo(demo.db(), small), std::runtime_error);
    EXPECT_EQ(digest(demo.db()), before);

    // Only the administrator's connection loads demonstration data.
    {
        QTemporaryDir dir;
        // A new empty file, so the refusal below comes from the user's connection and not from
        // rows already present.
        const std::string path = dir.filePath("x.db").toStdString();
        const std::string password = secret();
        Connection admin = tavro::hostdb::openAdmin(path);
        tavro::hostdb::createUser(admin.handle(), "OPERADOR", password, "Operador", {}, {1});
        Connection operador = tavro::hostdb::open(path, {"OPERADOR", password});
        EXPECT_THROW(tavro::hostdb::generateDemo(operador.handle(), small), std::runtime_error);
        // Checked through the administrator's connection: the refused load must not have written
        // even the companies.
        EXPECT_EQ(integer(admin.handle(), R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA")"), 0);
        // The filled database serves as the reference. An equal number of triggers shows that the
        // refused load has not left the file without some of them.
        EXPECT_EQ(integer(admin.handle(), R"(SELECT count(*) FROM sqlite_master WHERE type = 'trigger')"),
                  integer(demo.db(), R"(SELECT count(*) FROM sqlite_master WHERE type = 'trigger')"));
    }

    // Each entry spoils one field of otherwise valid options, so the exception can be traced to
    // that field. QDate() is an invalid date and has to be refused, not replaced by the current
    // day.
    const std::vector<std::pair<const char*, std::function<void(DemoOptions&)>>> invalid = {
        {"no company", [](DemoOptions& o) { o.companies = 0; }},
        {"seven companies", [](DemoOptions& o) { o.companies = 7; }},
        {"negative lots", [](DemoOptions& o) { o.lots = -1; }},
        {"lots without pre-labels", [](DemoOptions& o) { o.labelsPerLot = 0; }},
        {"no lot per day", [](DemoOptions& o) { o.lotsPerDay = 0; }},
        {"no day", [](DemoOptions& o) { o.today = QDate(); }},
    };
    for (const auto& [what, change] : invalid) {
        // Each case gets its own empty database, so one case cannot fail because of rows left by
        // another.
        QTemporaryDir dir;
        Connection admin = tavro::hostdb::openAdmin(dir.filePath("x.db").toStdString());
        DemoOptions options = optionsFor(4);
        change(options);
        // The type separates bad options from a database or connection that may not be loaded,
        // which gives runtime_error above. Neither type derives from the other, so they cannot
        // stand in for each other.
        EXPECT_THROW(tavro::hostdb::generateDemo(admin.handle(), options), std::invalid_argument) << what;
        EXPECT_EQ(integer(admin.handle(), R"(SELECT count(*) FROM "TAVRO_FIS.EMPRESA")"), 0) << what;
    }

    // No lots at all still gives the registers and the programmed orders.
    DemoOptions empty = optionsFor(4);
    // Zero is the lower end of the valid range, next to the refused -1.
    empty.lots = 0;
    DemoDatabase registers(empty);
    EXPECT_EQ(registers.summary.lots, 0);
    EXPECT_EQ(registers.summary.preLabels, 0);
    EXPECT_EQ(registers.summary.companies, 3);
    // Production orders do not depend on lots, so they have to be there although no pre-label
    // refers to them.
    EXPECT_GT(registers.summary.productionOrders, 0);
}

} // namespace
