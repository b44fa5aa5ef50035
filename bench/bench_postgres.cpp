// The lot screens' statements on a PostgreSQL server at plant scale (20 000 lots, 2 000 000
// pre-labels; the database the plant generator makes, as tavro-sql --create --plant does, made once
// and reused), each through the data layer (translated, bound, every value converted) against the
// same final statement run directly with libpq (PQexecParams, every value read as text):
// - the lot list of the plant's day;
// - the lot list of company 1 over 30 and 365 days, every situation, as the module's list states it
//   (goal for the year: <= 300 ms through the data layer);
// - the pre-labels of the largest lot;
// - the pending samples of the largest lot;
// - one sample click through the lot detail, with the statements and round trips it costs (goal:
//   at most 3 round trips), against the one UPDATE;
// - one weight-limit save through "Grava" on the detail of the largest open lot, against the one
//   UPDATE of the lot.
//
// The server is TAVRO_PG_ADMIN_URI's (scripts/pg-cluster.sh); the database is TAVRO_BENCH_PG_DB
// (default tavro_bench_plant), created with the plant when it does not exist, and brought to the
// current schema when an older program made it.

#include "SeparacaoLotesSQL.h"
#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "bench_support.h"
#include "db_controls.h"
#include "demo_data.h"
#include "grid_table_view.h"
#include "module_entry.h"
#include "module_statements.h"
#include "oracle_connection.h"
#include "pg_db.h"
#include "pg_hostdb.h"
#include "round_trips.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace tavro;

constexpr const char* kUser = "BENCH_LOTES";
constexpr Oid kNumericOid = 1700;

std::string adminUri() {
    const char* uri = std::getenv("TAVRO_PG_ADMIN_URI");
    if (!uri || !*uri)
        throw std::runtime_error("TAVRO_PG_ADMIN_URI is not set: start scripts/pg-cluster.sh");
    return uri;
}

std::string databaseName() {
    const char* name = std::getenv("TAVRO_BENCH_PG_DB");
    return name && *name ? name : "tavro_bench_plant";
}

// The admin URI with its database replaced.
std::string uriOf(const std::string& database) {
    std::string uri = adminUri();
    const auto query = uri.find('?');
    std::string tail = query == std::string::npos ? "" : uri.substr(query);
    uri = uri.substr(0, query);
    const auto slash = uri.find('/', uri.find("://") + 3);
    return (slash == std::string::npos ? uri : uri.substr(0, slash)) + "/" + database + tail;
}

// The plant database, created on first use; the connection the module runs on (the
// administrator's, set up as the host sets up its own) and a plain one for the direct statements.
struct Plant {
    hostdb::pg::PgConnection module;
    hostdb::pg::PgConnection direct;
    std::unique_ptr<data::OracleConnection> oracle;
    double largestLot = 0;
    double largestLotCompany = 0;
    QDate largestLotDay;
    double label = 0; // an unmarked pre-label of the largest lot, for the click
    // The largest open lot, for the weight-limit save (a closed one may be refused by the accounts).
    double openLot = 0;
    double openLotCompany = 0;
    QDate openLotDay;

    static std::string value(PGconn* conn, const std::string& sql) {
        return hostdb::pg::scalar(conn, sql).value_or("");
    }

    void restoreLabel() const {
        hostdb::pg::exec(
            direct.handle(),
            "UPDATE tavro_pcp.pre_etiqueta SET amostra = 'N', amostra_automatica = NULL, "
            "data_separacao_amostra = NULL, user_separacao_amostra = NULL WHERE id_pre_etiqueta = " +
                std::to_string(qint64(label)));
    }

