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

#include <QObject>
#include <QString>
#include <QStringList>

class QIODevice;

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

} // namespace tavro::lots
