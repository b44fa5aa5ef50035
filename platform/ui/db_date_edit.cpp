#include "db_date_edit.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "si_lang.h"
#include "ui_application.h"
#include "ui_dialogs.h"
#include "ui_handlers.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tavro::ui {

using data::TField;

namespace {

// Two digits of day, two of month, four of year; the separators are kept by the mask, so typing
// them is optional. A blank shows where a digit is still missing.
const QString kMask = QStringLiteral("99/99/9999;_");
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// The date a complete text stands for; an invalid QDate for a text with a digit missing or a day
// that does not exist (31/02, month 13, day or month 00, year 0000).
QDate parseDate(const QString& text) {
    static const QRegularExpression complete(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch m = complete.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// No digit typed at all (the mask's text without its blanks is the separators alone).
bool isEmptyText(const QString& text) {
    for (QChar c : text)
        if (c != u'/' && !c.isSpace())
            return false;
    return true;
}

QString calendarName() {
    return i18n::ModuleText(
        {QStringLiteral("Calendário"), QStringLiteral("Calendario"), QStringLiteral("Calendar")});
}

// The calendar's month and day names in the module's language, not the workstation's.
QLocale calendarLocale() {
    switch (i18n::ModuleLanguage()) {
    case i18n::langSpanish:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case i18n::langEnglish:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    default:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

QString invalidDateMessage() {
    return i18n::ModuleText({QStringLiteral("Data inválida: informe a data no formato DD/MM/AAAA"),
                             QStringLiteral("Fecha inválida: informe la fecha en el formato DD/MM/AAAA"),
                             QStringLiteral("Invalid date: enter the date as DD/MM/YYYY")});
}

// The drop-down arrow, drawn once per style and kept with it: a style draws its standard icons anew
// at every call, which took most of a date field's construction.
QIcon dropDownIcon(QStyle* style) {
    static const char* const kKept = "tavro_drop_down_icon";
    const QVariant kept = style->property(kKept);
    if (kept.isValid())
        return kept.value<QIcon>();
    const QIcon icon = style->standardIcon(QStyle::SP_ArrowDown);
    style->setProperty(kKept, icon);
    return icon;
}

} // namespace

// --------------------------------------------------------------------------------- TDBDateEdit

TDBDateEdit::TDBDateEdit(QWidget* parent) : QLineEdit(parent) {
    dropDownAction_ = addAction(dropDownIcon(style()), QLineEdit::TrailingPosition);
    dropDownAction_->setText(calendarName());
    connect(dropDownAction_, &QAction::triggered, this, guard([this] { DropDown(); }));

    connect(&link_, &TFieldDataLink::dataChanged, this, &TDBDateEdit::showField);
    connect(&link_, &TFieldDataLink::stateChanged, this, &TDBDateEdit::applyReadOnly);
    // The dataset is posting or leaving the record: the typed date goes first (a refusal stops it).
    connect(&link_, &TFieldDataLink::updateData, this, &TDBDateEdit::UpdateRecord);
    connectHandler(this, &QLineEdit::textEdited, this, [this] { typed(); });
}

TDBDateEdit::~TDBDateEdit() {
    if (filtering_)
        qApp->removeEventFilter(this);
}

QDate TDBDateEdit::Date() const {
    if (typed_) {
        const QDate typedDate = parseDate(text());
        if (typedDate.isValid())
            return typedDate;
    }
    return date_;
}

void TDBDateEdit::SetDate(const QDate& date) {
    setUserDate(date);
}

void TDBDateEdit::SetDataSource(data::TDataSource* source, const QString& fieldName) {
    link_.FieldName = fieldName;
    link_.SetDataSource(source);
}

void TDBDateEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    applyReadOnly();
}

void TDBDateEdit::applyReadOnly() {
    const bool readOnly = readOnly_ || (link_.DataSource() && !link_.CanModify());
    setReadOnly(readOnly);
    dropDownAction_->setEnabled(!readOnly);
}

void TDBDateEdit::showDate(const QDate& date) {
    const bool changed = date != date_;
    date_ = date;
    showing_ = true;
    // An empty field shows nothing, unless the user is in it: then the mask shows where to type.
    if (date.isValid() || hasFocus()) {
        if (inputMask().isEmpty())
            setInputMask(kMask);
        setText(date.isValid() ? date.toString(kFormat) : QString());
    } else {
        setInputMask(QString());
        setText(QString());
    }
    showing_ = false;
    typed_ = false;
    if (changed)
        emit dateChanged(date_);
}

void TDBDateEdit::showField() {
    if (showing_ || !link_.DataSource())
        return;
    TField* field = link_.Field();
    showDate(field && !field->IsNull() ? field->AsDateTime().date() : QDate());
    modified_ = false;
    applyReadOnly();
}

void TDBDateEdit::setUserDate(const QDate& date) {
    typed_ = false;
    if (link_.DataSource()) {
        if (!link_.Edit()) {
            showField();
            return;
        }
        modified_ = true;
    }
    showDate(date);
}

void TDBDateEdit::typed() {
    if (showing_)
        return;
    if (link_.DataSource() && !link_.EditKeepingText(*this, showing_, [this] { showField(); }))
        return;
    typed_ = true;
}

bool TDBDateEdit::checkTyped() {
    if (!typed_)
        return true;
    const QString text = this->text();
    const QDate date = parseDate(text);
    // A bound field may be emptied; an unbound one always holds a date.
    if (date.isValid() || (isEmptyText(text) && link_.DataSource())) {
        setUserDate(date);
        return true;
    }
    refuse();
    return false;
}

void TDBDateEdit::refuse() {
    // The date held before comes back first, so that nothing reads the refused text while the
    // message is up.
    showDate(date_);
    MessageDlg(invalidDateMessage(), mtInformation, {mbOK});
    takeFocusBack();
}

void TDBDateEdit::takeFocusBack() {
    QWidget* now = QApplication::focusWidget();
    if (now && now != this && now->window() == window()) {
        // The focus is on its way to another control of the window: let it arrive, then take it back
        // (taking it in the middle of the change would leave that control half entered).
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return;
    }
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TDBDateEdit::UpdateRecord() {
    if (!checkTyped())
        Abort(); // the user has been told
    if (!modified_)
        return;
    TField* field = link_.Field();
    modified_ = false;
    if (!field || !link_.Editing())
        return;
    showing_ = true;
    try {
        if (date_.isValid())
            field->SetAsDateTime(QDateTime(date_, QTime(0, 0)));
        else
            field->Clear();
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
}

// ------------------------------------------------------------------------------------- keys

void TDBDateEdit::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        dropDownAction_->setText(calendarName());
    QLineEdit::changeEvent(e);
}

void TDBDateEdit::keyPressEvent(QKeyEvent* e) {
    const bool altDown = e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier);
    const bool f4 = e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier;
    if (altDown || f4) {
        e->accept();
        guarded([this] { DropDown(); });
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// Enter is checked before anything else sees it (a form that moves to the next field on Enter
// watches the keys of the whole application): a refused date keeps the key from going on.
bool TDBDateEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched == this && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            bool taken = true;
            if (!guarded([&] { taken = checkTyped(); }) || !taken)
                return true;
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

bool TDBDateEdit::focusNextPrevChild(bool next) {
    if (hasFocus()) {
        bool taken = true;
        if (!guarded([&] { taken = checkTyped(); }) || !taken)
            return true; // refused: the focus stays
    }
    return QLineEdit::focusNextPrevChild(next);
}

// ------------------------------------------------------------------------------------- focus

void TDBDateEdit::focusInEvent(QFocusEvent* e) {
    if (inputMask().isEmpty()) {
        showing_ = true;
        setInputMask(kMask);
        showing_ = false;
    }
    QLineEdit::focusInEvent(e);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void TDBDateEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (!focusLeavesControl(e))
        return;
    bool taken = true;
    if (!guarded([&] { taken = checkTyped(); }) || !taken)
        return; // refused: the focus comes back, the control was not left
    if (!date_.isValid())
        showDate(date_); // empty: no mask shown outside the control
    if (!guarded([this] { UpdateRecord(); }))
        return;
    if (OnExit)
        guarded(OnExit);
}

// ---------------------------------------------------------------------------------- calendar

void TDBDateEdit::DropDown() {
    if (isReadOnly())
        return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("calendar"));
        layout->addWidget(calendar_);
        connectHandler(calendar_, &QCalendarWidget::clicked, this, [this](QDate date) { pickDay(date); });
        connectHandler(calendar_, &QCalendarWidget::activated, this, [this](QDate date) { pickDay(date); });
    }
    calendar_->setLocale(calendarLocale());
    // The calendar opens on the date typed so far when it is one, else on the date held.
    const QDate typedDate = typed_ ? parseDate(text()) : QDate();
    calendar_->setSelectedDate(typedDate.isValid() ? typedDate
                               : date_.isValid()   ? date_
                                                   : QDate::currentDate());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void TDBDateEdit::pickDay(const QDate& date) {
    if (popup_)
        popup_->hide();
    setUserDate(date);
}

} // namespace tavro::ui
