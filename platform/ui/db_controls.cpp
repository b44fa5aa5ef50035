#include "db_controls.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "format_settings.h"
#include "si_lang.h"
#include "ui_application.h"
#include "ui_dialogs.h"
#include "ui_handlers.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>

#include <algorithm>
#include <utility>
#include <vector>

namespace tavro::ui {

using data::TDataSet;
using data::TDataSetState;
using data::TField;

QString plainCaption(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                result += u'&', ++i;
            continue;
        }
        result += caption[i];
    }
    return result;
}

void setLabelFor(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    control->setAccessibleName(plainCaption(label->text()));
}

// Focus changes that are no exit from the control: a pop-up or another window taking over.
bool focusLeavesControl(const QFocusEvent* e) {
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

namespace {

bool isNumber(const TField& field) {
    return field.DataType() == data::TFieldType::ftFloat || field.DataType() == data::TFieldType::ftInteger ||
           field.DataType() == data::TFieldType::ftSmallint;
}

// The typed text as a value of the field's type; invalid when the field cannot take it. Numbers are
// read as the workstation shows them (thousands separators between groups of three allowed).
QVariant readFieldText(const TField& field, const QString& text) {
    if (isNumber(field)) {
        const auto number = data::tryStrToFloatGrouped(text);
        return number ? QVariant(*number) : QVariant();
    }
    if (field.DataType() == data::TFieldType::ftDateTime) {
        const auto date = data::tryStrToDateTime(text);
        return date ? QVariant(*date) : QVariant();
    }
    return text;
}

QString invalidValueMessage(const TField& field) {
    if (field.DataType() == data::TFieldType::ftDateTime)
        return i18n::ModuleText({QStringLiteral("Data inválida: informe a data no formato DD/MM/AAAA"),
                                 QStringLiteral("Fecha inválida: informe la fecha en el formato DD/MM/AAAA"),
                                 QStringLiteral("Invalid date: enter the date as DD/MM/YYYY")});
    const data::FormatSettings& f = data::formatSettings();
    const QString example = QStringLiteral("1") + f.thousandSeparator + QStringLiteral("234") +
                            f.decimalSeparator + QStringLiteral("567");
    return i18n::ModuleText({QStringLiteral("Valor inválido: informe o número no formato %1"),
                             QStringLiteral("Valor inválido: informe el número en el formato %1"),
                             QStringLiteral("Invalid value: enter the number as %1")})
        .arg(example);
}

} // namespace

// ------------------------------------------------------------------------------- TFieldDataLink

TFieldDataLink::TFieldDataLink(QObject* parent) : QObject(parent) {}

void TFieldDataLink::SetDataSource(data::TDataSource* source) {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        using data::TDataSource;
        connections_.push_back(
            connect(source, &TDataSource::dataChanged, this, &TFieldDataLink::dataChanged));
        connections_.push_back(connect(source, &TDataSource::scrolled, this, &TFieldDataLink::dataChanged));
        connections_.push_back(connect(source, &TDataSource::activeChanged, this, [this] {
            emit stateChanged();
            emit dataChanged();
            // Once more after the opening's own handlers (they set display formats, read-only).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    emit stateChanged();
                    emit dataChanged();
                },
                Qt::QueuedConnection);
        }));
        connections_.push_back(
            connect(source, &TDataSource::stateChanged, this, &TFieldDataLink::stateChanged));
        connections_.push_back(connect(source, &TDataSource::recordChanged, this, [this](TField* field) {
            if (!field || field->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
                emit dataChanged();
        }));
        connections_.push_back(connect(source, &TDataSource::updateData, this, &TFieldDataLink::updateData));
    }
    emit stateChanged();
    emit dataChanged();
}

TDataSet* TFieldDataLink::DataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

TField* TFieldDataLink::Field() const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || FieldName.isEmpty())
        return nullptr;
    return ds->FindField(FieldName);
}

bool TFieldDataLink::CanModify() const {
    TField* field = Field();
    return field && !field->ReadOnly && field->DataSet().CanModify();
}

