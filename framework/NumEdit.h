#pragma once
// TNumEdit: a single-line edit for numbers. While focused it shows the number plainly with a fixed
// number of decimals for the user to type over; unfocused it paints the number itself, with
// thousands separators. The number is never kept apart from the text: Value() reads the text.

#include <QLineEdit>

#include <functional>

namespace tavro::framework {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment alignment);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool show);
    double Value() const;
    void SetValue(double value);

    // Called when the range check fails on leaving; without it the control beeps. An error either
    // hook throws goes to the application's exception event (a failing OnKeyPress drops the key).
    std::function<void(TNumEdit*)> OnOutOfRange;
    // Sees each typed character before the control filters it; may change it or drop it (QChar()).
    std::function<void(TNumEdit*, QChar&)> OnKeyPress;

    // The text the control paints while it does not have the focus.
    QString PaintedText() const;
    // The number as the focused control shows it: fixed decimals, no thousands separators.
    QString FixedText(double value) const;

signals:
    void entered();                                         // focus gained (OnEnter)
    void exited();                                          // focus left with the range check passed (OnExit)
    void keyDown(int key, Qt::KeyboardModifiers modifiers); // every key press, before the control (OnKeyDown)
    void beeped();                                          // a refused character or a failed range check

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Runs the typing checks on one character; returns what survives them (none when dropped).
    QChar Filtra(QChar key);
    // Types the text in, character by character, through the same checks.
    void Paste(const QString& text);
    static bool ClipboardKey(const QKeyEvent* event, QChar key);
    void Beep();
    bool InRange() const;
    bool WholeTextSelected() const;
    int SelStart() const;
    QChar DecimalSeparator() const;

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool selectAfterMouseFocus_ = false;
};

} // namespace tavro::framework
