// The module's screens against the plain Qt screen a Qt developer would write instead, at plant scale
// (20 000 lots, 2 000 000 pre-labels):
// - opening the lot list (today's lots of company 1);
// - the lot detail of a lot of about 150 pre-labels, its first showing after the list opened and
//   later showings;
// - the word-search dialog as the list opens it for a production order and for a product;
// - a browse form re-queried by a click on a column title;
// - a year's lots of company 1 held in memory, bytes per row.
//
// The plain screen is a window of plain Qt widgets of the same kinds, texts and geometry as the
// module's (copied from a shown module screen once, outside the timing), the same font and colours,
// its grids QTableViews over a QAbstractTableModel that steps the same statements as the module's
// translation writes them (translated and prepared once, as a developer writing SQLite would), rows
// fetched in batches of 64 as the module's grid fetches them, values kept as QVariants. A time runs
// from the start of the open to the end of the first paint of the grid that shows rows (what either
// screen does after it, such as counting the rows, is not counted). The module
// and the plain screen run in turn, in pairs (the first of a pair alternates); each benchmark prints
// the medians of both and their ratio.
//
//     QT_QPA_PLATFORM=offscreen build/bench/bench_screens [--benchmark_filter=...]

#include "C_EntryGrid5.h"
#include "C_PesquisaGlobal5.h"
#include "SeparacaoLotesSQL.h"
#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "bench_support.h"
#include "grid_db_grid.h"
#include "grid_model.h"
#include "grid_table_view.h"
#include "heap_peak.h"
#include "module_entry.h"
#include "oracle_connection.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tavro;
using Clock = std::chrono::steady_clock;

constexpr const char* kUser = "BENCH_LOTES";

// ------------------------------------------------------------------------------------ the plant

using bench::number;
using bench::text;

// The module on the plant database, logged in as a plant user of company 1, the server's clock on
// the plant's day; a lot of company 1 with about 150 pre-labels for the detail.
struct Plant {
    data::Connection admin = bench::openPlantDatabase();
    data::Connection db;
    double lot = 0;
    QDate lotDay;
    int lotLabels = 0;

    Plant() {
        if (number(admin.handle(), std::string("SELECT count(*) FROM \"TAVRO.USUARIO\" WHERE USUARIO = '") +
                                       kUser + "'") == 0)
            hostdb::createUser(admin.handle(), kUser,
                               std::to_string(QRandomGenerator::global()->generate64()), "Benchmark", {},
                               {1, 2, 3});
        db = data::Connection::open(bench::plantDatabasePath());
        hostdb::attach(db.handle(), kUser);
        hostdb::setServerClockFixed(db.handle(),
                                    bench::benchToday().toString("yyyy-MM-dd").toStdString() + " 10:00:00");
        const std::string labels = "(SELECT count(*) FROM \"TAVRO_PCP.PRE_ETIQUETA\" P WHERE "
                                   "P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO)";
        lot = number(admin.handle(), "SELECT L.ID_LOTE_SEPARACAO FROM \"TAVRO_PCP.LOTE_SEPARACAO\" L WHERE "
                                     "L.CODIGO_EMPRESA = 1 AND L.DATA_LOTE >= '2026-12-01' ORDER BY abs(" +
                                         labels + " - 150), 1 LIMIT 1");
        const std::string where =
            " FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " + std::to_string(qint64(lot));
        lotDay = QDate::fromString(
            QString::fromStdString(text(admin.handle(), "SELECT substr(DATA_LOTE, 1, 10)" + where)),
            Qt::ISODate);
        lotLabels = int(number(admin.handle(), "SELECT count(*) FROM \"TAVRO_PCP.PRE_ETIQUETA\" WHERE "
                                               "ID_LOTE_SEPARACAO = " +
                                                   std::to_string(qint64(lot))));
        host::ModuleLoad();
        session::DataModule_Library->Database1.AttachHandle(db.handle());
        session::DataModule_Library->SetEmpresa(1);
    }
};

Plant& plant() {
    static Plant p;
    return p;
}

