/*
 * Turns criterion rows edited in a modal dialog into the WHERE section of a browse query. Filtro
 * drives the sequence: it copies the query's fields, parameters and statement, shows the dialog,
 * cuts the old WHERE section, has EscreveCondicoes append one line per row, and tries the result
 * on QryTeste before MTable receives it. Each line comes from CondicaoFiltro, which relies on
 * LiteralFiltro and the pattern checks to accept or reject the typed values. Rejection travels up
 * as an empty optional and then as false, while a bad date travels as the exception EDataInvalida.
 * The rows live in Q_Criterio, which the in-place controls edit and the handlers read, so the
 * operator stored in the row decides which value fields are usable.
 */
#include "C_FiltroGlobal2.h"

#include "C_EntryGrid5.h"
#include "DBCtrlGrid.h"
#include "db_controls.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavro::framework {

using data::TFieldType;
using data::TQuery;
using ui::connectHandler;

namespace {
QString texto(const i18n::TranslatedText& text) {
    return i18n::ModuleText(text);
}
// Lines containing these texts delimit the sections of the browse statement. Both are SQL
// comments, so the database ignores them, but Filtro finds the sections by this exact text; a
// changed spelling would leave the old WHERE section in place and add a second one.
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");
constexpr int kLeft = 4; // left edge of the title

// Doubling the inner quotes keeps the whole value inside one SQL literal: D'Avila becomes
// 'D''Avila'.
QString quoted(const QString& value) {
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

// The decimal separator is a point and there is no exponent: -12, 3. and .5 match, while 1,5, 1e3
// and an empty value do not. The text goes unquoted into the statement, so the pattern must cover
// it from start to end.
bool isNumber(const QString& value) {
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return number.match(value).hasMatch();
}

// Day/month/year with one or two digits for day and month and four for the year.
std::optional<QDate> readDate(const QString& value) {
    // The separators may be slash, point or hyphen and need not be the same one: 5/3/2024 and
    // 05-03.2024 both give 5 March 2024.
    static const QRegularExpression date(QStringLiteral("^([0-9]{1,2})[/.-]([0-9]{1,2})[/.-]([0-9]{4})$"));
    const auto m = date.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern checks only the digits, so the calendar check happens here: 31/02/2024 matches
    // the pattern but is no valid date.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// A comma-separated list of number or quoted-text literals.
bool isLiteralList(const QString& list) {
    // The pattern is one literal followed by any number of comma-and-literal pairs, anchored at
    // both ends. So 1, 2, 3 and 'a', 'b''c' pass, and numbers may be mixed with text, but an empty
    // list, a trailing comma or a bare word outside quotes fails.
    static const QRegularExpression literals(
        QStringLiteral("^\\s*([+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)|'([^']|'')*')(\\s*,\\s*([+-]?([0-9]+(\\.[0-"
                       "9]*)?|\\.[0-9]+)|'([^']|'')*'))*\\s*$"));
    return literals.match(list).hasMatch();
}

// Gives the index of the last line containing the marker, or 0 when there is none. Index 0
// therefore cannot mean a marker on the first line, and the caller treats only results above 0 as
// found.
int lastLineWith(const QStringList& lines, const QString& marker) {
    int found = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(marker))
            found = i;
    return found;
}
} // namespace

const QStringList& OperadoresFiltro() {
    // These words are what the criterion rows store and what CondicaoFiltro compares, whatever the
    // language. The list is paired by position with NomesOperadoresFiltro, so a new operator needs
    // an entry at the same index in both and a branch in CondicaoFiltro.
    static const QStringList words{
        QStringLiteral("CONTENDO"), QStringLiteral("DENTRO"),      QStringLiteral("DIFERENTE"),
        QStringLiteral("ENTRE"),    QStringLiteral("FINALIZADO"),  QStringLiteral("IGUAL"),
        QStringLiteral("INICIADO"), QStringLiteral("MAIOR"),       QStringLiteral("MAIOR IGUAL"),
        QStringLiteral("MENOR"),    QStringLiteral("MENOR IGUAL"), QStringLiteral("NULO")};
    return words;
}

QStringList NomesOperadoresFiltro() {
    // Each entry holds the Portuguese, Spanish and English text, in that order. These are display
    // texts only; translating one does not affect the stored operator word.
    const i18n::TranslatedText nomes[] = {
        {QStringLiteral("CONTENDO"), QStringLiteral("CONTIENE"), QStringLiteral("CONTAINS")},
        {QStringLiteral("DENTRO"), QStringLiteral("DENTRO DE"), QStringLiteral("IN")},
        {QStringLiteral("DIFERENTE"), QStringLiteral("DISTINTO"), QStringLiteral("NOT EQUAL")},
        {QStringLiteral("ENTRE"), QStringLiteral("ENTRE"), QStringLiteral("BETWEEN")},
        {QStringLiteral("FINALIZADO"), QStringLiteral("TERMINA EN"), QStringLiteral("ENDS WITH")},
        {QStringLiteral("IGUAL"), QStringLiteral("IGUAL"), QStringLiteral("EQUAL")},
        {QStringLiteral("INICIADO"), QStringLiteral("EMPIEZA POR"), QStringLiteral("STARTS WITH")},
        {QStringLiteral("MAIOR"), QStringLiteral("MAYOR"), QStringLiteral("GREATER")},
        {QStringLiteral("MAIOR IGUAL"), QStringLiteral("MAYOR O IGUAL"), QStringLiteral("GREATER OR EQUAL")},
        {QStringLiteral("MENOR"), QStringLiteral("MENOR"), QStringLiteral("LESS")},
        {QStringLiteral("MENOR IGUAL"), QStringLiteral("MENOR O IGUAL"), QStringLiteral("LESS OR EQUAL")},
        {QStringLiteral("NULO"), QStringLiteral("NULO"), QStringLiteral("NULL")},
    };
    QStringList out;
    for (const auto& nome : nomes)
        out << i18n::ModuleText(nome);
    return out;
}

std::optional<QString> LiteralFiltro(TFieldType type, const QString& value) {
    switch (type) {
    // Text is never rejected, not even when empty, because quoting makes a literal of whatever was
    // typed.
    case TFieldType::ftString:
        return quoted(value);
    case TFieldType::ftDateTime: {
        // An unreadable date raises instead of returning nullopt, so that Filtro can show the
        // message about the date format rather than the general one. An empty value on a date
        // field also ends here.
        const auto date = readDate(value);
        if (!date)
            throw EDataInvalida();
        // The date is written again from the parsed value, not copied from the input, so 5.3.2024
        // always reaches the database as 05/03/2024.
        return QStringLiteral("TO_DATE('") + date->toString(QStringLiteral("dd/MM/yyyy")) +
               QStringLiteral("', 'DD-MM-YYYY')");
    }
    // Every type other than text and date-time is treated as numeric, so a field of some further
    // type accepts only values that look like numbers.
    default:
        if (!isNumber(value))
            return std::nullopt;
        return value;
    }
}

// Builds the line in three steps: the connector, then the SQL operator with its value, then the
// field name in front of them. For example, a second row with E, NOME, INICIADO and Jo on a text
// field gives AND  "NOME" LIKE 'Jo%'. An empty optional at any step rejects the whole row.
std::optional<QString> CondicaoFiltro(const TCriterio& criterio, bool primeiro, TFieldType type) {
    QString conector;
    // The first row follows WHERE directly, so its connector is ignored, even though new rows are
    // filled with E.
    if (!primeiro) {
        const QString c = criterio.Conector.trimmed();
        if (c == QLatin1String("E"))
            conector = QStringLiteral("AND");
        else if (c == QLatin1String("OU"))
            conector = QStringLiteral("OR");
        else
            return std::nullopt; // a row without connector cannot join the others
    }
    const QString operador = criterio.Operador.trimmed();
    const QString valor1 = criterio.Valor1.trimmed();
    const QString valor2 = criterio.Valor2.trimmed();
    QString sqlOperator;
    std::optional<QString> value;
    // Binds the field's type for the branches below. On a date field the call may raise
    // EDataInvalida, which passes through this function to Filtro.
    const auto literal = [&](const QString& v) { return LiteralFiltro(type, v); };
    if (operador == QLatin1String("IGUAL")) {
        sqlOperator = QStringLiteral("=");
        value = literal(valor1);
    } else if (operador == QLatin1String("DIFERENTE")) {
        sqlOperator = QStringLiteral("<>");
        value = literal(valor1);
    } else if (operador == QLatin1String("MAIOR")) {
        sqlOperator = QStringLiteral(">");
        value = literal(valor1);
    } else if (operador == QLatin1String("MAIOR IGUAL")) {
        sqlOperator = QStringLiteral(">=");
        value = literal(valor1);
    } else if (operador == QLatin1String("MENOR")) {
        sqlOperator = QStringLiteral("<");
        value = literal(valor1);
    } else if (operador == QLatin1String("MENOR IGUAL")) {
        sqlOperator = QStringLiteral("<=");
        value = literal(valor1);
    } else if (operador == QLatin1String("INICIADO")) {
        sqlOperator = QStringLiteral("LIKE");
        // The wildcard is joined before the literal is made, so it ends up inside the quotes. It
        // also means the three LIKE operators work on text fields only: on a number field 5% is
        // rejected as no number, and on a date field it raises the date error.
        value = literal(valor1 + u'%');
    } else if (operador == QLatin1String("FINALIZADO")) {
        sqlOperator = QStringLiteral("LIKE");
        value = literal(u'%' + valor1);
    } else if (operador == QLatin1String("CONTENDO")) {
        sqlOperator = QStringLiteral("LIKE");
        value = literal(u'%' + valor1 + u'%');
    } else if (operador == QLatin1String("ENTRE")) {
        sqlOperator = QStringLiteral("BETWEEN");
        // Both ends are converted before the test, and value stays unset if either is rejected.
        // With 10 and 20 on a number field the result is BETWEEN 10 AND 20.
        const auto first = literal(valor1);
        const auto second = literal(valor2);
        if (first && second)
            value = *first + QStringLiteral(" AND ") + *second;
    } else if (operador == QLatin1String("DENTRO")) {
        // The user types the literals with their own quotes and commas, so the list is checked as
        // a whole instead of going through LiteralFiltro. The field's type plays no part here, and
        // a date field raises no date error. The input 1, 2 becomes IN (1, 2).
        sqlOperator = QStringLiteral("IN");
        if (isLiteralList(valor1))
            value = u'(' + valor1 + u')';
    } else if (operador == QLatin1String("NULO")) {
        sqlOperator = QStringLiteral("IS NULL");
        // An empty string is still a value for the optional, so this row passes the test below;
        // leaving value unset would reject each NULO row.
        value = QString();
    } else {
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    // The name is written as a quoted SQL identifier, so inner double quotes are doubled and the
    // letter case is kept exactly as the browse query reports it.
    QString campo = criterio.Campo.trimmed();
    campo.replace(u'"', QStringLiteral("\"\""));
    return conector + QStringLiteral("  \"") + campo + QStringLiteral("\" ") + sqlOperator + u' ' + *value;
}

// ------------------------------------------------------------------------------- the dialog

TF_FiltroGlobal2::TF_FiltroGlobal2(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setCaption(texto({QStringLiteral("Filtro"), QStringLiteral("Filtro"), QStringLiteral("Filter")}));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(602, 309);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new TToolBarPanel(this);
    B_OK1 = Panel_ToolBar->AddButton(QStringLiteral("B_OK1"), QStringLiteral("&OK"), QString(), 76);
    B_Cancela1 = Panel_ToolBar->AddButton(
        QStringLiteral("B_Cancela1"),
        texto({QStringLiteral("&Cancela"), QStringLiteral("&Cancela"), QStringLiteral("&Cancel")}), QString(),
        76);

    // --- data
    Upd_Criterio = new data::TUpdateSQL(this);
    Upd_Criterio->setObjectName(QStringLiteral("Upd_Criterio"));
    Q_Criterio = new TQuery(this);
    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    // The update object must exist before this call, which prepares the query and the object
    // together.
    PreparaTabelaCriterio(*Q_Criterio, *Upd_Criterio);
    // The defaults of a new row are set by the data set's event, not by the insert button.
    Q_Criterio->AfterInsert = [this](data::TDataSet& ds) { Q_CriterioAfterInsert(ds); };
    DS_Criterio = new data::TDataSource(this);
    DS_Criterio->setObjectName(QStringLiteral("DS_Criterio"));
    DS_Criterio->SetDataSet(Q_Criterio);
    QryTeste = new TQuery(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    QryTeste->DatabaseName = QStringLiteral("Data_Base");

    const QString criterio =
        texto({QStringLiteral("Critério de Seleção"), QStringLiteral("Criterio de Selección"),
               QStringLiteral("Selection Criteria")});
    // --- header: title, navigator, column captions
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel_Header"));
    header->setFixedHeight(40);
    lblTitulo = new QLabel(criterio, header);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont big = lblTitulo->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblTitulo->setFont(big);
    lblTitulo->move(kLeft, 0);
    DBNavigator1Insert = new QToolButton(header);
    DBNavigator1Insert->setObjectName(QStringLiteral("DBNavigator1Insert"));
    DBNavigator1Insert->setText(QStringLiteral("+"));
    DBNavigator1Insert->setToolTip(
        texto({QStringLiteral("Inserir"), QStringLiteral("Insertar"), QStringLiteral("Insert")}));
    DBNavigator1Insert->setAccessibleName(DBNavigator1Insert->toolTip());
    DBNavigator1Delete = new QToolButton(header);
    DBNavigator1Delete->setObjectName(QStringLiteral("DBNavigator1Delete"));
    DBNavigator1Delete->setText(QStringLiteral("-"));
    DBNavigator1Delete->setToolTip(
        texto({QStringLiteral("Excluir"), QStringLiteral("Borrar"), QStringLiteral("Delete")}));
    DBNavigator1Delete->setAccessibleName(DBNavigator1Delete->toolTip());
    // Positions are worked out from the form width of 602 set above: the buttons start at 544 and
    // 569 and leave 8 pixels at the right edge. A change of the form width must be repeated here.
    DBNavigator1Insert->setGeometry(602 - 2 * 25 - 8, 2, 25, 22);
    DBNavigator1Delete->setGeometry(602 - 25 - 8, 2, 25, 22);
    layout->addWidget(header);

    // --- the criterion rows, eight in view, each edited in place
    DBCtrlGrid1 = new TDBCtrlGrid(this);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setAccessibleName(criterio);
    DBCtrlGrid1->SetRowCount(8);
    DBCtrlGrid1->SetRowHeight(29);
    // Three palette roles get the same navy colour because combo boxes and edits do not all draw
    // their text with the same role.
    const auto bold = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
        QPalette p = w->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 128));
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
        w->setPalette(p);
    };
    DBComboBox3 = new ui::TDBComboBox(DBCtrlGrid1);
    DBComboBox3->setObjectName(QStringLiteral("DBComboBox3"));
    DBComboBox3->setFixedWidth(48);
    // The first list holds the words stored in the row and tested by CondicaoFiltro, the second
    // the translated texts; the two match by position.
    DBComboBox3->SetItems({QStringLiteral("E"), QStringLiteral("OU")},
                          {texto({QStringLiteral("E"), QStringLiteral("Y"), QStringLiteral("AND")}),
                           texto({QStringLiteral("OU"), QStringLiteral("O"), QStringLiteral("OR")})});
    DBComboBox1 = new ui::TDBComboBox(DBCtrlGrid1);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setFixedWidth(192);
    DBComboBox2 = new ui::TDBComboBox(DBCtrlGrid1);
    DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
    DBComboBox2->setFixedWidth(105);
    DBComboBox2->Sorted = true;
    DBComboBox2->SetItems(OperadoresFiltro(), NomesOperadoresFiltro());
    DBEdit1 = new ui::TDBEdit(DBCtrlGrid1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setFixedWidth(114);
    DBEdit1->setMaxLength(40);
    DBEdit1->setCursor(Qt::IBeamCursor);
    DBEdit2 = new ui::TDBEdit(DBCtrlGrid1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setFixedWidth(114);
    DBEdit2->setMaxLength(40);
    DBEdit2->setCursor(Qt::ForbiddenCursor);
    // The second value serves only ENTRE, and new rows start with IGUAL, so the edit begins
    // read-only; DBEdit2Click unlocks it.
    DBEdit2->SetReadOnly(true);
    for (QWidget* w :
         {static_cast<QWidget*>(DBComboBox3), static_cast<QWidget*>(DBComboBox1),
          static_cast<QWidget*>(DBComboBox2), static_cast<QWidget*>(DBEdit1), static_cast<QWidget*>(DBEdit2)})
        bold(w);
    DBComboBox3->SetDataSource(DS_Criterio, QStringLiteral("CONECTOR"));
    DBComboBox1->SetDataSource(DS_Criterio, QStringLiteral("CAMPO"));
    DBComboBox2->SetDataSource(DS_Criterio, QStringLiteral("OPERADOR"));
    DBEdit1->SetDataSource(DS_Criterio, QStringLiteral("VALOR1"));
    DBEdit2->SetDataSource(DS_Criterio, QStringLiteral("VALOR2"));
    // The order of these calls gives the controls their indexes: 0 connector, 1 field, 2 operator,
    // 3 and 4 the values. The caption positions below use indexes 1 to 3, so a control added in
    // between would shift the captions.
    DBCtrlGrid1->AddControl(DBComboBox3, texto({QStringLiteral("Conector"), QStringLiteral("Conector"),
                                                QStringLiteral("Connector")}));
    DBCtrlGrid1->AddControl(
        DBComboBox1, texto({QStringLiteral("Campo"), QStringLiteral("Campo"), QStringLiteral("Field")}));
    DBCtrlGrid1->AddControl(DBComboBox2, texto({QStringLiteral("Operador"), QStringLiteral("Operador"),
                                                QStringLiteral("Operator")}));
    DBCtrlGrid1->AddControl(
        DBEdit1, texto({QStringLiteral("Valor"), QStringLiteral("Valor"), QStringLiteral("Value")}));
    DBCtrlGrid1->AddControl(DBEdit2, texto({QStringLiteral("Segundo valor"), QStringLiteral("Segundo valor"),
                                            QStringLiteral("Second value")}));
    DBCtrlGrid1->SetDataSource(DS_Criterio);
    auto* rows = new QHBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(DBCtrlGrid1);
    rows->addStretch();
    layout->addLayout(rows, 1);

    // The captions stand above their columns.
    lblCampo = new QLabel(
        texto({QStringLiteral("Ca&mpo"), QStringLiteral("Ca&mpo"), QStringLiteral("&Field")}), header);
    lblCampo->setObjectName(QStringLiteral("lblCampo"));
    lblOperador = new QLabel(
        texto({QStringLiteral("O&perador"), QStringLiteral("O&perador"), QStringLiteral("O&perator")}),
        header);
    lblOperador->setObjectName(QStringLiteral("lblOperador"));
    lblValor = new QLabel(
        texto({QStringLiteral("&Valor"), QStringLiteral("&Valor"), QStringLiteral("&Value")}), header);
    lblValor->setObjectName(QStringLiteral("lblValor"));
    lblCampo->setBuddy(DBComboBox1);
    lblOperador->setBuddy(DBComboBox2);
    lblValor->setBuddy(DBEdit1);
    lblCampo->move(DBCtrlGrid1->ControlLeft(1), 24);
    lblOperador->move(DBCtrlGrid1->ControlLeft(2), 24);
    lblValor->move(DBCtrlGrid1->ControlLeft(3), 24);

    connectHandler(B_OK1, &QToolButton::clicked, this, [this] { B_OK1Click(); });
    connectHandler(B_Cancela1, &QToolButton::clicked, this, [this] { B_Cancela1Click(); });
    connectHandler(DBNavigator1Insert, &QToolButton::clicked, this, [this] {
        if (!Q_Criterio->Active())
            Q_Criterio->Open();
        Q_Criterio->Insert();
    });
    connectHandler(DBNavigator1Delete, &QToolButton::clicked, this, [this] {
        // Deleting needs a current row, so the button does nothing on a closed or empty table.
        if (Q_Criterio->Active() && !Q_Criterio->IsEmpty())
            Q_Criterio->Delete();
    });
    DBComboBox2->OnChange = [this] { DBComboBox2Change(); };
    // The edits report clicks and focus through eventFilter, where their read-only state is
    // brought in line with the operator.
    DBEdit1->installEventFilter(this);
    DBEdit2->installEventFilter(this);
}

TF_FiltroGlobal2::~TF_FiltroGlobal2() = default;

// Reads the operator from the current row rather than from the combo box. Without a current row it
// gives an empty string, which equals none of the operator words.
QString TF_FiltroGlobal2::Operador() const {
    if (!Q_Criterio->Active() || Q_Criterio->IsEmpty())
        return {};
    return Q_Criterio->FieldByName(QStringLiteral("OPERADOR")).AsString().trimmed();
}

// A filter sees the event before the edit does, so the read-only state and cursor are already
// right when the edit handles the click. DBEdit2 also reacts to gaining focus, which covers
// reaching it with the Tab key. The event is then passed on to the base class, not consumed here.
bool TF_FiltroGlobal2::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    if (watched == DBEdit1 && type == QEvent::MouseButtonPress)
        ui::guarded([this] { DBEdit1Click(); });
    else if (watched == DBEdit2 && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                                    type == QEvent::FocusIn))
        ui::guarded([this] { DBEdit2Click(); });
    return ui::TForm::eventFilter(watched, e);
}