    Plant() {
        const std::string name = databaseName();
        {
            hostdb::pg::PgConnection server(PQconnectdb(adminUri().c_str()));
            if (PQstatus(server.handle()) != CONNECTION_OK)
                throw std::runtime_error("cannot reach the server of TAVRO_PG_ADMIN_URI");
            if (!hostdb::pg::scalar(server.handle(), "SELECT 1 FROM pg_database WHERE datname = $1",
                                    {name})) {
                hostdb::pg::exec(server.handle(),
                                 "CREATE DATABASE " + hostdb::pg::quoteIdentifier(server.handle(), name));
                hostdb::pg::PgConnection fresh(PQconnectdb(uriOf(name).c_str()));
                std::fprintf(stderr, "creating the plant database %s (once)...\n", name.c_str());
                hostdb::pg::createSchema(fresh.handle());
                hostdb::DemoOptions options = hostdb::DemoOptions::plantScale();
                options.today = bench::benchToday();
                hostdb::pg::generateDemo(fresh.handle(), options);
                hostdb::pg::exec(fresh.handle(), "ANALYZE");
            }
        }
        direct = hostdb::pg::PgConnection(PQconnectdb(uriOf(name).c_str()));
        if (PQstatus(direct.handle()) != CONNECTION_OK)
            throw std::runtime_error("cannot open the plant database " + name);
        hostdb::pg::upgradeSchema(direct.handle());
        hostdb::pg::attach(direct.handle());
        // The module runs as a plant user of companies 1 to 3 (a login role of the server: its
        // password is set again on every run).
        const std::string password = "Bench-Lotes-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
        // The module writes only in a session that enabled the application role with its password.
        const std::string rolePassword = "Bench-Papel-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
        hostdb::pg::setRolePassword(direct.handle(), "TAVRO_USER", rolePassword);
        if (!hostdb::pg::scalar(direct.handle(), "SELECT 1 FROM tavro.usuario WHERE usuario = $1", {kUser})) {
            hostdb::pg::createUser(direct.handle(), kUser, password, "Benchmark", {}, {1, 2, 3});
        } else {
            hostdb::pg::setLoginPassword(direct.handle(), kUser, password);
        }
        module = hostdb::pg::open(uriOf(name), {kUser, password});
        data::PgConnection::borrow(module.handle())->enableRole("TAVRO_USER", &rolePassword);
        hostdb::pg::setServerClockFixed(
            module.handle(), bench::benchToday().toString("yyyy-MM-dd").toStdString() + " 10:00:00");
        oracle = std::make_unique<data::OracleConnection>(data::PgConnection::borrow(direct.handle()));
        largestLot =
            std::stod(value(direct.handle(), "SELECT id_lote_separacao FROM tavro_pcp.pre_etiqueta "
                                             "GROUP BY id_lote_separacao ORDER BY count(*) DESC LIMIT 1"));
        const std::string where =
            " FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = " + std::to_string(qint64(largestLot));
        largestLotCompany = std::stod(value(direct.handle(), "SELECT codigo_empresa" + where));
        largestLotDay = QDate::fromString(
            QString::fromStdString(value(direct.handle(), "SELECT to_char(data_lote, 'YYYY-MM-DD')" + where)),
            Qt::ISODate);
        label =
            std::stod(value(direct.handle(), "SELECT max(id_pre_etiqueta) FROM tavro_pcp.pre_etiqueta WHERE "
                                             "id_lote_separacao = " +
                                                 std::to_string(qint64(largestLot)) +
                                                 " AND amostra = 'N' AND amostra_automatica IS NULL"));
        openLot = std::stod(value(direct.handle(),
                                  "SELECT p.id_lote_separacao FROM tavro_pcp.pre_etiqueta p JOIN "
                                  "tavro_pcp.lote_separacao l ON l.id_lote_separacao = p.id_lote_separacao "
                                  "WHERE l.situacao = 'A' GROUP BY p.id_lote_separacao "
                                  "ORDER BY count(*) DESC, 1 LIMIT 1"));
        const std::string openWhere =
            " FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = " + std::to_string(qint64(openLot));
        openLotCompany = std::stod(value(direct.handle(), "SELECT codigo_empresa" + openWhere));
        openLotDay =
            QDate::fromString(QString::fromStdString(value(
                                  direct.handle(), "SELECT to_char(data_lote, 'YYYY-MM-DD')" + openWhere)),
                              Qt::ISODate);
        host::ModuleLoad();
        session::DataModule_Library->Database1.AttachPostgres(module.handle());
        session::DataModule_Library->SetEmpresa(1);
    }
};

Plant& plant() {
    static Plant p;
    return p;
}