// The SQLite text of a module statement, as the translation writes it.
std::string translated(const QString& oracleSql) {
    static std::map<QString, std::string> cache;
    auto found = cache.find(oracleSql);
    if (found == cache.end()) {
        data::OracleConnection oracle(plant().db.handle());
        found = cache
                    .emplace(
                        oracleSql,
                        oracle.translator().translateUncached(oracleSql.toStdString()).statements.front().sql)
                    .first;
    }
    return found->second;
}

// ------------------------------------------------------------------------ timing to the first paint

// Notes the end of the first paint of a grid's viewport while the grid has rows: the time the next
// event reaches anything outside the grid once the paint began (a paint runs to its end before the
// event loop delivers another event), so that work the screen does after its first paint (counting
// the rows, reading more) is not counted.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    // Watches the grid target() names at each paint (none yet: nullptr).
    void arm(std::function<QAbstractItemView*()> target) {
        target_ = std::move(target);
        view_ = nullptr;
        painted_ = false;
    }
    // Runs the event loop until the watched grid painted with rows; the time its paint ended.
    Clock::time_point wait() {
        QElapsedTimer limit;
        limit.start();
        while (!painted_ && limit.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents);
            if (view_ && !painted_) {
                end_ = Clock::now(); // the paint was the last event of the loop's turn
                painted_ = true;
            }
        }
        if (!painted_)
            throw std::runtime_error("the grid was not painted with rows");
        return end_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (painted_ || !target_)
            return false;
        if (view_) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!(widget && (widget == view_ || view_->isAncestorOf(widget)))) {
                end_ = Clock::now();
                painted_ = true;
            }
            return false;
        }
        if (event->type() == QEvent::Paint) {
            QAbstractItemView* view = target_();
            if (view && watched == view->viewport() && view->model() && view->model()->rowCount() > 0)
                view_ = view;
        }
        return false;
    }

private:
    std::function<QAbstractItemView*()> target_;
    QAbstractItemView* view_ = nullptr;
    bool painted_ = false;
    Clock::time_point end_;
};

