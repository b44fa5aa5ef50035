// The search dialogs' sizes and their grids' columns: each dialog opens at its client size, and each
// column shows its whole title and the whole of the values on the first screen, within the grid's
// width.

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "search_fixture.h"
#include "ui_testing.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

using namespace tavro::search;
using tavro::ui::testing::whileModal;

namespace {

// A long description beyond any dialog's width, on a product past the first screen.
const char* kProdutosLongos = "select pr.codigo_produto \"Código\", pr.descricao \"Descrição\", "
                              "pr.sequencial_produto \"Sequencial do produto\" from tavro_ven.produto pr "
                              "union all select 'ZZ', rpad('Uma descrição muito longa', 200, ' longa'), 99 "
                              "from dual order by 3";

struct ColumnFit {
    QString title;
    int width = 0;
    int titleNeeds = 0; // the title's own width
    int valuesNeed = 0; // the widest value on the first screen
    int room = 0;       // the grid's width for its columns
};

// What each shown column of a grid gets and needs, measured as the view measures a header section
// and a cell.
std::vector<ColumnFit> fit(QTableView* grid) {
    std::vector<ColumnFit> fits;
    auto* view = static_cast<QAbstractItemView*>(grid);
    const int shownRows = std::min(grid->model()->rowCount(),
                                   grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize());
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        ColumnFit f;
        f.title = grid->model()->headerData(c, Qt::Horizontal).toString();
        f.width = grid->columnWidth(c);
        f.titleNeeds = grid->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < shownRows; ++r)
            f.valuesNeed = std::max(f.valuesNeed, view->sizeHintForIndex(grid->model()->index(r, c)).width());
        f.room = grid->viewport()->width();
        // A value wider than the grid is cut at the grid's width, less room for a vertical scroll
        // bar.
        f.valuesNeed = std::min(
            f.valuesNeed, f.room - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
        fits.push_back(f);
    }
    return fits;
}

void expectFits(const std::vector<ColumnFit>& fits, const char* dialog) {
    ASSERT_FALSE(fits.empty()) << dialog;
    for (const ColumnFit& f : fits) {
        const std::string context = std::string(dialog) + " \"" + f.title.toStdString() + '"';
        EXPECT_LE(f.width, f.room) << context << ": within the grid's width";
        EXPECT_GE(f.width, std::min(f.titleNeeds, f.room)) << context << ": the whole title";
        EXPECT_GE(f.width, std::min(f.valuesNeed, f.room)) << context << ": the whole of each value shown";
    }
}

class SearchLayout : public tavro::test::SearchFixture {};

TEST_F(SearchLayout, TheWordSearchDialogOpensAtItsSizeWithItsColumnsFittingTitlesAndValues) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    for (const char* statement : {tavro::test::kOrdens, kProdutosLongos}) {
        QSize size;
        std::vector<ColumnFit> opened;
        std::vector<ColumnFit> searched;
        whileModal([&](QWidget*) {
            size = d->size();
            opened = fit(d->DBGrid1);
            d->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
            d->Word_Search->setText(QStringLiteral("o"));
            d->B_Localiza->click();
            searched = fit(d->DBGrid1);
            d->B_Cancela->click();
        });
        d->Open(QString::fromUtf8(statement), 1, 2, 3, pgWordSearch, QString());
        EXPECT_EQ(size, QSize(540, 438)) << statement;
        expectFits(opened, statement);
        expectFits(searched, statement);
    }
}

TEST_F(SearchLayout, TheReportSearchOpensAtItsSizeWithItsColumnsFittingTitlesAndValues) {
    auto* d = dialog<TF_PesquisaGlobal5Report>();
    d->Word_Search->clear();
    d->parametrosPesquisa.Sql =
        QStringLiteral("select pr.codigo_produto \"Código\", pr.descricao \"Descrição\", "
                       "pr.sequencial_produto \"Sequencial\", tp.data_programacao \"Data Programação\" "
                       "from tavro_ven.produto pr, tavro_pcp.tabela_pcp tp where tp.id_tabela_pcp = 500");
    QSize size;
    std::vector<ColumnFit> fits;
    whileModal([&](QWidget*) {
        size = d->size();
        fits = fit(d->cxGrid1DBTableView1->Grid());
        d->B_Cancela->click();
    });
    d->Open();
    EXPECT_EQ(size, QSize(526, 380));
    expectFits(fits, "F_PesquisaGlobal5Report");
}

TEST_F(SearchLayout, TheOtherSearchDialogsFitTheirColumns) {
    auto* twin = dialog<TF_PesquisaGlobal2>();
    std::vector<ColumnFit> fits;
    whileModal([&](QWidget*) {
        fits = fit(twin->DBGrid1);
        twin->B_Cancela->click();
    });
    twin->Open(QString::fromUtf8(kProdutosLongos), 1, 2, 1, pgWordSearch);
    expectFits(fits, "F_PesquisaGlobal2");

    auto* first = dialog<TF_PesquisaGlobal>();
    first->Query->SQL = QStringList{QString::fromUtf8(tavro::test::kOrdens)};
    first->ResultField = 1;
    first->WordSearch = false;
    whileModal([&](QWidget*) {
        fits = fit(first->DBGrid1);
        first->B_Cancela->click();
    });
    first->Open();
    expectFits(fits, "F_PesquisaGlobal");
}

} // namespace
