#pragma once
// TF_SeparacaoLotes (form F_SeparacaoLotes, "Lotes de Produção"): the production lots of one
// company, narrowed by lot date, production order, product and situation, each row coloured by its
// situation. "Altera" (or a double click) opens the lot in TF_SeparacaoLotesDetalhe to change its
// weight limit and mark its samples; "Pendências" shows the pending samples of an inconsistent lot;
// "Imprime" prints the list.

#include "C_EntryGrid5.h"
#include "DBTables.h"
#include "db_date_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::i18n {
class TsiLang;
}
namespace tavro::ui {
class TDBLookupComboBox;
class TGridTableView;
struct TGridCustomDrawCell;
} // namespace tavro::ui
namespace tavro::framework {
class TNumEdit;
}

namespace tavro::lots {

class TF_SeparacaoLotesDetalhe;

class TF_SeparacaoLotes : public framework::TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_SeparacaoLotes(ui::FormOwner* owner = nullptr);
    ~TF_SeparacaoLotes() override;

    // --- components
    data::TQuery* Q_Empresa;
    data::TDataSource* DS_Empresa;
    QWidget* Panel1;
    QLabel* lblEmpresaCaption;
    ui::TDBLookupComboBox* cmbEmpresa;
    QLabel* lblDataCaption;
    ui::TDBDateEdit* edtPeriodoIni;
    ui::TDBDateEdit* edtPeriodoFin;
    QLabel* lblOrdemProducaoCaption;
    framework::TNumEdit* edtOrdemProducao;
    QToolButton* btnOrdemProducao;
    QLabel* lblOrdemProducao;
    QLabel* lblProdutoCaption;
    QLineEdit* edtProduto;
    QToolButton* btnProduto;
    QLabel* lblProduto;
    QCheckBox* chkAbertos;
    QCheckBox* chkFechados;
    QCheckBox* chkInconsistentes;
    QToolButton* btnPendencias;
    QWidget* grdLoteSeparacao;
    ui::TGridTableView* grdLoteSeparacaoDBTableView1;
    i18n::TsiLang* siLang_F_SeparacaoLotes;

    // The lot detail, owned by this form: created when a lot is opened first (null until then).
    TF_SeparacaoLotesDetalhe* F_SeparacaoLotesDetalhe = nullptr;
    TF_SeparacaoLotesDetalhe* Detalhe();

    // --- handlers
    void B_LocalizaClick() override;
    void B_AlteraClick() override;
    void B_PrintClick() override;
    void MainTableAfterOpen(data::TDataSet& DataSet) override;
    void MainTableAfterScroll(data::TDataSet& DataSet);
    void MainTableBeforePost(data::TDataSet& DataSet);
    void btnPendenciasClick();
    void chkFechadosClick();
    void chkAbertosClick();
    void chkInconsistentesClick();
    void cmbEmpresaCloseUp();
    void edtOrdemProducaoExit();
    void edtOrdemProducaoKeyDown(int Key);
    void btnOrdemProducaoClick();
    void edtProdutoExit();
    void btnProdutoClick();
    void grdLoteSeparacaoDBTableView1CustomDrawCell(ui::TGridCustomDrawCell& cell);
    void grdLoteSeparacaoDBTableView1DblClick();

    // The company the list shows: the company row the company list stands on.
    double EmpresaSelecionada() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void montaFiltros();
    void montaGrade();
    void aplicaTextos();
    void ativaPendencias();
    QString todos() const;
    // The database user the screen was shown to, whose settings it keeps.
    QString usuario_;
};

extern TF_SeparacaoLotes* F_SeparacaoLotes;

} // namespace tavro::lots
