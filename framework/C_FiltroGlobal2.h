#pragma once
// TF_FiltroGlobal2: the filter dialog behind the filter command of the browse form. The user writes
// criterion rows (connector "E"/"OU", a field of the browse query, an operator word and one or two
// values); on OK the rows become the WHERE section after the "/* Clausula WHERE */" marker line of
// the browse query's statement, the rewritten statement is tried with a condition that returns no
// rows, and only when that succeeds does the browse query take it and open again.
//
// The rows are edited in place in a repeating-row panel (DBCtrlGrid1, eight rows in view): the
// current row holds DBComboBox3 (connector), DBComboBox1 (field), DBComboBox2 (operator), DBEdit1
// and DBEdit2 (the values); the other rows show their criteria in copies named with the row number.
//
// Every value is written as a literal of its field's type: text between single quotes with inner
// quotes doubled, dates as TO_DATE('dd/mm/yyyy', 'DD-MM-YYYY'), numbers only when they are numbers,
// "DENTRO" lists only of such literals; anything else makes the selection invalid, so nothing a user
// types can change what the statement does beyond the condition.
//
//     auto* dialog = ui::TForm::Create<TF_FiltroGlobal2>(this);
//     CopiaRegistros(*dialog->Q_Criterio, *Q_Criterio_Filtro2); // the criteria kept by the caller
//     dialog->Filtro(*MainTable);
//     if (dialog->OK) CopiaRegistros(*Q_Criterio_Filtro2, *dialog->Q_Criterio);
//     dialog->Release();

#include "C_ToolBar.h"
#include "DBTables.h"
#include "ui_form.h"

#include <QLabel>
#include <QToolButton>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tavro::ui {
class TDBComboBox;
class TDBEdit;
} // namespace tavro::ui

namespace tavro::framework {

class TDBCtrlGrid;

// One criterion row as the user wrote it.
struct TCriterio {
    QString Conector;
    QString Campo;
    QString Operador;
    QString Valor1;
    QString Valor2;
};

// A date value that is no date (the user is told the valid form).
class EDataInvalida : public std::runtime_error {
public:
    EDataInvalida() : std::runtime_error("Data Inválida!") {}
};

// The operator words, in the order the operator list shows them.
const QStringList& OperadoresFiltro();
// What the operators show, in the same order, in the module's language.
QStringList NomesOperadoresFiltro();
// A value as an SQL literal of a field of that type: nullopt when it is not one (raises
// EDataInvalida for a date field and a value that is no date).
std::optional<QString> LiteralFiltro(data::TFieldType type, const QString& value);
// The line of one criterion (`primeiro`: the first row, without connector); nullopt when a value
// is rejected or the operator is unknown.
std::optional<QString> CondicaoFiltro(const TCriterio& criterio, bool primeiro, data::TFieldType type);

class TF_FiltroGlobal2 : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(ui::FormOwner* owner = nullptr);
    ~TF_FiltroGlobal2() override;

    data::TQuery* Q_Criterio;
    data::TUpdateSQL* Upd_Criterio;
    data::TDataSource* DS_Criterio;
    data::TQuery* QryTeste;

    TToolBarPanel* Panel_ToolBar;
    QToolButton* B_OK1;
    QToolButton* B_Cancela1;
    QLabel* lblTitulo;
    QLabel* lblCampo;
    QLabel* lblOperador;
    QLabel* lblValor;
    QToolButton* DBNavigator1Insert;
    QToolButton* DBNavigator1Delete;
    // The criterion rows, eight in view; the controls below edit the current row in place.
    TDBCtrlGrid* DBCtrlGrid1;
    ui::TDBComboBox* DBComboBox3;
    ui::TDBComboBox* DBComboBox1;
    ui::TDBComboBox* DBComboBox2;
    ui::TDBEdit* DBEdit1;
    ui::TDBEdit* DBEdit2;

    // True when the last Filtro applied a new filter.
    bool OK = false;

    // Shows the dialog modally; on OK with a valid selection rewrites and reopens MTable (open).
    void Filtro(data::TQuery& MTable);

    // --- handlers
    virtual void B_OK1Click();
    virtual void B_Cancela1Click();
    virtual void Q_CriterioAfterInsert(data::TDataSet& DataSet);
    virtual void DBComboBox2Change();
    virtual void DBEdit1Click();
    virtual void DBEdit2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool TestaCriterio(data::TQuery& query);
    // Builds S (with the WHERE section) from the rows; false when a value was rejected.
    bool EscreveCondicoes(data::TQuery& MTable, QStringList& S);
    QString Operador() const;

    std::vector<data::Variant> ParametersValues;
    std::vector<data::TFieldType> ParametersTypes;
    QString CampoDefault;
};

} // namespace tavro::framework
