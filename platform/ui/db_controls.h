#pragma once
// Data-aware controls of the screens: each shows a field of the current record of a data source
// and, where the user can type, writes what was typed back into that field.
//
//     auto* edtPesoLimite = new TDBEdit(Panel1);
//     edtPesoLimite->setObjectName("edtPesoLimite");
//     edtPesoLimite->SetDataSource(F_SeparacaoLotes->DS_MainTable, "PESO_LIMITE_LOTE");
//     edtPesoLimite->OnExit = [this] { edtPesoLimiteExit(); };
//     lblPesoLimite->setBuddy(edtPesoLimite); // the label's caption is the control's accessible name
//
// The field is looked up by name whenever it is needed, so a control stays bound when its dataset
// is closed and opened again (the fields are made again at each opening). Typed text reaches the
// field when the control loses the focus and whenever the dataset is about to post or to leave the
// record (the data source's updateData notice). A control is read-only when its own ReadOnly is
// set, when the field is read-only or when the dataset cannot be changed.
//
// The date editor TDBDateEdit is in db_date_edit.h. TDBLookupComboBox
// lists the rows of a list source (key field, list text field) and keeps the list's dataset on the
// row of the chosen key.

#include "grid_model.h"

#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace tavro::data {
class TDataSet;
class TDataSource;
class TField;
} // namespace tavro::data

namespace tavro::ui {

// The link of one control to one field of a data source's dataset.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QObject* parent = nullptr);

    void SetDataSource(data::TDataSource* source);
    data::TDataSource* DataSource() const { return source_; }
    data::TDataSet* DataSet() const;
    QString FieldName;
    // The bound field of the open dataset, or null (no source, closed, no such field).
    data::TField* Field() const;
    // Whether the field can take a value now or after putting the dataset into edit.
    bool CanModify() const;
    // Puts the dataset into edit when it is browsing; false when the field cannot be changed.
    bool Edit();
    bool Editing() const;
    // Puts the dataset into edit for text being typed into `edit`; entering edit shows the field
    // again, so the typed text and the cursor are put back (with `showing` set, as the control's
    // own display). False when the field cannot be changed; `showField` then shows it again. An
    // error entering edit shows the field again and goes on.
    bool EditKeepingText(QLineEdit& edit, bool& showing, const std::function<void()>& showField);

signals:
    // The control shows the field's value again.
    void dataChanged();
    // The control writes its pending text into the field.
    void updateData();
    // Editing state or read-only state may have changed.
    void stateChanged();

private:
    QPointer<data::TDataSource> source_;
    std::vector<QMetaObject::Connection> connections_;
};

// A data-aware single-line edit.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    void SetDataSource(data::TDataSource* source, const QString& fieldName);
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    QString DataField() const { return link_.FieldName; }
    data::TField* Field() const { return link_.Field(); }

    // The control's own read-only flag (the form's read-only view sets it).
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Typed text that has not reached the field yet.
    bool Modified() const { return modified_; }
    // Writes pending typed text into the field (a text the field cannot take raises).
    void UpdateRecord();

    // The exit handler: runs when the control loses the focus, after the text reached the field.
    // An error it raises goes to the application's exception event.
    std::function<void()> OnExit;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showField();
    void applyReadOnly();
    void typed();

    TFieldDataLink link_;
    bool readOnly_ = false;
    bool modified_ = false;
    bool showing_ = false;
};

// A data-aware drop-down list of fixed items, bound to a text field.
class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    ~TDBComboBox() override;

    void SetDataSource(data::TDataSource* source, const QString& fieldName);
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    QString DataField() const { return link_.FieldName; }
    // Items kept in alphabetical order (of what they show).
    bool Sorted = false;
    void SetItems(const QStringList& items);
    // Items that show a caption (in the user's language) and stand for a value: the field holds the
    // value. Without captions, or with fewer than values, an item shows its value.
    void SetItems(const QStringList& values, const QStringList& captions);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The value of the item shown, the empty text when none is.
    QString Text() const { return currentIndex() < 0 ? QString() : currentData().toString(); }

    // After the user chose another item (the field already holds it).
    std::function<void()> OnChange;

private:
    void showField();
    void chosen(int index);
    void applyReadOnly();

    TFieldDataLink link_;
    bool readOnly_ = false;
    bool showing_ = false;
};

// A look-up combo box over a list source: shows the list text field of its rows and stands for the
// key field of the chosen row. The list's dataset is kept on the row of the key shown. Bound to a
// field of its own data source, it edits that field with the key.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;

    void SetListSource(data::TDataSource* source, const QString& keyField, const QString& listField);
    data::TDataSource* ListSource() const { return list_->dataSource(); }
    QString KeyField() const { return keyField_; }
    QString ListField() const { return listField_; }
    void SetDataSource(data::TDataSource* source, const QString& fieldName);

    // The key of the row shown; invalid when no row is shown.
    QVariant KeyValue() const;
    // Shows the row of that key and moves the list's dataset there; no row is shown when the list
    // has no such key (the list's dataset then stays where it is).
    void SetKeyValue(const QVariant& key);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // The drop-down list was closed (after a choice or not), once the choice is applied.
    std::function<void()> OnCloseUp;
    // Another row was chosen without the drop-down list (keys or the wheel on the closed box, an
    // assistive tool, code); a choice in the list reports through OnCloseUp instead.
    std::function<void()> OnChange;

    void hidePopup() override;

protected:
    // Hiding the control (its window closing or being destroyed) closes no list the user opened:
    // the close-up handler does not run then.
    void hideEvent(QHideEvent* event) override;

private:
    void listChanged();
    void chosen(int index);
    void showField();
    int rowOfKey(const QVariant& key) const;

    TGridDataModel* list_;
    QString keyField_;
    QString listField_;
    QVariant key_;
    TFieldDataLink link_;
    bool readOnly_ = false;
    bool showing_ = false;
    bool closingUp_ = false;
};

// A data-aware label: the display text of a field.
class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);
    ~TDBText() override;
    void SetDataSource(data::TDataSource* source, const QString& fieldName);
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    QString DataField() const { return link_.FieldName; }

private:
    void showField();
    TFieldDataLink link_;
};

// Whether a focus change takes the focus out of a control (not a pop-up or another window taking
// over for a while).
bool focusLeavesControl(const QFocusEvent* e);

// Gives a control the caption of its label as accessible name and makes the label its buddy.
void setLabelFor(QLabel* label, QWidget* control);
// A caption as screen readers read it: without the accelerator marks ("&Novo" -> "Novo").
QString plainCaption(const QString& caption);

} // namespace tavro::ui
