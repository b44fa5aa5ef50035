// The lot screens at plant scale (20 000 lots, 2 000 000 pre-labels), each against the statement
// behind it run directly on SQLite:
// - opening the list screen until its grid holds the first rows, against the lot query (goal <= 1.3);
// - the lot list of company 1 over 1, 30 and 365 days, every situation: the statement through the
//   data layer, every value read (goal for the year: <= 100 ms), and the list screen re-queried
//   for that period until its grid holds the rows;
// - opening the detail of the largest lot, against its pre-label query (goal <= 1.15);
// - one sample click, with the statements it runs (goal <= 4), against the one UPDATE;
// - one weight-limit save through "Grava" on the detail of the largest open lot, against the one
//   UPDATE of the lot.
// The detail is looked for among the modal windows: a message box in its place (a refused open or
// save) stops the benchmark with its text rather than waiting on it.

#include "SeparacaoLotesSQL.h"
#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "bench_support.h"
#include "db_controls.h"
#include "grid_table_view.h"
#include "module_entry.h"
#include "oracle_connection.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QMessageBox>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace tavro;

constexpr const char* kUser = "BENCH_LOTES";

using bench::number;
using bench::text;

// The module on the plant database, logged in as a plant user of company 1, the server's clock on
// the plant's day.
struct Plant {
    data::Connection admin = bench::openPlantDatabase();
    data::Connection db;
    double largestLot = 0;
    double largestLotCompany = 0;
    QDate largestLotDay;
    double label = 0; // an unmarked pre-label of the largest lot, for the click
    // The largest open lot, for the weight-limit save (a closed one may be refused by the accounts).
    double openLot = 0;
    double openLotCompany = 0;
    QDate openLotDay;

    // Leaves the label unmarked again, as it was.
    void restoreLabel() const {
        admin.exec("UPDATE \"TAVRO_PCP.PRE_ETIQUETA\" SET AMOSTRA = 'N', AMOSTRA_AUTOMATICA = NULL, "
                   "DATA_SEPARACAO_AMOSTRA = NULL, USER_SEPARACAO_AMOSTRA = NULL WHERE ID_PRE_ETIQUETA = " +
                   std::to_string(qint64(label)));
    }

    Plant() {
        if (number(admin.handle(), std::string("SELECT count(*) FROM \"TAVRO.USUARIO\" WHERE USUARIO = '") +
                                       kUser + "'") == 0)
            hostdb::createUser(admin.handle(), kUser,
                               std::to_string(QRandomGenerator::global()->generate64()), "Benchmark", {},
                               {1, 2, 3});
        db = data::Connection::open(bench::plantDatabasePath());
        hostdb::attach(db.handle(), kUser);
        hostdb::setServerClockFixed(db.handle(),
                                    bench::benchToday().toString("yyyy-MM-dd").toStdString() + " 10:00:00");
        largestLot = number(admin.handle(), "SELECT ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.PRE_ETIQUETA\" "
                                            "GROUP BY ID_LOTE_SEPARACAO ORDER BY count(*) DESC LIMIT 1");
        const std::string where = " FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " +
                                  std::to_string(qint64(largestLot));
        largestLotCompany = number(admin.handle(), "SELECT CODIGO_EMPRESA" + where);
        largestLotDay = QDate::fromString(
            QString::fromStdString(text(admin.handle(), "SELECT substr(DATA_LOTE, 1, 10)" + where)),
            Qt::ISODate);
        label = number(admin.handle(), "SELECT max(ID_PRE_ETIQUETA) FROM \"TAVRO_PCP.PRE_ETIQUETA\" WHERE "
                                       "ID_LOTE_SEPARACAO = " +
                                           std::to_string(qint64(largestLot)) +
                                           " AND AMOSTRA = 'N' AND AMOSTRA_AUTOMATICA IS NULL");
        openLot = number(admin.handle(),
                         "SELECT P.ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.PRE_ETIQUETA\" P JOIN "
                         "\"TAVRO_PCP.LOTE_SEPARACAO\" L ON L.ID_LOTE_SEPARACAO = P.ID_LOTE_SEPARACAO WHERE "
                         "L.SITUACAO = 'A' GROUP BY P.ID_LOTE_SEPARACAO ORDER BY count(*) DESC, 1 LIMIT 1");
        const std::string openWhere =
            " FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " + std::to_string(qint64(openLot));
        openLotCompany = number(admin.handle(), "SELECT CODIGO_EMPRESA" + openWhere);
        openLotDay = QDate::fromString(
            QString::fromStdString(text(admin.handle(), "SELECT substr(DATA_LOTE, 1, 10)" + openWhere)),
            Qt::ISODate);
        host::ModuleLoad();
        session::DataModule_Library->Database1.AttachHandle(db.handle());
        session::DataModule_Library->SetEmpresa(1);
    }
};