void TF_FiltroGlobal2::B_OK1Click() {
    // Only ends the dialog; the rows are checked in Filtro after ShowModal returns, so an error
    // message appears once the dialog has closed.
    setModalResult(ui::mrOk);
}

void TF_FiltroGlobal2::B_Cancela1Click() {
    setModalResult(ui::mrCancel);
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert(data::TDataSet& DataSet) {
    DataSet.FieldByName(QStringLiteral("CONECTOR")).SetAsString(QStringLiteral("E"));
    DataSet.FieldByName(QStringLiteral("OPERADOR")).SetAsString(QStringLiteral("IGUAL"));
    // The field is preset only when the field combo has no selection. CampoDefault is the first
    // field of the browse query, set by Filtro before the dialog is shown.
    if (DBComboBox1->currentIndex() < 0)
        DataSet.FieldByName(QStringLiteral("CAMPO")).SetAsString(CampoDefault);
}

// Removes values that the new operator does not use, so no leftover stays in the row. NULO clears
// both values, since it also differs from ENTRE; ENTRE keeps both; the others keep the first.
void TF_FiltroGlobal2::DBComboBox2Change() {
    const QString op = Operador();
    if (op == QLatin1String("NULO"))
        Q_Criterio->FieldByName(QStringLiteral("VALOR1")).Clear();
    if (op != QLatin1String("ENTRE"))
        Q_Criterio->FieldByName(QStringLiteral("VALOR2")).Clear();
}

void TF_FiltroGlobal2::DBEdit1Click() {
    const bool nulo = Operador() == QLatin1String("NULO");
    DBEdit1->SetReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click() {
    const bool entre = Operador() == QLatin1String("ENTRE");
    DBEdit2->SetReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

// ------------------------------------------------------------------------------- Filtro

bool TF_FiltroGlobal2::TestaCriterio(TQuery& query) {
    // The extra condition goes at the end of the statement. Without criterion rows no WHERE
    // section was written, so the line has to open one; otherwise it extends the existing one. The
    // ORDER BY section must be absent at this point, as a condition after it would be a syntax
    // error.
    query.SQL.Add(Q_Criterio->IsEmpty() ? QStringLiteral("WHERE 1 = 0") : QStringLiteral("AND 1 = 0"));
    // The trial needs the same parameter types and values as the browse query. The double bound
    // keeps the loop within the saved lists if the two counts differ.
    for (int i = 0; i < query.ParamCount() && i < static_cast<int>(ParametersValues.size()); ++i) {
        query.Params()[i].SetDataType(ParametersTypes[static_cast<size_t>(i)]);
        query.Params()[i].SetValue(ParametersValues[static_cast<size_t>(i)]);
    }
    bool ok = false;
    try {
        query.Open();
        ok = query.Active();
    } catch (...) {
        ok = false;
    }
    query.Close();
    return ok;
}

// Walks the rows from first to last and appends to S, which is Filtro's working copy, so a failure
// here leaves MTable's statement as it was. For two rows it adds the marker, a WHERE line, the
// first condition, and then a line starting with AND or OR.
bool TF_FiltroGlobal2::EscreveCondicoes(TQuery& MTable, QStringList& S) {
    bool valid = true;
    bool first = true;
    Q_Criterio->First();
    while (!Q_Criterio->Eof()) {
        TCriterio c;
        c.Conector = Q_Criterio->FieldByName(QStringLiteral("CONECTOR")).AsString();
        c.Campo = Q_Criterio->FieldByName(QStringLiteral("CAMPO")).AsString();
        c.Operador = Q_Criterio->FieldByName(QStringLiteral("OPERADOR")).AsString();
        c.Valor1 = Q_Criterio->FieldByName(QStringLiteral("VALOR1")).AsString();
        c.Valor2 = Q_Criterio->FieldByName(QStringLiteral("VALOR2")).AsString();
        data::TField* field = MTable.FindField(c.Campo.trimmed());
        std::optional<QString> line;
        // A field name that the browse query does not have leaves the line empty, which rejects
        // the selection like a bad value.
        if (field)
            line = CondicaoFiltro(c, first, field->DataType()); // an invalid date raises EDataInvalida
        if (first) {
            // The marker is written again with each new section so that the next run of Filtro can
            // find and replace it.
            S << kWhereMarker << QStringLiteral("WHERE ");
        }
        if (line)
            S << *line;
        else
            valid = false;
        first = false;
        Q_Criterio->Next();
    }
    return valid;
}

void TF_FiltroGlobal2::Filtro(TQuery& MTable) {
    // Field names, parameters and statement are taken from MTable before the dialog opens. The
    // query must be open here, because its fields fill the field list and later decide how each
    // value is written.
    DBComboBox1->SetItems(MTable.FieldNames());
    CampoDefault = MTable.FieldCount() > 0 ? MTable.Fields(0).FieldName() : QString();
    ParametersValues.clear();
    ParametersTypes.clear();
    for (int i = 0; i < MTable.ParamCount(); ++i) {
        ParametersValues.push_back(MTable.Params()[i].Value());
        ParametersTypes.push_back(MTable.Params()[i].DataType());
    }
    QStringList S = MTable.SQL.Lines();
    QStringList O;
    if (!Q_Criterio->Active())
        Q_Criterio->Open();
    Q_Criterio->First();
    // Reset before the dialog, so that cancelling, an invalid date or a failed trial all leave it
    // false.
    OK = false;
    // The saved parameters are emptied on each way out below, but on success only after they have
    // been written back to MTable.
    const auto clear = [this] {
        ParametersValues.clear();
        ParametersTypes.clear();
    };
    if (ShowModal() != ui::mrOk) {
        clear();
        return;
    }

    // The ORDER BY section is kept aside; the previous WHERE section goes.
    Q_Criterio->CheckBrowseMode();
    Q_Criterio->First();
    // Both positions refer to the uncut statement, so they are taken before either cut.
    const int w = lastLineWith(S, kWhereMarker);
    const int o = lastLineWith(S, kOrderMarker);
    if (o > 0) {
        O = S.mid(o);
        S = S.mid(0, o);
    }
    if (w > 0 && w < S.size())
        S = S.mid(0, w);

    bool valid = false;
    try {
        valid = EscreveCondicoes(MTable, S);
    } catch (const EDataInvalida&) {
        ui::MessageDlg(texto({QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"),
                              QStringLiteral("¡Fecha Inválida!\n\rFormato válido : DD/MM/AAAA"),
                              QStringLiteral("Invalid Date!\n\rValid format : DD/MM/YYYY")}),
                       ui::mtError, ui::TMsgDlgButtons{ui::mbOK});
        clear();
        return;
    }
    // QryTeste gets its own copy, so the condition that TestaCriterio adds does not reach MTable.
    // A rejected row skips the trial altogether.
    QryTeste->SQL = S;
    if (valid && TestaCriterio(*QryTeste)) {
        // The ORDER BY section returns behind the new conditions. When there are no criterion
        // rows, S ends before the old WHERE marker, so pressing OK with an empty list removes the
        // previous filter.
        MTable.SQL = S + O;
        // Types and values are set after the new statement and before Open, so the query runs with
        // the same parameters as before the filter.
        for (int i = 0; i < MTable.ParamCount() && i < static_cast<int>(ParametersValues.size()); ++i) {
            MTable.Params()[i].SetDataType(ParametersTypes[static_cast<size_t>(i)]);
            MTable.Params()[i].SetValue(ParametersValues[static_cast<size_t>(i)]);
        }
        clear();
        MTable.Open();
        // Set only after Open has returned, so an exception from it leaves OK false.
        OK = true;
    } else {
        clear();
        ui::MessageDlg(texto({QStringLiteral("Erro no Critério de Seleção!"),
                              QStringLiteral("¡Error en el Criterio de Selección!"),
                              QStringLiteral("Error in the Selection Criteria!")}),
                       ui::mtError, ui::TMsgDlgButtons{ui::mbOK});
    }
}

} // namespace tavro::framework
