#pragma once
// The controls the search dialogs are built of, each named after its component and carrying its
// caption (or its label's caption) as its accessible name.

#include "search_sql.h"

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;
class QWidget;

namespace tavro::ui {
class TDBGrid;
class TGridDataModel;
} // namespace tavro::ui

namespace tavro::search::widgets {

// A bold tool-bar button with its caption and hint, never taking the focus.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);
// A picture button with a hint (its accessible name).
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& hint, int standardPixmap);
// A label for a control: the control is its buddy and takes its caption as accessible name.
QLabel* label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy);
QRadioButton* radio(QWidget* parent, const char* name, const QString& caption);
// A menu item with a shortcut that works anywhere in the form.
QAction* menuItem(QWidget* form, QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& key);
// Puts the dialog's own texts (captions, tool tips, accessible names, operator names, menu items)
// in the module's language. The dialogs live as long as the module and the language is chosen
// after they are made: they call it each time they are shown.
void Traduz(QWidget* form);
// The white tool bar at the top of a dialog, with its bottom line.
QFrame* toolBar(QWidget* parent, QHBoxLayout*& layout);

// The one-column search panel of the word-search dialogs: column chooser, operator chooser, search
// text and the letter-case radios ("&Maiúsculas" selected).
struct SearchPanel {
    QFrame* Panel1;
    QHBoxLayout* layout;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QComboBox* ComboBox2;
    QLabel* Label3;
    QLineEdit* Word_Search;
    QGroupBox* GroupBox1;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
};
SearchPanel searchPanel(QWidget* parent, const QStringList& operadores);

// The letter-case mode the radios select.
TModoLetra modoLetra(const QRadioButton* minuscula, const QRadioButton* identico);

// Selects the whole text of an edit, now and again once the showing of its window is over (showing
// a window makes its edit drop the selection afterwards).
void SelecionaTexto(QLineEdit* edit);

// Sizes every shown column of a grid, from `firstColumn` on, to its title and the widest of its
// values on the grid's first screen of rows, each within the grid's width (a longer value is cut
// rather than the dialog widened). `keep` receives each column's width, for the grid's own column
// settings to keep it.
void AjustaColunas(QTableView* grid, ui::TGridDataModel* model, const std::function<void(int, int)>& keep,
                   int firstColumn = 0);
// The same for a plain data grid, each time its rows are read anew (opened, searched, re-ordered).
void AjustaColunasAoAbrir(ui::TDBGrid* grid);

// A caption without its accelerator marks ("&Pesquisar" -> "Pesquisar").
QString semAtalho(const QString& caption);

} // namespace tavro::search::widgets
