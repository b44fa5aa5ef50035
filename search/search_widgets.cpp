#include "search_widgets.h"

#include "search_sql.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::search::widgets {

void SelecionaTexto(QLineEdit* edit) {
    edit->selectAll();
    QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
}

QString semAtalho(const QString& caption) {
    QString text = caption;
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xFFFF), QLatin1Char('&'));
    return text;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(semAtalho(caption));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(65, 36);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& hint, int standardPixmap) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(parent->style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardPixmap)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    QString text = semAtalho(caption);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    buddy->setAccessibleName(text);
    return l;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setAccessibleName(semAtalho(caption));
    return r;
}

QAction* menuItem(QWidget* form, QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& key) {
    auto* a = new QAction(caption, form);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    form->addAction(a);
    return a;
}

QFrame* toolBar(QWidget* parent, QHBoxLayout*& layout) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setAutoFillBackground(true);
    QPalette white = bar->palette();
    white.setColor(QPalette::Window, Qt::white);
    bar->setPalette(white);
    bar->setFrameShape(QFrame::StyledPanel);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    return bar;
}

SearchPanel searchPanel(QWidget* parent, const QStringList& operadores) {
    SearchPanel p{};
    p.Panel1 = new QFrame(parent);
    p.Panel1->setObjectName(QStringLiteral("Panel1"));
    p.layout = new QHBoxLayout(p.Panel1);
    p.layout->setContentsMargins(4, 4, 4, 4);
    p.ComboBox1 = new QComboBox(p.Panel1);
    p.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    p.Label1 = label(p.Panel1, "Label1", QStringLiteral("C&oluna:"), p.ComboBox1);
    p.ComboBox2 = new QComboBox(p.Panel1);
    p.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    p.ComboBox2->addItems(operadores);
    p.Label2 = label(p.Panel1, "Label2", QStringLiteral("Op&erador:"), p.ComboBox2);
    p.Word_Search = new QLineEdit(p.Panel1);
    p.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    p.Label3 = label(p.Panel1, "Label3", QStringLiteral("&Texto:"), p.Word_Search);
    p.GroupBox1 = new QGroupBox(p.Panel1);
    p.GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    p.GroupBox1->setAccessibleName(QStringLiteral("Letras"));
    auto* radios = new QHBoxLayout(p.GroupBox1);
    radios->setContentsMargins(4, 0, 4, 0);
    p.RadioMaiuscula = radio(p.GroupBox1, "RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    p.RadioMinuscula = radio(p.GroupBox1, "RadioMinuscula", QStringLiteral("Mi&núsculas"));
    p.RadioIdentico = radio(p.GroupBox1, "RadioIdentico", QStringLiteral("&Idêntico"));
    p.RadioMaiuscula->setChecked(true);
    radios->addWidget(p.RadioMaiuscula);
    radios->addWidget(p.RadioMinuscula);
    radios->addWidget(p.RadioIdentico);
    auto* fields = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(p.Label1);
    top->addWidget(p.ComboBox1, 1);
    top->addWidget(p.Label2);
    top->addWidget(p.ComboBox2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(p.Label3);
    bottom->addWidget(p.Word_Search, 1);
    fields->addLayout(top);
    fields->addLayout(bottom);
    p.layout->addLayout(fields, 1);
    p.layout->addWidget(p.GroupBox1);
    return p;
}

TModoLetra modoLetra(const QRadioButton* minuscula, const QRadioButton* identico) {
    if (minuscula->isChecked())
        return TModoLetra::Minuscula;
    if (identico->isChecked())
        return TModoLetra::Identico;
    return TModoLetra::Maiuscula;
}

} // namespace tavro::search::widgets
