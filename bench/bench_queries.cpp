// The lot list and the pending-samples report on a plant-scale database (20 000 lots, 2 000 000
// pre-labels): through the translation layer (OracleConnection: cached translation, binding by name,
// lazy cursor) and the same translated statement prepared and stepped directly with SQLite. The ratio
// of the two is the layer's cost.

#include "bench_support.h"
#include "module_statements.h"
#include "oracle_connection.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tavro::data::OracleConnection;
using tavro::data::Params;
using tavro::data::SqlValue;
using tavro::data::Statement;

// A plain SQLite query on the raw handle, for picking benchmark inputs.
double firstNumber(sqlite3* db, const char* sql) {
    // Only the first column of the first row is read. Integers and reals both come back as a
    // double, the form in which the lot parameters below are bound. No row, a null or a text value
    // gives 0, so a result of 0 does not tell the caller which of these happened.
    Statement statement(db, sql);
    if (!statement.step())
        return 0;
    SqlValue v = statement.column(0);
    if (auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v))
        return *d;
    return 0;
}

// Member order matters: oracle is built from db's handle, so db must be declared first, and it is
// then also destroyed last.
struct Plant {
    tavro::data::Connection db = tavro::bench::openPlantDatabase();
    OracleConnection oracle{db.handle()};
    Params lotParams;
    Params pendingParams;
    Params preLabelParams;

    Plant() {
        oracle.execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1");
        for (const char* code : {"F", "A", "I"})
            oracle.execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )",
                           {{"DADOS", std::string(code)}});
        // The day is midnight as text: 5 March 2026 would give "2026-03-05 00:00:00". The same
        // string is both first and last day, which limits the list to one day.
        std::string day = tavro::bench::benchToday().toString("yyyy-MM-dd").toStdString() + " 00:00:00";
        lotParams = {{"data_inicial", day},
                     {"data_final", day},
                     {"codigo_empresa", 1.0},
                     {"codigo_produto", std::string("0")},
                     {"id_tabela_pcp", 0.0}};
        // Among lots in situation I, takes the one with the most pre-labels marked AMOSTRA = 'S'.
        // The raw handle bypasses the translation, so schema and table are written as one quoted
        // SQLite name. Without a match the lot number is 0.
        double inconsistentLot = firstNumber(
            db.handle(), "SELECT p.ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.PRE_ETIQUETA\" p JOIN "
                         "\"TAVRO_PCP.LOTE_SEPARACAO\" l ON l.ID_LOTE_SEPARACAO = p.ID_LOTE_SEPARACAO "
                         "WHERE l.SITUACAO = 'I' AND p.AMOSTRA = 'S' GROUP BY p.ID_LOTE_SEPARACAO "
                         "ORDER BY count(*) DESC LIMIT 1");
        // Counts every pre-label, whatever the situation or sample mark, so this may be a
        // different lot from the one above.
        double largestLot =
            firstNumber(db.handle(), "SELECT ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.PRE_ETIQUETA\" "
                                     "GROUP BY ID_LOTE_SEPARACAO ORDER BY count(*) DESC LIMIT 1");
        pendingParams = {{"ID_LOTE_SEPARACAO", inconsistentLot},
                         {"CODIGO_PRODUTO", std::string("0")},
                         {"ID_TABELA_PCP", 0.0}};
        preLabelParams = {{"id_lote_separacao", largestLot}};
    }
};

// Built on the first call and shared by all the benchmarks. Each of them calls it before its timed
// loop, which keeps opening the database and choosing the lots out of the measurements.
Plant& plant() {
    static Plant p;
    return p;
}

// The number must mean the same query here, in paramsFor and in kLabels. A fourth query needs a
// case in both switches and a label, because any number above 1 falls to the pre-label query here
// but indexes kLabels directly.
const char* statementFor(int which) {
    switch (which) {
    case 0:
        return tavro::test::kLotQuery;
    case 1:
        return tavro::test::kPendingSamplesQuery;
    default:
        return tavro::test::kPreLabelQuery;
    }
}

const Params& paramsFor(int which) {
    switch (which) {
    case 0:
        return plant().lotParams;
    case 1:
        return plant().pendingParams;
    default:
        return plant().preLabelParams;
    }
}

