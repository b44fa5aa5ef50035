// The lot reports through the module at plant scale (bench_support.h), to PDF:
// - BM_PendingSamplesPdf/codes:N: the pending-samples report of the inconsistent lot with the most
//   samples (query, layout, PDF: ExportaPendencias), with the barcodes the puller scans (N = 1: the
//   lot's number and each sample's ETIQUETA as Code 128, a taller line per sample) and without them
//   (N = 0, one line per sample as before); compare their ms_per_page (goal: with <= 1.3 x without);
// - BM_LotListingPdf/N: the listing of company 1's lots of every situation over the N days up to
//   the plant's today (the hidden lot screen, its query and its generated listing: the export's path),
//   for N = 7, 30 (a month), 90 and 365.
//
// Each iteration also draws the same texts (every text of every page, with the same fonts at the
// same places) with raw QPainter into a QPdfWriter at the same resolution, timed on its own, so
// one run gives both sides. Counters:
// - pages, pages_per_s (ours: the report generated and written, its query open), raw_pages_per_s,
//   speed_vs_raw (ours / raw; goal >= 0.5); overall_pages_per_s counts the query (and for the
//   listing the hidden screen) too: the iteration time shown is that one;
// - pdf_bytes_per_page, raw_bytes_per_page, size_vs_raw (goal <= 2);
// - peak_heap_MB: the highest growth of the heap in use during our run (heap_peak.h); compare it
//   across the listing's page counts: it should stay flat.

#include "U_Listagem5.h"
#include "U_SeparacaoLotesRelatorio.h"
#include "bench_support.h"
#include "heap_peak.h"
#include "module_entry.h"
#include "oracle_connection.h"
#include "report_engine.h"
#include "sqlite_db.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tavro::report::ReportEngine;
using tavro::report::TextOp;

constexpr const char* kUser = "BENCH_RELATORIOS";

// The plant database with a user of its three companies, logged in on its own connection, the
// module loaded and synchronised on it, the current company 1.
struct Plant {
    tavro::data::Connection admin = tavro::bench::openPlantDatabase();
    tavro::data::Connection user;
    double largestLot = 0;
    double largestLotSamples = 0;
    double largestLotPreLabels = 0;