Plant& plant() {
    static Plant p;
    return p;
}

// The detail the list opened; a message box shown instead stops the benchmark with its text.
lots::TF_SeparacaoLotesDetalhe* detailOf(QWidget* w, benchmark::State& state) {
    if (auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w))
        return detail;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        state.SkipWithError(box->text().toStdString().c_str());
        box->reject();
    } else {
        w->close();
    }
    return nullptr;
}

// The list as the host opens it.
lots::TF_SeparacaoLotes* openList() {
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    lots::F_SeparacaoLotes->Show();
    while (lots::F_SeparacaoLotes->grdLoteSeparacaoDBTableView1->Model()->rowCount() == 0 &&
           lots::F_SeparacaoLotes->MainTable->Active() && !lots::F_SeparacaoLotes->MainTable->IsEmpty())
        QApplication::processEvents();
    return lots::F_SeparacaoLotes;
}

void closeList() {
    lots::F_SeparacaoLotes->Free();
    lots::F_SeparacaoLotes = nullptr;
}

// A statement of the module, translated as the module runs it, stepped to its end with SQLite alone.
std::int64_t runDirect(const QStringList& sql, const data::Params& params) {
    data::OracleConnection oracle(plant().db.handle());
    static std::map<QString, std::string> cache;
    const QString key = sql.join('\n');
    if (!cache.count(key))
        cache[key] = oracle.translator().translateUncached(key.toStdString()).statements.front().sql;
    data::Statement statement(plant().db.handle(), cache[key]);
    for (const auto& [name, value] : params)
        statement.bind(":" + QString::fromStdString(name).toUpper().toStdString(), value);
    std::int64_t rows = 0;
    while (statement.step()) {
        benchmark::DoNotOptimize(statement.column(0));
        ++rows;
    }
    return rows;
}

void BM_ListScreenOpen(benchmark::State& state) {
    plant();
    for (auto _ : state) {
        auto* list = openList();
        state.counters["rows"] = list->grdLoteSeparacaoDBTableView1->Model()->rowCount();
        state.PauseTiming();
        closeList();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListScreenOpen)->Unit(benchmark::kMillisecond);

void BM_ListQueryDirect(benchmark::State& state) {
    auto& p = plant();
    data::OracleConnection oracle(p.db.handle());
    oracle.execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1");
    for (const char* code : {"A", "I"})
        oracle.execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )",
                       {{"DADOS", std::string(code)}});
    const std::string day = bench::benchToday().toString("yyyy-MM-dd").toStdString() + " 00:00:00";
    const data::Params params = {{"data_inicial", day},
                                 {"data_final", day},
                                 {"codigo_empresa", 1.0},
                                 {"codigo_produto", std::string("0")},
                                 {"id_tabela_pcp", 0.0}};
    for (auto _ : state)
        state.counters["rows"] = double(runDirect(lots::SqlMainTable(), params));
}
BENCHMARK(BM_ListQueryDirect)->Unit(benchmark::kMillisecond);

