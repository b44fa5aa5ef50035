// The module as the host uses it, and the query component on a plant-scale database:
// - DBSync plus opening (and closing) the lot screen through the shared library;
// - the lot query of the list screen through TQuery, first rows and full fetch, against the same
//   translated statement stepped directly with SQLite;
// - heap memory held per 100 000 rows fetched by a TQuery.

#include "TDatabase.h"
#include "TQuery.h"
#include "bench_support.h"
#include "module_statements.h"
#include "oracle_connection.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>

#include <memory>

namespace {

using tavro::data::TDatabase;
using tavro::data::TQuery;

// Members are destroyed in reverse order, so the TDatabase goes before the connection whose handle
// it was given; keep db declared first.
struct Plant {
    tavro::data::Connection db = tavro::bench::openPlantDatabase();
    TDatabase database;
    Plant() {
        database.DatabaseName = QStringLiteral("Data_Base");
        database.AttachHandle(db.handle());
        tavro::data::OracleConnection oracle(db.handle());
        oracle.execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1");
        for (const char* code : {"F", "A", "I"})
            oracle.execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )",
                           {{"DADOS", std::string(code)}});
    }
};

// Built on the first call and shared by all benchmarks; each calls it ahead of its timed loop, so
// creating the database is never measured.
Plant& plant() {
    static Plant p;
    return p;
}

// The lot query as the list screen runs it: one company, a period of `days` days up to today.
void prepareLotQuery(TQuery& query, int days) {
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QString::fromUtf8(tavro::test::kLotQuery));
    QDate today = tavro::bench::benchToday();
    // Both end days count: 1 day gives today to today, 30 days start 29 days back.
    query.ParamByName(QStringLiteral("data_inicial")).SetAsDateTime(today.addDays(1 - days).startOfDay());
    query.ParamByName(QStringLiteral("data_final")).SetAsDateTime(today.startOfDay());
    query.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
    query.ParamByName(QStringLiteral("codigo_produto")).SetAsString(QStringLiteral("0"));
    query.ParamByName(QStringLiteral("id_tabela_pcp")).SetAsFloat(0);
}