std::string textOf(const data::SqlValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, end);
    }
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// A module statement through the data layer: every value of every row read.
std::int64_t runDataLayer(const std::string& sql, const data::Params& params) {
    auto cursor = plant().oracle->open(sql, params);
    std::int64_t rows = 0;
    while (cursor.next()) {
        for (int i = 0; i < cursor.columnCount(); ++i)
            benchmark::DoNotOptimize(cursor.value(i));
        ++rows;
    }
    return rows;
}

// The same statement as the data layer sends it ($1, $2, ... bound by name), run with libpq alone:
// every value read as text.
std::int64_t runDirect(const std::string& sql, const data::Params& params) {
    static std::map<std::string, data::TranslatedStatement> cache;
    auto& p = plant();
    if (!cache.count(sql))
        cache[sql] = p.oracle->translator().translateUncached(sql).statements.front();
    const data::TranslatedStatement& statement = cache[sql];
    // Typed as the data layer types them: numbers as numeric, texts untyped.
    std::vector<std::string> values;
    std::vector<Oid> types;
    for (const std::string& name : statement.parameters) {
        std::string value;
        Oid type = 0;
        for (const auto& [given, v] : params)
            if (QString::fromStdString(given).compare(QString::fromStdString(name), Qt::CaseInsensitive) ==
                0) {
                value = textOf(v);
                type = v.index() == 1 || v.index() == 2 ? kNumericOid : 0;
            }
        values.push_back(value);
        types.push_back(type);
    }
    std::vector<const char*> pointers;
    for (const std::string& v : values)
        pointers.push_back(v.empty() ? nullptr : v.c_str());
    hostdb::pg::PgResult result(PQexecParams(p.direct.handle(), statement.sql.c_str(), int(pointers.size()),
                                             types.data(), pointers.data(), nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(result.get()));
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(std::string_view(PQgetvalue(result.get(), r, c)));
    return rows;
}

void fillSituations(std::initializer_list<const char*> codes = {"A", "I"}) {
    auto& oracle = *plant().oracle;
    oracle.execute("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1");
    for (const char* code : codes)
        oracle.execute("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )",
                       {{"DADOS", std::string(code)}});
}

data::Params listParams() {
    const std::string day = bench::benchToday().toString("dd/MM/yyyy").toStdString();
    return {{"data_inicial", day},
            {"data_final", day},
            {"codigo_empresa", 1.0},
            {"codigo_produto", std::string("0")},
            {"id_tabela_pcp", 0.0}};
}

data::Params pendingParams() {
    return {{"ID_LOTE_SEPARACAO", plant().largestLot},
            {"CODIGO_PRODUTO", std::string("0")},
            {"ID_TABELA_PCP", 0.0}};
}

template <bool direct> void BM_LotList(benchmark::State& state) {
    fillSituations();
    const auto params = listParams();
    for (auto _ : state)
        state.counters["rows"] =
            double(direct ? runDirect(test::kLotQuery, params) : runDataLayer(test::kLotQuery, params));
}
BENCHMARK(BM_LotList<false>)->Name("BM_LotList_DataLayer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LotList<true>)->Name("BM_LotList_Libpq")->Unit(benchmark::kMillisecond);

template <bool direct> void BM_ListOfDays(benchmark::State& state) {
    fillSituations({"A", "F", "I"});
    const QDate last = bench::benchToday();
    const data::Params params = {
        {"data_inicial", last.addDays(1 - state.range(0)).toString("dd/MM/yyyy").toStdString()},
        {"data_final", last.toString("dd/MM/yyyy").toStdString()},
        {"codigo_empresa", 1.0},
        {"codigo_produto", std::string("0")},
        {"id_tabela_pcp", 0.0}};
    const std::string sql = lots::SqlMainTable().join('\n').toStdString();
    for (auto _ : state)
        state.counters["rows"] = double(direct ? runDirect(sql, params) : runDataLayer(sql, params));
}
BENCHMARK(BM_ListOfDays<false>)
    ->Name("BM_ListOfDays_DataLayer")
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOfDays<true>)->Name("BM_ListOfDays_Libpq")->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond);

