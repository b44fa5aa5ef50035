#pragma once
// TDBDateEdit: the module's date editor, bound to a date field or used unbound as a plain date
// editor (Date() / SetDate()).

#include "db_controls.h"

#include <QDate>
#include <QDateEdit>

#include <functional>

namespace tavro::ui {

// A date editor: date only, typed through the mask dd/mm/yyyy, with a calendar drop-down. Bound to
// a date field it edits that field (the time of day is dropped); unbound it just holds a date.
class TDBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    ~TDBDateEdit() override;

    QDate Date() const { return date(); }
    void SetDate(const QDate& date) { setDate(date); }

    void SetDataSource(data::TDataSource* source, const QString& fieldName);
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    QString DataField() const { return link_.FieldName; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    void UpdateRecord();

    std::function<void()> OnExit;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showField();
    void applyReadOnly();

    TFieldDataLink link_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;
};

} // namespace tavro::ui