bool TFieldDataLink::Editing() const {
    TDataSet* ds = DataSet();
    return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::EditKeepingText(QLineEdit& edit, bool& showing, const std::function<void()>& showField) {
    if (Editing())
        return true;
    const QString text = edit.text();
    const int cursor = edit.cursorPosition();
    try {
        if (!Edit()) {
            showField();
            return false;
        }
    } catch (...) {
        showField();
        throw;
    }
    showing = true;
    edit.setText(text);
    edit.setCursorPosition(cursor);
    showing = false;
    return true;
}

bool TFieldDataLink::Edit() {
    if (!CanModify())
        return false;
    if (!Editing())
        DataSet()->Edit();
    return Editing();
}

// ------------------------------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBEdit::showField);
    connect(&link_, &TFieldDataLink::stateChanged, this, &TDBEdit::applyReadOnly);
    // The dataset is posting or leaving the record: the typed text goes first (an error stops it).
    connect(&link_, &TFieldDataLink::updateData, this, &TDBEdit::UpdateRecord);
    // Whatever changes the text (typing, pasting, an assistive tool or code) is a value to save; the
    // data layer's own writes into the control run with showing_ set and are not.
    connectHandler(this, &QLineEdit::textChanged, this, [this] { typed(); });
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

void TDBEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    applyReadOnly();
}

void TDBEdit::applyReadOnly() {
    setReadOnly(readOnly_ || !link_.CanModify());
}

void TDBEdit::showField() {
    if (showing_)
        return;
    showing_ = true;
    TField* field = link_.Field();
    // While the user works in the control the field's edit text is edited (a number keeps the
    // decimals of its edit format); otherwise it shows the field's display text (display format).
    setText(!field ? QString() : hasFocus() ? field->EditText() : field->DisplayText());
    modified_ = false;
    showing_ = false;
    applyReadOnly();
}

void TDBEdit::typed() {
    if (showing_ || !link_.DataSource())
        return;
    modified_ = true;
    if (!link_.EditKeepingText(*this, showing_, [this] { showField(); }))
        return;
    modified_ = true;
}

void TDBEdit::UpdateRecord() {
    if (!modified_)
        return;
    TField* field = link_.Field();
    if (!field || !link_.Editing()) {
        modified_ = false;
        return;
    }
    const QString text = this->text();
    // A number or date the field cannot take is refused in the user's words, with the form
    // expected; the text stays in the control, selected, for the user to correct.
    QVariant value;
    if (!text.trimmed().isEmpty()) {
        value = readFieldText(*field, text);
        if (!value.isValid()) {
            MessageDlg(invalidValueMessage(*field), mtInformation, {mbOK});
            setFocus(Qt::OtherFocusReason);
            selectAll();
            Abort();
        }
    }
    showing_ = true;
    try {
        if (!value.isValid())
            field->Clear();
        else if (value.typeId() == QMetaType::QString)
            field->SetAsString(text);
        else
            field->SetValue(value);
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
    modified_ = false;
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (!modified_)
        showField();
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!focusLeavesControl(e))
        return;
    if (!guarded([this] { UpdateRecord(); }))
        return;
    showField();
    if (OnExit)
        guarded(OnExit);
}

// --------------------------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBComboBox::showField);
    connect(&link_, &TFieldDataLink::stateChanged, this, &TDBComboBox::applyReadOnly);
    // Any change of the item shown (chosen with the mouse or keys, set by an assistive tool or by
    // code) reaches the field; the control's own showing of the field does not.
    connectHandler(this, &QComboBox::currentIndexChanged, this, [this](int index) { chosen(index); });
}

TDBComboBox::~TDBComboBox() = default;

void TDBComboBox::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

void TDBComboBox::SetItems(const QStringList& items) {
    SetItems(items, {});
}

void TDBComboBox::SetItems(const QStringList& values, const QStringList& captions) {
    std::vector<std::pair<QString, QString>> items; // caption, value
    for (qsizetype i = 0; i < values.size(); ++i)
        items.emplace_back(i < captions.size() ? captions[i] : values[i], values[i]);
    if (Sorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    showing_ = true;
    clear();
    for (const auto& [caption, value] : items)
        addItem(caption, value);
    showing_ = false;
    showField();
}

void TDBComboBox::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    applyReadOnly();
}

void TDBComboBox::applyReadOnly() {
    setEnabled(!readOnly_ && (!link_.DataSource() || link_.CanModify()));
}

