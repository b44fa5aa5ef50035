// Many workstations on one host database: N processes, each the module as a supervisor's
// workstation runs it (the lot screens offscreen, on a connection of its own with the role
// enabled), working for a fixed time through the screens' own statements and save paths:
//   open the day's lot list ("Localiza"), open a lot's detail ("Altera"), mark or unmark a sample
//   (a click in its "Amostra" cell, 70 % of the actions), change the weight limit ("Grava", 5 %),
//   print the pending samples of an inconsistent lot ("Pendências", up to its preview, 5 %),
// with a short think time between actions. Workstation i works for company 1 + i mod 3 (the plant
// user may work for three) on the day's open lots of that company; it marks only pre-labels, and
// changes the limit only of lots, whose key divided by N leaves i, so that what each is told was
// saved can be checked on its own.
//
// It reports, per action, the count and the p50, p95 and p99 latency (ms) and the errors, and then
// checks the database: every acknowledged mark and limit is stored with its stamps, no lot changed is
// below its produced weight, and every acknowledged change of a limit has its history row. Exit
// code 0 when nothing was lost and no action failed, 1 otherwise, 2 for bad options.
//
//   load_workstations --db FILE|postgresql://...|plant|plant-pg [--workstations N] [--seconds S]
//                     [--think MS] [--seed K] [--demo]
//
// On a server the URI's user must be its administrator (PGPASSWORD or ~/.pgpass); the workstations
// log in as the plant user BENCH_LOTES, created (or given a new password) on each run. With
// --db plant (or plant-pg) the plant-scale database of the other benchmarks is used: the file
// TAVRO_BENCH_DB (default /tmp/tavro-bench-plant.db), or the server database TAVRO_BENCH_PG_DB
// (default tavro_bench_plant) on TAVRO_PG_ADMIN_URI's server, generated on first use. With --demo a
// demonstration database of the default size is made for the run and removed after it (the check
// the tests run); --db server names TAVRO_PG_ADMIN_URI's server.

#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "bench_support.h"
#include "db_controls.h"
#include "grid_table_view.h"
#include "hostdb.h"
#include "module_entry.h"
#include "oracle_connection.h"
#include "pg_db.h"
#include "pg_hostdb.h"
#include "security.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tavro;
using Detalhe = lots::TF_SeparacaoLotesDetalhe;

constexpr const char* kUser = "BENCH_LOTES";
const char* const kActions[] = {"list", "detail", "mark", "limit", "pending"};

