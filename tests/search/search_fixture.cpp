/*
 * Fills the host database through its admin connection, then attaches a separate connection under
 * the name the dialogs' queries use. Teardown goes the other way: forms are freed first and the
 * handle is detached afterwards, so no dialog outlives its database. The helpers bring a window to
 * the front for key presses and read one column of a dataset as text.
 */
#include "search_fixture.h"

#include "lot_fixture.h"
#include "ui_testing.h"

#include <QTest>

namespace tavro::test {

void SearchFixture::SetUp() {
    insertLotFixture(host.admin());
    data::Connection::borrow(host.admin()).exec(R"SQL(
INSERT INTO "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, UTILIZA_PRE_PESAGEM, ATIVO) VALUES
  (20, 'P1', 'Carne de Ação', 1, 'S'),
  (21, 'P2', 'CORAÇÃO DE FRANGO', 1, 'S'),
  (22, 'P3', 'Água D''Ouro', 1, 'N'),
  (23, 'P4', 'Gordura 50%', 1, 'S'),
  (24, 'P5', 'Corte A_B', 1, 'N'),
  (25, 'P6', 'Pasta C:\X', 1, 'S');
)SQL");
    connection = host.connect();
    database.DatabaseName = QStringLiteral("Data_Base");
    database.AttachHandle(connection.handle());
}

void SearchFixture::TearDown() {
    ui::testing::clearModalActions();
    for (ui::TForm* form : forms_)
        form->Free();
    database.DetachHandle();
}

void SearchFixture::activate(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 2000));
}

QStringList SearchFixture::column(data::TDataSet& dataSet, int index) {
    QStringList values;
    // A closed dataset gives an empty list, just like an open one without rows.
    if (!dataSet.Active())
        return values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.Fields(index).AsString();
    dataSet.First();
    return values;
}

} // namespace tavro::test
