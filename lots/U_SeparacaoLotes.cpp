/*
 * Shows a company's production lots in a grid below a panel of filters, and leads from a lot to
 * its detail, its pending samples and the print. The constructor builds the controls in code;
 * FormShow sets the company and the period and runs B_LocalizaClick, the one place that opens the
 * lot query. A new company, a toggled situation box and the return from the detail run it again,
 * while the order and product fields only check their value and describe it. Opening the query and
 * moving between rows both end in ativaPendencias, which ties the pending-samples button to the
 * current lot.
 */
#include "U_SeparacaoLotes.h"

#include "C_PesquisaGlobal5.h"
#include "NumEdit.h"
#include "SeparacaoLotesPreferencias.h"
#include "SeparacaoLotesRegras.h"
#include "SeparacaoLotesSQL.h"
#include "SeparacaoLotesTraducao.h"
#include "TraducoesQt.h"
#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "U_SeparacaoLotesRelatorio.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "db_date_edit.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tavro::lots {

TF_SeparacaoLotes* F_SeparacaoLotes = nullptr;

namespace {

// The weight as the grid shows it, with thousands grouped and three decimals: 1100.5 has the form
// 1,100.500.
const QString kFormatoPeso = QStringLiteral("##,###,##0.000");
// The same weight while it is edited, without grouping: 1100.500. No separator then stands between
// the digits being typed.
const QString kFormatoPesoEdicao = QStringLiteral("0.000");
// Background of a selected row, used by the custom drawing with white text.
const QColor kSelecao(10, 36, 106);

// The object name doubles as the id of the caption in the translation table. The caption passed
// here is a Portuguese starting text without an accelerator.
QLabel* rotulo(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Its object name has no entry in the translation table, since its text is mostly data. The exit
// checks and aplicaTextos set it instead.
QLabel* descricao(QWidget* parent, const char* name) {
    auto* label = rotulo(parent, name, QStringLiteral("<Todos>"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    label->setPalette(palette);
    return label;
}

// Without a focus policy, a click leaves the focus in the field beside the button. Otherwise the
// click itself would run the field's exit check on a half-typed value, with its message, before
// the search could open.
QToolButton* botaoPesquisa(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// How long after the list shows its detail is made.
constexpr int kPreparaDetalheMs = 200;

} // namespace

// The order of the steps matters: DS_Empresa must exist before montaFiltros hands it to the
// company box, the filters before montaGrade, which continues their tab order, and all controls
// before aplicaTextos. No query is opened here; FormShow does that.
TF_SeparacaoLotes::TF_SeparacaoLotes(ui::FormOwner* owner) : framework::TF_EntryGrid5(owner) {
    setObjectName(QStringLiteral("F_SeparacaoLotes"));
    setCaption(QStringLiteral("Lotes de Produção"));
    resize(900, 560);
    setKeyPreview(true);

    // --- data
    MainTable->SQL = SqlMainTable();
    UPD_MainTable->ModifySQL = SqlUpdMainTable();
    MainTable->BeforePost = [this](data::TDataSet& ds) { MainTableBeforePost(ds); };
    MainTable->AfterScroll = [this](data::TDataSet& ds) { MainTableAfterScroll(ds); };
    Q_Empresa = new data::TQuery(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->DatabaseName = QStringLiteral("Data_Base");
    Q_Empresa->SQL = SqlEmpresa();
    DS_Empresa = new data::TDataSource(this);
    DS_Empresa->setObjectName(QStringLiteral("DS_Empresa"));
    DS_Empresa->SetDataSet(Q_Empresa);

    // --- tool bar: no new, delete or filter here; the pending samples before "Sair"
    B_Novo->setVisible(false);
    B_Exclui->setVisible(false);
    B_Filtro->setVisible(false);
    // Nor in the pop-up menu, where they would do nothing.
    for (QAction* item : {Novo1, Exclui1, Filtro1})
        item->setVisible(false);
    btnPendencias = ToolBar()->InsertButton(
        B_Sair, QStringLiteral("btnPendencias"), QStringLiteral("&Pendências"),
        QStringLiteral("Amostras pendentes do lote: somente lotes inconsistentes"), 80);
    // Stays off until a lot in situation "I" is the current row; see ativaPendencias.
    btnPendencias->setEnabled(false);
    ui::connectHandler(btnPendencias, &QToolButton::clicked, this, [this] { btnPendenciasClick(); });

    montaFiltros();
    montaGrade();

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(grdLoteSeparacao, 1);

    siLang_F_SeparacaoLotes = new i18n::TsiLang(this, QStringLiteral("siLang_F_SeparacaoLotes"));
    TraduzSeparacaoLotes(*siLang_F_SeparacaoLotes);
    connect(siLang_F_SeparacaoLotes, &i18n::TsiLang::languageChanged, this, [this] { aplicaTextos(); });
    framework::LinkTranslations(this, siLang_F_SeparacaoLotes);
    // Comes last because it builds accessible names out of the texts that the labels, boxes and
    // buttons carry at that moment.
    aplicaTextos();
}

// Hiding here, and not in the base destructors, matters for more than the widgets: this class's
// hideEvent can still be reached, so the window's place and the column widths are saved. Once this
// body has ended, only the base class's version would run.
TF_SeparacaoLotes::~TF_SeparacaoLotes() {
    // A screen still shown (modeless, freed with the module) is hidden while its widgets are whole.
    if (isVisible())
        QDialog::setVisible(false);
    // Another instance may be the registered one, and freeing this one must then leave the pointer
    // as it is.
    if (F_SeparacaoLotes == this)
        F_SeparacaoLotes = nullptr;
}

// Lays the panel out in three rows: company and period, order and product, then the situation
// boxes. DS_Empresa must have been made before, and the start states of the boxes are set before
// their signals are connected, so that building the panel runs no query.
void TF_SeparacaoLotes::montaFiltros() {
    Panel1 = new QWidget(Client());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);

    lblEmpresaCaption = rotulo(Panel1, "lblEmpresaCaption", QStringLiteral("Empresa"));
    cmbEmpresa = new ui::TDBLookupComboBox(Panel1);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    cmbEmpresa->setMinimumWidth(320);
    // The list closes up also when the screen is hidden or freed: only a shown screen re-queries.
    cmbEmpresa->OnCloseUp = [this] {
        if (isVisible())
            ui::guarded([this] { cmbEmpresaCloseUp(); });
    };
    // A company chosen without the list (arrow keys on the closed box) is listed at once too: the
    // list always shows the company the box shows.
    cmbEmpresa->OnChange = cmbEmpresa->OnCloseUp;

    lblDataCaption = rotulo(Panel1, "lblDataCaption", QStringLiteral("Data"));
    edtPeriodoIni = new ui::TDBDateEdit(Panel1);
    edtPeriodoIni->setObjectName(QStringLiteral("edtPeriodoIni"));
    edtPeriodoFin = new ui::TDBDateEdit(Panel1);
    edtPeriodoFin->setObjectName(QStringLiteral("edtPeriodoFin"));

    lblOrdemProducaoCaption = rotulo(Panel1, "lblOrdemProducaoCaption", QStringLiteral("Ordem Produção"));
    edtOrdemProducao = new framework::TNumEdit(Panel1);
    edtOrdemProducao->setObjectName(QStringLiteral("edtOrdemProducao"));
    edtOrdemProducao->SetAlignment(Qt::AlignRight);
    edtOrdemProducao->SetDecimals(0);
    edtOrdemProducao->SetShowSeparator(true);
    edtOrdemProducao->setFixedWidth(110);
    btnOrdemProducao = botaoPesquisa(Panel1, "btnOrdemProducao");
    lblOrdemProducao = descricao(Panel1, "lblOrdemProducao");
    ui::connectHandler(edtOrdemProducao, &framework::TNumEdit::exited, this,
                       [this] { edtOrdemProducaoExit(); });
    ui::connectHandler(edtOrdemProducao, &framework::TNumEdit::keyDown, this,
                       [this](int key) { edtOrdemProducaoKeyDown(key); });
    ui::connectHandler(btnOrdemProducao, &QToolButton::clicked, this, [this] { btnOrdemProducaoClick(); });

    lblProdutoCaption = rotulo(Panel1, "lblProdutoCaption", QStringLiteral("Produto"));
    // A plain text field, because the product code travels as text: "007" stays "007". As with the
    // order, "0" stands for no product chosen.
    edtProduto = new QLineEdit(QStringLiteral("0"), Panel1);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setFixedWidth(110);
    // QLineEdit has no signal for the loss of focus alone, since editingFinished also comes with
    // the Return key. The exit check is therefore started from eventFilter.
    edtProduto->installEventFilter(this);
    btnProduto = botaoPesquisa(Panel1, "btnProduto");
    lblProduto = descricao(Panel1, "lblProduto");
    ui::connectHandler(btnProduto, &QToolButton::clicked, this, [this] { btnProdutoClick(); });

    chkAbertos = new QCheckBox(QStringLiteral("Abertos"), Panel1);
    chkAbertos->setObjectName(QStringLiteral("chkAbertos"));
    chkAbertos->setChecked(true);
    // The boxes double as a legend of the grid: blue here and red below are the text colours that
    // open and inconsistent lots get in the custom drawing. Closed lots are drawn black, so that
    // box keeps its normal colour.
    QPalette azul = chkAbertos->palette();
    azul.setColor(QPalette::WindowText, Qt::blue);
    chkAbertos->setPalette(azul);
    chkFechados = new QCheckBox(QStringLiteral("Fechados"), Panel1);
    chkFechados->setObjectName(QStringLiteral("chkFechados"));
    chkInconsistentes = new QCheckBox(QStringLiteral("Inconsistentes"), Panel1);
    chkInconsistentes->setObjectName(QStringLiteral("chkInconsistentes"));
    chkInconsistentes->setChecked(true);
    QPalette vermelho = chkInconsistentes->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    chkInconsistentes->setPalette(vermelho);
    // Every change of a box's state runs the lot query again, however it comes: a click, the space
    // bar, an assistive tool's toggle or code. The boxes are set up above, before this connection.
    ui::connectHandler(chkFechados, &QCheckBox::toggled, this, [this] { chkFechadosClick(); });
    ui::connectHandler(chkAbertos, &QCheckBox::toggled, this, [this] { chkAbertosClick(); });
    ui::connectHandler(chkInconsistentes, &QCheckBox::toggled, this, [this] { chkInconsistentesClick(); });

    auto* periodo = new QHBoxLayout;
    periodo->addWidget(edtPeriodoIni);
    periodo->addWidget(edtPeriodoFin);
    periodo->addStretch(1);
    auto* ordem = new QHBoxLayout;
    ordem->addWidget(edtOrdemProducao);
    ordem->addWidget(btnOrdemProducao);
    ordem->addWidget(lblOrdemProducao, 1);
    auto* produto = new QHBoxLayout;
    produto->addWidget(edtProduto);
    produto->addWidget(btnProduto);
    produto->addWidget(lblProduto, 1);
    auto* situacoes = new QHBoxLayout;
    situacoes->addWidget(chkAbertos);
    situacoes->addWidget(chkFechados);
    situacoes->addWidget(chkInconsistentes);
    situacoes->addStretch(1);

    grid->addWidget(lblEmpresaCaption, 0, 0);
    grid->addWidget(cmbEmpresa, 0, 1);
    grid->addWidget(lblDataCaption, 0, 2);
    grid->addLayout(periodo, 0, 3);
    grid->addWidget(lblOrdemProducaoCaption, 1, 0);
    grid->addLayout(ordem, 1, 1);
    grid->addWidget(lblProdutoCaption, 1, 2);
    grid->addLayout(produto, 1, 3);
    grid->addLayout(situacoes, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Labels name their controls for screen readers; the second date shares the label of the first.
    ui::setLabelFor(lblEmpresaCaption, cmbEmpresa);
    ui::setLabelFor(lblDataCaption, edtPeriodoIni);
    ui::setLabelFor(lblOrdemProducaoCaption, edtOrdemProducao);
    ui::setLabelFor(lblProdutoCaption, edtProduto);

    // Each call puts its second control right after its first, so the calls must follow the chain
    // from left to right. The search buttons are missing because they take no focus. montaGrade
    // adds the grid after the last box.
    QWidget::setTabOrder(cmbEmpresa, edtPeriodoIni);
    QWidget::setTabOrder(edtPeriodoIni, edtPeriodoFin);
    QWidget::setTabOrder(edtPeriodoFin, edtOrdemProducao);
    QWidget::setTabOrder(edtOrdemProducao, edtProduto);
    QWidget::setTabOrder(edtProduto, chkAbertos);
    QWidget::setTabOrder(chkAbertos, chkFechados);
    QWidget::setTabOrder(chkFechados, chkInconsistentes);
}

// Runs after montaFiltros, whose last box precedes the grid in the tab order. The columns are made
// and bound to DS_MainTable between BeginUpdate and EndUpdate, so the view takes them over as one
// change.
void TF_SeparacaoLotes::montaGrade() {
    grdLoteSeparacao = new QWidget(Client());
    grdLoteSeparacao->setObjectName(QStringLiteral("grdLoteSeparacao"));
    auto* layout = new QVBoxLayout(grdLoteSeparacao);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ui::TGridTableView(grdLoteSeparacao);
    grdLoteSeparacaoDBTableView1 = view;
    view->setObjectName(QStringLiteral("grdLoteSeparacaoDBTableView1"));
    layout->addWidget(view);
    QWidget::setTabOrder(chkInconsistentes, view->Grid());

    // The situation column is hidden but needed: the custom drawing reads the row's situation
    // through it to choose the text colour. The column names are also the keys of the translated
    // captions.
    const struct {
        const char* name;
        const char* field;
        const char* caption;
        int width;
        bool visible;
    } columns[] = {
        {"grdCodigoProduto", "CODIGO_PRODUTO", "Código Produto", 107, true},
        {"grdOrdemProducaoDBTableDataProgramacao", "DESCRICAO", "Descrição", 178, true},
        {"grdLoteSeparacaoDBTableView1Column1", "NUMERO_LOTE", "Número Lote", 122, true},
        {"grdLoteSeparacaoDBTableView1Column2", "PESO_LIMITE_LOTE", "Peso Limite", 112, true},
        {"grdLoteSeparacaoDBTableView1Column5", "PESO_PRODUZIDO", "Peso Produzido", 94, true},
        {"grdLoteSeparacaoDBTableView1Column3", "TOTAL_AMOSTRAS", "Total Amostra", 119, true},
        {"grdLoteSeparacaoDBTableView1Column4", "TOTAL_AMOSTRAS_GERADAS", "Amostra a Separar", 129, true},
        {"grdLoteSeparacaoDBTableView1Column6", "LOTE_COMPLETO", "", 64, false},
        {"grdLoteSeparacaoDBTableView1Situacao", "situacao", "", 64, false},
    };
    view->BeginUpdate();
    for (const auto& c : columns) {
        ui::TGridColumn& column = view->CreateColumn(QString::fromLatin1(c.name));
        column.DataBinding.FieldName = QString::fromLatin1(c.field);
        // The captions hold accented letters in UTF-8, unlike the ASCII names and fields above.
        // Read as Latin-1, the "ó" of "Código" would turn into two wrong characters.
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
        column.Visible = c.visible;
        column.HeaderAlignment = Qt::AlignCenter;
        column.Editable = false;
    }
    // Each name must be a field of the table above, because the column found is used at once. Only
    // the cells move to the right; the headers stay centred.
    for (const char* number :
         {"PESO_LIMITE_LOTE", "PESO_PRODUZIDO", "TOTAL_AMOSTRAS", "TOTAL_AMOSTRAS_GERADAS"})
        view->ColumnByFieldName(QString::fromLatin1(number))->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The footer tells how many lots are listed ("95 lotes"), counted once the first rows are shown.
    ui::TGridColumn& contagem = *view->ColumnByName(QStringLiteral("grdCodigoProduto"));
    contagem.Summary = ui::TGridFooterSummary{
        ui::TGridSummaryKind::skRowCount, {}, QStringLiteral("##,###,##0"), Qt::AlignLeft | Qt::AlignVCenter};
    // The translation object does not exist yet when this is assigned, as the constructor makes it
    // after the grid. The lambda therefore reaches it through this when the footer is drawn, which
    // also makes the count follow a change of language.
    contagem.Summary->OnGetText = [this](const QString& total) {
        return siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_CONTAGEM_LOTES)).arg(total);
    };
    view->SetFooterVisible(true);
    // The list is for reading only; a weight limit is changed in the detail, which B_AlteraClick
    // opens.
    view->SetEditing(false);
    // The user sizes the columns (kept per user).
    view->SetColumnAutoWidth(false);
    view->SetStyles(ui::TGridStyleSheet::WindowsStandard());
    view->OnCustomDrawCell = [this](ui::TGridCustomDrawCell& cell) {
        grdLoteSeparacaoDBTableView1CustomDrawCell(cell);
    };
    view->SetDataSource(DS_MainTable);
    view->EndUpdate();
    view->setAccessibleName(QStringLiteral("Lotes de Produção"));
    ui::connectHandler(view, &ui::TGridTableView::DblClick, this,
                       [this] { grdLoteSeparacaoDBTableView1DblClick(); });
}

void TF_SeparacaoLotes::aplicaTextos() {
    for (int i = 0; i < grdLoteSeparacaoDBTableView1->ColumnCount(); ++i) {
        ui::TGridColumn& column = grdLoteSeparacaoDBTableView1->Columns(i);
        const QString id = ColumnCaptionId(column.Name);
        // Columns without a text in the table, here the two hidden ones, keep the caption they
        // were created with.
        if (siLang_F_SeparacaoLotes->hasString(id))
            column.Caption = siLang_F_SeparacaoLotes->GetText(id);
    }
    grdLoteSeparacaoDBTableView1->EndUpdate();
    grdLoteSeparacaoDBTableView1->setAccessibleName(SemAcelerador(Caption()));
    for (QCheckBox* box : {chkAbertos, chkFechados, chkInconsistentes})
        box->setAccessibleName(SemAcelerador(box->text()));
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{lblEmpresaCaption, cmbEmpresa},
                                  {lblDataCaption, edtPeriodoIni},
                                  {lblDataCaption, edtPeriodoFin},
                                  {lblOrdemProducaoCaption, edtOrdemProducao},
                                  {lblProdutoCaption, edtProduto}}) {
        // The accelerator mark is taken out because the name is read aloud: "Da&ta" gives "Data".
        // Both dates of the period get this same name.
        control->setAccessibleName(SemAcelerador(label->text()));
        // The caption's accelerator goes to its field (the first of the period's two).
        if (!label->buddy())
            label->setBuddy(control);
    }
    btnOrdemProducao->setAccessibleName(btnOrdemProducao->toolTip());
    btnProduto->setAccessibleName(btnProduto->toolTip());
    // The description labels keep what they describe; "<Todos>" follows the language.
    if (edtOrdemProducao->Value() == 0)
        lblOrdemProducao->setText(todos());
    // The same test as in edtProdutoExit: an empty field, blanks or "0" mean no product. With a
    // product entered, the label holds its description, which no language change may overwrite.
    if (edtProduto->text().trimmed().isEmpty() || edtProduto->text().trimmed() == QLatin1String("0"))
        lblProduto->setText(todos());
}

QString TF_SeparacaoLotes::todos() const {
    return siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_TODOS));
}