template <bool direct> void BM_PreLabelsOfTheLargestLot(benchmark::State& state) {
    const data::Params params = {{"id_lote_separacao", plant().largestLot}};
    for (auto _ : state)
        state.counters["rows"] = double(direct ? runDirect(test::kPreLabelQuery, params)
                                               : runDataLayer(test::kPreLabelQuery, params));
}
BENCHMARK(BM_PreLabelsOfTheLargestLot<false>)->Name("BM_PreLabels_DataLayer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreLabelsOfTheLargestLot<true>)->Name("BM_PreLabels_Libpq")->Unit(benchmark::kMillisecond);

template <bool direct> void BM_PendingSamplesOfTheLargestLot(benchmark::State& state) {
    const auto params = pendingParams();
    for (auto _ : state)
        state.counters["rows"] = double(direct ? runDirect(test::kPendingSamplesQuery, params)
                                               : runDataLayer(test::kPendingSamplesQuery, params));
}
BENCHMARK(BM_PendingSamplesOfTheLargestLot<false>)
    ->Name("BM_PendingSamples_DataLayer")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PendingSamplesOfTheLargestLot<true>)
    ->Name("BM_PendingSamples_Libpq")
    ->Unit(benchmark::kMillisecond);

void BM_SampleClick(benchmark::State& state) {
    auto& p = plant();
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    auto* list = lots::F_SeparacaoLotes;
    list->Show();
    list->cmbEmpresa->SetKeyValue(p.largestLotCompany);
    list->edtPeriodoIni->SetDate(p.largestLotDay);
    list->edtPeriodoFin->SetDate(p.largestLotDay);
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), p.largestLot);
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        if (!detail) {
            state.SkipWithError("a message in place of the lot's detail");
            w->close();
            return;
        }
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        detail->Q_PreEtiqueta->Locate(QStringLiteral("ID_PRE_ETIQUETA"), p.label);
        const int row = detail->Q_PreEtiqueta->RecNo() - 1;
        std::int64_t clicks = 0;
        test::RoundTripCounter counter(p.module.handle());
        for (auto _ : state) {
            grid->ToggleCheckBox(row, amostra);
            ++clicks;
        }
        state.counters["statements_per_click"] = double(counter.statements()) / double(clicks);
        state.counters["round_trips_per_click"] = double(counter.roundTrips()) / double(clicks);
        detail->Close();
    });
    list->B_Altera->click();
    list->Free();
    lots::F_SeparacaoLotes = nullptr;
    p.restoreLabel();
}
BENCHMARK(BM_SampleClick)->Unit(benchmark::kMicrosecond);

