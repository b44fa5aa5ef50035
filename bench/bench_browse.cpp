// The browse form on the plant-scale database (20 000 lots): the lot list of one company re-queried
// by a title click and by a filter through the form (statement rewritten by the markers, the
// filter's test run, the query reopened and every row read through the dataset), against the same
// final statement, as translated, prepared and stepped directly with SQLite. The ratio of the two
// is what the form adds.
//
//     QT_QPA_PLATFORM=offscreen build/bench/bench_browse

#include "C_EntryGrid5.h"
#include "C_FiltroGlobal2.h"
#include "DBTables.h"
#include "bench_support.h"
#include "grid_table_view.h"
#include "ui_testing.h"

#include <QApplication>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace tavro;

const char* kBrowse = "select *\n"
                      "from (select l.id_lote_separacao, l.data_lote, l.sequencia_lote, l.peso_limite_lote,\n"
                      "             l.peso_produzido, l.situacao\n"
                      "      from tavro_pcp.lote_separacao l\n"
                      "      where l.codigo_empresa = :codigo_empresa) tmp\n"
                      "/* Clausula WHERE */\n"
                      "/* Clausula ORDER BY */\n"
                      "ORDER BY \"ID_LOTE_SEPARACAO\"";

class TF_BenchLista : public framework::TF_EntryGrid5 {
public:
    explicit TF_BenchLista(ui::FormOwner* owner) : TF_EntryGrid5(owner) {
        MainTable->SQL.SetText(QString::fromUtf8(kBrowse));
        MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        view = new ui::TGridTableView(Client());
        view->SetDataSource(DS_MainTable);
        for (const char* field : {"ID_LOTE_SEPARACAO", "DATA_LOTE", "PESO_LIMITE_LOTE", "PESO_PRODUZIDO"}) {
            auto& c = view->CreateColumn();
            c.DataBinding.FieldName = QString::fromUtf8(field);
            c.Caption = c.DataBinding.FieldName;
        }
        view->EndUpdate();
    }
    ui::TGridTableView* view;
};

struct Plant {
    data::Connection db = bench::openPlantDatabase();
    data::TDatabase database;
    TF_BenchLista* lista = nullptr;

    Plant() {
        database.DatabaseName = QStringLiteral("Data_Base");
        database.AttachHandle(db.handle());
        lista = ui::TForm::Create<TF_BenchLista>(nullptr);
        lista->Show();
    }
    ~Plant() {
        lista->Free();
        database.DetachHandle();
    }
};

std::unique_ptr<Plant> thePlant;

Plant& plant() {
    if (!thePlant)
        thePlant = std::make_unique<Plant>();
    return *thePlant;
}

// Every row of the reopened query, read through the dataset.
int readAll(data::TDataSet& ds) {
    return ds.RecordCount();
}

// The final statement of the form's query, run directly: translated once, then prepared, bound and
// stepped with SQLite alone (every column of every row read).
int runDirect(const QStringList& sql) {
    auto& p = plant();
    static std::string lastText;
    static std::string translated;
    const std::string text = sql.join(QLatin1Char('\n')).toStdString();
    if (text != lastText) {
        translated = p.database.connection().translator().translateUncached(text).statements.front().sql;
        lastText = text;
    }
    data::Statement statement(p.db.handle(), translated);
    statement.bind(":CODIGO_EMPRESA", data::SqlValue{1.0});
    int rows = 0;
    while (statement.step()) {
        for (int c = 0; c < 6; ++c)
            benchmark::DoNotOptimize(statement.column(c));
        ++rows;
    }
    return rows;
}

void restoreBase() {
    auto* t = plant().lista->MainTable;
    t->SQL.SetText(QString::fromUtf8(kBrowse));
    t->Open();
}

void BM_TitleClickThroughForm(benchmark::State& state) {
    auto& p = plant();
    restoreBase();
    ui::TGridColumn& column = p.lista->view->Columns(3); // PESO_PRODUZIDO
    int rows = 0;
    for (auto _ : state) {
        column.SortOrder = ui::TGridSortOrder::soNone; // always ascending
        p.lista->CliqueTituloCxGrid(p.lista->view, &column);
        rows = readAll(*p.lista->MainTable);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TitleClickThroughForm)->Unit(benchmark::kMillisecond);

void BM_TitleClickDirect(benchmark::State& state) {
    auto& p = plant();
    restoreBase();
    ui::TGridColumn& column = p.lista->view->Columns(3);
    column.SortOrder = ui::TGridSortOrder::soNone;
    p.lista->CliqueTituloCxGrid(p.lista->view, &column);
    const QStringList sql = p.lista->MainTable->SQL.Lines();
    int rows = 0;
    for (auto _ : state)
        rows = runDirect(sql);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TitleClickDirect)->Unit(benchmark::kMillisecond);

// The same final statement opened and read by a bare query component: the data layer's own share.
void BM_TitleClickQueryOnly(benchmark::State& state) {
    auto& p = plant();
    restoreBase();
    ui::TGridColumn& column = p.lista->view->Columns(3);
    column.SortOrder = ui::TGridSortOrder::soNone;
    p.lista->CliqueTituloCxGrid(p.lista->view, &column);
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL = p.lista->MainTable->SQL.Lines();
    query.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
    int rows = 0;
    for (auto _ : state) {
        query.Close();
        query.Open();
        rows = query.RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TitleClickQueryOnly)->Unit(benchmark::kMillisecond);

// The filter "SITUACAO IGUAL I" OR "PESO_PRODUZIDO MAIOR 3000", written through the dialog's OK.
void filtra() {
    auto& p = plant();
    ui::testing::whileModal<framework::TF_FiltroGlobal2>([](framework::TF_FiltroGlobal2* d) {
        data::TQuery& q = *d->Q_Criterio;
        while (!q.IsEmpty())
            q.Delete();
        const auto row = [&](const char* con, const char* campo, const char* op, const char* valor) {
            q.Append();
            q.FieldByName(QStringLiteral("CONECTOR")).SetAsString(QString::fromUtf8(con));
            q.FieldByName(QStringLiteral("CAMPO")).SetAsString(QString::fromUtf8(campo));
            q.FieldByName(QStringLiteral("OPERADOR")).SetAsString(QString::fromUtf8(op));
            q.FieldByName(QStringLiteral("VALOR1")).SetAsString(QString::fromUtf8(valor));
            q.Post();
        };
        row("E", "SITUACAO", "IGUAL", "I");
        row("OU", "PESO_PRODUZIDO", "MAIOR", "3000");
        d->B_OK1->click();
    });
    p.lista->B_FiltroClick();
}

void BM_FilterThroughForm(benchmark::State& state) {
    auto& p = plant();
    restoreBase();
    int rows = 0;
    for (auto _ : state) {
        filtra();
        rows = readAll(*p.lista->MainTable);
        QApplication::processEvents(); // the dialog is released once the command is over
    }
    if (p.lista->MainTable->SQL.Count() < 10) // the base statement has 8 lines
        state.SkipWithError("the filter was not applied");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterThroughForm)->Unit(benchmark::kMillisecond);

void BM_FilterDirect(benchmark::State& state) {
    auto& p = plant();
    restoreBase();
    filtra();
    QApplication::processEvents();
    const QStringList sql = p.lista->MainTable->SQL.Lines();
    int rows = 0;
    for (auto _ : state)
        rows = runDirect(sql);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterDirect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePlant.reset(); // the form goes before the application object
    return 0;
}