    Plant() {
        admin.exec(
            std::string("INSERT OR IGNORE INTO \"TAVRO.USUARIO\" (USUARIO, NOME) VALUES ('") + kUser +
            "', 'Benchmark'); INSERT OR IGNORE INTO \"TAVRO.USUARIO_EMPRESA\" (USUARIO, CODIGO_EMPRESA) "
            "VALUES ('" +
            kUser + "', 1), ('" + kUser + "', 2), ('" + kUser + "', 3);");
        tavro::data::Statement largest(
            admin.handle(),
            "SELECT L.ID_LOTE_SEPARACAO, SUM(P.AMOSTRA = 'S'), COUNT(*) FROM \"TAVRO_PCP.LOTE_SEPARACAO\" L "
            "JOIN \"TAVRO_PCP.PRE_ETIQUETA\" P ON P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO "
            "WHERE L.SITUACAO = 'I' GROUP BY L.ID_LOTE_SEPARACAO ORDER BY 2 DESC, 3 DESC LIMIT 1");
        if (largest.step()) {
            largestLot = static_cast<double>(std::get<std::int64_t>(largest.column(0)));
            largestLotSamples = static_cast<double>(std::get<std::int64_t>(largest.column(1)));
            largestLotPreLabels = static_cast<double>(std::get<std::int64_t>(largest.column(2)));
        }
        user = tavro::data::Connection::open(tavro::bench::plantDatabasePath());
        tavro::hostdb::attach(user.handle(), kUser);
        tavro::hostdb::setServerClockFixed(
            user.handle(), tavro::bench::benchToday().toString("yyyy-MM-dd 12:00:00").toStdString());
        tavro::data::OracleConnection oracle(user.handle());
        oracle.execute("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
        oracle.execute("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", {{"empresa", 1.0}});
        tavro::host::ModuleLoad();
        tavro::host::DBSync(user.handle());
    }
    ~Plant() { tavro::host::LibExit(); }
};

// The plant lives until main ends it, while the application still runs: the module's forms are
// freed by LibExit before QApplication goes.
std::unique_ptr<Plant>& plantSlot() {
    static std::unique_ptr<Plant> p;
    return p;
}

Plant& plant() {
    if (!plantSlot())
        plantSlot() = std::make_unique<Plant>();
    return *plantSlot();
}

// Every text of every page, as the engine placed it.
using PageTexts = std::vector<TextOp>;

std::vector<PageTexts> textsOf(tavro::report::Report& report) {
    std::vector<PageTexts> pages;
    ReportEngine engine(report);
    engine.generate({}, [&](const tavro::report::Page& page) {
        PageTexts texts;
        for (const auto& op : page.ops)
            if (const auto* text = std::get_if<TextOp>(&op))
                texts.push_back(*text);
        pages.push_back(std::move(texts));
    });
    return pages;
}

// The same texts drawn straight with QPainter into a PDF at 1200 dpi, A4 pages of the report's
// orientation. Returns the file's size.
qint64 rawPdf(const std::vector<PageTexts>& pages, QSizeF pageMm, const QString& file) {
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(pageMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QPainter painter(&writer);
    const double scale = 1200 / 25.4 / tavro::report::kLayoutUnitsPerMm;
    painter.scale(scale, scale);
    bool first = true;
    for (const PageTexts& page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        for (const TextOp& text : page) {
            painter.setFont(text.font);
            painter.setPen(text.color);
            double y = text.rect.top();
            for (const QString& line : text.lines) {
                painter.drawText(QRectF(text.rect.left(), y, text.rect.width(), text.lineHeight),
                                 static_cast<int>((text.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop),
                                 line);
                y += text.lineHeight;
            }
        }
    }
    painter.end();
    return QFileInfo(file).size();
}

struct Totals {
    double ours = 0;    // seconds: the report generated and written (its query open)
    double overall = 0; // seconds: everything, the query (and the hidden screen) included
    double raw = 0;
    qint64 bytes = 0;
    qint64 rawBytes = 0;
    int pages = 0;
    double peakHeap = 0;
};

void setCounters(benchmark::State& state, const Totals& t) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pages"] = t.pages;
    state.counters["pages_per_s"] = t.ours > 0 ? t.pages * iterations / t.ours : 0;
    state.counters["ms_per_page"] = t.pages > 0 ? 1000 * t.ours / (t.pages * iterations) : 0;
    state.counters["overall_pages_per_s"] = t.overall > 0 ? t.pages * iterations / t.overall : 0;
    state.counters["raw_pages_per_s"] = t.raw > 0 ? t.pages * iterations / t.raw : 0;
    state.counters["speed_vs_raw"] = t.ours > 0 && t.raw > 0 ? t.raw / t.ours : 0;
    state.counters["pdf_bytes_per_page"] = t.pages > 0 ? static_cast<double>(t.bytes) / t.pages : 0;
    state.counters["raw_bytes_per_page"] = t.pages > 0 ? static_cast<double>(t.rawBytes) / t.pages : 0;
    state.counters["size_vs_raw"] = t.rawBytes > 0 ? static_cast<double>(t.bytes) / t.rawBytes : 0;
    state.counters["peak_heap_MB"] = t.peakHeap / (1024.0 * 1024.0);
}

// One iteration: ours timed (it returns the seconds its report took, the query open), then the raw
// drawing of the same texts timed.
template <class Ours>
void compare(benchmark::State& state, Totals& t, const Ours& ours, const std::vector<PageTexts>& texts,
             QSizeF pageMm) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ours.pdf"));
    const QString raw = dir.filePath(QStringLiteral("raw.pdf"));
    tavro::bench::HeapPeak heap;
    const auto start = Clock::now();
    const double report = ours(file);
    const auto middle = Clock::now();
    t.peakHeap = std::max(t.peakHeap, heap.stop());
    t.rawBytes = rawPdf(texts, pageMm, raw);
    const auto end = Clock::now();
    t.ours += report;
    t.overall += std::chrono::duration<double>(middle - start).count();
    t.raw += std::chrono::duration<double>(end - middle).count();
    t.bytes = QFileInfo(file).size();
    t.pages = static_cast<int>(texts.size());
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
}

void BM_PendingSamplesPdf(benchmark::State& state) {
    Plant& p = plant();
    const tavro::lots::FiltroPendencias filtro{p.largestLot, QStringLiteral("0"), 0};
    std::vector<PageTexts> texts;
    QSizeF pageMm;
    const bool codes = state.range(0) != 0;
    {
        tavro::lots::TRelatorioPendencias relatorio;
        relatorio.ImprimeCodigos(codes);
        relatorio.AbreRelatorio(filtro);
        texts = textsOf(relatorio.ppRelatorio);
        pageMm = relatorio.ppRelatorio.page.pageSize();
    }
    Totals t;
    for (auto _ : state)
        compare(
            state, t,
            [&](const QString& file) {
                tavro::lots::TRelatorioPendencias relatorio;
                relatorio.ImprimeCodigos(codes);
                relatorio.AbreRelatorio(filtro);
                const auto start = Clock::now();
                if (!relatorio.ExportaPDF(file))
                    state.SkipWithError("the PDF could not be written");
                return std::chrono::duration<double>(Clock::now() - start).count();
            },
            texts, pageMm);
    setCounters(state, t);
    state.counters["lot"] = p.largestLot;
    state.counters["samples"] = p.largestLotSamples;
    state.counters["pre_labels"] = p.largestLotPreLabels;
}
BENCHMARK(BM_PendingSamplesPdf)
    ->ArgName("codes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_LotListingPdf(benchmark::State& state) {
    plant();
    tavro::lots::FiltroLotes filtro;
    const QDate today = tavro::bench::benchToday();
    filtro.DATA_INICIAL = today.addDays(1 - state.range(0));
    filtro.DATA_FINAL = today;
    filtro.SITUACOES = QStringLiteral("AFI");
    std::vector<PageTexts> texts;
    QSizeF pageMm;
    tavro::lots::ComListagemLotes(filtro, [&](tavro::framework::TF_Listagem5& listagem) {
        texts = textsOf(listagem.QuickRep());
        pageMm = listagem.QuickRep().page.pageSize();
    });
    Totals t;
    for (auto _ : state)
        compare(
            state, t,
            [&](const QString& file) {
                double seconds = 0;
                tavro::lots::ComListagemLotes(filtro, [&](tavro::framework::TF_Listagem5& listagem) {
                    const auto start = Clock::now();
                    if (!listagem.ExportaPDF(file))
                        state.SkipWithError("the PDF could not be written");
                    seconds = std::chrono::duration<double>(Clock::now() - start).count();
                });
                return seconds;
            },
            texts, pageMm);
    setCounters(state, t);
}
BENCHMARK(BM_LotListingPdf)
    ->Arg(7)
    ->Arg(30)
    ->Arg(90)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plantSlot().reset();
    return 0;
}
