/*
 * Base form for entering one record of a query that its caller supplies. NovoRegistro,
 * AlteraRegistro and ConsultaRegistro keep that query in MainTable, prepare the buttons and show
 * the form modally, while ExcluiRegistro deletes without showing it. Saving and deleting apply the
 * cached updates inside a database transaction and empty the cache only after the commit. A user
 * without the right to change records gets a read-only view: AlteraRegistro requests it,
 * FormActivate switches to it, and NovoRegistro restores the saved control states. MainTable has
 * to be set before any of the steps run.
 */
#include "C_DetailGrid5.h"

#include "C_EntryGrid5.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "db_date_edit.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_cursor.h"
#include "ui_handlers.h"

#include <QVBoxLayout>

#include <utility>

namespace tavro::framework {

using data::TDataSetState;
using data::TQuery;
using ui::connectHandler;

namespace {
// A null or closed query counts as not editing; the state is read only once the query is known to
// be open.
bool editing(const TQuery* query) {
    return query && query->Active() &&
           (query->State() == TDataSetState::dsEdit || query->State() == TDataSetState::dsInsert);
}
} // namespace

// Creates the toolbar, the form's menu, the detail grids' menu and the translations. Object names
// matter here: the translation entries refer to the buttons and menu items by them.
TF_DetailGrid5::TF_DetailGrid5(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setCaption(QStringLiteral("F_DetailGrid5"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(525, 347);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new TToolBarPanel(this);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Panel_Client"));
    layout->addWidget(client_, 1);

    B_Novo = Panel_ToolBar->AddButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                      QStringLiteral("Gravar e inserir um registro"));
    B_Grava = Panel_ToolBar->AddButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                       QStringLiteral("Gravar e fechar a tela"));
    Panel_ToolBar->AddSeparator(QStringLiteral("Panel_Separator_2"), 8);
    B_Sair = Panel_ToolBar->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                      QStringLiteral("Fechar a janela"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                        QKeySequence(Qt::Key_Insert));
    Grava1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                         QKeySequence(Qt::CTRL | Qt::Key_S));
    PopupMenu1->addSeparator();
    Sair1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::Key_Escape));
    UsePopupMenu(this, PopupMenu1);

    // The detail grids' menu: its items act only inside the grid a descendant adds them to.
    PopupMenu2 = new QMenu(this);
    // The constructor connects no handler to this menu's three items, unlike those of PopupMenu1.
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    const auto gridItem = [this](const QString& name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, PopupMenu2);
        a->setObjectName(name);
        a->setShortcut(key);
        // Adiciona1 uses the Insert key, as Novo1 does. Limiting the shortcut to the widget
        // holding the action keeps the two from competing across the whole window.
        a->setShortcutContext(Qt::WidgetShortcut);
        PopupMenu2->addAction(a);
        return a;
    };
    Adiciona1 =
        gridItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    Modifica1 =
        gridItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return));
    Exclui1 = gridItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                       QKeySequence(Qt::CTRL | Qt::Key_Delete));

    connectHandler(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    connectHandler(B_Grava, &QToolButton::clicked, this, [this] { B_GravaClick(); });
    connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    connectHandler(Novo1, &QAction::triggered, this, [this] { Novo1Click(); });
    connectHandler(Grava1, &QAction::triggered, this, [this] { Grava1Click(); });
    connectHandler(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    using i18n::TranslatedText;
    // Each entry gives Portuguese, Spanish and English, in that order. IDS_0 is the question
    // ExcluiRegistro asks and IDS_1 the one FormClose asks.
    siLang_F_DetailGrid5 = new i18n::TsiLang(this, QStringLiteral("siLang_F_DetailGrid5"));
    auto& lang = *siLang_F_DetailGrid5;
    const TranslatedText novo{QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")};
    const TranslatedText sair{QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")};
    lang.addCaption(QStringLiteral("B_Novo"), novo);
    lang.addCaption(QStringLiteral("Novo1"), novo);
    lang.addCaption(QStringLiteral("B_Sair"), sair);
    lang.addCaption(QStringLiteral("Sair1"), sair);
    lang.addCaption(QStringLiteral("Adiciona1"),
                    {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
    lang.addCaption(QStringLiteral("Exclui1"),
                    {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    const TranslatedText grava{QStringLiteral("&Grava"), QStringLiteral("&Graba"), QStringLiteral("&Save")};
    lang.addCaption(QStringLiteral("B_Grava"), grava);
    lang.addCaption(QStringLiteral("Grava1"), grava);
    lang.addCaption(QStringLiteral("Modifica1"),
                    {QStringLiteral("&Modifica"), QStringLiteral("&Modifica"), QStringLiteral("&Modify")});
    lang.addHint(QStringLiteral("B_Novo"), {QStringLiteral("Gravar e inserir um registro"),
                                            QStringLiteral("Grabar e insertar un registro"),
                                            QStringLiteral("Save and insert a record")});
    lang.addHint(QStringLiteral("B_Grava"),
                 {QStringLiteral("Gravar e fechar a tela"), QStringLiteral("Grabar y cerrar la pantalla"),
                  QStringLiteral("Save and close the screen")});
    lang.addHint(QStringLiteral("B_Sair"),
                 {QStringLiteral("Fechar a janela"), QStringLiteral("Cerrar la ventana"),
                  QStringLiteral("Close the window")});
    lang.addString(QStringLiteral("IDS_0"),
                   {QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
                    QStringLiteral("Do you delete record?")});
    lang.addString(QStringLiteral("IDS_1"),
                   {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                    QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?")});
    // Comes after the controls are named and the entries added, since it links the two.
    LinkTranslations(this, siLang_F_DetailGrid5);
    // FormKeyPress depends on this to receive keys typed in the child controls.
    setKeyPreview(true);
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

// ------------------------------------------------------------------------------- life cycle

void TF_DetailGrid5::FormCreate() {
    // Do-nothing handlers, so a form whose user sets none still works. A handler assigned before
    // FormCreate runs is replaced here.
    OnCommit = [](bool) {};
    OnCancel = [] {};
    // Remembers the control that is active at creation, so that FormShow can return the focus to
    // it at each opening of the same form.
    FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow() {
    if (FirstTabField && ui::CanFocus(FirstTabField))
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::FormActivate() {
    // AlteraRegistro sets the flag and EntraSomenteLeitura clears it, so the controls are switched
    // at the first activation and not at each later one.
    if (SaveObjectsNow)
        EntraSomenteLeitura();
}

void TF_DetailGrid5::FormClose(ui::TCloseAction& Action) {
    // Closes without a question when no table was given, the user may not change records, or the
    // query is closed.
    if (!MainTable || NO_Update || !MainTable->Active())
        return;
    // Brings the text still in the focused box into the record first; otherwise the test below
    // could miss the last thing typed. An exception here leaves before anything is asked.
    if (editing(MainTable))
        ExecutaOnExit();
    if (MainTable->CachedUpdates && (MainTable->UpdatesPending() || session::DataSetAlterado(MainTable))) {
        const int answer = ui::MessageDlg(siLang_F_DetailGrid5->GetText(QStringLiteral("IDS_1")),
                                          ui::mtConfirmation, ui::mbYesNoCancel);
        if (answer == ui::mrYes) {
            // If the save fails, the exception leaves this method with the record back in edit.
            Grava();
        } else if (answer == ui::mrNo) {
            Cancela();
        } else {
            Action = ui::caNone; // Cancel (or the question closed): the form stays open as it was
        }
    }
}

void TF_DetailGrid5::FormKeyPress(QChar& Key) {
    EnterMovesFocus(*this, Key);
}

// ------------------------------------------------------------------------------- entry operations

// The user's rights do not change while the form lives: read at its first opening.
void TF_DetailGrid5::LeDireitos() {
    // Reads the rights once per form. The flag is set after the read, so a read that throws is
    // tried again at the next opening.
    if (direitosLidos_)
        return;
    TF_EntryGrid5::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    direitosLidos_ = true;
}

// Gives up the current record's edit only; changes already posted to the cache are untouched,
// unlike with Cancela.
void TF_DetailGrid5::CancelaPendente() {
    if (editing(MainTable))
        MainTable->Cancel();
}

// Shows the form modally; an edit still pending when it closes, or when showing fails, is cancelled.
void TF_DetailGrid5::MostraModal() {
    try {
        ShowModal();
    } catch (...) {
        CancelaPendente();
        throw;
    }
    CancelaPendente();
}

// Opens the form on a newly inserted record. The insert comes before the form is shown, so the
// controls appear on the new record.
void TF_DetailGrid5::NovoRegistro(TQuery* MTable) {
    MainTable = MTable;
    LeDireitos();
    // Must come before the two setEnabled calls: it puts back the button states saved by an
    // earlier read-only view and would otherwise overwrite what NO_Insert decides.
    RestauraObjetos();
    B_Novo->setEnabled(!NO_Insert);
    Novo1->setEnabled(!NO_Insert);
    // The saved states have been given back, so the list is emptied and a later read-only view
    // records the controls afresh.
    SavedObjectsCount = 0;
    SavedObjects.clear();
    SaveObjectsNow = false;
    Novo();
    MostraModal();
}

// Opens the form on the current record. Altera puts the record in edit even when the view will be
// read-only; MostraModal cancels that edit when the form closes.
void TF_DetailGrid5::AlteraRegistro(TQuery* MTable) {
    MainTable = MTable;
    LeDireitos();
    B_Novo->setEnabled(!NO_Insert);
    Novo1->setEnabled(!NO_Insert);
    // An earlier read-only view cleared OnShow and kept it in the first saved entry. It is taken
    // back from there, but only if no new handler was set meanwhile.
    if (!OnShow && !SavedObjects.empty())
        OnShow = SavedObjects.front().OnShow;
    // Without the update right the controls turn read-only at the next activation, not here.
    SaveObjectsNow = NO_Update;
    Altera();
    MostraModal();
}

// Shows the record without starting an edit and without reading the rights; the commands to save
// and insert are switched off meanwhile.
void TF_DetailGrid5::ConsultaRegistro(TQuery* MTable) {
    MainTable = MTable;
    const bool grava = B_Grava->isEnabled();
    const bool novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled();
    const bool novo1 = Novo1->isEnabled();
    // Puts back the states found on entry instead of simply enabling, since a command may have
    // been off already. It also runs when showing fails, so the next opening of this form is not
    // affected.
    const auto restore = [&] {
        B_Grava->setEnabled(grava);
        B_Novo->setEnabled(novo);
        Grava1->setEnabled(grava1);
        Novo1->setEnabled(novo1);
    };
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    try {
        ShowModal();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// With Pergunta set, the user's answer replaces Retorno. Without it, Retorno counts as the answer,
// so the record is deleted only if the caller passes mrYes.
void TF_DetailGrid5::ExcluiRegistro(TQuery* MTable, bool Pergunta, int Retorno) {
    if (Pergunta)
        Retorno = ui::MessageDlg(siLang_F_DetailGrid5->GetText(QStringLiteral("IDS_0")), ui::mtConfirmation,
                                 ui::mbYesNo);
    if (Retorno != ui::mrYes)
        return;
    MainTable = MTable;
    data::TDatabase& database = MainTable->Database();
    // A transaction already open is joined rather than nested, and it is then committed or rolled
    // back here together with the deletion.
    if (!database.InTransaction())
        database.StartTransaction();
    try {
        // Delete marks the row in the cache and ApplyUpdates sends it to the database.
        // OnCommit(true) runs before the commit, so database work it does in this transaction
        // stands or falls with the deletion, and an exception from it undoes both.
        MainTable->Delete();
        MainTable->ApplyUpdates();
        if (OnCommit)
            OnCommit(true);
        // Tested again because the handler may have ended the transaction itself.
        if (database.InTransaction())
            database.Commit();
    } catch (...) {
        if (database.InTransaction())
            database.Rollback();
        // The rollback undoes the database only; this also drops the deletion from the cache, so
        // the row is back in the query.
        Cancela();
        throw;
    }
    // Empties the cache only after the commit, when its changes are certain to be stored.
    MainTable->CommitUpdates();
}

// ------------------------------------------------------------------------------- steps

void TF_DetailGrid5::Novo() {
    MainTable->Insert();
}

void TF_DetailGrid5::Altera() {
    MainTable->Edit();
}

void TF_DetailGrid5::Grava() {
    // Same sequence as ExcluiRegistro, but a failure keeps the cached changes instead of dropping
    // them. OnCommit receives false here, which is how a handler tells a save from a deletion.
    data::TDatabase& database = MainTable->Database();
    if (!database.InTransaction())
        database.StartTransaction();
    try {
        MainTable->Post();
        MainTable->ApplyUpdates();
        if (OnCommit)
            OnCommit(false);
        if (database.InTransaction())
            database.Commit();
    } catch (...) {
        // The database as it was, the record in edit with what was typed, the cache kept for a
        // corrected save.
        if (database.InTransaction())
            database.Rollback();
        // A successful Post ends the edit, so when a later step fails the record must be opened
        // again. If Post itself failed, the record may still be in edit and is left alone; a
        // closed or empty query has no record to edit.
        if (MainTable->Active() && !editing(MainTable) && !MainTable->IsEmpty())
            Altera();
        throw;
    }
    MainTable->CommitUpdates();
}

// Drops every change in the cache, not just those of the current record.
void TF_DetailGrid5::Cancela() {
    MainTable->CancelUpdates();
}

// Does what leaving the focused box would do, for commands that run while the focus is still in
// it. The typed text goes to the record, then the box's OnExit runs under this method's control,
// so an exception from it reaches the caller and stops the save or close. Other kinds of control
// only lose the focus and get it back.
void TF_DetailGrid5::ExecutaOnExit() {
    QWidget* focused = ActiveControl();
    auto* edit = qobject_cast<ui::TDBEdit*>(focused);
    auto* dateEdit = qobject_cast<ui::TDBDateEdit*>(focused);
    std::function<void()> handler;
    if (edit) {
        edit->UpdateRecord(); // a text the field cannot take stops here, the focus still in the box
        // Taken off the box because dropping the focus below could fire it as well; this way it
        // runs once, by the explicit call. UpdateRecord comes earlier, so if that throws, the
        // handler is still in place.
        handler = std::exchange(edit->OnExit, nullptr);
    } else if (dateEdit) {
        dateEdit->UpdateRecord();
        handler = std::exchange(dateEdit->OnExit, nullptr);
    }
    // Used after success and after failure alike: without it a failed handler would be lost for
    // good and the focus would stay nowhere.
    const auto restore = [&] {
        if (edit)
            edit->OnExit = handler;
        else if (dateEdit)
            dateEdit->OnExit = handler;
        if (focused && ui::CanFocus(focused))
            focused->setFocus(Qt::OtherFocusReason);
    };
    try {
        setActiveControl(nullptr);
        if (handler)
            handler();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Sorts the grid whose title was clicked. The column alone does not lead to its query here, so the
// form's grids are searched for the one that holds this very column object. Nothing happens for a
// null column or a grid whose dataset is not a TQuery.
void TF_DetailGrid5::CliqueTitulo(ui::TDBGridColumn* Column) {
    if (!Column)
        return;
    ui::ScreenCursor wait(ui::crSQLWait);
    for (auto* grid : findChildren<ui::TDBGrid*>())
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (&grid->Columns(i) == Column)
                if (auto* query = qobject_cast<TQuery*>(grid->DataSet())) {
                    OrdenaSQL(query->SQL, Column->FieldName);
                    query->Open();
                    return;
                }
}

// ------------------------------------------------------------------------------- read-only view

void TF_DetailGrid5::EntraSomenteLeitura() {
    // A second read-only view while the states of an earlier one are kept: the states from before
    // the first one stay the ones NovoRegistro gives back.
    const bool keep = SavedObjectsCount > 0;
    if (!keep) {
        SavedObjects.clear();
        // The first entry stands for the form itself and holds OnShow instead of a control.
        // AlteraRegistro and RestauraObjetos rely on that position.
        TSavedObject form;
        form.OnShow = OnShow;
        SavedObjects.push_back(form);
    }
    OnShow = nullptr;
    // Records a control's state before it is changed. On a repeated view it records nothing,
    // because the controls are already read-only and those states would replace the real ones; the
    // switching below still takes place.
    const auto save = [&](QObject* object, const QString& kind, bool enabled, bool readOnly) {
        if (keep)
            return;
        TSavedObject entry;
        entry.SavedObject = object;
        entry.SavedClass = kind;
        entry.Enabled = enabled;
        entry.ReadOnly = readOnly;
        SavedObjects.push_back(entry);
    };
    // Covers the whole tree of children, so controls a descendant adds are included.
    for (QObject* object : findChildren<QObject*>()) {
        // Compares the exact class, so types derived from QToolButton are not touched here. B_Sair
        // stays enabled, as Sair1 does below, to leave the user a way out.
        if (object->metaObject() == &QToolButton::staticMetaObject && object != B_Sair) {
            auto* b = static_cast<QToolButton*>(object);
            save(b, QStringLiteral("TSpeedButton"), b->isEnabled(), false);
            b->setEnabled(false);
        } else if (object->metaObject() == &QAction::staticMetaObject && object->parent() == this &&
                   object != Sair1) {
            auto* a = static_cast<QAction*>(object);
            save(a, QStringLiteral("TMenuItem"), a->isEnabled(), false);
            a->setEnabled(false);
        } else if (object->metaObject() == &ui::TDBGrid::staticMetaObject) {
            auto* g = static_cast<ui::TDBGrid*>(object);
            save(g, QStringLiteral("TDBGrid"), true, g->ReadOnly);
            g->ReadOnly = true;
        } else if (auto* v = qobject_cast<ui::TGridTableView*>(object)) {
            // This view has an editing flag rather than a read-only one, so the opposite is
            // stored: editing on is saved as ReadOnly false, and RestauraObjetos turns it round
            // again.
            save(v, QStringLiteral("TcxGridTableView"), true, !v->Editing());
            v->SetEditing(false);
        } else if (auto* e = qobject_cast<ui::TDBEdit*>(object)) {
            // The casts from here on also accept derived types, unlike the exact comparisons
            // above.
            save(e, QStringLiteral("TDBEdit"), true, e->ReadOnly());
            e->SetReadOnly(true);
        } else if (auto* d = qobject_cast<ui::TDBDateEdit*>(object)) {
            save(d, QStringLiteral("TcxDBDateEdit"), true, d->ReadOnly());
            d->SetReadOnly(true);
        } else if (auto* c = qobject_cast<ui::TDBComboBox*>(object)) {
            save(c, QStringLiteral("TDBComboBox"), true, c->ReadOnly());
            c->SetReadOnly(true);
        } else if (auto* l = qobject_cast<ui::TDBLookupComboBox*>(object)) {
            save(l, QStringLiteral("TcxDBLookupComboBox"), true, l->ReadOnly());
            l->SetReadOnly(true);
        }
    }
    // Counts the form's own entry too: five saved controls give 6. A count above zero is what
    // marks a later call as a repeated view.
    SavedObjectsCount = static_cast<int>(SavedObjects.size());
    SaveObjectsNow = false;
    readOnlyView_ = true;
}

// Gives back what EntraSomenteLeitura saved; with nothing saved it only clears the read-only mark.
// The list itself stays, and NovoRegistro empties it.
void TF_DetailGrid5::RestauraObjetos() {
    for (int i = 0; i < SavedObjectsCount && i < static_cast<int>(SavedObjects.size()); ++i) {
        const TSavedObject& entry = SavedObjects[static_cast<size_t>(i)];
        if (i == 0) {
            OnShow = entry.OnShow;
            continue;
        }
        QObject* object = entry.SavedObject;
        if (!object)
            continue;
        // The stored class name decides the cast, so these strings must match the ones
        // EntraSomenteLeitura writes. A new kind of control needs a branch in both methods;
        // without one here it would stay read-only.
        if (entry.SavedClass == QLatin1String("TSpeedButton"))
            static_cast<QToolButton*>(object)->setEnabled(entry.Enabled);
        else if (entry.SavedClass == QLatin1String("TMenuItem"))
            static_cast<QAction*>(object)->setEnabled(entry.Enabled);
        else if (entry.SavedClass == QLatin1String("TDBGrid"))
            static_cast<ui::TDBGrid*>(object)->ReadOnly = entry.ReadOnly;
        else if (entry.SavedClass == QLatin1String("TcxGridTableView"))
            static_cast<ui::TGridTableView*>(object)->SetEditing(!entry.ReadOnly);
        else if (entry.SavedClass == QLatin1String("TDBEdit"))
            static_cast<ui::TDBEdit*>(object)->SetReadOnly(entry.ReadOnly);
        else if (entry.SavedClass == QLatin1String("TcxDBDateEdit"))
            static_cast<ui::TDBDateEdit*>(object)->SetReadOnly(entry.ReadOnly);
        else if (entry.SavedClass == QLatin1String("TDBComboBox"))
            static_cast<ui::TDBComboBox*>(object)->SetReadOnly(entry.ReadOnly);
        else if (entry.SavedClass == QLatin1String("TcxDBLookupComboBox"))
            static_cast<ui::TDBLookupComboBox*>(object)->SetReadOnly(entry.ReadOnly);
    }
    readOnlyView_ = false;
}

// ------------------------------------------------------------------------------- commands

void TF_DetailGrid5::B_NovoClick() {
    // The order matters: the typed text is taken over, the record is saved, and only then is a new
    // one inserted. If either of the first two throws, no insert takes place and the user stays on
    // the current record.
    ExecutaOnExit();
    Grava();
    Novo();
    // The form is already on screen, so the handler is called by hand to prepare the new record.
    if (OnShow)
        OnShow();
}

// Saves before closing, since Close leads to FormClose and its question about unsaved changes. If
// the save throws, Close is not reached and the form stays open.
void TF_DetailGrid5::B_GravaClick() {
    ExecutaOnExit();
    Grava();
    Close();
}

// Saves nothing itself; FormClose decides whether to ask about changes.
void TF_DetailGrid5::B_SairClick() {
    Close();
}

// The menu items call the button handlers, so both ways run the same steps.
void TF_DetailGrid5::Novo1Click() {
    B_NovoClick();
}
void TF_DetailGrid5::Grava1Click() {
    B_GravaClick();
}
void TF_DetailGrid5::Sair1Click() {
    B_SairClick();
}

} // namespace tavro::framework
