// The word-search dialog on a plant-scale database, as the lot screen uses it to pick a production
// order:
// - opening the dialog on every production order of the plant and running one search, through the
//   dialog, against the same two statements (the list and the search) run directly on SQLite for
//   the rows the dialog reads (its first screenful of each);
// - the time until the first screenful is in the grid, against stepping that many rows of the
//   same statement directly.
// The direct runs step the statements as the translation writes them, so the difference is what
// the dialog, the query component and the grid add.

#include "C_PesquisaGlobal5.h"
#include "DBTables.h"
#include "bench_support.h"
#include "grid_db_grid.h"
#include "oracle_connection.h"
#include "ui_testing.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using tavro::search::F_PesquisaGlobal5;
using tavro::search::TF_PesquisaGlobal5;

// The lists: every production order of the plant as the lot screen lists them (all dates, all
// companies), and every lot of the plant with its product, the longest list the plant has.
struct Lista {
    const char* name;
    const char* sql;
    const char* typed; // searched with "Contendo" on "Descrição", upper case
    const char* where; // the line the dialog writes for it
};
const Lista kListas[] = {
    {"orders",
     "select op.id_tabela_pcp \"Ordem Produção\", op.data_programacao \"Data Programação\", "
     "op.descricao \"Descrição\" from tavro_pcp.tabela_pcp op order by op.data_programacao desc",
     "exportação", "WHERE Upper(\"Descrição\") LIKE '%EXPORTAÇÃO%' "},
    {"lots",
     "select l.id_lote_separacao \"Lote\", l.data_lote \"Data\", pr.descricao \"Descrição\" "
     "from tavro_pcp.lote_separacao l, tavro_ven.produto pr where pr.sequencial_produto = "
     "l.sequencial_produto "
     "order by l.id_lote_separacao desc",
     "filé", "WHERE Upper(\"Descrição\") LIKE '%FILÉ%' "},
};

struct Plant {
    tavro::data::Connection db = tavro::bench::openPlantDatabase();
    tavro::data::TDatabase database;
    Plant() {
        database.DatabaseName = QStringLiteral("Data_Base");
        database.AttachHandle(db.handle());
        tavro::ui::Application::CreateForm(F_PesquisaGlobal5);
    }
};

Plant& plant() {
    static Plant p;
    return p;
}

// The statement text the dialog runs: its layout around the caller's statement, with or without
// the search line.
std::string dialogStatement(const Lista& lista, bool withSearch) {
    std::string sql = std::string("SELECT * FROM (\n") + lista.sql + "\n)\n/* Clausula WHERE */\n";
    if (withSearch)
        sql += std::string(lista.where) + "\n";
    return sql + "/* Clausula ORDER BY */\n";
}

// The SQLite text of a statement, as the translation writes it (translated once, outside the timing).
std::string translated(Plant& p, const std::string& oracleSql) {
    return p.database.connection().translator().translateUncached(oracleSql).statements.front().sql;
}

int rowCount(Plant& p, const std::string& sqliteSql) {
    tavro::data::Statement statement(p.db.handle(), "SELECT count(*) FROM (" + sqliteSql + ")");
    statement.step();
    return static_cast<int>(std::get<std::int64_t>(statement.column(0)));
}

// Steps `rows` rows (all when negative) of the statement, reading every column.
int stepDirect(Plant& p, const std::string& sqliteSql, int rows) {
    tavro::data::Statement statement(p.db.handle(), sqliteSql);
    int read = 0;
    while ((rows < 0 || read < rows) && statement.step()) {
        for (int c = 0; c < statement.columnCount(); ++c)
            benchmark::DoNotOptimize(statement.column(c));
        ++read;
    }
    return read;
}

int screenful() {
    return F_PesquisaGlobal5->DBGrid1->Model()->batchSize;
}

// Open on the whole list, one search typed and run, the dialog cancelled.
void BM_WordSearchDialog(benchmark::State& state) {
    auto& p = plant();
    const Lista& lista = kListas[state.range(0)];
    int found = 0;
    for (auto _ : state) {
        tavro::ui::testing::whileModal([&](QWidget*) {
            F_PesquisaGlobal5->Word_Search->setText(QString::fromUtf8(lista.typed));
            F_PesquisaGlobal5->B_Localiza->click();
            found = F_PesquisaGlobal5->DBGrid1->model()->rowCount();
            F_PesquisaGlobal5->B_Cancela->click();
        });
        F_PesquisaGlobal5->Open(QString::fromUtf8(lista.sql), 1, 3, 3, tavro::search::pgWordSearch,
                                QString());
    }
    state.SetLabel(lista.name);
    state.counters["rows"] = rowCount(p, translated(p, dialogStatement(lista, false)));
    state.counters["hits"] = rowCount(p, translated(p, dialogStatement(lista, true)));
    state.counters["rows_in_grid"] = found;
}
BENCHMARK(BM_WordSearchDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same two statements run directly, each stepped for the rows the dialog's grid reads.
void BM_WordSearchDirectSqlite(benchmark::State& state) {
    auto& p = plant();
    const Lista& lista = kListas[state.range(0)];
    const std::string list = translated(p, dialogStatement(lista, false));
    const std::string search = translated(p, dialogStatement(lista, true));
    const int rows = screenful();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stepDirect(p, list, rows));
        benchmark::DoNotOptimize(stepDirect(p, search, rows));
    }
    state.SetLabel(lista.name);
}
BENCHMARK(BM_WordSearchDirectSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For scale: both statements read to their end directly, as a dialog that filled its list in
// memory would have to.
void BM_WordSearchDirectSqliteAllRows(benchmark::State& state) {
    auto& p = plant();
    const Lista& lista = kListas[state.range(0)];
    const std::string list = translated(p, dialogStatement(lista, false));
    const std::string search = translated(p, dialogStatement(lista, true));
    for (auto _ : state) {
        benchmark::DoNotOptimize(stepDirect(p, list, -1));
        benchmark::DoNotOptimize(stepDirect(p, search, -1));
    }
    state.SetLabel(lista.name);
}
BENCHMARK(BM_WordSearchDirectSqliteAllRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From Open to the first screenful in the grid of the shown dialog.
void BM_FirstScreenfulDialog(benchmark::State& state) {
    plant();
    const Lista& lista = kListas[state.range(0)];
    int rows = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point shown;
        tavro::ui::testing::whileModal([&](QWidget*) {
            rows = F_PesquisaGlobal5->DBGrid1->model()->rowCount();
            shown = std::chrono::steady_clock::now();
            F_PesquisaGlobal5->B_Cancela->click();
        });
        const auto start = std::chrono::steady_clock::now();
        F_PesquisaGlobal5->Open(QString::fromUtf8(lista.sql), 1, 3, 3, tavro::search::pgWordSearch,
                                QString());
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    state.SetLabel(lista.name);
    state.counters["rows_in_grid"] = rows;
}
BENCHMARK(BM_FirstScreenfulDialog)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Stepping that many rows of the dialog's statement directly.
void BM_FirstScreenfulDirectSqlite(benchmark::State& state) {
    auto& p = plant();
    const Lista& lista = kListas[state.range(0)];
    const std::string list = translated(p, dialogStatement(lista, false));
    const int rows = screenful();
    for (auto _ : state)
        benchmark::DoNotOptimize(stepDirect(p, list, rows));
    state.SetLabel(lista.name);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FirstScreenfulDirectSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tavro::ui::Application::DestroyForms();
    return 0;
}
