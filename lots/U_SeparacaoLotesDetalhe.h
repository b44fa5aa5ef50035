#pragma once
// TF_SeparacaoLotesDetalhe (form F_SeparacaoLotesDetalhe, "Detalhes Lotes de Produção"): one lot of
// the list with all its weighed pre-labels. The weight limit is typed into the list's own lot row and
// saved by "Grava" in one transaction, with the reason typed in "Motivo"; each sample mark is written
// as soon as it is clicked. Under the header the lot's weight-limit history, newest change first.
//
// A save or a mark writes only what it read: when another workstation changed the lot (or the
// pre-label) in between, nothing is written, the user is told, and the form reads the lot again,
// keeping the limit typed and the lot in edit.
//
// Above the pre-labels, "Leitura" (F2 from anywhere in the form) takes what a hand-held scanner types:
// a box's ETIQUETA or a bare pre-label key, then Enter. The grid goes to that pre-label; with
// "Marcar ao ler" ticked (kept per user) the scan also marks it as a sample, as a click in its
// "Amostra" cell does. The field empties itself for the next scan; a code of no pre-label of the lot
// is told beside it, with a beep, and changes nothing.

#include "C_DetailGrid5.h"
#include "DBTables.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace tavro::i18n {
class TsiLang;
}
namespace tavro::ui {
class TDBEdit;
class TDBText;
class TGridTableView;
} // namespace tavro::ui

namespace tavro::lots {

class TF_SeparacaoLotes;

class TF_SeparacaoLotesDetalhe : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    // The header shows the list's current lot and company: `lista` lends its data sources.
    TF_SeparacaoLotesDetalhe(ui::FormOwner* owner, TF_SeparacaoLotes* lista);
    ~TF_SeparacaoLotesDetalhe() override;

    // --- components
    QWidget* Panel1;
    QLabel* lblEmpresa;
    ui::TDBText* txtEmpresa;
    QLabel* lblData;
    ui::TDBText* txtData;
    QLabel* lblProduto;
    ui::TDBText* txtCodigo;
    ui::TDBText* txtProduto;
    QLabel* lblLote;
    ui::TDBText* txtLote;
    QLabel* lblPesoLimite;
    ui::TDBEdit* edtPesoLimite;
    QLabel* lblMotivo;
    // The reason of the limit's change, saved with it (up to 200 characters); empty at every showing.
    QLineEdit* edtMotivo;
    QLabel* lblHistorico;
    data::TQuery* Q_Historico;
    data::TDataSource* dsHistorico;
    QWidget* grdHistorico;
    ui::TGridTableView* grdHistoricoDBTableView1;
    data::TQuery* Q_PreEtiqueta;
    data::TUpdateSQL* updPreEtiqueta;
    data::TDataSource* dsPreEtiqueta;
    QWidget* pnlLeitura;
    QLabel* lblLeitura;
    QLineEdit* edtLeitura;
    QCheckBox* chkMarcarAoLer;
    // What the last scan found or why it found nothing.
    QLabel* lblMensagemLeitura;
    QWidget* grdPreEtiqueta;
    ui::TGridTableView* grdPreEtiquetaDBTableView1;
    i18n::TsiLang* siLang_F_SeparacaoLotesDetalhe;

    // --- handlers
    void Q_PreEtiquetaAfterOpen(data::TDataSet& DataSet);
    void Q_HistoricoAfterOpen(data::TDataSet& DataSet);
    // The sample cell was changed: an automatic sample keeps its mark (message, edit cancelled).
    void grdPreEtiquetaDBTableView1Column7PropertiesValidate();
    void Q_PreEtiquetaBeforePost(data::TDataSet& DataSet);
    void Q_PreEtiquetaAfterPost(data::TDataSet& DataSet);
    void B_GravaClick() override;
    // Enter in "Leitura": finds (and marks) the pre-label of the code read.
    void edtLeituraLeitura();

protected:
    void FormShow() override;
    void FormClose(ui::TCloseAction& Action) override;
    // Enter in "Leitura" ends a scan instead of moving to the next field.
    void FormKeyPress(QChar& Key) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Reads the pre-labels and the history of the list's current lot.
    void abreDetalhes();
    // Another workstation saved the lot first: the lot read again, the typed limit kept in edit.
    // False when the lot is no longer in the list (there is nothing left to edit).
    bool releLote();
    void avisaAlterado();
    void aplicaTextos();
    void aplicaSomenteLeitura();
    void avisoLeitura(const QString& texto, bool recusada);
    TF_SeparacaoLotes* lista_;
    QString usuario_;
    bool janelaRestaurada_ = false; // the remembered place and widths applied (at the first showing)
    bool validando_ = false;
    bool gravandoAmostra_ = false;
};

} // namespace tavro::lots