// Construction, parameters, opening and destruction of the query are all timed. At most 20 moves
// follow Open, fewer when the result ends sooner.
void BM_LotQueryFirstRows(benchmark::State& state) {
    plant();
    for (auto _ : state) {
        TQuery query;
        prepareLotQuery(query, static_cast<int>(state.range(0)));
        query.Open();
        for (int i = 0; i < 20 && !query.Eof(); ++i)
            query.Next();
        benchmark::DoNotOptimize(query.RecNo());
    }
}
// The argument is the number of days in the period, read back through state.range(0).
BENCHMARK(BM_LotQueryFirstRows)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_LotQueryFullFetch(benchmark::State& state) {
    plant();
    int rows = 0;
    for (auto _ : state) {
        TQuery query;
        prepareLotQuery(query, static_cast<int>(state.range(0)));
        query.Open();
        // Going to the last record makes the query fetch everything, so RecordCount afterwards is
        // the full number of rows.
        query.Last();
        rows = query.RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LotQueryFullFetch)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// The baseline for the full fetch: translation happens once, outside the loop, while each
// iteration creates the statement, binds it and steps through it.
void BM_LotQueryDirectSqlite(benchmark::State& state) {
    auto& p = plant();
    auto translation = p.database.connection().translator().translateUncached(tavro::test::kLotQuery);
    QDate today = tavro::bench::benchToday();
    // The zeros are no date format letters, so they pass through as a literal midnight; the period
    // is the one prepareLotQuery sets.
    std::string from =
        today.addDays(1 - static_cast<int>(state.range(0))).toString("yyyy-MM-dd 00:00:00").toStdString();
    std::string to = today.toString("yyyy-MM-dd 00:00:00").toStdString();
    int rows = 0;
    for (auto _ : state) {
        tavro::data::Statement statement(p.db.handle(), translation.statements.front().sql);
        statement.bind(":DATA_INICIAL", from);
        statement.bind(":DATA_FINAL", to);
        statement.bind(":CODIGO_EMPRESA", 1.0);
        statement.bind(":CODIGO_PRODUTO", std::string("0"));
        statement.bind(":ID_TABELA_PCP", 0.0);
        // Reset for each run, so the counter reports one result set and not the sum over
        // iterations.
        rows = 0;
        while (statement.step()) {
            // Every column is read, so the cost of fetching values is part of the baseline.
            for (int c = 0; c < statement.columnCount(); ++c)
                benchmark::DoNotOptimize(statement.column(c));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LotQueryDirectSqlite)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_MemoryPer100kRows(benchmark::State& state) {
    auto& p = plant();
    // The key of the 100 000th pre-label.
    tavro::data::Statement bound(p.db.handle(), "SELECT ID_PRE_ETIQUETA FROM \"TAVRO_PCP.PRE_ETIQUETA\" "
                                                "ORDER BY ID_PRE_ETIQUETA LIMIT 1 OFFSET 99999");
    // OFFSET 99999 skips that many keys and lands on the 100 000th, so the plant must hold at
    // least that many pre-labels.
    bound.step();
    const auto last = bound.column(0);
    // The key may arrive as an integer or a double; any other type makes std::get throw.
    const double lastKey = std::holds_alternative<std::int64_t>(last)
                               ? static_cast<double>(std::get<std::int64_t>(last))
                               : std::get<double>(last);
    double perRow = 0;
    for (auto _ : state) {
        TQuery query;
        query.DatabaseName = QStringLiteral("Data_Base");
        query.SQL.SetText(
            QStringLiteral("select p.id_pre_etiqueta, p.sequencia_etiqueta, p.data_criacao, "
                           "p.usuario_criacao, p.peso_liquido, p.amostra from tavro_pcp.pre_etiqueta p "
                           "where p.id_pre_etiqueta <= :ultimo"));
        query.ParamByName(QStringLiteral("ultimo")).SetAsFloat(lastKey);
        malloc_trim(0);
        auto before = mallinfo2().uordblks;
        query.Open();
        query.Last();
        // Read while the query is still alive, so the difference holds its rows along with its own
        // overhead, spread over the row count.
        auto after = mallinfo2().uordblks;
        perRow = static_cast<double>(after - before) / query.RecordCount();
    }
    state.counters["rows"] = 100000;
    state.counters["bytes_per_row"] = perRow;
    // For example, 200 bytes per row gives 20 000 000 / 1 048 576, about 19.1 MB.
    state.counters["MB_per_100k_rows"] = perRow * 100000 / (1024.0 * 1024.0);
}
// One pass is enough, since the result is heap growth and not time.
BENCHMARK(BM_MemoryPer100kRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// dlsym returns untyped addresses, so these signatures must match the library's exports exactly;
// the compiler can't check them. The pointers are valid only until dlclose.
struct Module {
    void* handle = nullptr;
    void (*dbSync)(void*, void*, void*) = nullptr;
    void (*open)(void*, unsigned char) = nullptr;
    void (*exit)() = nullptr;
};

// dlopen, DBSync, the screen opened modelessly and closed, LibExit, dlclose: what a host pays to
// show the module once.
void BM_LoadSyncOpenRelease(benchmark::State& state) {
    auto& p = plant();
    for (auto _ : state) {
        Module m;
        // RTLD_NOW resolves all undefined symbols here, so a missing one fails the load and not a
        // later call.
        m.handle = dlopen(TAVRO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m.handle) {
            state.SkipWithError(dlerror());
            return;
        }
        m.dbSync = reinterpret_cast<decltype(m.dbSync)>(dlsym(m.handle, "DBSync"));
        m.open = reinterpret_cast<decltype(m.open)>(dlsym(m.handle, "Ex_F_SeparacaoLotes"));
        m.exit = reinterpret_cast<decltype(m.exit)>(dlsym(m.handle, "LibExit"));
        m.dbSync(nullptr, p.db.handle(), nullptr);
        m.open(nullptr, 0);
        // Handles the events the opened screen has queued, so that work is timed before the module
        // is shut down.
        QApplication::processEvents();
        m.exit();
        dlclose(m.handle);
    }
}
BENCHMARK(BM_LoadSyncOpenRelease)->Unit(benchmark::kMillisecond);

} // namespace

// The platform must be chosen before QApplication is constructed, which reads it; a value already
// set in the environment wins over offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
