#pragma once
// TF_Listagem5: the listing the print command of a browse form generates from its grid. One
// report column per shown grid column - a bold title in ColumnHeaderBand1 and a data field in
// DetailBand1 - placed left to right with 10 pixels between them. Columns that overflow a portrait
// page turn it to landscape (the footer's date and page items move 328 pixels right); a column
// that does not fit even then is left out and the next one is still tried.
//
//     auto* listagem = new TF_Listagem5(qApp);
//     listagem->CriaRelatorio(cxGridTV);
//     listagem->QRLabel1().text = "Listagem Lotes de Produção";
//     listagem->Preview();
//     delete listagem;
//
// The rows print in the data set's own order, read when the report is generated; the data set's
// current record is back where it was when the listing is freed.

#include "U_Relatorio_Default5.h"
#include "query_data_source.h"

#include <functional>
#include <memory>

namespace tavro::data {
class TDataSet;
}
namespace tavro::ui {
class FormOwner;
class TDBGrid;
class TGridTableView;
class TGridBandedTableView;
} // namespace tavro::ui

namespace tavro::framework {

class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* parent = nullptr);
    ~TF_Listagem5() override;

    report::Band& ColumnHeaderBand1() { return *report_.columnHeader; }
    report::Band& DetailBand1() { return *report_.detail; }

    // The columns the grid shows, in grid order, numbers on the right.
    void CriaRelatorio(ui::TDBGrid* Grid);
    // The columns the view shows, in view order, aligned as the view shows them.
    void CriaRelatorio(ui::TGridTableView* cxGridTV);
    // The visible columns of the banded view, in view order.
    void CriaRelatorio(ui::TGridBandedTableView* cxGridBDTV);

    data::TDataSet* DataSet() const { return dataSet_; }

    // Shows the report in the preview form, modally.
    void Preview(ui::FormOwner* owner = nullptr);
    // Writes the report to a PDF file; false when the file cannot be written.
    bool ExportaPDF(const QString& fileName);

    // The listing's title: the prefix ("Listagem", "Listado", "Report") and the screen's caption,
    // one blank between them whatever the translation carries.
    static QString Titulo(const QString& prefixo, const QString& caption);
    // One more column after the last one kept (a column of the data set the grid does not show).
    void AdicionaColuna(const QString& titulo, int largura, const QString& campo, Qt::Alignment alinhamento,
                        Qt::Alignment alinhamentoTitulo, const QString& formato = {});
    // One line under the title telling what is listed; empty = none.
    void Descricao(const QString& texto);
    // A closing line: the number of rows (`contagem` with "%1" for it) under the first column and
    // the sums of the named fields under their columns, in their formats.
    void AdicionaTotais(const QString& contagem, const QStringList& camposSomados);
    // Under each row's texts, the field's value as a Code 128 barcode to scan, from the left of the
    // column showing the field (the band's left when none does); the rows grow by its height.
    void AdicionaCodigoDeBarras(const QString& campo);

    // What a screen adds to the listings of its table views (what is listed, totals, columns the
    // grid shows otherwise than by text): run after the view's columns are placed.
    using Complemento = std::function<void(TF_Listagem5&, ui::TGridTableView&)>;
    static void RegistraComplemento(Complemento complemento);

private:
    void setDataSet(data::TDataSet* dataSet);
    void adicionaColunasVisiveis(ui::TGridTableView& view);

    data::TDataSet* dataSet_ = nullptr;
    std::unique_ptr<report::QueryDataSource> source_;
    int home_ = 0;
    int columns_ = 0;
};

} // namespace tavro::framework