// ---------------------------------------------------------------- form events

void TF_SeparacaoLotes::FormCreate() {
    framework::TF_EntryGrid5::FormCreate();
    // Qt's own dialogs (print, save as, calendar) speak the module's language, and follow it.
    if (session::DataModule_Library) {
        // Without the library module there is no language to follow, and Qt's dialogs keep the
        // texts they have.
        auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
        // Called once directly, because the signal below reports only later changes.
        InstalaTraducoesQt(dispatcher.ActiveLanguage());
        // Passing this as the context ends the connection together with the form, so a later
        // language change cannot install a translation for a list that is gone.
        connect(&dispatcher, &i18n::TsiLangDispatcher::languageChanged, this,
                [](int language) { InstalaTraducoesQt(language); });
    }
}

// Makes the detail on the first call, with this list as its owner, and hands out the same form
// afterwards. The timer in FormShow and B_AlteraClick both come through here, so it does not
// matter which is first.
TF_SeparacaoLotesDetalhe* TF_SeparacaoLotes::Detalhe() {
    if (!F_SeparacaoLotesDetalhe)
        F_SeparacaoLotesDetalhe = ui::TForm::Create<TF_SeparacaoLotesDetalhe>(this, this);
    return F_SeparacaoLotesDetalhe;
}

// The user must be known before the window is restored, since place and column widths are kept per
// user, and the company and dates must be set before the query runs. The companies are read afresh
// at each show.
void TF_SeparacaoLotes::FormShow() {
    framework::TF_EntryGrid5::FormShow();
    usuario_ = session::UsuarioBanco();
    RestauraJanela(*this, usuario_, {grdLoteSeparacaoDBTableView1});
    Q_Empresa->Close();
    Q_Empresa->Open();
    cmbEmpresa->SetKeyValue(QVariant(session::EmpresaAtual().toDouble()));
    // The day comes from the database server, so a workstation with a wrong clock still starts
    // with the right one.
    const QDate hoje = session::DataServidor().date();
    edtPeriodoIni->SetDate(hoje);
    edtPeriodoFin->SetDate(hoje);
    // On the first show this lists today's open and inconsistent lots, the two boxes the
    // constructor checks.
    B_LocalizaClick();
    // The detail is made while the user reads the list, a moment after it shows, so that the first
    // "Altera" shows it at once; a list closed sooner makes none.
    QTimer::singleShot(kPreparaDetalheMs, this, [this] {
        // Both conditions can have changed during the delay: the user may have closed the list, or
        // already opened a lot, in which case the detail exists.
        if (isVisible() && !F_SeparacaoLotesDetalhe)
            ui::guarded([this] { Detalhe()->ensurePolished(); });
    });
}

