/*
 * Builds the controls the search dialogs are made of, fits grid columns to their contents and
 * shows the dialogs in the module's language. The factories write every caption in Portuguese, and
 * that text is also the key of the translation table. Traduz keeps it in "pt_" properties the
 * first time it meets a control, so each later call translates from Portuguese again and not from
 * the language on screen. Operator choosers keep their Portuguese word as item data for the same
 * purpose. The grid functions work from the dialog's size and read only the rows a first screen
 * can hold.
 */
#include "search_widgets.h"

#include "grid_db_grid.h"
#include "grid_model.h"
#include "search_sql.h"
#include "si_lang.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::search::widgets {

void SelecionaTexto(QLineEdit* edit) {
    edit->selectAll();
    // The queued call runs from the event loop with the edit as its context object, so it is
    // dropped if the edit is destroyed before then.
    QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
}

void AjustaColunas(QTableView* grid, ui::TGridDataModel* model, const std::function<void(int, int)>& keep,
                   int firstColumn) {
    // The grid spans its dialog's width: its room is the dialog's, known also before the dialog is
    // first shown (when the grid itself is not laid out yet), less the frame, the row indicator and
    // a vertical scroll bar. The first screen holds at most as many rows as the dialog is high.
    const QWidget* window = grid->window();
    const int frame = 2 * grid->frameWidth();
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // A dialog 600 wide with a frame of 2, a row indicator of 20 and a scroll bar of 17 leaves
    // 561. The lower bound of 1 keeps the widths below positive when the dialog is narrower than
    // those parts.
    const int room = std::max(1, window->width() - frame - grid->verticalHeader()->width() - scrollBar);
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // The extra row stands for the one cut by the bottom edge: a height of 400 with rows of 24
    // gives 16 + 1 = 17.
    const int screen = window->height() / rowHeight + 1;
    int rows = 0;
    // Rows are asked for one at a time and the loop ends at the first one the model cannot give,
    // so a short result is measured whole and a long one is not read past the first screen.
    while (rows < screen && model->ensureRow(rows))
        ++rows;
    auto* view = static_cast<QAbstractItemView*>(grid);
    // The table draws its grid line inside the cell, so a value needs one pixel more than its size
    // hint or it would be cut.
    const int gridLine = grid->showGrid() ? 1 : 0;
    for (int c = firstColumn; c < model->columnCount(); ++c) {
        // A hidden column is neither resized nor reported to `keep`, so its stored width stays as
        // it was.
        if (grid->isColumnHidden(c))
            continue;
        int width = grid->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < rows; ++r)
            width = std::max(width, view->sizeHintForIndex(model->index(r, c)).width() + gridLine);
        // The title's width is the least and the room the most: a title of 80 and a widest value
        // of 900 in a room of 561 give 561.
        width = std::min(width, room);
        grid->setColumnWidth(c, width);
        keep(c, width);
    }
}

// Qt calls direct connections in the order they were made, so this has to be called once the grid
// has connected its own handler to the model. It follows the model the grid holds at the time of
// the call. Call it once for a grid: a second call connects again and measures everything twice.
void AjustaColunasAoAbrir(ui::TDBGrid* grid) {
    // After the grid's own handling of the new rows, which makes its columns again when the fields
    // change.
    QObject::connect(grid->Model(), &QAbstractItemModel::modelReset, grid, [grid] {
        AjustaColunas(grid, grid->Model(), [grid](int column, int width) {
            // The model may report a column the grid has no settings for; that one is sized on
            // screen but its width is not kept.
            if (column < grid->ColumnCount())
                grid->Columns(column).Width = width;
        });
    });
}