// The days up to the plant's day.
QDate firstOfDays(int days) {
    return bench::benchToday().addDays(1 - days);
}

void BM_ListOfDaysDataLayer(benchmark::State& state) {
    auto& p = plant();
    data::OracleConnection oracle(p.db.handle());
    oracle.execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1");
    for (const char* code : {"A", "F", "I"})
        oracle.execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )",
                       {{"DADOS", std::string(code)}});
    const auto day = [](const QDate& d) { return d.toString("yyyy-MM-dd").toStdString() + " 00:00:00"; };
    const data::Params params = {{"data_inicial", day(firstOfDays(int(state.range(0))))},
                                 {"data_final", day(bench::benchToday())},
                                 {"codigo_empresa", 1.0},
                                 {"codigo_produto", std::string("0")},
                                 {"id_tabela_pcp", 0.0}};
    const std::string sql = lots::SqlMainTable().join('\n').toStdString();
    for (auto _ : state) {
        auto cursor = oracle.open(sql, params);
        std::int64_t rows = 0;
        while (cursor.next()) {
            for (int i = 0; i < cursor.columnCount(); ++i)
                benchmark::DoNotOptimize(cursor.value(i));
            ++rows;
        }
        state.counters["rows"] = double(rows);
    }
}
BENCHMARK(BM_ListOfDaysDataLayer)->Arg(1)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

void BM_ListScreenOfDays(benchmark::State& state) {
    auto* list = openList();
    list->cmbEmpresa->SetKeyValue(1.0);
    list->edtPeriodoIni->SetDate(firstOfDays(int(state.range(0))));
    list->edtPeriodoFin->SetDate(bench::benchToday());
    list->chkFechados->setChecked(true);
    for (auto _ : state) {
        list->B_Localiza->click();
        while (list->grdLoteSeparacaoDBTableView1->Model()->rowCount() == 0 && list->MainTable->Active() &&
               !list->MainTable->IsEmpty())
            QApplication::processEvents();
        state.counters["rows"] = list->MainTable->RecordCount();
    }
    closeList();
}
BENCHMARK(BM_ListScreenOfDays)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

// The list standing on a lot.
lots::TF_SeparacaoLotes* listOn(double lot, double company, const QDate& day) {
    auto* list = openList();
    list->cmbEmpresa->SetKeyValue(company);
    list->edtPeriodoIni->SetDate(day);
    list->edtPeriodoFin->SetDate(day);
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), lot);
    return list;
}

lots::TF_SeparacaoLotes* listOnLargestLot() {
    auto& p = plant();
    return listOn(p.largestLot, p.largestLotCompany, p.largestLotDay);
}

void BM_DetailOpenLargestLot(benchmark::State& state) {
    auto* list = listOnLargestLot();
    for (auto _ : state) {
        bool shown = false;
        ui::testing::whileModal([&](QWidget* w) {
            auto* detail = detailOf(w, state);
            if (!detail)
                return;
            shown = true;
            state.counters["rows"] = detail->Q_PreEtiqueta->RecordCount();
            detail->Close();
        });
        list->Detalhe()->AlteraRegistro(list->MainTable);
        if (!shown)
            break;
    }
    closeList();
}
BENCHMARK(BM_DetailOpenLargestLot)->Unit(benchmark::kMillisecond);

void BM_PreLabelQueryDirect(benchmark::State& state) {
    const data::Params params = {{"id_lote_separacao", plant().openLot}};
    for (auto _ : state)
        state.counters["rows"] = double(runDirect(lots::SqlPreEtiqueta(), params));
}
BENCHMARK(BM_PreLabelQueryDirect)->Unit(benchmark::kMillisecond);

int countStatement(unsigned, void* context, void*, void* x) {
    // Top-level statements only: trigger programs report themselves as "-- TRIGGER ..." lines.
    const char* sql = static_cast<const char*>(x);
    if (!(sql && sql[0] == '-' && sql[1] == '-'))
        ++*static_cast<std::int64_t*>(context);
    return 0;
}