// The translator is installed for the whole application, not for this form. Left in place, it
// would keep the module's language in the dialogs of the host program.
void TF_SeparacaoLotes::FormDestroy() {
    framework::TF_EntryGrid5::FormDestroy();
    // The detail goes with its owner (freed after this handler); it must not outlive the list's data.
    RemoveTraducoesQt();
}

// A spontaneous event comes from the window system, for instance when the window is minimised, and
// is no end of use. The user is still empty before the first FormShow, and there is then nobody to
// save the layout for.
void TF_SeparacaoLotes::hideEvent(QHideEvent* event) {
    // The place, the size and the column widths the user left, for the next session.
    if (!event->spontaneous() && !usuario_.isEmpty())
        ui::guarded([this] { GuardaJanela(*this, usuario_, {grdLoteSeparacaoDBTableView1}); });
    framework::TF_EntryGrid5::hideEvent(event);
}

// Only watches: the event goes on to the base class, so the field still handles its own loss of
// focus.
bool TF_SeparacaoLotes::eventFilter(QObject* watched, QEvent* event) {
    // The product field's exit check: whenever the focus leaves it within the form.
    if (watched == edtProduto && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening the field's context menu also takes the focus
        // away, but it comes back to the field. A check at that point could show a message about a
        // code the user is still typing.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ui::guarded([this] { edtProdutoExit(); });
    }
    return framework::TF_EntryGrid5::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the lot query

double TF_SeparacaoLotes::EmpresaSelecionada() const {
    // Takes the company from the current row of the company query. With the query closed or empty
    // it returns 0 instead of reading a row that does not exist.
    return Q_Empresa->Active() && !Q_Empresa->IsEmpty()
               ? Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()
               : 0.0;
}

// Checks the period, stores the chosen situations, sets the parameters and opens the query, in
// that order. The order and product fields do not call it: a new value there counts from the next
// run on.
void TF_SeparacaoLotes::B_LocalizaClick() {
    framework::TF_EntryGrid5::B_LocalizaClick();
    // A period that ends before it starts would list nothing without saying why.
    if (edtPeriodoIni->Date() > edtPeriodoFin->Date()) {
        ui::MessageDlg(siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_PERIODO_INVERTIDO)),
                       ui::mtInformation, {ui::mbOK});
        edtPeriodoIni->setFocus(Qt::OtherFocusReason);
        // The lines below rely on Abort not returning. As neither the stored situations nor
        // MainTable have been touched yet, the lots listed before stay on the screen.
        ui::Abort();
    }
    // The statement compares each lot with the situations stored under key 1. They are cleared
    // first, or a box unchecked since the last run would still count, and stored again before Open
    // reads them. With no box checked the key stays empty, and no lot can match.
    session::ApagaClausulaIn(1);
    MainTable->Close();
    // Both ends go out as the start of their day, so a period of one day sends the same moment
    // twice. Covering the whole last day is therefore up to the statement.
    MainTable->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(edtPeriodoIni->Date().startOfDay());
    MainTable->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(edtPeriodoFin->Date().startOfDay());
    MainTable->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(EmpresaSelecionada());
    MainTable->ParamByName(QStringLiteral("ID_TABELA_PCP")).SetAsFloat(edtOrdemProducao->Value());
    // Blanks around the code are dropped, and an empty field is sent as "0", the value for no
    // product: " 123 " goes as "123" and "  " as "0".
    const QString produto = edtProduto->text().trimmed();
    MainTable->ParamByName(QStringLiteral("CODIGO_PRODUTO"))
        .SetAsString(produto.isEmpty() ? QStringLiteral("0") : produto);
    if (chkFechados->isChecked())
        session::InsereClausulaIn(1, QStringLiteral("F"));
    if (chkAbertos->isChecked())
        session::InsereClausulaIn(1, QStringLiteral("A"));
    if (chkInconsistentes->isChecked())
        session::InsereClausulaIn(1, QStringLiteral("I"));
    MainTable->Open();
}