void TDBComboBox::showField() {
    if (showing_)
        return;
    showing_ = true;
    TField* field = link_.Field();
    setCurrentIndex(field ? findData(field->AsString().trimmed()) : -1);
    showing_ = false;
    applyReadOnly();
}

void TDBComboBox::chosen(int index) {
    if (showing_)
        return;
    try {
        if (!link_.Edit()) {
            showField();
            return;
        }
        link_.Field()->SetAsString(index < 0 ? QString() : itemData(index).toString());
    } catch (...) {
        showField();
        throw;
    }
    if (OnChange)
        OnChange();
}

// --------------------------------------------------------------------------- TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent), list_(new TGridDataModel(this)) {
    setEditable(false);
    setModel(list_);
    connect(list_, &QAbstractItemModel::modelReset, this, &TDBLookupComboBox::listChanged);
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBLookupComboBox::showField);
    connectHandler(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (showing_ || index < 0)
            return;
        chosen(index);
        // A choice made without the list open (arrow keys or the wheel on the closed box, an
        // assistive tool): the close-up handler of a list does not follow, so it is told here.
        if (!closingUp_ && OnChange)
            OnChange();
    });
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(data::TDataSource* source, const QString& keyField,
                                      const QString& listField) {
    keyField_ = keyField;
    listField_ = listField;
    TGridDataModel::Column column;
    column.fieldName = listField;
    list_->setColumns({column});
    list_->setDataSource(source);
    listChanged();
}

void TDBLookupComboBox::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

int TDBLookupComboBox::rowOfKey(const QVariant& key) const {
    if (!key.isValid())
        return -1;
    list_->fetchAll();
    for (int row = 0; row < list_->rowCount(); ++row) {
        const QVariant value = list_->value(row, keyField_);
        if (value.isValid() && (value == key || value.toString() == key.toString() ||
                                (value.canConvert<double>() && key.canConvert<double>() &&
                                 value.toDouble() == key.toDouble() && !value.toString().isEmpty())))
            return row;
    }
    return -1;
}

void TDBLookupComboBox::listChanged() {
    // The list was read again (opened, reopened): show the key kept, if the list still holds it.
    showing_ = true;
    list_->fetchAll();
    setCurrentIndex(rowOfKey(key_));
    showing_ = false;
}

QVariant TDBLookupComboBox::KeyValue() const {
    return currentIndex() < 0 ? QVariant() : key_;
}

void TDBLookupComboBox::SetKeyValue(const QVariant& key) {
    const int row = rowOfKey(key);
    key_ = row < 0 ? QVariant() : list_->value(row, keyField_);
    showing_ = true;
    setCurrentIndex(row);
    showing_ = false;
    if (row >= 0 && list_->dataSet())
        list_->dataSet()->SetRecNo(row + 1);
}

void TDBLookupComboBox::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setEnabled(!readOnly);
}

void TDBLookupComboBox::chosen(int index) {
    if (showing_ || index < 0)
        return;
    if (list_->value(index, keyField_) == key_ && index == rowOfKey(key_))
        return;
    SetKeyValue(list_->value(index, keyField_));
    if (link_.DataSource() && link_.Edit())
        link_.Field()->SetValue(key_);
}

void TDBLookupComboBox::showField() {
    if (!link_.DataSource())
        return;
    TField* field = link_.Field();
    SetKeyValue(field ? field->Value() : QVariant());
}

void TDBLookupComboBox::hideEvent(QHideEvent* event) {
    std::function<void()> closeUp = std::exchange(OnCloseUp, nullptr);
    QComboBox::hideEvent(event);
    OnCloseUp = std::move(closeUp);
}

void TDBLookupComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The list hides itself before it applies the row chosen in it (a click, Enter): the close-up
    // handler runs once that choice is made, after the event that closed the list.
    if (closingUp_)
        return;
    closingUp_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            closingUp_ = false;
            if (currentIndex() >= 0 && currentIndex() != rowOfKey(key_))
                guarded([this] { chosen(currentIndex()); });
            // A list closed because its control was hidden or freed closes up nothing.
            if (OnCloseUp && isVisible())
                guarded(OnCloseUp);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------------------------------- TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent) {
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBText::showField);
}

TDBText::~TDBText() = default;

void TDBText::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

void TDBText::showField() {
    TField* field = link_.Field();
    setText(field ? field->DisplayText() : QString());
}

} // namespace tavro::ui
