#pragma once
// TF_SeparacaoLotesDetalhe (form F_SeparacaoLotesDetalhe, "Detalhes Lotes de Produção"): one lot of
// the list with all its weighed pre-labels. The weight limit is typed into the list's own lot row and
// saved by "Grava" in one transaction; each sample mark is written as soon as it is clicked.

#include "C_DetailGrid5.h"
#include "DBTables.h"

#include <QLabel>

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
    data::TQuery* Q_PreEtiqueta;
    data::TUpdateSQL* updPreEtiqueta;
    data::TDataSource* dsPreEtiqueta;
    QWidget* grdPreEtiqueta;
    ui::TGridTableView* grdPreEtiquetaDBTableView1;
    i18n::TsiLang* siLang_F_SeparacaoLotesDetalhe;

    // --- handlers
    void Q_PreEtiquetaAfterOpen(data::TDataSet& DataSet);
    // The sample cell was changed: an automatic sample keeps its mark (message, edit cancelled).
    void grdPreEtiquetaDBTableView1Column7PropertiesValidate();
    void Q_PreEtiquetaBeforePost(data::TDataSet& DataSet);
    void Q_PreEtiquetaAfterPost(data::TDataSet& DataSet);
    void B_GravaClick() override;

protected:
    void FormShow() override;

private:
    void aplicaTextos();
    void aplicaSomenteLeitura();
    QString usuario_;
    bool validando_ = false;
    bool gravandoAmostra_ = false;
};

} // namespace tavro::lots