// The list is closed and opened again by each B_LocalizaClick, and the formats are set anew each
// time. FindField lets a weight that the result does not contain be passed over.
void TF_SeparacaoLotes::MainTableAfterOpen(data::TDataSet& DataSet) {
    framework::TF_EntryGrid5::MainTableAfterOpen(DataSet);
    // While edited, a weight keeps its three decimals ("1100,500"): what is deleted and typed
    // replaces the digits the user sees.
    for (const char* name : {"PESO_PRODUZIDO", "PESO_LIMITE_LOTE"})
        if (data::TField* field = DataSet.FindField(QString::fromLatin1(name))) {
            field->DisplayFormat = kFormatoPeso;
            field->EditFormat = kFormatoPesoEdicao;
        }
    // Needed besides the scroll handler: after a query that finds nothing, the button must go off
    // even if no row was ever moved to.
    ativaPendencias();
}

void TF_SeparacaoLotes::MainTableAfterScroll(data::TDataSet& /*DataSet*/) {
    ativaPendencias();
}

// The order of the tests matters: the situation is read only once the table is known to be open
// and to have a row.
void TF_SeparacaoLotes::ativaPendencias() {
    const bool inconsistente =
        MainTable->Active() && !MainTable->IsEmpty() &&
        MainTable->FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("I");
    btnPendencias->setEnabled(inconsistente);
}

