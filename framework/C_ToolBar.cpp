/*
 * Builds the strip at the top of a form, and the helpers that forms use for menus, the Enter key
 * and accessible names. The strip stacks three bands; the middle one holds the buttons in a
 * horizontal layout ending in a stretch, and buttons and separators go in before that stretch,
 * which keeps them packed to the left. The free functions keep no state and work on the form, menu
 * or widget they are given.
 */
#include "C_ToolBar.h"

#include "U_Datamodule_Library.h"
#include "db_controls.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tavro::framework {

namespace {
QWidget* whiteStrip(QWidget* parent, const QString& name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}
} // namespace

TToolBarPanel::TToolBarPanel(QWidget* form) : QWidget(form) {
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The sum of the three bands below, 5 + 29 + 3 = 37; the initial size of the base form counts
    // on it too.
    setFixedHeight(37);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_TopToolBar = whiteStrip(this, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = whiteStrip(this, QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    buttons_ = new QHBoxLayout(ToolBar1);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(0);
    // This stretch stays the last item. The insertions expect it at count() - 1, so it must be
    // there before the first separator is added.
    buttons_->addStretch(1);
    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    layout->addWidget(Panel_TopToolBar);
    layout->addWidget(ToolBar1);
    layout->addWidget(Bevel_Panel);
    AddSeparator(QStringLiteral("Panel_Separator_1"), 1);
    // On a form without a vertical layout the panel stays a plain child that is not positioned
    // here.
    if (auto* main = qobject_cast<QVBoxLayout*>(form->layout()))
        main->insertWidget(0, this);
}

QToolButton* TToolBarPanel::makeButton(const QString& name, const QString& caption, const QString& hint,
                                       int width) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(ui::plainCaption(caption));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(width, 26);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus from the fields
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setBold(true);
    b->setFont(f);
    // Navy while it can act; a disabled button keeps the style's greyed text.
    QPalette p = b->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    return b;
}

QToolButton* TToolBarPanel::AddButton(const QString& name, const QString& caption, const QString& hint,
                                      int width) {
    return InsertButton(nullptr, name, caption, hint, width);
}

QToolButton* TToolBarPanel::InsertButton(QWidget* before, const QString& name, const QString& caption,
                                         const QString& hint, int width) {
    QToolButton* b = makeButton(name, caption, hint, width);
    // indexOf() gives -1 for a widget that is not in the strip, so such a widget is treated like
    // null. With a separator, one button and the stretch, count() is 3 and the new button goes to
    // index 2, after the existing one.
    int at = before ? buttons_->indexOf(before) : -1;
    if (at < 0)
        at = buttons_->count() - 1; // before the closing stretch
    buttons_->insertWidget(at, b);
    return b;
}

QWidget* TToolBarPanel::AddSeparator(const QString& name, int width) {
    QWidget* s = whiteStrip(ToolBar1, name);
    s->setFixedSize(width, 26);
    buttons_->insertWidget(buttons_->count() - 1, s);
    return s;
}

QAction* AddMenuItem(ui::TForm* form, QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut) {
    auto* a = new QAction(caption, form);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    menu->addAction(a);
    form->addAction(a);
    return a;
}

void UsePopupMenu(ui::TForm* form, QMenu* menu) {
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the form's coordinates, while popup() needs screen ones. With the
    // menu as context object, the connection ends when the menu is destroyed.
    QObject::connect(form, &QWidget::customContextMenuRequested, menu,
                     [form, menu](const QPoint& pos) { menu->popup(form->mapToGlobal(pos)); });
}

void EnterMovesFocus(ui::TForm& form, QChar& key) {
    if (key != QChar(u'\r'))
        return;
    QWidget* focused = form.ActiveControl();
    // Climbs through the parents because the focus may sit on an inner child of a grid or text
    // box. With nothing focused the loop is skipped and the key goes straight to the focus move.
    for (QWidget* w = focused; w && w != &form; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<ui::TDBGrid*>(w)) {
            // With 3 columns the selection goes 0, 1, 2 and back to 0; with a single column it
            // stays at 0.
            const int next = grid->SelectedIndex() < grid->ColumnCount() - 1 ? grid->SelectedIndex() + 1 : 0;
            grid->SetSelectedIndex(next);
            return;
        }
        // On a check box of a grid, Enter marks or unmarks it (the grid takes the key).
        if (auto* view = qobject_cast<ui::TGridTableView*>(w); view && view->TakesEnter())
            return;
        // A read-only box has no use for a new line, so the climb goes on past it and Enter moves
        // the focus.
        if ((qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) &&
            !static_cast<QAbstractScrollArea*>(w)->property("readOnly").toBool())
            return;
    }
    key = QChar();
    form.SelectNext(true);
}

void SyncAccessibleNames(QWidget* root) {
    // Buttons without text keep the accessible name they already have.
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            b->setAccessibleName(ui::plainCaption(b->text()));
}

void LinkTranslations(QWidget* form, i18n::TsiLang* table) {
    // Connected before the dispatcher is set, so that a language change raised by that call would
    // refresh the names too.
    QObject::connect(table, &i18n::TsiLang::languageChanged, form, [form] { SyncAccessibleNames(form); });
    if (session::DataModule_Library)
        table->setLangDispatcher(&session::DataModule_Library->siLangDispatcher_Main);
}

} // namespace tavro::framework
