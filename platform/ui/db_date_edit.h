#pragma once
// TDBDateEdit: the module's date editor, bound to a date field or used unbound as a plain date
// editor (Date() / SetDate()).
//
//     edtPeriodoIni = new TDBDateEdit(Panel1);
//     edtPeriodoIni->SetDate(session::DataServidor().date());
//     ... edtPeriodoIni->Date() // the date the user typed or picked, never a half-typed one
//
// The user types the date through the mask DD/MM/AAAA; the separators may be typed or left out
// ("25/11/2026" and "25112026" give the same date), and what is typed replaces the selection. The
// typed text is checked when the user leaves the field, presses Enter, or the dataset of a bound
// field is about to post: a date that does not exist, or a text that is not complete, is refused with
// a message giving the form expected; the previous date comes back, selected, and the focus stays in
// the field. The calendar drop-down (Alt+Down, F4 or the button beside the text) sets the day clicked.
//
// It is a line edit with an input mask rather than a spin-box date editor: a spin box edits one
// section at a time and always holds some valid date, so what the user typed could silently turn
// into a neighbouring date; here the text is exactly what was typed until it is either taken whole
// or refused.

#include "db_controls.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class QAction;
class QCalendarWidget;
class QFrame;

namespace tavro::ui {

class TDBDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    ~TDBDateEdit() override;

    // The date shown; a typed text that is complete and a real date counts already. Text still being
    // typed, or refused, gives the date held before it. An invalid QDate for an empty bound field.
    QDate Date() const;
    // Shows a date (the text typed so far is dropped). Bound, the field takes it as the user's.
    void SetDate(const QDate& date);

    void SetDataSource(data::TDataSource* source, const QString& fieldName);
    data::TDataSource* DataSource() const { return link_.DataSource(); }
    QString DataField() const { return link_.FieldName; }
    // The control's own read-only flag (the form's read-only view sets it).
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Checks the typed text (a refused one shows the message and ends with a silent abort), then
    // writes a date the user gave into the bound field.
    void UpdateRecord();

    // Opens the calendar drop-down (nothing when read-only).
    void DropDown();

    // The exit handler: runs when the focus leaves the control with a date it took; a refused text
    // keeps the focus in the control and runs no exit handler. An error it raises goes to the
    // application's exception event.
    std::function<void()> OnExit;

signals:
    // The date shown changed (typed, picked, set or read from the field).
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The module's language changed (Qt's translation of its own texts was replaced).
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void typed();
    // Takes the typed text as the date, or refuses it; false when refused.
    bool checkTyped();
    void refuse();
    void takeFocusBack();
    // The user's date (typed or picked): shown, and for a bound field pending for the field.
    void setUserDate(const QDate& date);
    // Shows a date without counting it as typed (an invalid one shows the empty field).
    void showDate(const QDate& date);
    void showField();
    void applyReadOnly();
    void pickDay(const QDate& date);

    TFieldDataLink link_;
    QDate date_;
    QAction* dropDownAction_ = nullptr;
    QPointer<QFrame> popup_;
    QCalendarWidget* calendar_ = nullptr;
    bool readOnly_ = false;
    bool typed_ = false;    // the text was edited since a date was last shown
    bool modified_ = false; // a date the user gave has not reached the field yet
    bool showing_ = false;
    bool filtering_ = false;
};

} // namespace tavro::ui