bool isServer(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

// The admin URI with its database replaced.
std::string withDatabase(const std::string& uri, const std::string& database) {
    const auto query = uri.find('?');
    const std::string tail = query == std::string::npos ? "" : uri.substr(query);
    const std::string base = uri.substr(0, query);
    const auto slash = base.find('/', base.find("://") + 3);
    return (slash == std::string::npos ? base : base.substr(0, slash)) + "/" + database + tail;
}

std::string text(const data::SqlValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'f', 3).toStdString();
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// ------------------------------------------------------------------ the database, as administrator

// The administrator's connection to the file or the server, running Oracle SQL.
struct Admin {
    data::Connection file;
    hostdb::pg::PgConnection server;
    std::unique_ptr<data::OracleConnection> oracle;

    // A new database holds the plant, or with `demo` the default demonstration (300 lots).
    Admin(const std::string& db, bool demo) {
        hostdb::DemoOptions options = demo ? hostdb::DemoOptions() : hostdb::DemoOptions::plantScale();
        options.today = bench::benchToday();
        if (isServer(db)) {
            server = hostdb::pg::PgConnection(PQconnectdb(db.c_str()));
            if (PQstatus(server.handle()) != CONNECTION_OK)
                throw std::runtime_error("cannot connect to " + db + ": " + PQerrorMessage(server.handle()));
            if (!hostdb::pg::hasSchema(server.handle())) {
                std::fprintf(stderr, "creating the database (once)...\n");
                hostdb::pg::createSchema(server.handle());
                hostdb::pg::generateDemo(server.handle(), options);
                hostdb::pg::exec(server.handle(), "ANALYZE");
            }
            hostdb::pg::upgradeSchema(server.handle());
            hostdb::pg::attach(server.handle());
            oracle = std::make_unique<data::OracleConnection>(data::PgConnection::borrow(server.handle()));
        } else {
            const bool exists = QFile::exists(QString::fromStdString(db));
            file = hostdb::openAdmin(db);
            if (!exists) {
                std::fprintf(stderr, "creating the database %s (once)...\n", db.c_str());
                hostdb::generateDemo(file.handle(), options);
            } else {
                hostdb::upgradeSchema(file.handle());
            }
            oracle = std::make_unique<data::OracleConnection>(file.handle());
        }
    }

    // The plant user and the role's password, set anew for this run.
    void prepareUser(const std::string& password, const std::string& rolePassword) {
        if (server) {
            hostdb::pg::setRolePassword(server.handle(), "TAVRO_USER", rolePassword);
            if (!hostdb::pg::scalar(server.handle(), "SELECT 1 FROM tavro.usuario WHERE usuario = $1",
                                    {kUser}))
                hostdb::pg::createUser(server.handle(), kUser, password, "Posto de trabalho", {}, {1, 2, 3});
            else
                hostdb::pg::setLoginPassword(server.handle(), kUser, password);
        } else {
            hostdb::setRolePassword(file.handle(), "TAVRO_USER", rolePassword);
            if (value("select count(*) from tavro.usuario where usuario = '" + std::string(kUser) + "'") ==
                "0")
                hostdb::createUser(file.handle(), kUser, password, "Posto de trabalho", {}, {1, 2, 3});
            else {
                // The user's password digest replaced, as createUser keeps it.
                const hostdb::PasswordDigest digest = hostdb::digestPassword(password);
                data::Statement update(file.handle(), "UPDATE \"SYS.DBA_USERS\" SET PASSWORD_HASH = ?, "
                                                      "PASSWORD_SALT = ? WHERE USERNAME = ?");
                update.bind(1, digest.hash);
                update.bind(2, digest.salt);
                update.bind(3, std::string(kUser));
                update.step();
            }
        }
    }

    std::string value(const std::string& sql, const data::Params& params = {}) {
        auto cursor = oracle->open(sql, params);
        return cursor.next() ? text(cursor.value(0)) : std::string();
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql, const data::Params& params = {}) {
        auto cursor = oracle->open(sql, params);
        std::vector<std::vector<std::string>> out;
        while (cursor.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < cursor.columnCount(); ++i)
                row.push_back(text(cursor.value(i)));
            out.push_back(std::move(row));
        }
        return out;
    }
};

const char* kDay = "to_date('15/12/2026', 'DD/MM/YYYY')";

// ------------------------------------------------------------------ one workstation

struct Workstation {
    int number = 0;
    int of = 1;
    QElapsedTimer clock;
    qint64 deadline = 0;
    int thinkMs = 50;
    QRandomGenerator random;
    QTextStream* out = nullptr;
    lots::TF_SeparacaoLotes* list = nullptr;
    int company = 1;
    std::vector<double> lots;         // the day's open lots of its company
    std::vector<double> ownLots;      // those whose limit this workstation alone changes
    std::vector<double> inconsistent; // the day's inconsistent lots (for the pending samples)
    int errors = 0;

    bool timeLeft() const { return clock.elapsed() < deadline; }
    void think() { QThread::msleep(static_cast<unsigned long>(thinkMs / 2 + random.bounded(thinkMs + 1))); }

    // Runs an action, writes its latency and whether it failed.
    template <class F> bool timed(const char* action, F&& work) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        QString failure;
        try {
            ok = work();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        *out << "time " << action << ' ' << QString::number(ms, 'f', 3) << ' ' << (ok ? 1 : 0) << '\n';
        if (!ok) {
            ++errors;
            *out << "error " << action << ' ' << failure.simplified() << '\n';
        }
        return ok;
    }

