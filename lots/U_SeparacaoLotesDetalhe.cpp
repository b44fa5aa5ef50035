#include "U_SeparacaoLotesDetalhe.h"

#include "SeparacaoLotesLeitura.h"
#include "SeparacaoLotesPreferencias.h"
#include "SeparacaoLotesRegras.h"
#include "SeparacaoLotesSQL.h"
#include "SeparacaoLotesTraducao.h"
#include "TUpdateSQL.h"
#include "U_SeparacaoLotes.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_application.h"
#include "ui_dialogs.h"
#include "ui_handlers.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPalette>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavro::lots {

namespace {

ui::TDBText* valor(QWidget* parent, const char* name, data::TDataSource* source, const char* field) {
    auto* text = new ui::TDBText(parent);
    text->setObjectName(QString::fromLatin1(name));
    text->SetDataSource(source, QString::fromLatin1(field));
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    text->setPalette(palette);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

QLabel* rotulo(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Marks a stretch of work during which the fields' own change checks stay quiet.
class Flag {
public:
    explicit Flag(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~Flag() { flag_ = before_; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& flag_;
    bool before_;
};

const QString kFormatoPeso = QStringLiteral("##,###,##0.000");
const QString kParametroMotivo = QStringLiteral("MOTIVO_ALTERACAO_PESO");

} // namespace

TF_SeparacaoLotesDetalhe::TF_SeparacaoLotesDetalhe(ui::FormOwner* owner, TF_SeparacaoLotes* lista)
    : framework::TF_DetailGrid5(owner), lista_(lista) {
    setObjectName(QStringLiteral("F_SeparacaoLotesDetalhe"));
    setCaption(QStringLiteral("Detalhes Lotes de Produção"));
    resize(780, 520);
    B_Novo->setVisible(false);
    // Nor in the pop-up menu: no lot is created here.
    Novo1->setVisible(false);

    // --- header, bound to the list's current lot and company
    Panel1 = new QWidget(Client());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    lblEmpresa = rotulo(Panel1, "lblEmpresa", QStringLiteral("Empresa"));
    txtEmpresa = valor(Panel1, "txtEmpresa", lista->DS_Empresa, "RAZAO_SOCIAL");
    lblData = rotulo(Panel1, "lblData", QStringLiteral("Data"));
    txtData = valor(Panel1, "txtData", lista->DS_MainTable, "DATA_LOTE");
    lblProduto = rotulo(Panel1, "lblProduto", QStringLiteral("Produto"));
    txtCodigo = valor(Panel1, "txtCodigo", lista->DS_MainTable, "CODIGO_PRODUTO");
    txtProduto = valor(Panel1, "txtProduto", lista->DS_MainTable, "DESCRICAO");
    lblLote = rotulo(Panel1, "lblLote", QStringLiteral("Lote"));
    txtLote = valor(Panel1, "txtLote", lista->DS_MainTable, "NUMERO_LOTE");
    lblPesoLimite = rotulo(Panel1, "lblPesoLimite", QStringLiteral("Peso Limite"));
    edtPesoLimite = new ui::TDBEdit(Panel1);
    edtPesoLimite->setObjectName(QStringLiteral("edtPesoLimite"));
    edtPesoLimite->SetDataSource(lista->DS_MainTable, QStringLiteral("PESO_LIMITE_LOTE"));
    edtPesoLimite->setAlignment(Qt::AlignRight);
    edtPesoLimite->setFixedWidth(130);
    lblMotivo = rotulo(Panel1, "lblMotivo", QStringLiteral("Motivo"));
    edtMotivo = new QLineEdit(Panel1);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    edtMotivo->setMaxLength(200);
    // The reason goes to the lot's update as it is typed; an empty one is none.
    connect(edtMotivo, &QLineEdit::textChanged, this, [this](const QString& text) {
        data::TParam& motivo = lista_->UPD_MainTable->Params.ParamByName(kParametroMotivo);
        if (text.trimmed().isEmpty())
            motivo.Clear();
        else
            motivo.SetAsString(text.trimmed());
    });

    auto* header = new QGridLayout(Panel1);
    header->setContentsMargins(8, 6, 8, 6);
    header->addWidget(lblEmpresa, 0, 0);
    header->addWidget(txtEmpresa, 0, 1, 1, 2);
    header->addWidget(lblData, 0, 3);
    header->addWidget(txtData, 0, 4);
    header->addWidget(lblProduto, 1, 0);
    header->addWidget(txtCodigo, 1, 1);
    header->addWidget(txtProduto, 1, 2);
    header->addWidget(lblLote, 1, 3);
    header->addWidget(txtLote, 1, 4);
    header->addWidget(lblPesoLimite, 2, 0);
    header->addWidget(edtPesoLimite, 2, 1);
    header->addWidget(lblMotivo, 3, 0);
    header->addWidget(edtMotivo, 3, 1, 1, 4);
    header->setColumnStretch(2, 1);
    ui::setLabelFor(lblPesoLimite, edtPesoLimite);
    ui::setLabelFor(lblMotivo, edtMotivo);

    // --- the weight-limit history, read only
    Q_Historico = new data::TQuery(this);
    Q_Historico->setObjectName(QStringLiteral("Q_Historico"));
    Q_Historico->DatabaseName = QStringLiteral("Data_Base");
    Q_Historico->SQL = SqlHistoricoPeso();
    Q_Historico->AfterOpen = [this](data::TDataSet& ds) { Q_HistoricoAfterOpen(ds); };
    dsHistorico = new data::TDataSource(this);
    dsHistorico->setObjectName(QStringLiteral("dsHistorico"));
    dsHistorico->SetDataSet(Q_Historico);
    lblHistorico = rotulo(Client(), "lblHistorico", QStringLiteral("Histórico do Peso Limite"));
    lblHistorico->setContentsMargins(8, 2, 8, 2);
    grdHistorico = new QWidget(Client());
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    grdHistorico->setFixedHeight(120);
    auto* historyLayout = new QVBoxLayout(grdHistorico);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    grdHistoricoDBTableView1 = new ui::TGridTableView(grdHistorico);
    grdHistoricoDBTableView1->setObjectName(QStringLiteral("grdHistoricoDBTableView1"));
    historyLayout->addWidget(grdHistoricoDBTableView1);
    const struct {
        const char* name;
        const char* field;
        const char* caption;
        int width;
    } history[] = {
        {"grdHistoricoDBTableView1Data", "DATA_ALTERACAO", "Data", 130},
        {"grdHistoricoDBTableView1Usuario", "USUARIO", "Usuário", 100},
        {"grdHistoricoDBTableView1De", "PESO_LIMITE_ANTERIOR", "De", 90},
        {"grdHistoricoDBTableView1Para", "PESO_LIMITE_NOVO", "Para", 90},
        {"grdHistoricoDBTableView1Produzido", "PESO_PRODUZIDO", "Produzido", 90},
        {"grdHistoricoDBTableView1Motivo", "MOTIVO", "Motivo", 260},
    };
    grdHistoricoDBTableView1->BeginUpdate();
    for (const auto& c : history) {
        ui::TGridColumn& column = grdHistoricoDBTableView1->CreateColumn(QString::fromLatin1(c.name));
        column.DataBinding.FieldName = QString::fromLatin1(c.field);
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
        column.HeaderAlignment = Qt::AlignCenter;
    }
    for (const char* weight : {"PESO_LIMITE_ANTERIOR", "PESO_LIMITE_NOVO", "PESO_PRODUZIDO"})
        grdHistoricoDBTableView1->ColumnByFieldName(QString::fromLatin1(weight))->Alignment =
            Qt::AlignRight | Qt::AlignVCenter;
    grdHistoricoDBTableView1->SetColumnAutoWidth(false);
    grdHistoricoDBTableView1->SetEditing(false);
    grdHistoricoDBTableView1->SetStyles(ui::TGridStyleSheet::WindowsStandard());
    grdHistoricoDBTableView1->SetDataSource(dsHistorico);
    grdHistoricoDBTableView1->EndUpdate();

    // --- pre-labels
    Q_PreEtiqueta = new data::TQuery(this);
    Q_PreEtiqueta->setObjectName(QStringLiteral("Q_PreEtiqueta"));
    Q_PreEtiqueta->DatabaseName = QStringLiteral("Data_Base");
    Q_PreEtiqueta->CachedUpdates = true;
    Q_PreEtiqueta->SQL = SqlPreEtiqueta();
    updPreEtiqueta = new data::TUpdateSQL(this);
    updPreEtiqueta->setObjectName(QStringLiteral("updPreEtiqueta"));
    updPreEtiqueta->ModifySQL = SqlUpdPreEtiqueta();
    Q_PreEtiqueta->UpdateObject = updPreEtiqueta;
    Q_PreEtiqueta->AfterOpen = [this](data::TDataSet& ds) { Q_PreEtiquetaAfterOpen(ds); };
    Q_PreEtiqueta->BeforePost = [this](data::TDataSet& ds) { Q_PreEtiquetaBeforePost(ds); };
    Q_PreEtiqueta->AfterPost = [this](data::TDataSet& ds) { Q_PreEtiquetaAfterPost(ds); };
    dsPreEtiqueta = new data::TDataSource(this);
    dsPreEtiqueta->setObjectName(QStringLiteral("dsPreEtiqueta"));
    dsPreEtiqueta->SetDataSet(Q_PreEtiqueta);

    grdPreEtiqueta = new QWidget(Client());
    grdPreEtiqueta->setObjectName(QStringLiteral("grdPreEtiqueta"));
    auto* gridLayout = new QVBoxLayout(grdPreEtiqueta);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ui::TGridTableView(grdPreEtiqueta);
    grdPreEtiquetaDBTableView1 = view;
    view->setObjectName(QStringLiteral("grdPreEtiquetaDBTableView1"));
    gridLayout->addWidget(view);
    const struct {
        const char* name;
        const char* field;
        const char* caption;
        int width;
    } columns[] = {
        {"grdPreEtiquetaDBTableView1Column1", "SEQUENCIA_ETIQUETA", "Sequência", 64},
        {"grdPreEtiquetaDBTableView1Column2", "ID_PRE_ETIQUETA", "Etiqueta Pré-Pesagem", 126},
        {"grdPreEtiquetaDBTableView1Column3", "HORA_PESAGEM", "Hora Pesagem", 95},
        {"grdPreEtiquetaDBTableView1Column4", "USUARIO_CRIACAO", "Usuário Pesagem", 104},
        {"grdPreEtiquetaDBTableView1Column5", "NUMERO_CAIXA", "Testeira", 115},
        {"grdPreEtiquetaDBTableView1Column6", "PESO_LIQUIDO", "Peso", 90},
        {"grdPreEtiquetaDBTableView1Column7", "AMOSTRA", "Amostra", 73},
    };
    view->BeginUpdate();
    for (const auto& c : columns) {
        ui::TGridColumn& column = view->CreateColumn(QString::fromLatin1(c.name));
        column.DataBinding.FieldName = QString::fromLatin1(c.field);
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
        column.HeaderAlignment = Qt::AlignCenter;
    }
    for (const char* number : {"SEQUENCIA_ETIQUETA", "ID_PRE_ETIQUETA", "PESO_LIQUIDO"})
        view->ColumnByFieldName(QString::fromLatin1(number))->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    ui::TGridColumn& peso = *view->ColumnByFieldName(QStringLiteral("PESO_LIQUIDO"));
    peso.Summary = ui::TGridFooterSummary{ui::TGridSummaryKind::skSum, QStringLiteral("PESO_LIQUIDO"),
                                          QStringLiteral("##,###,##0.000")};
    ui::TGridColumn& amostra = *view->ColumnByFieldName(QStringLiteral("AMOSTRA"));
    amostra.CheckBox = ui::TGridCheckBox{QStringLiteral("S"), QStringLiteral("N")};
    amostra.Editable = true;
    amostra.Alignment = Qt::AlignCenter;
    amostra.Summary = ui::TGridFooterSummary{
        ui::TGridSummaryKind::skSum, QStringLiteral("SELECIONADO_AMOSTRA"), QStringLiteral("##,###,##0")};
    // An automatic sample cannot be unmarked: its box is shown locked, and says why.
    amostra.Locked = ui::TGridCheckBoxLock{QStringLiteral("AMOSTRA_AUTOMATICA"), 1, [this] {
                                               return siLang_F_SeparacaoLotesDetalhe->GetText(
                                                   QString::fromLatin1(IDS_DICA_AMOSTRA_AUTOMATICA));
                                           }};
    // The user sizes the columns of both grids (kept per user).
    view->SetColumnAutoWidth(false);
    view->SetFooterVisible(true);
    view->SetStyles(ui::TGridStyleSheet::WindowsStandard());
    view->SetDataSource(dsPreEtiqueta);
    view->EndUpdate();

    // --- scanning the boxes' codes
    pnlLeitura = new QWidget(Client());
    pnlLeitura->setObjectName(QStringLiteral("pnlLeitura"));
    lblLeitura = rotulo(pnlLeitura, "lblLeitura", QStringLiteral("Leitura"));
    edtLeitura = new QLineEdit(pnlLeitura);
    edtLeitura->setObjectName(QStringLiteral("edtLeitura"));
    edtLeitura->setFixedWidth(190);
    edtLeitura->setMaxLength(40);
    chkMarcarAoLer = new QCheckBox(QStringLiteral("Marcar ao ler"), pnlLeitura);
    chkMarcarAoLer->setObjectName(QStringLiteral("chkMarcarAoLer"));
    lblMensagemLeitura = new QLabel(pnlLeitura);
    lblMensagemLeitura->setObjectName(QStringLiteral("lblMensagemLeitura"));
    lblMensagemLeitura->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message takes a second line rather than widening the form.
    lblMensagemLeitura->setWordWrap(true);
    // The field and its box on one line, what the scan did under them across the form's width.
    auto* leitura = new QVBoxLayout(pnlLeitura);
    leitura->setContentsMargins(8, 4, 8, 2);
    leitura->setSpacing(2);
    auto* linhaLeitura = new QHBoxLayout;
    linhaLeitura->addWidget(lblLeitura);
    linhaLeitura->addWidget(edtLeitura);
    linhaLeitura->addSpacing(8);
    linhaLeitura->addWidget(chkMarcarAoLer);
    linhaLeitura->addStretch(1);
    leitura->addLayout(linhaLeitura);
    leitura->addWidget(lblMensagemLeitura);
    ui::setLabelFor(lblLeitura, edtLeitura);
    // The choice is the user's and lasts: kept as soon as it is changed.
    connect(chkMarcarAoLer, &QCheckBox::toggled, this,
            [this](bool marcar) { ui::guarded([&] { GuardaMarcarAoLer(usuario_, marcar); }); });
    auto* paraLeitura = new QShortcut(QKeySequence(Qt::Key_F2), this);
    paraLeitura->setContext(Qt::WindowShortcut);
    connect(paraLeitura, &QShortcut::activated, this, [this] {
        edtLeitura->setFocus(Qt::ShortcutFocusReason);
        edtLeitura->selectAll();
    });

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(lblHistorico);
    layout->addWidget(grdHistorico);
    layout->addWidget(pnlLeitura);
    layout->addWidget(grdPreEtiqueta, 1);

    QWidget::setTabOrder(edtPesoLimite, edtMotivo);
    QWidget::setTabOrder(edtMotivo, grdHistoricoDBTableView1->Grid());
    QWidget::setTabOrder(grdHistoricoDBTableView1->Grid(), edtLeitura);
    QWidget::setTabOrder(edtLeitura, chkMarcarAoLer);
    QWidget::setTabOrder(chkMarcarAoLer, view->Grid());

    siLang_F_SeparacaoLotesDetalhe =
        new i18n::TsiLang(this, QStringLiteral("siLang_F_SeparacaoLotesDetalhe"));
    TraduzSeparacaoLotesDetalhe(*siLang_F_SeparacaoLotesDetalhe);
    for (ui::TGridTableView* grid : {grdPreEtiquetaDBTableView1, grdHistoricoDBTableView1})
        AjustaLargurasAosTitulos(*grid, *siLang_F_SeparacaoLotesDetalhe);
    connect(siLang_F_SeparacaoLotesDetalhe, &i18n::TsiLang::languageChanged, this,
            [this] { aplicaTextos(); });
    framework::LinkTranslations(this, siLang_F_SeparacaoLotesDetalhe);
    aplicaTextos();
    // The weight limit is the first field: it takes the focus at every showing.
    edtPesoLimite->setFocus();
}

TF_SeparacaoLotesDetalhe::~TF_SeparacaoLotesDetalhe() = default;

void TF_SeparacaoLotesDetalhe::aplicaTextos() {
    for (ui::TGridTableView* grid : {grdPreEtiquetaDBTableView1, grdHistoricoDBTableView1}) {
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            ui::TGridColumn& column = grid->Columns(i);
            const QString id = ColumnCaptionId(column.Name);
            if (siLang_F_SeparacaoLotesDetalhe->hasString(id))
                column.Caption = siLang_F_SeparacaoLotesDetalhe->GetText(id);
        }
        grid->EndUpdate();
    }
    grdPreEtiquetaDBTableView1->setAccessibleName(SemAcelerador(Caption()));
    grdHistoricoDBTableView1->setAccessibleName(lblHistorico->text());
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{lblEmpresa, txtEmpresa},
                                  {lblData, txtData},
                                  {lblProduto, txtCodigo},
                                  {lblProduto, txtProduto},
                                  {lblLote, txtLote},
                                  {lblPesoLimite, edtPesoLimite},
                                  {lblMotivo, edtMotivo},
                                  {lblLeitura, edtLeitura}}) {
        control->setAccessibleName(SemAcelerador(label->text()));
        // The caption's accelerator goes to its field; the values shown are no fields.
        if (control->focusPolicy() & Qt::TabFocus)
            label->setBuddy(control);
    }
    chkMarcarAoLer->setAccessibleName(SemAcelerador(chkMarcarAoLer->text()));
}

void TF_SeparacaoLotesDetalhe::aplicaSomenteLeitura() {
    // Without the update right neither the limit nor the sample marks can be changed.
    edtPesoLimite->SetReadOnly(NO_Update);
    edtMotivo->setReadOnly(NO_Update);
    grdPreEtiquetaDBTableView1->SetEditing(!NO_Update);
    // A scan still finds the box; only who may mark samples marks it.
    chkMarcarAoLer->setEnabled(!NO_Update);
}

// ---------------------------------------------------------------- form events

void TF_SeparacaoLotesDetalhe::FormShow() {
    framework::TF_DetailGrid5::FormShow();
    aplicaSomenteLeitura();
    // Who marks samples is the user of the list's connection: read at the first showing.
    if (usuario_.isEmpty())
        usuario_ = session::UsuarioBanco();
    // The place, size and widths the user left: read at the first showing, which later ones keep.
    if (!janelaRestaurada_) {
        RestauraJanela(*this, usuario_, {grdHistoricoDBTableView1, grdPreEtiquetaDBTableView1});
        janelaRestaurada_ = true;
    }
    // Every change starts without a reason.
    edtMotivo->clear();
    edtLeitura->clear();
    avisoLeitura(QString(), false);
    {
        const QSignalBlocker lendo(chkMarcarAoLer);
        chkMarcarAoLer->setChecked(LeMarcarAoLer(usuario_));
    }
    abreDetalhes();
}

void TF_SeparacaoLotesDetalhe::hideEvent(QHideEvent* event) {
    // The place, the size and the column widths the user left, for the next showing and session.
    if (!event->spontaneous() && !usuario_.isEmpty())
        ui::guarded([this] {
            GuardaJanela(*this, usuario_, {grdHistoricoDBTableView1, grdPreEtiquetaDBTableView1});
        });
    framework::TF_DetailGrid5::hideEvent(event);
}

void TF_SeparacaoLotesDetalhe::FormKeyPress(QChar& Key) {
    if (Key == QChar(u'\r') && ActiveControl() == edtLeitura) {
        Key = QChar();
        edtLeituraLeitura();
        return;
    }
    framework::TF_DetailGrid5::FormKeyPress(Key);
}

void TF_SeparacaoLotesDetalhe::abreDetalhes() {
    const double lote = MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat();
    Q_PreEtiqueta->Close();
    Q_PreEtiqueta->ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")).SetAsFloat(lote);
    Q_PreEtiqueta->Open();
    Q_Historico->Close();
    Q_Historico->ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")).SetAsFloat(lote);
    Q_Historico->Open();
    // Every row is read now (the footer totals need them anyway): a cursor left half-read keeps a
    // read snapshot of the database open, and a mark written on it after another workstation's
    // write would be refused as locked. The list's own cursor is finished for the same reason.
    Q_PreEtiqueta->RecordCount();
    Q_Historico->RecordCount();
    MainTable->RecordCount();
}

void TF_SeparacaoLotesDetalhe::FormClose(ui::TCloseAction& Action) {
    try {
        framework::TF_DetailGrid5::FormClose(Action);
    } catch (const data::ERecordChanged&) {
        // Saving on the way out found the lot changed elsewhere: the form stays, read again.
        Action = releLote() ? ui::caNone : ui::caHide;
        avisaAlterado();
    }
}

bool TF_SeparacaoLotesDetalhe::releLote() {
    const QVariant digitado = MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).Value();
    const QVariant lote = MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).Value();
    Cancela();
    // The list's query again, with the values it was run with: the lot as it is now.
    MainTable->Close();
    MainTable->Open();
    if (!MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), lote)) {
        // The lot left the list (another workstation changed what the list selects by).
        return false;
    }
    Altera();
    // The fields are those of the query opened again.
    data::TField& limite = MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE"));
    if (ArredondaPeso(limite.AsFloat()) != ArredondaPeso(digitado.toDouble()) ||
        limite.IsNull() != !digitado.isValid())
        limite.SetValue(digitado);
    abreDetalhes();
    return true;
}

