/*
 * Gives framework tests a list form, a detail form and a fixture that runs both against a real
 * host database. The list queries the lots of company 1 and carries the update and delete
 * statements; the detail has no query and edits the list's current row through the data source
 * passed to it. The fixture fills the database, attaches a user's connection under a database name
 * and, at the end, destroys the forms before detaching it. Tests change rights and read results
 * through a separate administrator's connection, so they see what the forms really stored.
 */
#pragma once
// A small browse screen and detail screen over the lot table of a real host database, built the way
// business screens derive from the framework: the list on TF_EntryGrid5 with a grid table view, the
// detail on TF_DetailGrid5 with data-aware edits bound to the list's DS_MainTable.

#include "C_DetailGrid5.h"
#include "C_EntryGrid5.h"
#include "C_FiltroGlobal2.h"
#include "U_Listagem5.h"
#include "db_controls.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "sqlite_db.h"
#include "ui_testing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace tavro::test {

// Lots of one company, newest id last; the marker lines close the statement.
inline const char* kListaLotes = "select *\n"
                                 "from (select l.id_lote_separacao, l.situacao, l.peso_limite_lote,\n"
                                 "             l.data_lote, l.usuario_alteracao_peso\n"
                                 "      from tavro_pcp.lote_separacao l\n"
                                 "      where l.codigo_empresa = :codigo_empresa) tmp\n"
                                 "/* Clausula WHERE */\n"
                                 "/* Clausula ORDER BY */\n"
                                 "ORDER BY \"ID_LOTE_SEPARACAO\"";

class TF_TesteLista : public framework::TF_EntryGrid5 {
public:
    explicit TF_TesteLista(ui::FormOwner* owner) : TF_EntryGrid5(owner) {
        setObjectName(QStringLiteral("F_TesteLista"));
        setCaption(QStringLiteral("Lotes Teste"));
        MainTable->SQL.SetText(QString::fromUtf8(kListaLotes));
        // The parameter comes from the statement set on the line before, so the text has to be set
        // first.
        MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        // :OLD_ID_LOTE_SEPARACAO stands for the key as it was before the edit, so the row is found
        // by its stored key. Only the limit and the user who changed it are written; a change to
        // another field would not reach the table.
        UPD_MainTable->ModifySQL.SetText(
            QStringLiteral("UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = :PESO_LIMITE_LOTE,\n"
                           "  USUARIO_ALTERACAO_PESO = :USUARIO_ALTERACAO_PESO WHERE ID_LOTE_SEPARACAO = "
                           ":OLD_ID_LOTE_SEPARACAO"));
        UPD_MainTable->DeleteSQL.SetText(QStringLiteral(
            "DELETE TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = :OLD_ID_LOTE_SEPARACAO"));
        auto* layout = new QVBoxLayout(Client());
        // Created without a data source or field; a test that needs it bound has to do that
        // itself.
        edtFiltro = new ui::TDBEdit(Client());
        edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
        layout->addWidget(edtFiltro);
        grdLote = new ui::TGridTableView(Client());
        grdLote->setObjectName(QStringLiteral("grdLoteDBTableView1"));
        grdLote->SetDataSource(DS_MainTable);
        // FieldName has to match a column of the statement above, because it is what ties the grid
        // column to the dataset.
        const auto column = [this](const char* field, const char* caption) {
            auto& c = grdLote->CreateColumn();
            c.DataBinding.FieldName = QString::fromUtf8(field);
            c.Caption = QString::fromUtf8(caption);
        };
        column("ID_LOTE_SEPARACAO", "Lote");
        column("SITUACAO", "Situação");
        column("PESO_LIMITE_LOTE", "Peso Limite");
        grdLote->EndUpdate();
        layout->addWidget(grdLote);
        // The title click orders the statement: the grid does not sort its rows as well.
        grdLote->SetSortingInMemory(false);
        // A title click is passed on to the framework's handler together with this grid, and that
        // handler changes the order in the statement. Sorting in the grid as well would put a
        // second order on top of it.
        ui::connectHandler(grdLote, &ui::TGridTableView::ColumnHeaderClick, this,
                           [this](ui::TGridColumn* c) { CliqueTituloCxGrid(grdLote, c); });
    }

    // Counted after the framework's handler has returned, so a call that ends in an exception does
    // not count.
    void B_AlteraClick() override {
        TF_EntryGrid5::B_AlteraClick();
        ++alteracoes;
    }
    // The grid is named before the framework's handler runs, as the handler itself is called
    // without one.
    void B_PrintClick() override {
        cxGridTV = grdLote;
        TF_EntryGrid5::B_PrintClick();
    }