// Refuses a lot whose limit breaks the weight rule, with the message in the current language. The
// detail is handed this same MainTable, so a limit posted there on it passes through here too.
void TF_SeparacaoLotes::MainTableBeforePost(data::TDataSet& DataSet) {
    RegraPesoLimite(DataSet, siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_PESO_LIMITE_MENOR)),
                    siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_INFORME_PESO_LIMITE)));
}

// ---------------------------------------------------------------- commands

void TF_SeparacaoLotes::B_AlteraClick() {
    framework::TF_EntryGrid5::B_AlteraClick();
    // The key is kept before the detail opens, because the new query below closes the table and
    // loses the current row.
    const QVariant lote = MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).Value();
    Detalhe()->AlteraRegistro(MainTable);
    // The list is read again whatever the user did in the detail. The lot may no longer fit the
    // filter then, for instance after a change of its situation; Locate has no row to find in that
    // case.
    B_LocalizaClick();
    if (lote.isValid())
        MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), lote);
    // Back in the list on the lot the detail showed, ready for the next one.
    grdLoteSeparacaoDBTableView1->Grid()->setFocus(Qt::OtherFocusReason);
}

// The grid has to be named before the base class's print starts; assigned afterwards, it would
// come too late for this print.
void TF_SeparacaoLotes::B_PrintClick() {
    cxGridTV = grdLoteSeparacaoDBTableView1;
    framework::TF_EntryGrid5::B_PrintClick();
}

