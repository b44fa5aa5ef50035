// The band-report engine on long reports, to screen pages and to PDF:
// - a 1 000-page listing: 45 detail rows a page, six columns, page header with the title, column
//   header, page footer with the page number;
// - a 10 000-row grouped report: a group break every 50 rows with the group's sums in its footer,
//   a grand total in the summary, negative weights printed in parentheses.
//
// "Screen" is ReportEngine::generate followed by painting every page into one QImage at 96 dpi;
// "PDF" is writePdf on a fresh engine (it generates, then paints at 1200 dpi) into a temporary file.
// Each run's time covers both steps.
//
// Counters:
// - pages, pages_per_s (wall clock);
// - peak_heap_MB: heap in use by malloc (mallinfo2 uordblks + hblkhd, so large mmapped blocks such
//   as the page image count too), sampled every 2 ms on a second thread during the run; the highest
//   value less the value just before the run, the highest over the iterations (the first one also
//   fills Qt's font and glyph caches). It is not the resident set size;
// - pdf_KB, pdf_bytes_per_page: size of the written file.

#include "report.h"
#include "report_engine.h"
#include "report_output.h"

#include "heap_peak.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace tavro::report;
using tavro::bench::HeapPeak;

constexpr int kListingPages = 1000;
constexpr int kListingRowsPerPage = 45;
constexpr int kGroupedRows = 10000;
constexpr int kRowsPerGroup = 50;
constexpr double kScreenDpi = 96.0;
const QString kWeightFormat = QStringLiteral("#,0.000;(#,0.000)");

QLocale brazil() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QFont font(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"), 10);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The page header, column header and page footer shared by both reports: 12 + 7 + 8 mm of an A4
// portrait page with 10 mm margins leave 250 mm for the body.
void addPageBands(Report& report, const QString& title, const QStringList& captions,
                  const std::vector<std::pair<double, double>>& columns) {
    report.page = PageSetup::a4(Orientation::Portrait, 10);
    report.title = title;
    Band& header = report.band(BandKind::PageHeader, 12);
    header.add(Element::label(QStringLiteral("Titulo"), title, 0, 1, 150, 7)).withFont(font(14, true));
    header.add(Element::systemDataItem(QStringLiteral("Emissao"), SystemDataKind::DateTime, 150, 2, 40, 5))
        .withAlignment(Qt::AlignRight)
        .withFont(font(8));
    header.add(Element::line(QStringLiteral("LinhaTitulo"), 0, 11, 190));

    Band& columnHeader = report.band(BandKind::ColumnHeader, 7);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const auto [left, width] = columns[static_cast<std::size_t>(i)];
        columnHeader.add(Element::label(QStringLiteral("Coluna%1").arg(i), captions[i], left, 1, width, 5))
            .withFont(font(9, true))
            .withAlignment(i >= 4 ? Qt::AlignRight : Qt::AlignLeft);
    }
    columnHeader.add(Element::line(QStringLiteral("LinhaColunas"), 0, 6.5, 190));

    Band& footer = report.band(BandKind::PageFooter, 8);
    footer.add(Element::line(QStringLiteral("LinhaRodape"), 0, 1, 190));
    Element& pageNo = footer.add(
        Element::systemDataItem(QStringLiteral("PageNo"), SystemDataKind::PageNumber, 140, 2, 50, 5));
    pageNo.text = QStringLiteral("Pag.: ");
    pageNo.alignment = Qt::AlignRight;
    pageNo.font = font(8);
}

// Six columns: lot, date, product, situation, pieces, weight. 5.5 mm rows: 45 to the 250 mm body.
const std::vector<std::pair<double, double>> kColumns = {{0, 20},   {22, 22},  {46, 62},
                                                         {110, 25}, {137, 18}, {157, 33}};
const QStringList kCaptions = {QStringLiteral("Lote"),    QStringLiteral("Data"),
                               QStringLiteral("Produto"), QStringLiteral("Situação"),
                               QStringLiteral("Peças"),   QStringLiteral("Peso Líq.")};