const char* const kLabels[] = {"lot list (one company, one day)", "pending samples of a lot",
                               "pre-labels of the largest lot"};

void BM_ThroughTranslation(benchmark::State& state) {
    int which = static_cast<int>(state.range(0));
    state.SetLabel(kLabels[which]);
    auto& p = plant();
    std::int64_t count = 0;
    for (auto _ : state) {
        auto cursor = p.oracle.open(statementFor(which), paramsFor(which));
        // Restarting at zero makes the rows counter show one run's rows, not the sum over all
        // iterations.
        count = 0;
        while (cursor.next()) {
            // Only the first column is read, as in BM_DirectSqlite, so the two times stay
            // comparable. DoNotOptimize keeps the compiler from dropping the unused value.
            benchmark::DoNotOptimize(cursor.value(0));
            ++count;
        }
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_ThroughTranslation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_DirectSqlite(benchmark::State& state) {
    int which = static_cast<int>(state.range(0));
    state.SetLabel(kLabels[which]);
    auto& p = plant();
    // The statement exactly as the translation produced it, bound and stepped with SQLite alone.
    auto translation = p.oracle.translator().translateUncached(statementFor(which));
    // A reference into translation, which therefore has to outlive the loop.
    const auto& translated = translation.statements.front();
    std::int64_t count = 0;
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration also pays for preparing the statement;
        // BM_ReopenPreparedOnce leaves that out.
        Statement statement(p.db.handle(), translated.sql);
        // SQLite matches parameter names exactly, colon and case included, so "codigo_empresa" is
        // bound as ":CODIGO_EMPRESA".
        for (const auto& [name, value] : paramsFor(which))
            statement.bind(":" + QString::fromStdString(name).toUpper().toStdString(), value);
        count = 0;
        while (statement.step()) {
            benchmark::DoNotOptimize(statement.column(0));
            ++count;
        }
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_DirectSqlite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The pair that shows what re-running a screen's query costs: through the data layer (translation
// from its cache, the statement from the connection's statement cache, bound by name, every column
// read) and the same statement prepared once and only reset, bound and stepped with SQLite. The
// goal is a ratio of at most 1.15.
void BM_ReopenThroughDataLayer(benchmark::State& state) {
    int which = static_cast<int>(state.range(0));
    state.SetLabel(kLabels[which]);
    auto& p = plant();
    std::int64_t count = 0;
    for (auto _ : state) {
        auto cursor = p.oracle.open(statementFor(which), paramsFor(which));
        count = 0;
        while (cursor.next()) {
            for (int i = 0; i < cursor.columnCount(); ++i)
                benchmark::DoNotOptimize(cursor.value(i));
            ++count;
        }
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_ReopenThroughDataLayer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReopenPreparedOnce(benchmark::State& state) {
    int which = static_cast<int>(state.range(0));
    state.SetLabel(kLabels[which]);
    auto& p = plant();
    auto translation = p.oracle.translator().translateUncached(statementFor(which));
    Statement statement(p.db.handle(), translation.statements.front().sql);
    std::int64_t count = 0;
    for (auto _ : state) {
        // SQLite rejects new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the bind loop.
        statement.reset();
        for (const auto& [name, value] : paramsFor(which))
            statement.bind(":" + QString::fromStdString(name).toUpper().toStdString(), value);
        count = 0;
        while (statement.step()) {
            // Reads every column, to match the work done in BM_ReopenThroughDataLayer.
            for (int i = 0; i < statement.columnCount(); ++i)
                benchmark::DoNotOptimize(statement.column(i));
            ++count;
        }
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(BM_ReopenPreparedOnce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FirstRowThroughTranslation(benchmark::State& state) {
    auto& p = plant();
    state.SetLabel(kLabels[0]);
    for (auto _ : state) {
        // The cursor is dropped after a single next(), so this times the wait for the lot list's
        // first row and not the reading of the rest.
        auto cursor = p.oracle.open(statementFor(0), paramsFor(0));
        benchmark::DoNotOptimize(cursor.next());
    }
}
BENCHMARK(BM_FirstRowThroughTranslation)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, which must be in the global namespace and so stands after the unnamed one closes.
BENCHMARK_MAIN();
