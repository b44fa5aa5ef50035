// The data-aware controls on real queries of a host database: what they show, typed text reaching
// its field before a post, staying bound across a reopening, read-only by field and dataset, the
// date editor, the drop-down list, the look-up combo keeping its list on the chosen row, the label.

#include "DBTables.h"
#include "db_controls.h"
#include "db_date_edit.h"
#include "format_settings.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "ui_testing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro::data;
using namespace tavro::ui;

namespace {

void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

class DbControls : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        database.AttachHandle(connection.handle());
        query.DatabaseName = "Data_Base";
        query.CachedUpdates = true;
        query.SQL.SetText("select id_lote_separacao, peso_limite_lote, data_lote, situacao\n"
                          "from tavro_pcp.lote_separacao where id_lote_separacao = :id");
        query.ParamByName("id").SetAsFloat(1000);
        query.AfterOpen = [](TDataSet& ds) {
            ds.FieldByName("PESO_LIMITE_LOTE").DisplayFormat = "##,###,##0.000";
        };
        source.SetDataSet(&query);
        query.Open();
    }
    void TearDown() override {
        query.Close();
        database.DetachHandle();
    }

    tavro::test::HostFixture host;
    Connection connection;
    TDatabase database;
    TQuery query;
    TDataSource source;
};

TEST_F(DbControls, EditWritesTypedTextBeforeThePostAndStaysBoundAcrossReopening) {
    TDBEdit edit;
    edit.SetDataSource(&source, "PESO_LIMITE_LOTE");
    const auto shown = [&] { return query.FieldByName("PESO_LIMITE_LOTE").DisplayText(); };
    EXPECT_EQ(edit.text(), shown());
    EXPECT_NE(edit.text(), query.FieldByName("PESO_LIMITE_LOTE").AsString()); // the display format
    EXPECT_FALSE(edit.isReadOnly());

    edit.selectAll();
    typeText(&edit, "1234");
    EXPECT_EQ(query.State(), TDataSetState::dsEdit); // typing starts the edit
    EXPECT_TRUE(edit.Modified());
    query.Post(); // no focus change: the data source's notice brings the text in first
    EXPECT_EQ(query.FieldByName("PESO_LIMITE_LOTE").AsFloat(), 1234);
    EXPECT_EQ(edit.text(), shown());

    // A text the field cannot take stops the post; the text stays for the user to correct.
    edit.selectAll();
    typeText(&edit, "abc");
    EXPECT_ANY_THROW(query.Post());
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    EXPECT_EQ(edit.text(), "abc");
    query.Cancel();
    EXPECT_EQ(edit.text(), shown());

    // Closed and opened again on another record: the fields are new, the control follows them.
    query.CancelUpdates();
    query.Close();
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(edit.isReadOnly());
    query.ParamByName("id").SetAsFloat(1001);
    query.Open();
    QApplication::processEvents(); // the display format set after the opening shows as well
    EXPECT_EQ(query.FieldByName("PESO_LIMITE_LOTE").AsFloat(), 500);
    EXPECT_EQ(edit.text(), shown());
    EXPECT_FALSE(edit.isReadOnly());
}

TEST_F(DbControls, ReadOnlyFollowsTheFieldTheDatasetAndTheControl) {
    TDBEdit edit;
    edit.SetDataSource(&source, "SITUACAO");
    EXPECT_FALSE(edit.isReadOnly());
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    edit.SetReadOnly(false);
    query.FieldByName("SITUACAO").ReadOnly = true;
    query.Edit();
    EXPECT_TRUE(edit.isReadOnly());

    query.Cancel();
    query.Close();
    query.CachedUpdates = false; // no update object either: nothing can be changed
    query.Open();
    EXPECT_TRUE(edit.isReadOnly());
    typeText(&edit, "X");
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
}

TEST_F(DbControls, DateEditEditsTheDateOnly) {
    TDBDateEdit unbound;
    unbound.SetDate(QDate(2026, 12, 15));
    EXPECT_EQ(unbound.Date(), QDate(2026, 12, 15));
    EXPECT_EQ(unbound.text(), "15/12/2026");

    TDBDateEdit edit;
    edit.SetDataSource(&source, "DATA_LOTE");
    EXPECT_EQ(edit.Date(), QDate(2026, 12, 15));
    edit.SetDate(QDate(2026, 12, 20)); // as the calendar sets it
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    query.Post();
    EXPECT_EQ(query.FieldByName("DATA_LOTE").AsDateTime(), tavro::data::wallClock(QDate(2026, 12, 20)));
}

TEST_F(DbControls, ComboWritesTheChosenItemAndLabelShowsTheDisplayText) {
    TDBComboBox combo;
    combo.SetItems({"A", "F", "I"});
    combo.SetDataSource(&source, "SITUACAO");
    EXPECT_EQ(combo.Text(), "I");
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_EQ(query.FieldByName("SITUACAO").AsString(), "F");

    TDBText label;
    label.SetDataSource(&source, "PESO_LIMITE_LOTE");
    EXPECT_EQ(label.text(), query.FieldByName("PESO_LIMITE_LOTE").DisplayText());
    query.FieldByName("PESO_LIMITE_LOTE").SetAsFloat(2);
    EXPECT_EQ(label.text(), query.FieldByName("PESO_LIMITE_LOTE").DisplayText());
    EXPECT_TRUE(label.text().startsWith("2"));
}

TEST_F(DbControls, LookupComboKeepsItsListOnTheChosenRow) {
    TQuery empresas;
    empresas.DatabaseName = "Data_Base";
    empresas.SQL.SetText(
        "select codigo_empresa, razao_social from tavro_fis.empresa order by codigo_empresa");
    TDataSource dsEmpresas;
    dsEmpresas.SetDataSet(&empresas);
    empresas.Open();
    TDBLookupComboBox combo;
    combo.SetListSource(&dsEmpresas, "CODIGO_EMPRESA", "RAZAO_SOCIAL");
    ASSERT_GE(combo.count(), 2);

    combo.SetKeyValue(2);
    EXPECT_EQ(combo.KeyValue().toDouble(), 2);
    EXPECT_EQ(empresas.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);
    EXPECT_EQ(combo.currentText(), empresas.FieldByName("RAZAO_SOCIAL").AsString());

    combo.SetKeyValue(99); // not in the list: nothing shown, the list stays where it stood
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_FALSE(combo.KeyValue().isValid());
    EXPECT_EQ(empresas.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);

    int fechados = 0;
    combo.OnCloseUp = [&] {
        ++fechados;
        EXPECT_EQ(empresas.FieldByName("CODIGO_EMPRESA").AsInteger(), 1); // the list is there already
    };
    combo.setCurrentIndex(0);
    combo.hidePopup();
    EXPECT_EQ(fechados, 1);
    EXPECT_EQ(combo.KeyValue().toDouble(), 1);

    empresas.Close();
    empresas.Open(); // the key survives the reopening
    EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