PaintWatch& watch() {
    static PaintWatch w;
    return w;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The two sides' times of a benchmark, in pairs; the module's time is the benchmark's time.
struct Pairs {
    std::vector<double> module;
    std::vector<double> plain;
    void report(benchmark::State& state) const {
        const double m = median(module);
        const double p = median(plain);
        state.counters["module_ms"] = m;
        state.counters["plain_ms"] = p;
        state.counters["ratio"] = p > 0 ? m / p : 0;
    }
};

// Runs one pair per iteration, the module first on even iterations and the plain screen first on odd
// ones; each side returns its time in milliseconds.
void runPairs(benchmark::State& state, const std::function<double()>& module,
              const std::function<double()>& plain) {
    Pairs pairs;
    std::int64_t i = 0;
    for (auto _ : state) {
        double m = 0;
        double p = 0;
        if (i++ % 2 == 0) {
            m = module();
            p = plain();
        } else {
            p = plain();
            m = module();
        }
        pairs.module.push_back(m);
        pairs.plain.push_back(p);
        state.SetIterationTime(m / 1000.0);
    }
    pairs.report(state);
}

// ---------------------------------------------------------------------------- the plain Qt screen

// A grid column as the module's grid shows it.
struct PlainColumn {
    QString field;
    QString caption;
    int width = 64;
    Qt::Alignment alignment;
    int decimals = -1; // for numbers: the display format's decimals; -1 = as the number is
    bool checkBox = false;
};

// A table model over a statement's rows, fetched 64 at a time, every value a QVariant.
class PlainModel : public QAbstractTableModel {
public:
    PlainModel(std::vector<PlainColumn> columns, QObject* parent)
        : QAbstractTableModel(parent), columns_(std::move(columns)) {}

    // Runs the statement (prepared on first use) with its parameters, reading a first batch.
    void open(const std::string& sql, const std::vector<std::pair<std::string, data::SqlValue>>& params) {
        beginResetModel();
        rows_.clear();
        if (!statement_ || sql != sql_) {
            statement_ = std::make_unique<data::Statement>(plant().db.handle(), sql);
            sql_ = sql;
            fields_.clear();
            for (const auto& c : columns_) {
                int index = -1;
                for (int i = 0; i < statement_->columnCount(); ++i)
                    if (QString::fromStdString(statement_->columnName(i))
                            .compare(c.field, Qt::CaseInsensitive) == 0)
                        index = i;
                fields_.push_back(index);
            }
            situation_ = -1;
            for (int i = 0; i < statement_->columnCount(); ++i)
                if (QString::fromStdString(statement_->columnName(i))
                        .compare(u"SITUACAO", Qt::CaseInsensitive) == 0)
                    situation_ = i;
        } else {
            statement_->reset();
        }
        for (const auto& [name, value] : params)
            statement_->bind(name, value);
        atEnd_ = false;
        read(64);
        endResetModel();
    }
    void fetchAll() {
        while (canFetchMore({}))
            fetchMore({});
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !atEnd_; }
    void fetchMore(const QModelIndex&) override {
        const int from = int(rows_.size());
        read(64);
        if (int(rows_.size()) > from) {
            beginInsertRows({}, from, int(rows_.size()) - 1);
            endInsertRows();
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const PlainColumn& c = columns_[size_t(index.column())];
        const int f = fields_[size_t(index.column())];
        const auto& row = rows_[size_t(index.row())];
        const QVariant value = f >= 0 ? row[size_t(f)] : QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return c.checkBox ? QVariant() : QVariant(display(c, value));
        case Qt::CheckStateRole:
            return c.checkBox ? QVariant(value.toString() == u"S" ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        case Qt::ForegroundRole:
            if (situation_ >= 0) {
                const QString s = row[size_t(situation_)].toString();
                if (s == u"I")
                    return QColor(Qt::red);
                if (s == u"A")
                    return QColor(Qt::blue);
            }
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return columns_[size_t(section)].caption;
        return {};
    }
    const std::vector<PlainColumn>& columns() const { return columns_; }

private:
    static QString display(const PlainColumn& c, const QVariant& value) {
        if (!value.isValid())
            return {};
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong)
            return c.decimals >= 0 ? QLocale().toString(value.toDouble(), 'f', c.decimals)
                                   : QLocale().toString(value.toDouble(), 'g', 15);
        QString s = value.toString();
        if (s.size() == 19 && s[4] == u'-' && s[7] == u'-') {
            const QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("dd/MM/yyyy"))
                                           : t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        return s;
    }
    void read(int count) {
        for (int i = 0; i < count; ++i) {
            if (!statement_->step()) {
                atEnd_ = true;
                return;
            }
            std::vector<QVariant> row(size_t(statement_->columnCount()));
            for (int c = 0; c < statement_->columnCount(); ++c) {
                const auto v = statement_->column(c);
                if (auto* n = std::get_if<std::int64_t>(&v))
                    row[size_t(c)] = QVariant(qlonglong(*n));
                else if (auto* d = std::get_if<double>(&v))
                    row[size_t(c)] = QVariant(*d);
                else if (auto* t = std::get_if<std::string>(&v))
                    row[size_t(c)] = QVariant(QString::fromStdString(*t));
            }
            rows_.push_back(std::move(row));
        }
    }

    std::vector<PlainColumn> columns_;
    std::vector<int> fields_;
    int situation_ = -1;
    std::unique_ptr<data::Statement> statement_;
    std::string sql_;
    std::vector<std::vector<QVariant>> rows_;
    bool atEnd_ = true;
};

// What a module screen shows, to build the plain one from: its widgets (kind, place, text) and grids.
struct ScreenLayout {
    struct Widget {
        QByteArray kind;
        QRect rect;
        QString text;
    };
    struct Grid {
        QRect rect;
        std::vector<PlainColumn> columns;
        QColor header;
    };
    QSize size;
    QFont font;
    std::vector<Widget> widgets;
    std::vector<Grid> grids;
};

// The plain Qt class a module widget is, or null for the inside of a compound widget.
QByteArray plainKind(QWidget* w) {
    for (const char* kind : {"QLabel", "QLineEdit", "QCheckBox", "QRadioButton", "QToolButton", "QPushButton",
                             "QComboBox", "QDateEdit", "QAbstractSpinBox", "QGroupBox", "QFrame"})
        if (w->inherits(kind))
            return kind;
    return "QWidget";
}

// The layout of a shown module screen; grids lists the module's grids in the order the plain screen
// gets them.
ScreenLayout layoutOf(QWidget* window, const std::vector<QAbstractItemView*>& grids) {
    ScreenLayout layout;
    layout.size = window->size();
    layout.font = window->font();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        bool inside = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inside = inside || p->inherits("QAbstractScrollArea") || p->inherits("QComboBox") ||
                     p->inherits("QAbstractSpinBox") || p->inherits("QDateTimeEdit");
        if (inside || w->inherits("QAbstractScrollArea") || w->inherits("QScrollBar") ||
            w->inherits("QHeaderView"))
            continue;
        QString label;
        if (auto* l = qobject_cast<QLabel*>(w))
            label = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            label = b->text();
        layout.widgets.push_back({plainKind(w), QRect(w->mapTo(window, QPoint(0, 0)), w->size()), label});
    }
    for (QAbstractItemView* view : grids) {
        ScreenLayout::Grid grid;
        grid.rect = QRect(view->mapTo(window, QPoint(0, 0)), view->size());
        auto* model = qobject_cast<ui::TGridDataModel*>(view->model());
        auto* header = qobject_cast<QTableView*>(view)->horizontalHeader();
        for (int i = 0; model && i < int(model->columns().size()); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const auto& c = model->columns()[size_t(i)];
            PlainColumn column;
            column.field = c.fieldName;
            column.caption = c.caption;
            column.width = header->sectionSize(i);
            column.alignment = c.alignment;
            column.checkBox = c.checkBox;
            const qsizetype point = c.displayFormat.lastIndexOf(u'.');
            column.decimals = c.displayFormat.isEmpty() ? -1
                              : point < 0               ? 0
                                                        : int(c.displayFormat.size() - point - 1);
            grid.columns.push_back(column);
        }
        grid.header = ui::TGridStyleSheet::WindowsStandard().header;
        layout.grids.push_back(grid);
    }
    return layout;
}

// A window of plain Qt widgets laid out as a module screen, its grids over PlainModels.
class PlainScreen : public QWidget {
public:
    explicit PlainScreen(const ScreenLayout& layout) {
        setFont(layout.font);
        resize(layout.size);
        for (const auto& w : layout.widgets) {
            QWidget* widget = nullptr;
            if (w.kind == "QLabel")
                widget = new QLabel(w.text, this);
            else if (w.kind == "QLineEdit")
                widget = new QLineEdit(this);
            else if (w.kind == "QCheckBox")
                widget = new QCheckBox(w.text, this);
            else if (w.kind == "QRadioButton")
                widget = new QRadioButton(w.text, this);
            else if (w.kind == "QToolButton") {
                auto* b = new QToolButton(this);
                b->setText(w.text);
                widget = b;
            } else if (w.kind == "QPushButton")
                widget = new QPushButton(w.text, this);
            else if (w.kind == "QComboBox")
                widget = combos.emplace_back(new QComboBox(this));
            else if (w.kind == "QDateEdit")
                widget = new QDateEdit(bench::benchToday(), this);
            else if (w.kind == "QAbstractSpinBox")
                widget = new QDoubleSpinBox(this);
            else if (w.kind == "QGroupBox")
                widget = new QGroupBox(w.text, this);
            else if (w.kind == "QFrame")
                widget = new QFrame(this);
            else
                widget = new QWidget(this);
            widget->setGeometry(w.rect);
        }
        for (const auto& g : layout.grids) {
            auto* view = new QTableView(this);
            view->setGeometry(g.rect);
            auto* model = new PlainModel(g.columns, view);
            view->setModel(model);
            view->setFont(ui::TGridStyleSheet::WindowsStandard().font);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setAlternatingRowColors(true);
            QPalette palette = view->palette();
            palette.setColor(QPalette::Base, Qt::white);
            palette.setColor(QPalette::AlternateBase, QColor(241, 240, 237));
            palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
            palette.setColor(QPalette::HighlightedText, Qt::white);
            view->setPalette(palette);
            QPalette headerPalette = view->horizontalHeader()->palette();
            headerPalette.setColor(QPalette::Button, g.header);
            view->horizontalHeader()->setPalette(headerPalette);
            view->verticalHeader()->setDefaultSectionSize(18);
            view->verticalHeader()->setFixedWidth(12);
            for (int i = 0; i < int(g.columns.size()); ++i)
                view->setColumnWidth(i, g.columns[size_t(i)].width);
            views.push_back(view);
            models.push_back(model);
        }
    }
    std::vector<QTableView*> views;
    std::vector<PlainModel*> models;
    std::vector<QComboBox*> combos;
};

// Times an open of a plain screen: build (when first), run, show, until its grid `grid` painted rows.
double timePlain(std::unique_ptr<PlainScreen>& screen, const ScreenLayout& layout, size_t grid,
                 const std::function<void(PlainScreen&)>& run, bool rebuild) {
    if (rebuild)
        screen.reset();
    watch().arm([&screen, grid]() -> QAbstractItemView* {
        return screen && grid < screen->views.size() ? screen->views[grid] : nullptr;
    });
    const auto start = Clock::now();
    if (!screen)
        screen = std::make_unique<PlainScreen>(layout);
    run(*screen);
    screen->show();
    const auto end = watch().wait();
    screen->hide();
    return ms(end - start);
}

// ----------------------------------------------------------------------------- the lot list

using Params = std::vector<std::pair<std::string, data::SqlValue>>;

std::string dayText(const QDate& d) {
    return d.toString("yyyy-MM-dd").toStdString() + " 00:00:00";
}

// The situation codes of the list's check boxes, as the list writes them.
void plainSituations(const std::vector<const char*>& codes) {
    static data::Statement erase(plant().db.handle(),
                                 translated(QStringLiteral("DELETE TAVRO.CLAUSULA_IN WHERE CHAVE = 1")));
    static data::Statement insert(
        plant().db.handle(),
        translated(
            QStringLiteral("INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 1 , :DADOS )")));
    erase.reset();
    erase.step();
    for (const char* code : codes) {
        insert.reset();
        insert.bind(":DADOS", std::string(code));
        insert.step();
    }
}

Params lotParams(const QDate& from, const QDate& to) {
    return {{":DATA_INICIAL", dayText(from)},
            {":DATA_FINAL", dayText(to)},
            {":CODIGO_EMPRESA", 1.0},
            {":CODIGO_PRODUTO", std::string("0")},
            {":ID_TABELA_PCP", 0.0}};
}

// The plain list's open: the companies into the combo box, the situations, the day's lots.
void runPlainList(PlainScreen& screen, const QDate& from, const QDate& to,
                  const std::vector<const char*>& codes) {
    static data::Statement companies(plant().db.handle(), translated(lots::SqlEmpresa().join(u'\n')));
    if (!screen.combos.empty()) {
        QComboBox* combo = screen.combos.front();
        combo->clear();
        companies.reset();
        while (companies.step()) {
            const auto name = companies.column(1);
            combo->addItem(QString::fromStdString(std::get<std::string>(name)));
        }
    }
    plainSituations(codes);
    screen.models.front()->open(translated(lots::SqlMainTable().join(u'\n')), lotParams(from, to));
}

lots::TF_SeparacaoLotes* openList() {
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    lots::F_SeparacaoLotes->Show();
    return lots::F_SeparacaoLotes;
}

void closeList() {
    lots::F_SeparacaoLotes->Free();
    lots::F_SeparacaoLotes = nullptr;
    QApplication::processEvents();
}

QAbstractItemView* listGrid() {
    return lots::F_SeparacaoLotes ? lots::F_SeparacaoLotes->grdLoteSeparacaoDBTableView1->Grid() : nullptr;
}

const ScreenLayout& listLayout() {
    static ScreenLayout layout = [] {
        auto* list = openList();
        watch().arm(listGrid);
        watch().wait();
        ScreenLayout l = layoutOf(list, {list->grdLoteSeparacaoDBTableView1->Grid()});
        closeList();
        return l;
    }();
    return layout;
}

void BM_ListOpen(benchmark::State& state) {
    plant();
    const ScreenLayout& layout = listLayout();
    std::unique_ptr<PlainScreen> screen;
    int rows = 0;
    runPairs(
        state,
        [&] {
            watch().arm(listGrid);
            const auto start = Clock::now();
            openList();
            const auto end = watch().wait();
            rows = lots::F_SeparacaoLotes->MainTable->RecordCount();
            closeList();
            return ms(end - start);
        },
        [&] {
            return timePlain(
                screen, layout, 0,
                [](PlainScreen& s) {
                    runPlainList(s, bench::benchToday(), bench::benchToday(), {"A", "I"});
                },
                true);
        });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListOpen)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------- the lot detail

// The list standing on the plant's lot of about 150 pre-labels.
lots::TF_SeparacaoLotes* listOnLot() {
    auto& p = plant();
    auto* list = openList();
    list->edtPeriodoIni->SetDate(p.lotDay);
    list->edtPeriodoFin->SetDate(p.lotDay);
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), p.lot);
    return list;
}

