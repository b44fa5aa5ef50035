#pragma once
// The reports of the production-lot list.
//
// "Pendências": the band report "Lotes de Produção - Amostras Pendentes" of one lot - its pre-labels
// marked as samples, with box, draw position, collection date and storage place - on the query
// Q_Relatorio through the pipeline PipelineRelatorio. The list screen calls ExibePendencias with its
// filters and current lot; the components live on the list form (created there on first use).
//
//     void TF_SeparacaoLotes::btnPendenciasClick() {
//         ExibePendencias(this, {MainTable->FieldByName("ID_LOTE_SEPARACAO").AsFloat(),
//                                edtProduto->text(), edtOrdemProducao->Value()});
//     }
//
// Without a screen (the host's export) the same report is written as PDF or as CSV:
//
//     TRelatorioPendencias relatorio;
//     relatorio.AbreRelatorio({lote, "0", 0});
//     relatorio.ExportaPDF("pendencias.pdf");
//
// CSV files are UTF-8 with a byte-order mark, ';' between fields, fields quoted as RFC 4180 asks
// (a field holding ';', '"', a line break or a leading/trailing space is quoted, quotes doubled),
// lines ended by CR LF.

#include "DBTables.h"
#include "query_data_source.h"
#include "report.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace tavro::framework {
class TF_Listagem5;
}
namespace tavro::ui {
class TForm;
class TGridTableView;
} // namespace tavro::ui

namespace tavro::lots {

// What the pending-samples report lists: the samples of one lot, narrowed by the list's
// production-order and product filters.
struct FiltroPendencias {
    double ID_LOTE_SEPARACAO = 0;                 // key of the list's current lot
    QString CODIGO_PRODUTO = QStringLiteral("0"); // product filter; "0" or blank = every product
    double ID_TABELA_PCP = 0;                     // production-order filter; 0 = every order
};

// The report's components: query, data source, pipeline and band report.
class TRelatorioPendencias : public QObject {
    Q_OBJECT
public:
    explicit TRelatorioPendencias(QObject* parent = nullptr);
    ~TRelatorioPendencias() override;

    data::TQuery Q_Relatorio;
    data::TDataSource DS_Relatorio;
    report::QueryDataSource PipelineRelatorio;
    report::Report ppRelatorio;

    // Closes Q_Relatorio, sets its parameters from the filter and opens it. Database errors
    // propagate (the error translator reports them).
    void AbreRelatorio(const FiltroPendencias& filtro);

    // Before each group header: the header shows only for a group with a description.
    void ppGroupHeaderBand1BeforePrint(report::Band& band);

    // The barcodes the puller scans (on by default): the lot's number in the header and each
    // sample's ETIQUETA under its line. Off, the sheet prints as it did before them (one line per
    // sample).
    void ImprimeCodigos(bool imprime);
    bool ImprimeCodigos() const;

    // The report of the open query as PDF; false when the file cannot be written.
    bool ExportaPDF(const QString& fileName);
    // The rows of the open query as CSV: the group description and the detail band's fields, as
    // the report prints them. Throws when the device cannot be written.
    void ExportaCSV(QIODevice& device);
    // The header line of the CSV: the group description column, then the detail captions.
    static QStringList ColunasCSV();
};

// The components on the form, created (owned by it) on first use.
TRelatorioPendencias& RelatorioPendencias(ui::TForm* form);

// "Pendências": opens the report for the lot and filters and shows it in TF_Preview, owned by the
// form and released afterwards, also when showing it fails.
void ExibePendencias(ui::TForm* form, const FiltroPendencias& filtro);

// CSV of a grid as the screen shows it: the captions of its shown columns, then one line per row of
// its dataset with each cell's display text. The dataset's current row is kept. Throws when the
// device cannot be written.
void ExportaGradeCSV(ui::TGridTableView& grid, QIODevice& device);

// One CSV line (fields quoted where needed, CR LF at the end).
QString LinhaCSV(const QStringList& campos);

// ---- export without the screen (the host's --export-lots and --export-pending)

enum class FormatoExportacao { PDF, CSV };

// The filters of the lot list; the company is the session's current one, as when the screen opens.
struct FiltroLotes {
    std::optional<QDate> DATA_INICIAL; // none = the server's date, as the screen starts
    std::optional<QDate> DATA_FINAL;
    double ID_TABELA_PCP = 0;                     // 0 = every order
    QString CODIGO_PRODUTO = QStringLiteral("0"); // "0" = every product
    QString SITUACOES = QStringLiteral("AI");     // the ticked situations: letters of A, F, I
};

// A refusal of the export: the screen's own message for a filter it does not accept, or a file
// that cannot be written.
class ErroExportacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lot list as the screen shows it for the filters - the screen built hidden, its filters set
// and checked as the user's would be, its lot query run - written as the screen's listing ("Listagem
// Lotes de Produção", PDF) or as the grid's rows (CSV). Needs the module loaded and synchronised.
void ExportaLotes(const FiltroLotes& filtro, const QString& fileName, FormatoExportacao formato);
// The screen's listing for the filters, handed to `usa` while the screen (and its lot query) lives.
void ComListagemLotes(const FiltroLotes& filtro, const std::function<void(framework::TF_Listagem5&)>& usa);
// Refuses, with the list screen's messages, a production order or a product that the screen would
// refuse: an order that is not one of the lot's company, a product that is not registered.
void ConfereFiltrosPendencias(const FiltroPendencias& filtro);
// The pending-samples report of the lot as PDF, or its rows as CSV; its filters checked first.
void ExportaPendencias(const FiltroPendencias& filtro, const QString& fileName, FormatoExportacao formato);

} // namespace tavro::lots
