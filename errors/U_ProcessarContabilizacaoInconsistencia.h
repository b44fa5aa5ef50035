#pragma once
// TF_ProcessarContabilizacaoInconsistencia (form F_ProcessarContabilizacaoInconsistencia,
// "Inconsistências Contábeis"): the accounting inconsistencies the database recorded for one
// rejected operation, in a grid, and their printed list "Relação Inconsistências Contabilização"
// headed with the current company and the day. The error translator creates it for one error,
// shows it when there is something to list and releases it afterwards.

#include "C_Form5.h"
#include "TDataSource.h"
#include "TQuery.h"
#include "query_data_source.h"
#include "report.h"

#include <QString>

#include <memory>

class QToolButton;

namespace tavro::ui {
class TGridTableView;
class TGridColumn;
} // namespace tavro::ui

namespace tavro::errors {

class TF_ProcessarContabilizacaoInconsistencia : public framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(ui::FormOwner* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    data::TQuery* Q_Inconsistencia;
    data::TDataSource* DS_Inconsistencia;
    QToolButton* B_Imprime;
    ui::TGridTableView* cxGrid1;
    ui::TGridColumn* cxGrid1DBTableView1CODIGO_EMPRESA;
    ui::TGridColumn* cxGrid1DBTableView1DATA;
    ui::TGridColumn* cxGrid1DBTableView1CHAVE;
    ui::TGridColumn* cxGrid1DBTableView1ESPECIE;
    ui::TGridColumn* cxGrid1DBTableView1DOCUMENTO;
    ui::TGridColumn* cxGrid1DBTableView1DESCRICAO;

    // The printed list, on the pipeline Q_Relatorio (the rows of Q_Inconsistencia).
    report::Report Relatorio;
    std::unique_ptr<report::QueryDataSource> Q_Relatorio;

    // Fills the company and period labels of the report's header.
    void RelatorioBeforePrint();
    // The print dialog, then the printer; cancelling the dialog prints nothing.
    void B_ImprimeClick();

    const QString& EmpresaContabil() const { return sEmpresaContabil; }
    const QString& PeriodoContabil() const { return sPeriodoContabil; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void CriaRelatorio();

    QString sEmpresaContabil;
    QString sPeriodoContabil;
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace tavro::errors