const QStringList kFields = {QStringLiteral("LOTE"),     QStringLiteral("DATA"),  QStringLiteral("PRODUTO"),
                             QStringLiteral("SITUACAO"), QStringLiteral("PECAS"), QStringLiteral("PESO")};

void addDetail(Report& report) {
    Band& detail = report.band(BandKind::Detail, 5.5);
    for (qsizetype i = 0; i < kFields.size(); ++i) {
        const auto [left, width] = kColumns[static_cast<std::size_t>(i)];
        Element& field = detail.add(
            Element::dataField(QStringLiteral("Campo") + kFields[i], kFields[i], left, 0.5, width, 4.5));
        field.font = font(8);
        field.alignment = i >= 4 ? Qt::AlignRight : Qt::AlignLeft;
    }
    detail.find(QStringLiteral("CampoPESO"))->format = kWeightFormat;
}

// Rows of the lot listing; products change every `rowsPerProduct` rows, one weight in 17 is negative.
void fillRows(MemoryDataSource& data, int rows, int rowsPerProduct) {
    static const QString products[] = {
        QStringLiteral("CORTE TRASEIRO C/ OSSO RESFRIADO"), QStringLiteral("PALETA S/ OSSO CONGELADA"),
        QStringLiteral("CONTRAFILE EMBALADO A VACUO"), QStringLiteral("MIUDOS BOVINOS CONGELADOS"),
        QStringLiteral("COSTELA RIPA RESFRIADA")};
    static const QString situations[] = {QStringLiteral("Aberto"), QStringLiteral("Fechado"),
                                         QStringLiteral("Pendente")};
    data.setFields(kFields);
    const QDate start(2026, 1, 2);
    for (int i = 0; i < rows; ++i) {
        const int group = i / rowsPerProduct;
        const double weight = (i % 17 == 0 ? -1.0 : 1.0) * (850.0 + (i * 37 % 4000) / 3.0);
        data.addRow({100000 + i, start.addDays(i / 400),
                     QStringLiteral("%1 - %2").arg(group).arg(products[group % 5]), situations[i % 3],
                     10 + i % 40, weight});
    }
}

struct Listing {
    MemoryDataSource data;
    Report report;
    Listing() {
        fillRows(data, kListingPages * kListingRowsPerPage, 400);
        report.dataSource = &data;
        addPageBands(report, QStringLiteral("Lotes de Produção - Listagem"), kCaptions, kColumns);
        addDetail(report);
    }
};

struct Grouped {
    MemoryDataSource data;
    Report report;
    Grouped() {
        fillRows(data, kGroupedRows, kRowsPerGroup);
        report.dataSource = &data;
        addPageBands(report, QStringLiteral("Lotes de Produção por Produto"), kCaptions, kColumns);
        addDetail(report);
        Group& group = report.addGroup(QStringLiteral("PRODUTO"), 7, 7);
        group.header
            ->add(Element::dataField(QStringLiteral("Produto"), QStringLiteral("PRODUTO"), 0, 1, 150, 5))
            .withFont(font(9, true));
        group.footer
            ->add(Element::label(QStringLiteral("TotalProduto"), QStringLiteral("Total do produto"), 46, 1,
                                 62, 5))
            .withFont(font(8, true));
        group.footer
            ->add(Element::sum(QStringLiteral("PecasProduto"), QStringLiteral("PECAS"), 0, 137, 1, 18, 5))
            .withFormat(QStringLiteral("#,0"))
            .withAlignment(Qt::AlignRight)
            .withFont(font(8, true));
        group.footer
            ->add(Element::sum(QStringLiteral("PesoProduto"), QStringLiteral("PESO"), 0, 157, 1, 33, 5))
            .withFormat(kWeightFormat)
            .withAlignment(Qt::AlignRight)
            .withFont(font(8, true));
        Band& summary = report.band(BandKind::Summary, 12);
        summary.add(Element::line(QStringLiteral("LinhaTotal"), 0, 1, 190));
        summary.add(Element::label(QStringLiteral("TotalGeral"), QStringLiteral("Total geral"), 46, 3, 62, 5))
            .withFont(font(9, true));
        Element& count =
            summary.add(Element::sum(QStringLiteral("Lotes"), QStringLiteral("LOTE"), -1, 110, 3, 25, 5));
        count.sumKind = SumKind::Count;
        count.format = QStringLiteral("#,0 lotes");
        count.alignment = Qt::AlignRight;
        summary.add(Element::sum(QStringLiteral("PecasGeral"), QStringLiteral("PECAS"), -1, 137, 3, 18, 5))
            .withFormat(QStringLiteral("#,0"))
            .withAlignment(Qt::AlignRight)
            .withFont(font(9, true));
        summary.add(Element::sum(QStringLiteral("PesoGeral"), QStringLiteral("PESO"), -1, 157, 3, 33, 5))
            .withFormat(kWeightFormat)
            .withAlignment(Qt::AlignRight)
            .withFont(font(9, true));
    }
};

