#include "U_SeparacaoLotesDetalhe.h"

#include "SeparacaoLotesRegras.h"
#include "SeparacaoLotesSQL.h"
#include "SeparacaoLotesTraducao.h"
#include "U_SeparacaoLotes.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QGridLayout>
#include <QHBoxLayout>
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
    text->setStyleSheet(QStringLiteral("color: navy;"));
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

} // namespace

TF_SeparacaoLotesDetalhe::TF_SeparacaoLotesDetalhe(ui::FormOwner* owner, TF_SeparacaoLotes* lista)
    : framework::TF_DetailGrid5(owner) {
    setObjectName(QStringLiteral("F_SeparacaoLotesDetalhe"));
    setCaption(QStringLiteral("Detalhes Lotes de Produção"));
    resize(780, 520);
    B_Novo->setVisible(false);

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
    header->setColumnStretch(2, 1);
    ui::setLabelFor(lblPesoLimite, edtPesoLimite);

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
    view->SetColumnAutoWidth(true);
    view->SetFooterVisible(true);
    view->SetStyles(ui::TGridStyleSheet::WindowsStandard());
    view->SetDataSource(dsPreEtiqueta);
    view->EndUpdate();

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(grdPreEtiqueta, 1);

    QWidget::setTabOrder(edtPesoLimite, view->Grid());

    siLang_F_SeparacaoLotesDetalhe =
        new i18n::TsiLang(this, QStringLiteral("siLang_F_SeparacaoLotesDetalhe"));
    TraduzSeparacaoLotesDetalhe(*siLang_F_SeparacaoLotesDetalhe);
    connect(siLang_F_SeparacaoLotesDetalhe, &i18n::TsiLang::languageChanged, this,
            [this] { aplicaTextos(); });
    framework::LinkTranslations(this, siLang_F_SeparacaoLotesDetalhe);
    aplicaTextos();
    // The weight limit is the first field: it takes the focus at every showing.
    edtPesoLimite->setFocus();
}

TF_SeparacaoLotesDetalhe::~TF_SeparacaoLotesDetalhe() = default;

void TF_SeparacaoLotesDetalhe::aplicaTextos() {
    for (int i = 0; i < grdPreEtiquetaDBTableView1->ColumnCount(); ++i) {
        ui::TGridColumn& column = grdPreEtiquetaDBTableView1->Columns(i);
        const QString id = ColumnCaptionId(column.Name);
        if (siLang_F_SeparacaoLotesDetalhe->hasString(id))
            column.Caption = siLang_F_SeparacaoLotesDetalhe->GetText(id);
    }
    grdPreEtiquetaDBTableView1->EndUpdate();
    grdPreEtiquetaDBTableView1->setAccessibleName(SemAcelerador(Caption()));
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{lblEmpresa, txtEmpresa},
                                  {lblData, txtData},
                                  {lblProduto, txtCodigo},
                                  {lblProduto, txtProduto},
                                  {lblLote, txtLote},
                                  {lblPesoLimite, edtPesoLimite}})
        control->setAccessibleName(SemAcelerador(label->text()));
}

void TF_SeparacaoLotesDetalhe::aplicaSomenteLeitura() {
    // Without the update right neither the limit nor the sample marks can be changed.
    edtPesoLimite->SetReadOnly(NO_Update);
    grdPreEtiquetaDBTableView1->SetEditing(!NO_Update);
}

// ---------------------------------------------------------------- form events

void TF_SeparacaoLotesDetalhe::FormShow() {
    framework::TF_DetailGrid5::FormShow();
    aplicaSomenteLeitura();
    // Who marks samples does not change while the form is up: read once per showing.
    usuario_ = session::UsuarioBanco();
    Q_PreEtiqueta->Close();
    Q_PreEtiqueta->ParamByName(QStringLiteral("ID_LOTE_SEPARACAO"))
        .SetAsFloat(MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat());
    Q_PreEtiqueta->Open();
    // Every row is read now (the footer totals need them anyway): a cursor left half-read keeps a
    // read snapshot of the database open, and a mark written on it after another workstation's
    // write would be refused as locked. The list's own cursor is finished for the same reason.
    Q_PreEtiqueta->RecordCount();
    MainTable->RecordCount();
}

void TF_SeparacaoLotesDetalhe::Q_PreEtiquetaAfterOpen(data::TDataSet& DataSet) {
    if (data::TField* peso = DataSet.FindField(QStringLiteral("PESO_LIQUIDO")))
        peso->DisplayFormat = QStringLiteral("##,###,##0.000");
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
    } catch (...) {
        DataSet.CancelUpdates();
        throw;
    }
    DataSet.CommitUpdates();
}

void TF_SeparacaoLotesDetalhe::B_GravaClick() {
    if (Q_PreEtiqueta->State() == data::TDataSetState::dsEdit)
        Q_PreEtiqueta->Post();
    try {
        framework::TF_DetailGrid5::B_GravaClick();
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