namespace {

// The dialogs' own texts in Spanish and English, by their Portuguese text.
struct Traducao {
    // The key, accelerator marks and outer blanks included. All three texts are UTF-8.
    const char* pt;
    const char* es;
    const char* en;
};
// A key must match the caption character for character, so "&Pesquisar" and "Pesquisar" need a row
// each. A caption changed in a dialog without its row here simply stays in Portuguese. The
// accelerators are chosen per language: check a new one against the others of the same dialog.
const Traducao kTraducoes[] = {
    {"Pesquisa ", "Búsqueda ", "Search "},
    {"&OK", "&OK", "&OK"},
    {"Confirma a escolha", "Confirma la elección", "Confirm the choice"},
    {"&Cancela", "&Cancela", "&Cancel"},
    {"Cancela", "Cancela", "Cancel"},
    {"Cancela a pesquisa", "Cancela la búsqueda", "Cancel the search"},
    {"Modo de Pesquisa:", "Modo de Búsqueda:", "Search Mode:"},
    {"Conteúdo", "Contenido", "Contents"},
    {"Considera o conteúdo do campo para executar a pesquisa", "Busca en todo el contenido del campo",
     "Searches the whole contents of the field"},
    {"Iniciado por", "Empieza por", "Starts with"},
    {"Considera o início do campo para executar a pesquisa", "Busca en el inicio del campo",
     "Searches the start of the field"},
    {"Finalizado por", "Termina en", "Ends with"},
    {"Considera o final do campo para executar a pesquisa", "Busca en el final del campo",
     "Searches the end of the field"},
    {"&Texto:", "&Texto:", "&Text:"},
    {"&Pesquisar", "&Buscar", "&Search"},
    {"Pesquisar", "Buscar", "Search"},
    {"Lista", "Lista", "List"},
    {"&Localizar", "&Localizar", "&Find"},
    {"Localizar", "Localizar", "Find"},
    {"Localiza um registro", "Busca un registro", "Find a record"},
    {"Contendo", "Contiene", "Contains"},
    {"Iniciado", "Empieza", "Starts"},
    {"Finalizado", "Termina", "Ends"},
    {"Col&una:", "Col&umna:", "Col&umn:"},
    {"Op&erador:", "Op&erador:", "O&perator:"},
    {"Letras", "Letras", "Letter case"},
    {"&Maiúsculas", "&Mayúsculas", "Upper c&ase"},
    {"Mi&núsculas", "Mi&núsculas", "&Lower case"},
    {"&Idêntico", "&Idéntico", "&Exact"},
    {"&Ativos", "&Activos", "Act&ive"},
    {"Inati&vos", "Inacti&vos", "I&nactive"},
    {"Ativos", "Activos", "Active"},
    {"Inativos", "Inactivos", "Inactive"},
    {"Selecionar Todos", "Seleccionar Todos", "Select All"},
    {"Desmarcar Todos", "Desmarcar Todos", "Clear All"},
    {"Inverter Seleção", "Invertir Selección", "Invert Selection"},
};

// The text in the module's language of a Portuguese text of the dialogs; the text itself when the
// dialogs do not have it (a column's name, a caption the caller gave).
QString traduzido(const QString& pt) {
    // Built at the first call and kept until the program ends. It points into the static table
    // instead of copying it; if a key stood there twice, the later row would win.
    static const QHash<QString, const Traducao*> porTexto = [] {
        QHash<QString, const Traducao*> h;
        for (const Traducao& t : kTraducoes)
            h.insert(QString::fromUtf8(t.pt), &t);
        return h;
    }();
    const Traducao* t = porTexto.value(pt);
    if (!t)
        return pt;
    return i18n::ModuleText({pt, QString::fromUtf8(t->es), QString::fromUtf8(t->en)});
}

// Sets a text property from the Portuguese text kept the first time (the form's design text).
void traduzPropriedade(QObject* o, const char* property) {
    // "text" is kept as "pt_text", "toolTip" as "pt_toolTip".
    const QByteArray kept = QByteArrayLiteral("pt_") + property;
    QVariant pt = o->property(kept.constData());
    // Only a property that was never kept is invalid. An empty text counts as kept, so it is not
    // read again. Once a text is kept, whatever else is put in the property later is replaced at
    // the next call by the translation of the kept one.
    if (!pt.isValid()) {
        pt = o->property(property);
        o->setProperty(kept.constData(), pt);
    }
    if (!pt.toString().isEmpty())
        o->setProperty(property, traduzido(pt.toString()));
}

} // namespace