// Reads the current row without a test of its own. That holds because the button is enabled only
// while a lot in situation "I" is current.
void TF_SeparacaoLotes::btnPendenciasClick() {
    ExibePendencias(this, {MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat(),
                           edtProduto->text(), edtOrdemProducao->Value()});
}

void TF_SeparacaoLotes::chkFechadosClick() {
    B_LocalizaClick();
}

void TF_SeparacaoLotes::chkAbertosClick() {
    B_LocalizaClick();
}

void TF_SeparacaoLotes::chkInconsistentesClick() {
    B_LocalizaClick();
}

void TF_SeparacaoLotes::cmbEmpresaCloseUp() {
    B_LocalizaClick();
}

// ---------------------------------------------------------------- filter fields

void TF_SeparacaoLotes::edtOrdemProducaoKeyDown(int Key) {
    // The search button cannot take the focus, so F3 in the field is the way to the search without
    // a mouse.
    if (Key == Qt::Key_F3)
        btnOrdemProducaoClick();
}

// Offers only the orders of the chosen company and period, the same limits the exit check applies,
// so an order picked here also passes there. A null answer means nothing was chosen, and the
// filter stays as it was.
void TF_SeparacaoLotes::btnOrdemProducaoClick() {
    const data::Variant ordem =
        search::F_PesquisaGlobal5->Open(SqlPesquisaOrdemProducao(edtPeriodoIni->Date(), edtPeriodoFin->Date(),
                                                                 cmbEmpresa->KeyValue().toDouble()),
                                        1, 2, 3, search::pgWordSearch, QString());
    if (ordem.isNull())
        return;
    edtOrdemProducao->SetValue(ordem.toDouble());
    // Setting the value in code is not an exit from the field, so the check that fetches the
    // description is called by hand.
    edtOrdemProducaoExit();
}

