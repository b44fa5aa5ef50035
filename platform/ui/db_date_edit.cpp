#include "db_date_edit.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "ui_handlers.h"

#include <QFocusEvent>

namespace tavro::ui {

using data::TField;

// --------------------------------------------------------------------------------- TDBDateEdit

TDBDateEdit::TDBDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBDateEdit::showField);
    connect(&link_, &TFieldDataLink::stateChanged, this, &TDBDateEdit::applyReadOnly);
    connect(&link_, &TFieldDataLink::updateData, this, &TDBDateEdit::UpdateRecord);
    connectHandler(this, &QDateEdit::dateChanged, this, [this] {
        if (showing_ || !link_.DataSource())
            return;
        if (link_.Edit())
            modified_ = true;
        else
            showField();
    });
}

TDBDateEdit::~TDBDateEdit() = default;

void TDBDateEdit::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

void TDBDateEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    applyReadOnly();
}

void TDBDateEdit::applyReadOnly() {
    setReadOnly(readOnly_ || (link_.DataSource() && !link_.CanModify()));
}

void TDBDateEdit::showField() {
    if (showing_ || !link_.DataSource())
        return;
    showing_ = true;
    TField* field = link_.Field();
    setDate(field && !field->IsNull() ? field->AsDateTime().date() : minimumDate());
    showing_ = false;
    modified_ = false;
    applyReadOnly();
}

void TDBDateEdit::UpdateRecord() {
    if (!modified_)
        return;
    TField* field = link_.Field();
    modified_ = false;
    if (!field || !link_.Editing())
        return;
    showing_ = true;
    try {
        if (date() == minimumDate())
            field->Clear();
        else
            field->SetAsDateTime(QDateTime(date(), QTime(0, 0)));
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
}

void TDBDateEdit::focusOutEvent(QFocusEvent* e) {
    QDateEdit::focusOutEvent(e);
    if (!focusLeavesControl(e))
        return;
    if (!guarded([this] { UpdateRecord(); }))
        return;
    if (OnExit)
        guarded(OnExit);
}

} // namespace tavro::ui