void Traduz(QWidget* form) {
    traduzPropriedade(form, "windowTitle");
    // The search is recursive, so controls inside frames and group boxes are reached too. The form
    // itself is not among them, hence its title above.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // The text goes before the accessible name, because the steps below read both the kept
        // "pt_text" and the caption already translated.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            traduzPropriedade(w, "text");
        // A button named by its caption keeps being so.
        if (auto* b = qobject_cast<QAbstractButton*>(w);
            b && w->property("pt_accessibleName").isNull() &&
            w->accessibleName() == semAtalho(w->property("pt_text").toString()))
            w->setProperty("pt_accessibleName", QString());
        if (qobject_cast<QGroupBox*>(w))
            traduzPropriedade(w, "title");
        traduzPropriedade(w, "toolTip");
        if (w->property("pt_accessibleName").toString().isEmpty() && qobject_cast<QAbstractButton*>(w))
            w->setAccessibleName(semAtalho(static_cast<QAbstractButton*>(w)->text()));
        else
            traduzPropriedade(w, "accessibleName");
        // Only the shown text changes; the item data remains the key for the next call. A chooser
        // whose items carry no string data is left alone.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            // Items that stand for a Portuguese word (the operators) show it in the language.
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemData(i).typeId() == QMetaType::QString)
                    combo->setItemText(i, traduzido(combo->itemData(i).toString()));
    }
    // menuItem makes its actions children of the form, which is how this search reaches them.
    for (QAction* a : form->findChildren<QAction*>())
        traduzPropriedade(a, "text");
    // A labelled control is named by its label.
    for (QLabel* l : form->findChildren<QLabel*>())
        if (QWidget* buddy = l->buddy()) {
            // This comes last because it reads the translated labels and replaces the name the
            // control got in the loop above: "Col&una:" has become "Col&umn:" in English and gives
            // "Column".
            QString text = semAtalho(l->text());
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            buddy->setAccessibleName(text);
        }
}

QString semAtalho(const QString& caption) {
    QString text = caption;
    // A doubled mark stands for a real ampersand. It is parked as U+FFFF, which is not a character
    // of any text, while the single marks are removed: "P&&D &Geral" gives "P&D Geral".
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    return text;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(semAtalho(caption));
    b->setAutoRaise(true);
    // A click leaves the focus where it was, for example in the search text.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(65, 36);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& hint, int standardPixmap) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    // The number is cast unchecked, so the caller must pass a QStyle::StandardPixmap value. The
    // icon comes from the parent's style, so the parent must not be null.
    b->setIcon(parent->style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    QString text = semAtalho(caption);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    // The control is dereferenced here, so it must exist before its label is made. "&Texto:" names
    // it "Texto".
    buddy->setAccessibleName(text);
    return l;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setAccessibleName(semAtalho(caption));
    return r;
}

QAction* menuItem(QWidget* form, QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& key) {
    auto* a = new QAction(caption, form);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    // Qt looks for a shortcut's action on the widgets of the active window. With the action on the
    // form as well, the key works while the menu is closed, also for a menu that hangs on no menu
    // bar.
    form->addAction(a);
    return a;
}

QFrame* toolBar(QWidget* parent, QHBoxLayout*& layout) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // Without this the frame would not paint its own background and the white set below would not
    // show.
    bar->setAutoFillBackground(true);
    QPalette white = bar->palette();
    white.setColor(QPalette::Window, Qt::white);
    bar->setPalette(white);
    bar->setFrameShape(QFrame::StyledPanel);
    // Handed back through the reference for the caller to add its buttons; the bar owns it.
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    return bar;
}