// Looks up the order's description by its key, with company and period as an extra condition. An
// order of another company, or one programmed outside the dates, is thus treated as unknown.
void TF_SeparacaoLotes::edtOrdemProducaoExit() {
    if (edtOrdemProducao->Value() == 0) {
        lblOrdemProducao->setText(todos());
        return;
    }
    const data::Variant descricao = session::BuscaValor(
        QStringLiteral("tavro_pcp.tabela_pcp"), QStringLiteral("descricao"), QStringLiteral("id_tabela_pcp"),
        CondicaoOrdemProducao(cmbEmpresa->KeyValue().toDouble(), edtPeriodoIni->Date(),
                              edtPeriodoFin->Date()),
        edtOrdemProducao->Value());
    if (descricao.isNull()) {
        ui::MessageDlg(siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_ORDEM_NAO_CADASTRADA)),
                       ui::mtInformation, {ui::mbOK});
        // Label and field go back to "no order" before Abort, since nothing after it runs.
        // Otherwise the refused number would stay in the field and be used by the next query.
        lblOrdemProducao->setText(todos());
        edtOrdemProducao->SetValue(0);
        ui::Abort();
    }
    lblOrdemProducao->setText(descricao.toString());
}

// The products offered depend on the order field: those of the chosen order, or every product
// while it holds 0. The exit check does not repeat this limit.
void TF_SeparacaoLotes::btnProdutoClick() {
    const data::Variant codigo = search::F_PesquisaGlobal5->Open(
        SqlPesquisaProduto(edtOrdemProducao->Value()), 1, 2, 3, search::pgWordSearch, QString());
    if (codigo.isNull())
        return;
    edtProduto->setText(codigo.toString());
    edtProdutoExit();
}