void TF_SeparacaoLotesDetalhe::avisaAlterado() {
    ui::MessageDlg(siLang_F_SeparacaoLotesDetalhe->GetText(QString::fromLatin1(IDS_REGISTRO_ALTERADO)),
                   ui::mtInformation, {ui::mbOK});
}

void TF_SeparacaoLotesDetalhe::Q_HistoricoAfterOpen(data::TDataSet& DataSet) {
    for (const char* weight : {"PESO_LIMITE_ANTERIOR", "PESO_LIMITE_NOVO", "PESO_PRODUZIDO"})
        if (data::TField* field = DataSet.FindField(QString::fromLatin1(weight)))
            field->DisplayFormat = kFormatoPeso;
}

void TF_SeparacaoLotesDetalhe::Q_PreEtiquetaAfterOpen(data::TDataSet& DataSet) {
    if (data::TField* peso = DataSet.FindField(QStringLiteral("PESO_LIQUIDO")))
        peso->DisplayFormat = kFormatoPeso;
    if (data::TField* amostra = DataSet.FindField(QStringLiteral("AMOSTRA")))
        amostra->OnChange = [this](data::TField&) { grdPreEtiquetaDBTableView1Column7PropertiesValidate(); };
}

// ---------------------------------------------------------------- sample marks