void BM_SampleUpdateLibpq(benchmark::State& state) {
    auto& p = plant();
    const std::string label = std::to_string(qint64(p.label));
    bool mark = true;
    for (auto _ : state) {
        const char* values[] = {mark ? "S" : "N", "2026-12-15 10:00:00", kUser, label.c_str()};
        hostdb::pg::PgResult result(PQexecParams(p.direct.handle(),
                                                 "UPDATE tavro_pcp.pre_etiqueta SET amostra = $1, "
                                                 "amostra_automatica = 0, data_separacao_amostra = $2, "
                                                 "user_separacao_amostra = $3 WHERE id_pre_etiqueta = $4",
                                                 4, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
        mark = !mark;
    }
    p.restoreLabel();
}
BENCHMARK(BM_SampleUpdateLibpq)->Unit(benchmark::kMicrosecond);

// The open lots of the largest open lot's company and day. The saves go round them, as a supervisor
// goes from lot to lot: each lot's history then grows by a few rows per run, as a plant's does, and
// the detail shows and tears down a plant lot's history, not one that grows with every save.
std::string saveLotList() {
    static const std::string lots =
        Plant::value(plant().direct.handle(),
                     "SELECT string_agg(id_lote_separacao::text, ', ' ORDER BY id_lote_separacao) FROM "
                     "tavro_pcp.lote_separacao WHERE situacao = 'A' AND codigo_empresa = " +
                         std::to_string(qint64(plant().openLotCompany)) + " AND data_lote::date = '" +
                         plant().openLotDay.toString(Qt::ISODate).toStdString() + "'");
    return lots;
}
std::vector<qint64> saveLots() {
    std::vector<qint64> lots;
    for (const QString& lot : QString::fromStdString(saveLotList()).split(QStringLiteral(", ")))
        lots.push_back(lot.toLongLong());
    return lots;
}

// Two limits above a lot's produced weight, taken in turn so that every save changes it.
std::string savedLimit(qint64 lot, std::int64_t turn) {
    const double produced = std::stod(
        Plant::value(plant().direct.handle(),
                     "SELECT peso_produzido FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = " +
                         std::to_string(lot)));
    return std::to_string(qint64(produced) + (turn % 2 == 0 ? 100 : 200));
}

// Removes the weight-limit history rows the benchmark's own saves added, through the screens and
// through libpq as the administrator (who may).
void trimBenchHistory() {
    hostdb::pg::exec(plant().direct.handle(),
                     "DELETE FROM tavro_pcp.lote_separacao_historico WHERE id_lote_separacao IN (" +
                         saveLotList() + ") AND usuario IN ('" + kUser + "', upper(session_user::text))");
}

// Puts the saved lots' limits and stamps back as the plant had them, and their history.
struct LimitRestore {
    std::vector<std::pair<qint64, std::string>> limits;
    LimitRestore() {
        trimBenchHistory();
        for (qint64 lot : saveLots())
            limits.emplace_back(
                lot,
                Plant::value(plant().direct.handle(),
                             "SELECT format('peso_limite_lote = %L, usuario_alteracao_peso = %L, "
                             "data_alteracao_peso = %L', peso_limite_lote, usuario_alteracao_peso, "
                             "data_alteracao_peso) FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = " +
                                 std::to_string(lot)));
    }
    ~LimitRestore() {
        for (const auto& [lot, values] : limits)
            hostdb::pg::exec(plant().direct.handle(),
                             "UPDATE tavro_pcp.lote_separacao SET " + values +
                                 " WHERE id_lote_separacao = " + std::to_string(lot));
        trimBenchHistory();
    }
};

// One save of a new weight limit: typed into "Peso Limite" of the open detail, "Grava" clicked, until
// the detail closes. Opening the detail for the next save is not counted.
void BM_WeightLimitSave(benchmark::State& state) {
    auto& p = plant();
    LimitRestore restore;
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    auto* list = lots::F_SeparacaoLotes;
    list->Show();
    list->cmbEmpresa->SetKeyValue(p.openLotCompany);
    list->edtPeriodoIni->SetDate(p.openLotDay);
    list->edtPeriodoFin->SetDate(p.openLotDay);
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    bench::LotRound round(saveLots(), *list->MainTable);
    round.next();
    // A message of the save (a refusal) is recorded, not waited on.
    ui::testing::DialogRecorder dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        bool saved = false;
        ui::testing::whileModal([&](QWidget* w) {
            auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
            if (!detail) {
                state.SkipWithError("a message in place of the lot's detail");
                w->close();
                return;
            }
            detail->edtPesoLimite->setFocus();
            detail->edtPesoLimite->selectAll();
            detail->edtPesoLimite->insert(QString::fromStdString(savedLimit(round.lot(), round.round())));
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
        list->B_Altera->click();
        round.next();
        state.ResumeTiming();
        if (!saved)
            break;
    }
    list->Free();
    lots::F_SeparacaoLotes = nullptr;
    state.counters["lots"] = double(round.size());
}
// A fixed count: each save opens the detail again (not counted, but not free either).
BENCHMARK(BM_WeightLimitSave)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_WeightLimitUpdateLibpq(benchmark::State& state) {
    auto& p = plant();
    LimitRestore restore;
    const std::string lot = std::to_string(qint64(p.openLot));
    const std::string limits[2] = {savedLimit(qint64(p.openLot), 0), savedLimit(qint64(p.openLot), 1)};
    std::int64_t turn = 0;
    for (auto _ : state) {
        const char* values[] = {limits[turn++ % 2].c_str(), kUser, "2026-12-15 10:00:00", lot.c_str()};
        hostdb::pg::PgResult result(PQexecParams(p.direct.handle(),
                                                 "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = $1, "
                                                 "usuario_alteracao_peso = $2, data_alteracao_peso = $3 "
                                                 "WHERE id_lote_separacao = $4",
                                                 4, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
    }
}
BENCHMARK(BM_WeightLimitUpdateLibpq)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        plant();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_postgres: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::Application::DestroyForms();
    host::LibExit();
    return 0;
}