// Every control belongs to the panel and the panel to `parent`; the returned struct only points to
// them and owns nothing. The column chooser gets no items here.
SearchPanel searchPanel(QWidget* parent, const QStringList& operadores) {
    SearchPanel p{};
    p.Panel1 = new QFrame(parent);
    p.Panel1->setObjectName(QStringLiteral("Panel1"));
    p.layout = new QHBoxLayout(p.Panel1);
    p.layout->setContentsMargins(4, 4, 4, 4);
    // The order of creation is also Qt's default tab order: column, operator, text, then the
    // letter-case radios.
    p.ComboBox1 = new QComboBox(p.Panel1);
    p.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    p.Label1 = label(p.Panel1, "Label1", QStringLiteral("Col&una:"), p.ComboBox1);
    p.ComboBox2 = new QComboBox(p.Panel1);
    p.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Each operator stands for its Portuguese word, whatever it shows.
    for (const QString& operador : operadores)
        p.ComboBox2->addItem(operador, operador);
    // The choosers take the width the dialog gives them: a long column name never widens the
    // dialog.
    for (QComboBox* combo : {p.ComboBox1, p.ComboBox2}) {
        // With this policy the width follows the minimum number of characters set below, not the
        // longest item.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(combo == p.ComboBox1 ? 8 : 10);
    }
    // Both labels have to be made before the drop-down lists copy the choosers' names, because
    // label() is what sets those names.
    p.Label2 = label(p.Panel1, "Label2", QStringLiteral("Op&erador:"), p.ComboBox2);
    // The choosers' drop-down lists carry their names too.
    p.ComboBox1->view()->setAccessibleName(p.ComboBox1->accessibleName());
    p.ComboBox2->view()->setAccessibleName(p.ComboBox2->accessibleName());
    p.Word_Search = new QLineEdit(p.Panel1);
    p.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    p.Label3 = label(p.Panel1, "Label3", QStringLiteral("&Texto:"), p.Word_Search);
    p.GroupBox1 = new QGroupBox(p.Panel1);
    p.GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    p.GroupBox1->setAccessibleName(QStringLiteral("Letras"));
    // The three modes one under the other, beside the two rows of choosers and text.
    auto* radios = new QVBoxLayout(p.GroupBox1);
    radios->setContentsMargins(4, 0, 4, 0);
    radios->setSpacing(0);
    // Qt makes radios exclusive among those of one parent, so all three must sit in the group box.
    p.RadioMaiuscula = radio(p.GroupBox1, "RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    p.RadioMinuscula = radio(p.GroupBox1, "RadioMinuscula", QStringLiteral("Mi&núsculas"));
    p.RadioIdentico = radio(p.GroupBox1, "RadioIdentico", QStringLiteral("&Idêntico"));
    p.RadioMaiuscula->setChecked(true);
    radios->addWidget(p.RadioMaiuscula);
    radios->addWidget(p.RadioMinuscula);
    radios->addWidget(p.RadioIdentico);
    auto* fields = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(p.Label1);
    top->addWidget(p.ComboBox1, 1);
    top->addWidget(p.Label2);
    top->addWidget(p.ComboBox2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(p.Label3);
    bottom->addWidget(p.Word_Search, 1);
    fields->addLayout(top);
    fields->addLayout(bottom);
    // The stretch gives spare width to the column chooser and the text; the group box keeps its
    // own size.
    p.layout->addLayout(fields, 1);
    p.layout->addWidget(p.GroupBox1);
    return p;
}

// The upper-case radio is not asked for: it is the answer when neither of the others is checked,
// as in a new panel.
TModoLetra modoLetra(const QRadioButton* minuscula, const QRadioButton* identico) {
    if (minuscula->isChecked())
        return TModoLetra::Minuscula;
    if (identico->isChecked())
        return TModoLetra::Identico;
    return TModoLetra::Maiuscula;
}

} // namespace tavro::search::widgets
