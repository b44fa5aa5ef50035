/*
 * Supplies the variant of the word-search pick list that has its search button inside the panel.
 * Open builds the query through the base class, shows or hides the panel according to Style, runs
 * the form modally and turns the modal result into a value with Resultado. Button and menu item
 * both end in ExecutaPesquisa, while Enter on the grid accepts the current row through
 * DBGrid1KeyDown.
 */
#include "C_PesquisaGlobal2.h"

#include "DBTables.h"
#include "grid_db_grid.h"
#include "search_widgets.h"
#include "ui_handlers.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace tavro::search {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// The position in this list is the number callers pass as DefaultOperator: 1 is "Contendo", 4 is
// "=", 9 is "<>". TF_PesquisaGlobal5 orders the first three differently, so the numbers cannot be
// exchanged between the two forms, and moving an entry changes what existing calls select.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(ui::FormOwner* owner)
    : TPesquisaPalavraBase(owner, {QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                                   QStringLiteral("Finalizado"), QStringLiteral("="), QStringLiteral("<"),
                                   QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                                   QStringLiteral("<>")}) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    toolLayout_->addStretch();

    Pesquisar1->setText(QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setAccessibleName(QStringLiteral("Pesquisar"));
    panelLayout_->addWidget(B_Pesquisa);

    // Enter in any control of the search panel runs the search.
    for (QWidget* control : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                             static_cast<QWidget*>(Word_Search), static_cast<QWidget*>(RadioMaiuscula),
                             static_cast<QWidget*>(RadioMinuscula), static_cast<QWidget*>(RadioIdentico),
                             static_cast<QWidget*>(B_Pesquisa)})
        EnterPesquisa(control);
    // Needed for eventFilter below to see the grid's key presses.
    DBGrid1->installEventFilter(this);

    ui::connectHandler(B_Pesquisa, &QToolButton::clicked, this, &TF_PesquisaGlobal2::B_PesquisaClick);
    ui::connectHandler(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal2::Pesquisar1Click);
}

data::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                       int DefaultOperator, pgStyle Style) {
    // The empty second argument stands for no initial ordering.
    MontaConsulta(SQL, QString());
    if (Style == pgWordSearch) {
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        PreparaEscolha(DefaultField, DefaultOperator, false);
    } else {
        // A list-only call hides the panel and also switches off the menu action, which could
        // otherwise start a search without it.
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
    }
    // Locals are destroyed after the return expression has been evaluated, so Query is closed once
    // Resultado has finished, and also when ShowModal throws.
    struct CloseQuery {
        data::TQuery* query;
        ~CloseQuery() { query->Close(); }
    } closeQuery{Query};
    const int result = ShowModal();
    return Resultado(result, ResultField);
}

void TF_PesquisaGlobal2::FormShow() {
    TPesquisaPalavraBase::FormShow();
    widgets::Traduz(this);
    // In a list-only call the box sits in a hidden panel and cannot take the focus.
    if (ui::CanFocus(Word_Search))
        Word_Search->setFocus();
}

void TF_PesquisaGlobal2::Pesquisar1Click() {
    B_PesquisaClick();
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    ExecutaPesquisa();
}

// Takes key by reference so that a handler can set it to 0 to swallow the press. This one leaves
// it unchanged, so after OK1Click the event still goes on to the base class filter.
void TF_PesquisaGlobal2::DBGrid1KeyDown(int& key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        OK1Click();
}

bool TF_PesquisaGlobal2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        const Qt::KeyboardModifiers shift = static_cast<QKeyEvent*>(event)->modifiers();
        ui::guarded([&] { DBGrid1KeyDown(key, shift); });
        if (key == 0)
            return true;
    }
    return TPesquisaPalavraBase::eventFilter(watched, event);
}

} // namespace tavro::search