void TF_SeparacaoLotesDetalhe::grdPreEtiquetaDBTableView1Column7PropertiesValidate() {
    if (validando_ || gravandoAmostra_ || !AmostraAutomatica(*Q_PreEtiqueta))
        return;
    Flag validando(validando_);
    ui::MessageDlg(siLang_F_SeparacaoLotesDetalhe->GetText(QString::fromLatin1(IDS_AMOSTRA_AUTOMATICA)),
                   ui::mtInformation, {ui::mbOK});
    Q_PreEtiqueta->FieldByName(QStringLiteral("AMOSTRA")).SetAsString(QStringLiteral("S"));
    Q_PreEtiqueta->Cancel();
}

void TF_SeparacaoLotesDetalhe::Q_PreEtiquetaBeforePost(data::TDataSet& DataSet) {
    Flag gravando(gravandoAmostra_);
    if (usuario_.isEmpty())
        usuario_ = session::UsuarioBanco();
    RegraAmostra(DataSet,
                 siLang_F_SeparacaoLotesDetalhe->GetText(QString::fromLatin1(IDS_AMOSTRA_AUTOMATICA)),
                 usuario_);
}

void TF_SeparacaoLotesDetalhe::Q_PreEtiquetaAfterPost(data::TDataSet& DataSet) {
    // Written at once, outside the lot's save: leaving without saving keeps the marks. A mark the
    // database refuses goes back to what is stored, so the grid never shows it as written.
    try {
        DataSet.ApplyUpdates();
    } catch (const data::ERecordChanged&) {
        // Another workstation changed the pre-label first: it is shown as it is stored now.
        const QVariant etiqueta = DataSet.FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).Value();
        DataSet.CancelUpdates();
        DataSet.Close();
        DataSet.Open();
        DataSet.RecordCount();
        DataSet.Locate(QStringLiteral("ID_PRE_ETIQUETA"), etiqueta);
        avisaAlterado();
        ui::Abort();
    } catch (...) {
        DataSet.CancelUpdates();
        throw;
    }
    DataSet.CommitUpdates();
}