Listing& listing() {
    static Listing l;
    return l;
}

Grouped& grouped() {
    static Grouped g;
    return g;
}

void setCounters(benchmark::State& state, int pages, double peakHeap) {
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_heap_MB"] = peakHeap / (1024.0 * 1024.0);
}

// generate, then every page painted at screen resolution into one reused image.
void screenPages(benchmark::State& state, Report& report, int expectedPages) {
    const double scale = kScreenDpi / 25.4;
    int pages = 0;
    double peakHeap = 0;
    for (auto _ : state) {
        HeapPeak heap;
        {
            ReportEngine engine(report, brazil());
            pages = engine.generate();
            const QSizeF mm = engine.pageSizeMm();
            QImage image(qRound(mm.width() * scale), qRound(mm.height() * scale),
                         QImage::Format_ARGB32_Premultiplied);
            for (int i = 0; i < pages; ++i) {
                image.fill(Qt::white);
                QPainter painter(&image);
                engine.paintPage(painter, i, scale);
            }
            benchmark::DoNotOptimize(image.constBits());
        }
        peakHeap = std::max(peakHeap, heap.stop());
    }
    if (expectedPages > 0 && pages != expectedPages)
        state.SkipWithError("the listing did not come out at its expected page count");
    setCounters(state, pages, peakHeap);
}

// writePdf on a fresh engine: it generates, then paints every page into the file.
void pdfPages(benchmark::State& state, Report& report, int expectedPages) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
    int pages = 0;
    double peakHeap = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        HeapPeak heap;
        {
            ReportEngine engine(report, brazil());
            if (!writePdf(engine, file)) {
                state.SkipWithError("the PDF could not be written");
                return;
            }
            pages = engine.pageCount();
        }
        peakHeap = std::max(peakHeap, heap.stop());
        state.PauseTiming();
        bytes = QFileInfo(file).size();
        QFile::remove(file);
        state.ResumeTiming();
    }
    if (expectedPages > 0 && pages != expectedPages)
        state.SkipWithError("the listing did not come out at its expected page count");
    setCounters(state, pages, peakHeap);
    state.counters["pdf_KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["pdf_bytes_per_page"] = pages > 0 ? static_cast<double>(bytes) / pages : 0.0;
}

void BM_Listing1000PagesScreen(benchmark::State& state) {
    screenPages(state, listing().report, kListingPages);
}
BENCHMARK(BM_Listing1000PagesScreen)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

void BM_Listing1000PagesPdf(benchmark::State& state) {
    pdfPages(state, listing().report, kListingPages);
}
BENCHMARK(BM_Listing1000PagesPdf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

void BM_Grouped10kRowsScreen(benchmark::State& state) {
    screenPages(state, grouped().report, 0);
}
BENCHMARK(BM_Grouped10kRowsScreen)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_Grouped10kRowsPdf(benchmark::State& state) {
    pdfPages(state, grouped().report, 0);
}
BENCHMARK(BM_Grouped10kRowsPdf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
