// The data-aware controls on real queries of a host database: what they show, typed text reaching
// its field before a post, staying bound across a reopening, read-only by field and dataset, the
// date editor, the drop-down list, the look-up combo keeping its list on the chosen row, the label.

#include "DBTables.h"
#include "db_controls.h"
#include "db_date_edit.h"
#include "format_settings.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QAbstractItemView>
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

    // A text the field cannot take stops the post with a message in the user's words; the text
    // stays, selected, for the user to correct.
    tavro::ui::testing::DialogRecorder dialogs;
    edit.selectAll();
    typeText(&edit, "abc");
    EXPECT_THROW(query.Post(), EAbort);
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, "Valor inválido: informe o número no formato 1.234,567");
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    EXPECT_EQ(edit.text(), "abc");
    EXPECT_EQ(edit.selectedText(), "abc");

    // Set whole, as an assistive tool or a paste does, with the workstation's thousands separator.
    edit.setText("1.053,768");
    query.Post();
    EXPECT_EQ(query.FieldByName("PESO_LIMITE_LOTE").AsFloat(), 1053.768);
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
    combo.setCurrentIndex(1); // as the keys, the list or an assistive tool set it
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

    // A row clicked in the real drop-down list: the list hides itself before the row is chosen, and
    // the close-up handler finds the chosen row already applied.
    int fechados = 0, mudancas = 0;
    combo.OnCloseUp = [&] {
        ++fechados;
        EXPECT_EQ(combo.KeyValue().toDouble(), 1);
        EXPECT_EQ(empresas.FieldByName("CODIGO_EMPRESA").AsInteger(), 1); // the list is there already
    };
    combo.OnChange = [&] { ++mudancas; };
    combo.show();
    combo.showPopup();
    QAbstractItemView* popup = combo.view();
    QTRY_VERIFY(popup->isVisible());
    const QPoint first = popup->visualRect(popup->model()->index(0, 0)).center();
    QTest::mouseMove(popup->viewport(), first);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, first);
    QTRY_COMPARE(fechados, 1);
    EXPECT_EQ(mudancas, 0) << "a choice in the list is told by the close-up alone";
    EXPECT_EQ(combo.KeyValue().toDouble(), 1);

    // Chosen without the list (code, an assistive tool, keys on the closed box): told as a change.
    combo.setCurrentIndex(1);
    EXPECT_EQ(mudancas, 1);
    EXPECT_EQ(empresas.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);
    combo.setCurrentIndex(0);
    EXPECT_EQ(fechados, 1);
    EXPECT_EQ(combo.KeyValue().toDouble(), 1);

    empresas.Close();
    empresas.Open(); // the key survives the reopening
    EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