void BM_SampleClick(benchmark::State& state) {
    auto& p = plant();
    auto* list = listOnLargestLot();
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = detailOf(w, state);
        if (!detail)
            return;
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        detail->Q_PreEtiqueta->Locate(QStringLiteral("ID_PRE_ETIQUETA"), p.label);
        const int row = detail->Q_PreEtiqueta->RecNo() - 1;
        std::int64_t statements = 0;
        std::int64_t clicks = 0;
        sqlite3_trace_v2(p.db.handle(), SQLITE_TRACE_STMT, countStatement, &statements);
        for (auto _ : state) {
            grid->ToggleCheckBox(row, amostra);
            ++clicks;
        }
        sqlite3_trace_v2(p.db.handle(), 0, nullptr, nullptr);
        state.counters["statements_per_click"] = double(statements) / double(clicks);
        detail->Close();
    });
    list->B_Altera->click();
    closeList();
    p.restoreLabel();
}
BENCHMARK(BM_SampleClick)->Unit(benchmark::kMicrosecond);

void BM_SampleUpdateDirect(benchmark::State& state) {
    auto& p = plant();
    data::Statement update(p.db.handle(),
                           "UPDATE \"TAVRO_PCP.PRE_ETIQUETA\" SET AMOSTRA = ?1, AMOSTRA_AUTOMATICA = 0, "
                           "DATA_SEPARACAO_AMOSTRA = ?2, USER_SEPARACAO_AMOSTRA = ?3 "
                           "WHERE ID_PRE_ETIQUETA = ?4");
    bool mark = true;
    for (auto _ : state) {
        update.reset();
        update.bind(1, std::string(mark ? "S" : "N"));
        update.bind(2, std::string("2026-12-15 10:00:00"));
        update.bind(3, std::string(kUser));
        update.bind(4, p.label);
        update.step();
        mark = !mark;
    }
    p.restoreLabel();
}
BENCHMARK(BM_SampleUpdateDirect)->Unit(benchmark::kMicrosecond);

// The open lots of the largest open lot's company and day. The saves go round them, as a supervisor
// goes from lot to lot: each lot's history then grows by a few rows per run, as a plant's does, and
// the detail shows and tears down a plant lot's history, not one that grows with every save.
const std::vector<qint64>& saveLots() {
    static const std::vector<qint64> lots = [] {
        const auto& p = plant();
        std::vector<qint64> ids;
        data::Statement open(
            p.admin.handle(),
            "SELECT ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE SITUACAO = 'A' "
            "AND CODIGO_EMPRESA = ?1 AND substr(DATA_LOTE, 1, 10) = ?2 ORDER BY 1");
        open.bind(1, p.openLotCompany);
        open.bind(2, p.openLotDay.toString(Qt::ISODate).toStdString());
        while (open.step())
            ids.push_back(std::get<std::int64_t>(open.column(0)));
        return ids;
    }();
    return lots;
}

std::string saveLotList() {
    std::string list;
    for (qint64 lot : saveLots())
        list += (list.empty() ? "" : ", ") + std::to_string(lot);
    return list;
}

// Two limits above a lot's produced weight, taken in turn so that every save changes it.
double savedLimit(qint64 lot, std::int64_t turn) {
    const double produced =
        number(plant().admin.handle(), "SELECT PESO_PRODUZIDO FROM \"TAVRO_PCP.LOTE_SEPARACAO\" "
                                       "WHERE ID_LOTE_SEPARACAO = " +
                                           std::to_string(lot));
    return std::floor(produced) + (turn % 2 == 0 ? 100 : 200);
}