    ui::TGridTableView* grdLote;
    ui::TDBEdit* edtFiltro;
    QString tituloListagem;
    int listagens = 0;
    int alteracoes = 0;

protected:
    // Takes the place of showing the report: it notes the title and counts the call, so a print
    // can be tested without a preview window. The title is copied because the report is only lent
    // for the call.
    void MostraListagem(framework::TF_Listagem5& listagem) override {
        tituloListagem = listagem.QRLabel1().text;
        ++listagens;
    }
};

class TF_TesteDetalhe : public framework::TF_DetailGrid5 {
public:
    // The data source has to outlive this form, since both edits stay bound to it. What is typed
    // here goes into the list's dataset, so list and detail share one edit state.
    TF_TesteDetalhe(ui::FormOwner* owner, data::TDataSource* lista) : TF_DetailGrid5(owner) {
        setObjectName(QStringLiteral("F_TesteDetalhe"));
        setCaption(QStringLiteral("Detalhe Teste"));
        auto* layout = new QHBoxLayout(Client());
        lblPesoLimite = new QLabel(QStringLiteral("Peso Limite"), Client());
        edtPesoLimite = new ui::TDBEdit(Client());
        edtPesoLimite->setObjectName(QStringLiteral("edtPesoLimite"));
        edtPesoLimite->SetDataSource(lista, QStringLiteral("PESO_LIMITE_LOTE"));
        ui::setLabelFor(lblPesoLimite, edtPesoLimite);
        lblUsuario = new QLabel(QStringLiteral("Usuário"), Client());
        edtUsuario = new ui::TDBEdit(Client());
        edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
        edtUsuario->SetDataSource(lista, QStringLiteral("USUARIO_ALTERACAO_PESO"));
        ui::setLabelFor(lblUsuario, edtUsuario);
        // Gets no data source here, so it stays unbound until a test gives it one.
        grdDetalhe = new ui::TDBGrid(Client());
        grdDetalhe->setObjectName(QStringLiteral("grdDetalhe"));
        grdDetalhe->ReadOnly = false;
        layout->addWidget(lblPesoLimite);
        layout->addWidget(edtPesoLimite);
        layout->addWidget(lblUsuario);
        layout->addWidget(edtUsuario);
        layout->addWidget(grdDetalhe);
        // The window is not shown yet. Qt remembers the choice and gives this edit the focus once
        // the window becomes active.
        edtPesoLimite->setFocus();
    }
    QLabel* lblPesoLimite;
    ui::TDBEdit* edtPesoLimite;
    QLabel* lblUsuario;
    ui::TDBEdit* edtUsuario;
    ui::TDBGrid* grdDetalhe;
};

// The host database with the lot fixture, attached as "Data_Base".
class FormFixture : public ::testing::Test {
protected:
    // The lots are inserted before the user connects. user() is called here and not in a
    // constructor, so the override of a derived fixture takes effect.
    void SetUp() override {
        insertLotFixture(host.admin());
        connection = host.connect(user());
        database.DatabaseName = QStringLiteral("Data_Base");
        database.AttachHandle(connection.handle());
    }
    // Forms go first, while the database is still attached, because their datasets work on it.
    // Events left by their destruction are handled next, and only then is the handle detached.
    void TearDown() override {
        ui::testing::clearModalActions();
        ui::Application::DestroyForms();
        QApplication::processEvents();
        database.DetachHandle();
    }
    virtual std::string user() const { return "OPERADOR"; }

    // Runs on the administrator's connection, outside the transaction of the connection under
    // test, like a change made from another workstation.
    void admin(const std::string& sql) const { data::Connection::borrow(host.admin()).exec(sql); }
    // Denies (1) or grants (0) the rights of OPERADOR.
    void direitos(int noInsert, int noUpdate, int noDelete) const {
        // All three flags are written on each call, so direitos(0, 1, 0) denies updates and at the
        // same time grants inserts and deletes again.
        admin("UPDATE \"TAVRO.USUARIO\" SET NO_INSERT = " + std::to_string(noInsert) +
              ", NO_UPDATE = " + std::to_string(noUpdate) + ", NO_DELETE = " + std::to_string(noDelete) +
              " WHERE USUARIO = 'OPERADOR'");
    }
    // A value read straight from the database.
    std::string valor(const std::string& sql) const {
        // Tells a missing row ("<nenhuma linha>") from a NULL value ("NULL"). Reals are printed
        // without padding, so 950.0 reads "950".
        data::Statement statement(host.admin(), sql);
        if (!statement.step())
            return "<nenhuma linha>";
        const data::SqlValue v = statement.column(0);
        if (const auto* i = std::get_if<std::int64_t>(&v))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&v))
            return QString::number(*d, 'g', 15).toStdString();
        if (const auto* t = std::get_if<std::string>(&v))
            return *t;
        return "NULL";
    }

    // Members are destroyed in reverse order, so the host database outlives the connection and the
    // attached database declared after it.
    HostFixture host;
    data::Connection connection;
    data::TDatabase database;
    ui::testing::DialogRecorder dialogs;
};

} // namespace tavro::test
