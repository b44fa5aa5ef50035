// The filter command on the lot list: criteria typed into the filter dialog's rows as a user does
// (through the pop-up menu's "Filtro", the lot screen hides the button) narrow the list on the
// database, on any of the lot query's columns, the computed ones included; the newest sequence stays
// first and a re-query (Localiza, a check box, the company) keeps the filter.

#include "C_FiltroGlobal2.h"
#include "DBCtrlGrid.h"
#include "lot_screen_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace tavro;
using framework::TDBCtrlGrid;
using framework::TF_FiltroGlobal2;
using tavro::test::LotScreenTest;

namespace {

struct Criterio {
    const char* conector;
    const char* campo;
    const char* operador;
    const char* valor1;
    const char* valor2;
};

// Chooses an item of a row's combo box through its drop-down list: a click opens it, the arrow keys
// reach the item, Enter takes it.
void escolhe(TDBCtrlGrid* linhas, int coluna, const QString& item) {
    QTest::mouseClick(linhas->Control(0, coluna), Qt::LeftButton);
    auto* combo = qobject_cast<QComboBox*>(linhas->Control(0, coluna));
    ASSERT_NE(combo, nullptr);
    QAbstractItemView* lista = combo->view();
    ASSERT_TRUE(lista->isVisible()) << item.toStdString();
    const int posicao = combo->findText(item);
    ASSERT_GE(posicao, 0) << item.toStdString();
    QTest::keyClick(lista, Qt::Key_Home);
    for (int i = 0; i < posicao; ++i)
        QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), item);
}

void digita(TDBCtrlGrid* linhas, int coluna, const char* texto) {
    QTest::mouseClick(linhas->Control(0, coluna), Qt::LeftButton);
    QWidget* caixa = linhas->Control(0, coluna);
    ASSERT_TRUE(caixa->hasFocus());
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(caixa, QString::fromLatin1(texto));
}

class LotFilter : public LotScreenTest {
protected:
    // The list over three days and every situation: the four lots of company 1.
    lots::TF_SeparacaoLotes* listaCompleta() {
        auto* list = showList();
        list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
        list->edtPeriodoFin->SetDate(QDate(2026, 12, 16));
        list->chkFechados->click(); // runs the query again
        return list;
    }

    // "Filtro" from the pop-up menu; the dialog's rows are cleared and the criteria typed in, the
    // last first (a new row goes before the current one), then OK.
    void filtra(lots::TF_SeparacaoLotes* list, const std::vector<Criterio>& criterios) {
        ui::testing::whileModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            TDBCtrlGrid* linhas = d->DBCtrlGrid1;
            while (linhas->RecordCount() > 0)
                QTest::mouseClick(d->DBNavigator1Delete, Qt::LeftButton);
            for (auto c = criterios.rbegin(); c != criterios.rend(); ++c) {
                QTest::mouseClick(d->DBNavigator1Insert, Qt::LeftButton);
                ASSERT_EQ(linhas->CurrentRow(), 0);
                if (QString::fromLatin1(c->conector) != QLatin1String("E"))
                    escolhe(linhas, 0, QString::fromLatin1(c->conector));
                escolhe(linhas, 1, QString::fromLatin1(c->campo));
                escolhe(linhas, 2, QString::fromLatin1(c->operador));
                digita(linhas, 3, c->valor1);
                if (*c->valor2)
                    digita(linhas, 4, c->valor2);
            }
            d->B_OK1->click();
        });
        list->Filtro1->trigger();
        EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
    }

    ui::testing::DialogRecorder dialogs;
};

TEST_P(LotFilter, EachCriterionLeavesItsLotsNewestFirst) {
    auto* list = listaCompleta();
    ASSERT_FALSE(list->B_Filtro->isVisible());
    ASSERT_EQ(listed(list), (std::vector<int>{1004, 1001, 1000, 1002}));
    struct Caso {
        std::vector<Criterio> criterios;
        std::vector<int> lotes;
    };
    const Caso casos[] = {
        {{{"E", "CODIGO_PRODUTO", "IGUAL", "100100", ""}}, {1000, 1002}},
        {{{"E", "PESO_LIMITE_LOTE", "MAIOR", "850", ""}}, {1004, 1000}},
        {{{"E", "DATA_LOTE", "IGUAL", "15/12/2026", ""}}, {1001, 1000}},
        {{{"E", "DATA_LOTE", "ENTRE", "15/12/2026", "16/12/2026"}}, {1004, 1001, 1000}},
        {{{"E", "ID_LOTE_SEPARACAO", "DENTRO", "1000,1004", ""}}, {1004, 1000}},
        // The computed columns: the printable lot number, the samples counted, the completeness.
        {{{"E", "NUMERO_LOTE", "INICIADO", "L261215-100100", ""}}, {1000}},
        {{{"E", "TOTAL_AMOSTRAS_GERADAS", "MAIOR", "0", ""}}, {1000}},
        {{{"E", "LOTE_COMPLETO", "IGUAL", "1", ""}}, {1001}},
        {{{"E", "CODIGO_PRODUTO", "IGUAL", "100200", ""}, {"OU", "SITUACAO", "IGUAL", "F", ""}},
         {1004, 1001, 1002}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.criterios.front().campo);
        filtra(list, c.criterios);
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(listed(list), c.lotes);
        dialogs.clear();
    }

    // A value the field cannot take still says so, and the list keeps the filter it had.
    filtra(list, {{"E", "PESO_LIMITE_LOTE", "IGUAL", "abc", ""}});
    EXPECT_EQ(dialogs.texts(), QStringList({"Erro no Critério de Seleção!"}));
    EXPECT_EQ(listed(list), (std::vector<int>{1004, 1001, 1002}));
}

TEST_P(LotFilter, ReQueryingKeepsTheFilter) {
    auto* list = listaCompleta();
    filtra(list, {{"E", "CODIGO_PRODUTO", "IGUAL", "100100", ""}});
    ASSERT_EQ(listed(list), (std::vector<int>{1000, 1002}));

    list->B_Localiza->click();
    EXPECT_EQ(listed(list), (std::vector<int>{1000, 1002}));
    list->chkFechados->click();
    EXPECT_EQ(listed(list), (std::vector<int>{1000}));
    list->chkFechados->click();
    list->cmbEmpresa->SetKeyValue(2.0);
    list->cmbEmpresaCloseUp();
    EXPECT_EQ(listed(list), (std::vector<int>{1003}));
    EXPECT_EQ(dialogs.count(), 0u);

    // The kept criterion comes back in the dialog's first row; no rows lift the filter.
    ui::testing::whileModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DBCtrlGrid1->RecordCount(), 1);
        EXPECT_EQ(d->DBComboBox1->currentText(), "CODIGO_PRODUTO");
        EXPECT_EQ(d->DBEdit1->text(), "100100");
        d->B_Cancela1->click();
    });
    list->Filtro1->trigger();
    filtra(list, {});
    list->cmbEmpresa->SetKeyValue(1.0);
    list->cmbEmpresaCloseUp();
    EXPECT_EQ(listed(list), (std::vector<int>{1004, 1001, 1000, 1002}));
}

TAVRO_ON_BOTH_BACKENDS(LotFilter);

} // namespace