    const char* pick() {
        const quint32 r = random.bounded(100u);
        if (r < 70)
            return "mark";
        if (r < 75)
            return "limit";
        if (r < 80)
            return "pending";
        return r < 90 ? "list" : "detail";
    }

    bool locate(double lot) { return list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), lot); }

    void run() {
        const char* next = "detail";
        while (timeLeft()) {
            const char* action = next;
            next = pick();
            if (std::string(action) == "list") {
                timed("list", [&] {
                    list->B_Localiza->click();
                    return list->MainTable->Active() && list->MainTable->RecordCount() > 0;
                });
            } else if (std::string(action) == "pending") {
                printPending();
            } else if (const char* leaving = inDetail(action)) {
                next = leaving;
            }
            think();
        }
    }

    void printPending() {
        if (inconsistent.empty() || !locate(inconsistent[random.bounded(quint32(inconsistent.size()))]))
            return;
        timed("pending", [&] {
            bool shown = false;
            // The report is built when its preview comes up: the preview is closed at once.
            ui::testing::whileModal([&](QWidget* preview) {
                shown = true;
                preview->close();
            });
            ui::guarded([&] { list->btnPendencias->click(); });
            if (!shown)
                ui::testing::clearModalActions();
            return shown;
        });
    }

    // Opens a lot's detail and works in it until an action needs the list; returns that action
    // (none when the detail closed saved, or time is up).
    const char* inDetail(const char* first) {
        const char* leaving = nullptr;
        // A limit is changed on a lot of its own; marks on any lot of the day.
        const bool changing = std::string(first) == "limit" && !ownLots.empty();
        const std::vector<double>& from = changing ? ownLots : lots;
        if (std::string(first) == "limit" && !changing)
            first = "mark";
        if (from.empty() || !locate(from[random.bounded(quint32(from.size()))]))
            return leaving;
        QElapsedTimer opening;
        opening.start();
        bool opened = false;
        ui::testing::whileModal([&](QWidget* w) {
            auto* detail = qobject_cast<Detalhe*>(w);
            if (!detail)
                return;
            opened = true;
            *out << "time detail " << QString::number(double(opening.nsecsElapsed()) / 1e6, 'f', 3) << " 1\n";
            const char* action = std::string(first) == "detail" ? "mark" : first;
            while (timeLeft()) {
                if (std::string(action) == "mark") {
                    mark(detail);
                } else if (std::string(action) == "limit" && !mine(detail)) {
                    leaving = action;
                    break;
                } else if (std::string(action) == "limit") {
                    limit(detail);
                    if (detail->ModalResult() != ui::mrNone)
                        return; // saved: the detail closed
                } else {
                    leaving = action;
                    break;
                }
                think();
                action = pick();
            }
            if (detail->MainTable->State() != data::TDataSetState::dsBrowse)
                detail->Cancela();
            detail->Close();
        });
        ui::guarded([&] { list->B_Altera->click(); });
        if (!opened) {
            ui::testing::clearModalActions();
            ++errors;
            *out << "time detail " << QString::number(double(opening.nsecsElapsed()) / 1e6, 'f', 3) << " 0\n";
        }
        return leaving;
    }

    void mark(Detalhe* detail) {
        data::TQuery& labels = *detail->Q_PreEtiqueta;
        const int count = labels.RecordCount();
        if (count == 0)
            return;
        // One of this workstation's pre-labels (key divided by N leaves its number) that is no
        // automatic sample (those stay marked).
        std::vector<int> candidates;
        for (int recNo = 1; recNo <= count; ++recNo) {
            labels.SetRecNo(recNo);
            if (labels.FieldByName(QStringLiteral("AMOSTRA_AUTOMATICA")).AsInteger() != 1 &&
                std::llround(labels.FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).AsFloat()) % of == number)
                candidates.push_back(recNo);
        }
        if (candidates.empty())
            return;
        labels.SetRecNo(candidates[random.bounded(quint32(candidates.size()))]);
        const QString label = labels.FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).AsString();
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        const int row = grid->Model()->rowOfRecNo(labels.RecNo());
        const QString before = labels.FieldByName(QStringLiteral("AMOSTRA")).AsString();
        const bool ok = timed("mark", [&] {
            if (!ui::guarded(
                    [&] { grid->ToggleCheckBox(row, *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))); }))
                return false;
            labels.Locate(QStringLiteral("ID_PRE_ETIQUETA"), label.toDouble());
            return labels.FieldByName(QStringLiteral("AMOSTRA")).AsString() != before;
        });
        // What the grid shows after an acknowledged click is what the database must hold.
        if (ok)
            *out << "mark " << label << ' ' << labels.FieldByName(QStringLiteral("AMOSTRA")).AsString()
                 << '\n';
    }

    bool mine(Detalhe* detail) const {
        const double lot = detail->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat();
        return std::find(ownLots.begin(), ownLots.end(), lot) != ownLots.end();
    }

    void limit(Detalhe* detail) {
        const double produced = detail->MainTable->FieldByName(QStringLiteral("PESO_PRODUZIDO")).AsFloat();
        const double lot = detail->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsFloat();
        // Above the produced weight, to the gram.
        const double typed = std::round((produced + 1 + random.bounded(500000) / 1000.0) * 1000) / 1000;
        // A limit typed as it stands changes nothing and adds no history row.
        const bool changes =
            std::llround(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat() *
                         1000) != std::llround(typed * 1000);
        detail->edtPesoLimite->selectAll();
        const QString typedText = QLocale().toString(typed, 'f', 3);
        for (QChar c : typedText) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(detail->edtPesoLimite, &press);
        }
        const bool ok = timed("limit", [&] {
            ui::guarded([&] { detail->B_Grava->click(); });
            return detail->ModalResult() != ui::mrNone;
        });
        if (ok)
            *out << "limit " << QString::number(lot, 'f', 0) << ' ' << QString::number(typed, 'f', 3) << ' '
                 << (changes ? 1 : 0) << '\n';
    }
};