// Works like the order's check, but the extra condition is empty: the code is searched in the
// whole product table, whatever the company, period or order. An unknown code sets the field back
// to "0".
void TF_SeparacaoLotes::edtProdutoExit() {
    const QString codigo = edtProduto->text().trimmed();
    if (codigo.isEmpty() || codigo == QLatin1String("0")) {
        lblProduto->setText(todos());
        return;
    }
    const data::Variant descricao =
        session::BuscaValor(QStringLiteral("tavro_ven.produto"), QStringLiteral("descricao"),
                            QStringLiteral("codigo_produto"), QString(), edtProduto->text());
    if (descricao.isNull()) {
        ui::MessageDlg(siLang_F_SeparacaoLotes->GetText(QString::fromLatin1(IDS_PRODUTO_NAO_CADASTRADO)),
                       ui::mtInformation, {ui::mbOK});
        lblProduto->setText(todos());
        edtProduto->setText(QStringLiteral("0"));
        ui::Abort();
    }
    lblProduto->setText(descricao.toString());
}

// ---------------------------------------------------------------- grid

void TF_SeparacaoLotes::grdLoteSeparacaoDBTableView1CustomDrawCell(ui::TGridCustomDrawCell& cell) {
    // Selection comes first and ends the drawing, because the blue or red of a situation would be
    // hard to read on the dark selection colour.
    if (cell.Selected) {
        cell.Canvas.TextColor = Qt::white;
        cell.Canvas.Background = kSelecao;
        return;
    }
    // Found by name for each cell drawn and used at once, so the column must keep exactly the name
    // montaGrade gives it.
    const ui::TGridColumn* situacao =
        grdLoteSeparacaoDBTableView1->ColumnByName(QStringLiteral("grdLoteSeparacaoDBTableView1Situacao"));
    // Reads the situation of the row being drawn, not of the table's current record, so each row
    // gets its own colour. "A" gives blue, "F" black, and anything else, an empty value included,
    // falls to red together with "I".
    const QString codigo = cell.DisplayText(*situacao);
    if (codigo == QLatin1String("A"))
        cell.Canvas.TextColor = Qt::blue;
    else if (codigo == QLatin1String("F"))
        cell.Canvas.TextColor = Qt::black;
    else
        cell.Canvas.TextColor = Qt::red;
}

void TF_SeparacaoLotes::grdLoteSeparacaoDBTableView1DblClick() {
    // The double click calls the command directly, past the button, so it has to ask for itself
    // whether changing is allowed at the moment.
    if (B_Altera->isEnabled())
        B_AlteraClick();
}

} // namespace tavro::lots