// Removes the weight-limit history rows the benchmark's own saves added (the administrator may).
// Not done between saves: another connection's write empties the module's page cache, which a
// plant's save does not pay for.
void trimBenchHistory() {
    plant().admin.exec("DELETE FROM \"TAVRO_PCP.LOTE_SEPARACAO_HISTORICO\" WHERE ID_LOTE_SEPARACAO IN (" +
                       saveLotList() + ") AND USUARIO = '" + kUser + "'");
}

// Puts the saved lots' limits and stamps back as the plant had them, and their history.
struct LimitRestore {
    std::vector<std::pair<qint64, std::string>> limits;
    LimitRestore() {
        trimBenchHistory();
        for (qint64 lot : saveLots())
            limits.emplace_back(lot,
                                text(plant().admin.handle(),
                                     "SELECT quote(PESO_LIMITE_LOTE) || ', USUARIO_ALTERACAO_PESO = ' || "
                                     "quote(USUARIO_ALTERACAO_PESO) || ', DATA_ALTERACAO_PESO = ' || "
                                     "quote(DATA_ALTERACAO_PESO) FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE "
                                     "ID_LOTE_SEPARACAO = " +
                                         std::to_string(lot)));
    }
    ~LimitRestore() {
        for (const auto& [lot, limit] : limits)
            plant().admin.exec("UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = " + limit +
                               " WHERE ID_LOTE_SEPARACAO = " + std::to_string(lot));
        trimBenchHistory();
    }
};

// One save of a new weight limit: typed into "Peso Limite" of the open detail, "Grava" clicked, until
// the detail closes. Opening the detail for the next save is not counted.
void BM_WeightLimitSave(benchmark::State& state) {
    LimitRestore restore;
    auto& p = plant();
    auto* list = listOn(p.openLot, p.openLotCompany, p.openLotDay);
    bench::LotRound round(saveLots(), *list->MainTable);
    round.next();
    // A message of the save (a refusal) is recorded, not waited on.
    ui::testing::DialogRecorder dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        bool saved = false;
        ui::testing::whileModal([&](QWidget* w) {
            auto* detail = detailOf(w, state);
            if (!detail)
                return;
            detail->edtPesoLimite->setFocus();
            detail->edtPesoLimite->selectAll();
            detail->edtPesoLimite->insert(QLocale().toString(savedLimit(round.lot(), round.round()), 'f', 3));
            state.ResumeTiming();
            detail->B_Grava->click();
            state.PauseTiming();
            saved = detail->ModalResult() != ui::mrNone;
            if (!saved) {
                state.SkipWithError(dialogs.count() ? dialogs.texts().last().toStdString().c_str()
                                                    : "the detail refused the new weight limit");
                detail->Close();
            }
        });
        list->Detalhe()->AlteraRegistro(list->MainTable);
        round.next();
        state.ResumeTiming();
        if (!saved)
            break;
    }
    closeList();
    state.counters["lots"] = double(round.size());
}
// A fixed count: each save opens the detail again (not counted, but not free either).
BENCHMARK(BM_WeightLimitSave)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_WeightLimitUpdateDirect(benchmark::State& state) {
    LimitRestore restore;
    auto& p = plant();
    data::Statement update(p.db.handle(), "UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET PESO_LIMITE_LOTE = ?1, "
                                          "USUARIO_ALTERACAO_PESO = ?2, DATA_ALTERACAO_PESO = ?3 "
                                          "WHERE ID_LOTE_SEPARACAO = ?4");
    const double limits[2] = {savedLimit(qint64(p.openLot), 0), savedLimit(qint64(p.openLot), 1)};
    std::int64_t turn = 0;
    for (auto _ : state) {
        update.reset();
        update.bind(1, limits[turn++ % 2]);
        update.bind(2, std::string(kUser));
        update.bind(3, std::string("2026-12-15 10:00:00"));
        update.bind(4, p.openLot);
        update.step();
    }
}
BENCHMARK(BM_WeightLimitUpdateDirect)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::Application::DestroyForms();
    host::LibExit();
    return 0;
}