// The pre-label grid of the list's detail while it is shown (looked up at every paint: kept cheap).
QAbstractItemView* detailGrid() {
    auto* detail = lots::F_SeparacaoLotes ? lots::F_SeparacaoLotes->F_SeparacaoLotesDetalhe : nullptr;
    return detail && detail->isVisible() ? detail->grdPreEtiquetaDBTableView1->Grid() : nullptr;
}

// Opens the lot's detail from the list until its pre-labels are painted; the time, and the layout of
// the detail when asked for.
double timeDetail(lots::TF_SeparacaoLotes* list, ScreenLayout* layout = nullptr) {
    Clock::time_point end;
    bool shown = false;
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        if (!detail) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                throw std::runtime_error(box->text().toStdString());
            w->close();
            return;
        }
        end = watch().wait();
        shown = true;
        if (layout)
            *layout = layoutOf(detail, {detail->grdPreEtiquetaDBTableView1->Grid(),
                                        detail->grdHistoricoDBTableView1->Grid()});
        detail->Close();
    });
    watch().arm(detailGrid);
    const auto start = Clock::now();
    list->B_Altera->click();
    if (!shown)
        throw std::runtime_error("the detail did not open");
    return ms(end - start);
}

const ScreenLayout& detailLayout() {
    static ScreenLayout layout = [] {
        ScreenLayout l;
        listOnLot();
        timeDetail(lots::F_SeparacaoLotes, &l);
        closeList();
        return l;
    }();
    return layout;
}

