#pragma once
// The white tool bar strip every framework form carries along its top, and the pieces the forms
// share around it: flat tool buttons (glyph above the caption, bold navy), pop-up menu items with
// shortcuts, the Enter key moving from field to field, and the translation table of a form.
//
// A descendant screen adds a button of its own to the strip of its form:
//
//     btnPendencias = ToolBar()->InsertButton(B_Sair, "btnPendencias", "&Pendências",
//                                             "Visualizar pendências (Amostras)");
//     connectHandler(btnPendencias, &QToolButton::clicked, this, &TF_SeparacaoLotes::btnPendenciasClick);

#include "ui_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QToolButton>
#include <QWidget>

class QAction;
class QMenu;

namespace tavro::i18n {
class TsiLang;
}

namespace tavro::framework {

class TToolBarPanel : public QWidget {
    Q_OBJECT
public:
    // Placed at the top of the form's layout; objectName "Panel_ToolBar".
    explicit TToolBarPanel(QWidget* form);

    QWidget* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Bevel_Panel;

    // Appends a flat tool button (width x 26) to the right of the others.
    QToolButton* AddButton(const QString& name, const QString& caption, const QString& hint, int width = 65);
    // Inserts a flat tool button just before another one (at the end when `before` is null).
    QToolButton* InsertButton(QWidget* before, const QString& name, const QString& caption,
                              const QString& hint, int width = 65);
    // Appends a blank divider of the given width.
    QWidget* AddSeparator(const QString& name, int width);

private:
    QToolButton* makeButton(const QString& name, const QString& caption, const QString& hint, int width);
    QHBoxLayout* buttons_;
};

// A pop-up menu item of a form: in `menu`, and an action of the form so that its shortcut works
// wherever the focus is inside the form.
QAction* AddMenuItem(ui::TForm* form, QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = {});
// The form's pop-up menu opens on a right click anywhere in it.
void UsePopupMenu(ui::TForm* form, QMenu* menu);

// Enter moving to the next field, for a form's key-preview handler:
// - in a plain data grid (TDBGrid) the next column is selected, wrapping from the last to the
//   first, and the key reaches the grid as well;
// - in a multi-line text box the key is left to the box (a new line);
// - anywhere else the key is swallowed and the focus moves to the next control in tab order.
void EnterMovesFocus(ui::TForm& form, QChar& key);

// Gives every button and menu item under `root` its caption (without accelerator marks) as
// accessible name; forms run it again after a change of language.
void SyncAccessibleNames(QWidget* root);
// Links a form's translation table to the module's language dispatcher (when the data module
// exists) and keeps the accessible names in step with the language.
void LinkTranslations(QWidget* form, i18n::TsiLang* table);

} // namespace tavro::framework