int runWorkstation(const QCommandLineParser& options) {
    const std::string db = options.value(QStringLiteral("db")).toStdString();
    const std::string password = qEnvironmentVariable("TAVRO_PASSWORD").toStdString();
    Workstation w;
    w.number = options.value(QStringLiteral("workstation")).toInt();
    w.of = options.value(QStringLiteral("workstations")).toInt();
    w.thinkMs = options.value(QStringLiteral("think")).toInt();
    w.deadline = qint64(options.value(QStringLiteral("seconds")).toDouble() * 1000);
    // The supervisors of the three companies the plant user works for, in turn.
    w.company = 1 + w.number % 3;
    w.random.seed(options.value(QStringLiteral("seed")).toUInt() * 7919u + quint32(w.number));
    QFile file(options.value(QStringLiteral("out")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&file);
    w.out = &out;

    // The workstation's connection, as the host program opens it: the user logged in, the role
    // enabled, the server's day the plant's.
    data::Connection onFile;
    hostdb::pg::PgConnection onServer;
    std::unique_ptr<data::OracleConnection> oracle;
    if (isServer(db)) {
        onServer = hostdb::pg::open(db, {kUser, password});
        hostdb::pg::setServerClockFixed(onServer.handle(), "2026-12-15 10:00:00");
        oracle = std::make_unique<data::OracleConnection>(data::PgConnection::borrow(onServer.handle()));
    } else {
        onFile = hostdb::open(db, {kUser, password});
        hostdb::setServerClockFixed(onFile.handle(), std::string("2026-12-15 10:00:00"));
        oracle = std::make_unique<data::OracleConnection>(onFile.handle());
    }
    oracle->execute("SET ROLE TAVRO_USER IDENTIFIED BY \"" +
                    qEnvironmentVariable("TAVRO_ROLE_PASSWORD").toStdString() + "\"");
    auto lotsOf = [&](const char* situation) {
        std::vector<double> keys;
        auto cursor = oracle->open(std::string("select id_lote_separacao from tavro_pcp.lote_separacao where "
                                               "codigo_empresa = " +
                                               std::to_string(w.company) + " and situacao = '") +
                                   situation + "' and data_lote = " + kDay + " order by 1");
        while (cursor.next())
            keys.push_back(std::stod(text(cursor.value(0))));
        return keys;
    };
    w.lots = lotsOf("A");
    for (double lot : w.lots)
        if (std::llround(lot) % w.of == w.number)
            w.ownLots.push_back(lot);
    w.inconsistent = lotsOf("I");
    oracle.reset();

    host::ModuleLoad();
    auto& database = session::DataModule_Library->Database1;
    if (onServer)
        database.AttachPostgres(onServer.handle());
    else
        database.AttachHandle(onFile.handle());
    session::DataModule_Library->SetEmpresa(w.company);
    // An action's error is counted, never shown: nobody is there to close a message.
    ui::Application::OnException = [&](const std::exception& e) {
        out << "failure " << QString::fromUtf8(e.what()).simplified() << '\n';
    };
    ui::testing::DialogRecorder dialogs;
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    w.list = lots::F_SeparacaoLotes;
    w.list->Show();
    QApplication::processEvents();
    w.clock.start();
    w.run();
    for (const QString& shown : dialogs.texts()) {
        out << "error dialog " << shown.simplified() << '\n';
        ++w.errors;
    }
    out.flush();
    ui::Application::DestroyForms();
    host::LibExit();
    return 0;
}

// ------------------------------------------------------------------ the run and its checks

double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

int runLoad(const QCommandLineParser& options) {
    // Figures with a decimal point, whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string db = options.value(QStringLiteral("db")).toStdString();
    if (db == "plant")
        db = bench::plantDatabasePath();
    if (db == "server") {
        const char* admin = std::getenv("TAVRO_PG_ADMIN_URI");
        if (!admin || !*admin) {
            std::fprintf(stderr, "load_workstations: TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh\n");
            return 2;
        }
        db = admin;
    }
    if (db == "plant-pg") {
        const char* admin = std::getenv("TAVRO_PG_ADMIN_URI");
        const char* name = std::getenv("TAVRO_BENCH_PG_DB");
        if (!admin || !*admin) {
            std::fprintf(stderr, "load_workstations: TAVRO_PG_ADMIN_URI is not set\n");
            return 2;
        }
        const std::string database = name && *name ? name : "tavro_bench_plant";
        hostdb::pg::PgConnection server(PQconnectdb(admin));
        if (!hostdb::pg::scalar(server.handle(), "SELECT 1 FROM pg_database WHERE datname = $1", {database}))
            hostdb::pg::exec(server.handle(),
                             "CREATE DATABASE " + hostdb::pg::quoteIdentifier(server.handle(), database));
        db = withDatabase(admin, database);
    }
    // A demonstration database of this run alone: a file in a temporary folder, or a database on
    // the server of the administrator's URI, dropped at the end.
    const bool demo = options.isSet(QStringLiteral("demo"));
    QTemporaryDir demoDir;
    std::optional<std::string> demoServer;
    std::string dropDatabase;
    if (demo && isServer(db)) {
        dropDatabase = "tavro_load_" + std::to_string(QCoreApplication::applicationPid());
        demoServer = db;
        hostdb::pg::PgConnection server(PQconnectdb(db.c_str()));
        hostdb::pg::exec(server.handle(), "DROP DATABASE IF EXISTS " + dropDatabase + " WITH (FORCE)");
        hostdb::pg::exec(server.handle(), "CREATE DATABASE " + dropDatabase);
        db = withDatabase(db, dropDatabase);
    } else if (demo) {
        db = demoDir.filePath(QStringLiteral("demo.db")).toStdString();
    }
    struct Drop {
        std::optional<std::string>& server;
        std::string& name;
        ~Drop() {
            if (!server)
                return;
            hostdb::pg::PgConnection admin(PQconnectdb(server->c_str()));
            PQclear(PQexec(admin.handle(), ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str()));
        }
    } drop{demoServer, dropDatabase};
    const int n = options.value(QStringLiteral("workstations")).toInt();
    const double seconds = options.value(QStringLiteral("seconds")).toDouble();
    if (n < 1 || seconds <= 0) {
        std::fprintf(stderr, "load_workstations: --workstations and --seconds must be positive\n");
        return 2;
    }
    std::optional<Admin> admin(std::in_place, db, demo);
    const QByteArray password = "Posto-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray rolePassword = "Papel-" + QByteArray::number(QRandomGenerator::global()->generate());
    admin->prepareUser(password.toStdString(), rolePassword.toStdString());
    const std::string historyBefore =
        admin->value("select nvl(max(id_historico), 0) from tavro_pcp.lote_separacao_historico");

    // The workstations, all at once.
    QTemporaryDir dir;
    // The workstations' logs stay for a look when TAVRO_LOAD_KEEP_LOGS is set.
    if (!qEnvironmentVariableIsEmpty("TAVRO_LOAD_KEEP_LOGS")) {
        dir.setAutoRemove(false);
        std::printf("logs in %s\n", dir.path().toUtf8().constData());
    }
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRO_PASSWORD"), QString::fromLatin1(password));
    environment.insert(QStringLiteral("TAVRO_ROLE_PASSWORD"), QString::fromLatin1(rolePassword));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int i = 0; i < n; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{
            QStringLiteral("--db"),           QString::fromStdString(db),
            QStringLiteral("--workstation"),  QString::number(i),
            QStringLiteral("--workstations"), QString::number(n),
            QStringLiteral("--seconds"),      options.value(QStringLiteral("seconds")),
            QStringLiteral("--think"),        options.value(QStringLiteral("think")),
            QStringLiteral("--seed"),         options.value(QStringLiteral("seed")),
            QStringLiteral("--out"),          dir.filePath(QStringLiteral("ws%1.txt").arg(i))};
        if (isServer(db)) {
            // The workstation logs in as the plant user: the URI without the administrator.
            QString uri = QString::fromStdString(db);
            uri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
            arguments[1] = uri;
        }
        process->start(QCoreApplication::applicationFilePath(), arguments);
        processes.push_back(std::move(process));
    }
    int crashed = 0;
    for (auto& process : processes) {
        process->waitForFinished(int(seconds * 1000) + 300000);
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            ++crashed;
    }

    // What they did and were told.
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, int> failures;
    std::map<std::string, std::string> marks;  // pre-label -> last acknowledged value
    std::map<std::string, std::string> limits; // lot -> last acknowledged limit
    int limitChanges = 0;
    QStringList errorLines;
    for (int i = 0; i < n; ++i) {
        QFile file(dir.filePath(QStringLiteral("ws%1.txt").arg(i)));
        if (!file.open(QIODevice::ReadOnly)) {
            ++crashed;
            continue;
        }
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(QLatin1Char(' '));
            if (f.size() >= 4 && f[0] == QLatin1String("time")) {
                times[f[1].toStdString()].push_back(f[2].toDouble());
                if (f[3] != QLatin1String("1"))
                    ++failures[f[1].toStdString()];
            } else if (f.size() == 3 && f[0] == QLatin1String("mark")) {
                marks[f[1].toStdString()] = f[2].toStdString();
            } else if (f.size() == 4 && f[0] == QLatin1String("limit")) {
                limits[f[1].toStdString()] = f[2].toStdString();
                if (f[3] == QLatin1String("1"))
                    ++limitChanges;
            } else if (!f.isEmpty() && (f[0] == QLatin1String("error") || f[0] == QLatin1String("failure"))) {
                errorLines << f.join(QLatin1Char(' '));
            }
        }
    }

    std::printf("%d workstation(s), %.0f s, think %s ms, on %s\n", n, seconds,
                options.value(QStringLiteral("think")).toUtf8().constData(),
                isServer(db) ? "the server" : "the file");
    std::printf("%-8s %8s %9s %9s %9s %7s\n", "action", "count", "p50 ms", "p95 ms", "p99 ms", "errors");
    for (const char* action : kActions) {
        std::vector<double>& t = times[action];
        std::sort(t.begin(), t.end());
        std::printf("%-8s %8zu %9.1f %9.1f %9.1f %7d\n", action, t.size(), percentile(t, 50),
                    percentile(t, 95), percentile(t, 99), failures[action]);
    }
    for (int i = 0; i < std::min<int>(int(errorLines.size()), 10); ++i)
        std::printf("  %s\n", errorLines[i].toUtf8().constData());

    // The database against what the workstations were told.
    int lost = 0;
    for (const auto& [label, value] : marks) {
        const auto row = admin->rows("select nvl(amostra, 'N'), nvl(user_separacao_amostra, '-'), "
                                     "nvl(to_char(data_separacao_amostra, 'DD/MM/YYYY'), '-') "
                                     "from tavro_pcp.pre_etiqueta where id_pre_etiqueta = " +
                                     label);
        const bool stored = !row.empty() && row[0][0] == value;
        const bool stamped = !row.empty() && (value == "S" ? row[0][1] == kUser && row[0][2] != "-"
                                                           : row[0][1] == "-" && row[0][2] == "-");
        if (!stored || !stamped) {
            ++lost;
            if (lost <= 10)
                std::printf("  lost mark %s=%s: %s\n", label.c_str(), value.c_str(),
                            row.empty() ? "no row" : (row[0][0] + " " + row[0][1] + " " + row[0][2]).c_str());
        }
    }
    for (const auto& [lot, value] : limits) {
        const auto row = admin->rows("select peso_limite_lote, nvl(usuario_alteracao_peso, '-'), "
                                     "nvl(to_char(data_alteracao_peso, 'DD/MM/YYYY'), '-'), peso_produzido "
                                     "from tavro_pcp.lote_separacao where id_lote_separacao = " +
                                     lot);
        const bool ok = !row.empty() && std::abs(std::stod(row[0][0]) - std::stod(value)) < 0.0005 &&
                        row[0][1] == kUser && row[0][2] != "-" &&
                        std::stod(row[0][0]) + 0.0005 >= std::stod(row[0][3]);
        if (!ok) {
            ++lost;
            if (lost <= 10)
                std::printf("  lost limit %s=%s\n", lot.c_str(), value.c_str());
        }
    }
    const int history = std::stoi(
        admin->value("select count(*) from tavro_pcp.lote_separacao_historico where id_historico > " +
                     historyBefore + " and usuario = '" + std::string(kUser) + "'"));
    const int missingHistory = std::max(0, limitChanges - history);
    lost += missingHistory;
    int errors = crashed;
    for (const auto& [action, count] : failures)
        errors += count;
    std::printf("checked: %zu marks, %zu lots' limits, %d limit changes with %d history rows; lost %d, "
                "errors %d, workstations failed %d\n",
                marks.size(), limits.size(), limitChanges, history, lost, errors, crashed);
    admin.reset();
    return lost == 0 && errors == 0 && errorLines.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Every workstation runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("db"), QStringLiteral("Host database file or postgresql:// URI."),
         QStringLiteral("DB"), QStringLiteral("plant")},
        {QStringLiteral("workstations"), QStringLiteral("Workstations."), QStringLiteral("N"),
         QStringLiteral("2")},
        {QStringLiteral("seconds"), QStringLiteral("Time each works."), QStringLiteral("S"),
         QStringLiteral("10")},
        {QStringLiteral("think"), QStringLiteral("Mean think time (ms)."), QStringLiteral("MS"),
         QStringLiteral("50")},
        {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("K"), QStringLiteral("1")},
        {QStringLiteral("demo"),
         QStringLiteral("A demonstration database made for this run (--db: the server's "
                        "administrator URI, or nothing for a file) and removed after it.")},
        {QStringLiteral("workstation"), QStringLiteral("(internal) this workstation's number."),
         QStringLiteral("I")},
        {QStringLiteral("out"), QStringLiteral("(internal) the workstation's log."), QStringLiteral("FILE")},
    });
    parser.addHelpOption();
    parser.process(app);
    try {
        if (parser.isSet(QStringLiteral("workstation")))
            return runWorkstation(parser);
        return runLoad(parser);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load_workstations: %s\n", e.what());
        return 1;
    }
}