void runPlainDetail(PlainScreen& screen) {
    const Params lot = {{":ID_LOTE_SEPARACAO", plant().lot}};
    screen.models[0]->open(translated(lots::SqlPreEtiqueta().join(u'\n')), lot);
    screen.models[0]->fetchAll();
    screen.models[1]->open(translated(lots::SqlHistoricoPeso().join(u'\n')), lot);
    screen.models[1]->fetchAll();
}

// The first showing of the detail after the list opened (the list's open is not counted). A user
// reads the list before choosing a lot: Arg(1) gives the list a third of a second first (the list
// makes its detail in that moment), Arg(0) clicks "Altera" at once (the detail is made then).
void BM_DetailFirstShowing(benchmark::State& state) {
    plant();
    const ScreenLayout& layout = detailLayout();
    std::unique_ptr<PlainScreen> screen;
    const bool reads = state.range(0) != 0;
    runPairs(
        state,
        [&] {
            auto* list = listOnLot();
            if (reads) {
                QElapsedTimer reading;
                reading.start();
                while (reading.elapsed() < 330)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            const double t = timeDetail(list);
            closeList();
            return t;
        },
        [&] { return timePlain(screen, layout, 0, runPlainDetail, true); });
    state.counters["pre_labels"] = plant().lotLabels;
    state.SetLabel(reads ? "after reading the list" : "clicked at once");
}
BENCHMARK(BM_DetailFirstShowing)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(80)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Later showings of the detail from the same list.
void BM_DetailLaterShowings(benchmark::State& state) {
    plant();
    const ScreenLayout& layout = detailLayout();
    std::unique_ptr<PlainScreen> screen;
    auto* list = listOnLot();
    timeDetail(list);
    timePlain(screen, layout, 0, runPlainDetail, true);
    runPairs(
        state, [&] { return timeDetail(list); },
        [&] { return timePlain(screen, layout, 0, runPlainDetail, false); });
    closeList();
    state.counters["pre_labels"] = plant().lotLabels;
}
BENCHMARK(BM_DetailLaterShowings)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------- the search dialogs

// The statement the word-search dialog runs for a caller's statement.
QString searchStatement(const QString& sql) {
    return QStringLiteral("SELECT * FROM (\n") + sql +
           QStringLiteral("\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\n");
}

QAbstractItemView* searchGrid() {
    return search::F_PesquisaGlobal5 && search::F_PesquisaGlobal5->isVisible()
               ? search::F_PesquisaGlobal5->DBGrid1
               : nullptr;
}

double timeSearch(const QString& sql, ScreenLayout* layout = nullptr) {
    Clock::time_point end;
    ui::testing::whileModal([&](QWidget*) {
        end = watch().wait();
        if (layout)
            *layout = layoutOf(search::F_PesquisaGlobal5, {search::F_PesquisaGlobal5->DBGrid1});
        search::F_PesquisaGlobal5->B_Cancela->click();
    });
    watch().arm(searchGrid);
    const auto start = Clock::now();
    search::F_PesquisaGlobal5->Open(sql, 1, 2, 3, search::pgWordSearch, QString());
    return ms(end - start);
}

// 0: the production orders of the plant's day, 1: every product.
QString searchSql(int which) {
    return which == 0 ? lots::SqlPesquisaOrdemProducao(bench::benchToday(), bench::benchToday(), 1)
                      : lots::SqlPesquisaProduto(0);
}

void BM_SearchDialog(benchmark::State& state) {
    plant();
    const QString sql = searchSql(int(state.range(0)));
    ui::Application::CreateForm(search::F_PesquisaGlobal5);
    ScreenLayout layout;
    timeSearch(sql, &layout);
    std::unique_ptr<PlainScreen> screen;
    const std::string plainSql = translated(searchStatement(sql));
    runPairs(
        state, [&] { return timeSearch(sql); },
        [&] {
            return timePlain(
                screen, layout, 0, [&](PlainScreen& s) { s.models[0]->open(plainSql, {}); }, false);
        });
    state.SetLabel(state.range(0) == 0 ? "production orders" : "products");
}
BENCHMARK(BM_SearchDialog)->Arg(0)->Arg(1)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------- a browse re-query

const char* kBrowse = "select *\n"
                      "from (select l.id_lote_separacao, l.data_lote, l.sequencia_lote, l.peso_limite_lote,\n"
                      "             l.peso_produzido, l.situacao\n"
                      "      from tavro_pcp.lote_separacao l\n"
                      "      where l.codigo_empresa = :codigo_empresa) tmp\n"
                      "/* Clausula WHERE */\n"
                      "/* Clausula ORDER BY */\n"
                      "ORDER BY \"ID_LOTE_SEPARACAO\"";

// A browse form of the framework over the lots of company 1.
class TF_BenchLista : public framework::TF_EntryGrid5 {
public:
    explicit TF_BenchLista(ui::FormOwner* owner) : TF_EntryGrid5(owner) {
        MainTable->SQL.SetText(QString::fromUtf8(kBrowse));
        MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
        view = new ui::TGridTableView(Client());
        view->SetDataSource(DS_MainTable);
        for (const char* field : {"ID_LOTE_SEPARACAO", "DATA_LOTE", "PESO_LIMITE_LOTE", "PESO_PRODUZIDO"}) {
            auto& c = view->CreateColumn();
            c.DataBinding.FieldName = QString::fromUtf8(field);
            c.Caption = c.DataBinding.FieldName;
        }
        view->EndUpdate();
        view->setGeometry(0, 0, 600, 280);
    }
    ui::TGridTableView* view;
};

// A click on a title of the browse form: the statement ordered by that column, alternately
// descending and ascending, until the grid painted its rows.
void BM_BrowseRequery(benchmark::State& state) {
    plant();
    auto* form = ui::TForm::Create<TF_BenchLista>(nullptr);
    form->Show();
    watch().arm([form] { return form->view->Grid(); });
    watch().wait();
    const ScreenLayout layout = layoutOf(form, {form->view->Grid()});
    std::unique_ptr<PlainScreen> screen;
    QHeaderView* header = form->view->Grid()->horizontalHeader();
    runPairs(
        state,
        [&] {
            watch().arm([form] { return form->view->Grid(); });
            const auto start = Clock::now();
            emit header->sectionClicked(2);
            form->view->Grid()->viewport()->update();
            const auto end = watch().wait();
            return ms(end - start);
        },
        [&] {
            const std::string sql = translated(form->MainTable->SQL.Text());
            const bool first = !screen;
            if (first) {
                screen = std::make_unique<PlainScreen>(layout);
                screen->models[0]->open(sql, {{":CODIGO_EMPRESA", 1.0}});
                screen->show();
                watch().arm([&] { return screen->views[0]; });
                watch().wait();
            }
            watch().arm([&] { return screen->views[0]; });
            const auto start = Clock::now();
            screen->models[0]->open(sql, {{":CODIGO_EMPRESA", 1.0}});
            const auto end = watch().wait();
            return ms(end - start);
        });
    form->Free();
}
BENCHMARK(BM_BrowseRequery)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------- a year in memory

// The heap a year's lots of company 1 hold in the list screen (every row in its grid) and in the
// plain screen, per row; measured once each, several times, the medians reported.
void BM_YearListMemory(benchmark::State& state) {
    plant();
    const QDate from = bench::benchToday().addDays(-364);
    const QDate to = bench::benchToday();
    const ScreenLayout& layout = listLayout();
    Pairs bytes;
    int rows = 0;
    for (auto _ : state) {
        {
            auto* list = openList();
            list->edtPeriodoIni->SetDate(from);
            list->edtPeriodoFin->SetDate(to);
            list->chkFechados->setChecked(true);
            list->MainTable->Close();
            QApplication::processEvents();
            const std::size_t before = bench::heapInUse();
            list->B_Localiza->click();
            list->grdLoteSeparacaoDBTableView1->Model()->fetchAll();
            QApplication::processEvents();
            rows = list->MainTable->RecordCount();
            bytes.module.push_back(double(bench::heapInUse() - before) / rows);
            closeList();
        }
        {
            auto screen = std::make_unique<PlainScreen>(layout);
            screen->show();
            QApplication::processEvents();
            const std::size_t before = bench::heapInUse();
            runPlainList(*screen, from, to, {"A", "F", "I"});
            screen->models[0]->fetchAll();
            QApplication::processEvents();
            bytes.plain.push_back(double(bench::heapInUse() - before) / screen->models[0]->rowCount());
        }
    }
    state.counters["module_bytes_per_row"] = median(bytes.module);
    state.counters["plain_bytes_per_row"] = median(bytes.plain);
    state.counters["ratio"] = median(bytes.plain) > 0 ? median(bytes.module) / median(bytes.plain) : 0;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_YearListMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::Application::DestroyForms();
    host::LibExit();
    return 0;
}