// ---------------------------------------------------------------- scanning

void TF_SeparacaoLotesDetalhe::avisoLeitura(const QString& texto, bool recusada) {
    lblMensagemLeitura->setText(texto);
    // A palette and a font rather than a style sheet, which would polish the label anew at every
    // showing.
    QPalette cores = lblMensagemLeitura->palette();
    cores.setColor(QPalette::WindowText, recusada ? QColor(0xb0, 0x00, 0x00) : QColor(0x00, 0x00, 0x80));
    lblMensagemLeitura->setPalette(cores);
    QFont fonte = lblMensagemLeitura->font();
    fonte.setBold(recusada);
    lblMensagemLeitura->setFont(fonte);
    // A screen reader on the field hears what the scan did.
    edtLeitura->setAccessibleDescription(texto);
    if (recusada)
        QApplication::beep();
}

void TF_SeparacaoLotesDetalhe::edtLeituraLeitura() {
    const QString lido = edtLeitura->text().trimmed();
    // Ready for the next box whatever this one gives.
    edtLeitura->clear();
    if (lido.isEmpty())
        return;
    const auto texto = [this](const char* id) {
        return siLang_F_SeparacaoLotesDetalhe->GetText(QString::fromLatin1(id));
    };
    const Leitura leitura = InterpretaLeitura(lido);
    const QString produto = MainTable->FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
    if (Q_PreEtiqueta->State() != data::TDataSetState::dsBrowse)
        Q_PreEtiqueta->Post();
    if (!leitura.valida || !leitura.confere(produto) ||
        !Q_PreEtiqueta->Locate(QStringLiteral("ID_PRE_ETIQUETA"), leitura.ID_PRE_ETIQUETA)) {
        // Not one of this lot's: which lot, when the code is a pre-label's of another.
        const double lote = MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat();
        std::optional<LoteDaPreEtiqueta> outro;
        if (leitura.valida)
            outro = BuscaLoteDaPreEtiqueta(leitura.ID_PRE_ETIQUETA);
        if (outro && outro->ID_LOTE_SEPARACAO != 0 && outro->ID_LOTE_SEPARACAO != lote &&
            leitura.confere(outro->CODIGO_PRODUTO))
            avisoLeitura(texto(IDS_LEITURA_OUTRO_LOTE).arg(lido, outro->NUMERO_LOTE), true);
        else
            avisoLeitura(texto(IDS_LEITURA_DESCONHECIDA).arg(lido), true);
        return;
    }
    ui::TGridTableView* grid = grdPreEtiquetaDBTableView1;
    const int linha = grid->Model()->rowOfRecNo(Q_PreEtiqueta->RecNo());
    if (linha >= 0)
        grid->Grid()->scrollTo(grid->Model()->index(linha, 0));
    const QString chave = QString::number(leitura.ID_PRE_ETIQUETA, 'f', 0);
    const bool amostra =
        Q_PreEtiqueta->FieldByName(QStringLiteral("AMOSTRA")).AsString() == QLatin1String("S");
    if (!chkMarcarAoLer->isChecked() || NO_Update) {
        avisoLeitura(texto(IDS_LEITURA_ENCONTRADA).arg(chave), false);
        return;
    }
    if (amostra) {
        // Marked already (by hand or drawn automatically): a scan never unmarks.
        avisoLeitura(texto(IDS_LEITURA_JA_AMOSTRA).arg(chave), false);
        return;
    }
    // The way a click in its "Amostra" cell marks it: the rules, the stamps, written at once.
    grid->ToggleCheckBox(linha, *grid->ColumnByFieldName(QStringLiteral("AMOSTRA")));
    if (Q_PreEtiqueta->FieldByName(QStringLiteral("AMOSTRA")).AsString() == QLatin1String("S"))
        avisoLeitura(texto(IDS_LEITURA_MARCADA).arg(chave), false);
}

void TF_SeparacaoLotesDetalhe::B_GravaClick() {
    if (Q_PreEtiqueta->State() == data::TDataSetState::dsEdit)
        Q_PreEtiqueta->Post();
    try {
        framework::TF_DetailGrid5::B_GravaClick();
        edtMotivo->clear();
    } catch (const data::ERecordChanged&) {
        // Nothing was written: the lot as it is now, the typed limit still in the field.
        const bool relido = releLote();
        avisaAlterado();
        if (!relido)
            Close();
        else if (isVisible() && !edtPesoLimite->isReadOnly()) {
            edtPesoLimite->setFocus(Qt::OtherFocusReason);
            edtPesoLimite->selectAll();
        }
        ui::Abort();
    } catch (...) {
        // A refused limit (empty, below the produced weight, unreadable) is typed again at once.
        if (isVisible() && !edtPesoLimite->isReadOnly()) {
            edtPesoLimite->setFocus(Qt::OtherFocusReason);
            edtPesoLimite->selectAll();
        }
        throw;
    }
}

} // namespace tavro::lots
