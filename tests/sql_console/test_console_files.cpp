// tavro-sql on a full disk and on a database it cannot write: the first cause is told, the old
// files survive, and a read-only open leaves nothing behind that keeps a later writer out.

#include "child_process.h"
#include "console.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

// Drives the SQL console over a SQLite host database in two ways: in this process through
// tavro::console::run with string streams, and as the built program at TAVRO_SQL_PATH inside a
// bash script under unshare, where a test may mount file systems without being root. The mount
// tests start from a copy of the database and read results back from the log and from files the
// script leaves in the temporary directory. Where the machine offers no such namespace they skip.
// The remaining tests compare the exit code and the printed text.
const char* const kUnshare = "/usr/bin/unshare";

// Each test gets a new host database and temporary directory, so a test may fill, remount or
// change them without touching another's.
class ConsoleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows go in before a test can call cleanCopy, so the copies hold the same lots and
        // labels as the host database.
        tavro::test::insertLotFixture(host.admin());
        // An empty file, handed to the child processes together with the log.
        none = dir.filePath("none").toStdString();
        writeFile(none, "");
    }
    // The input is empty and the text is standard output followed by standard error. A test that
    // compares the whole text therefore also asserts that nothing was printed as an error.
    std::pair<int, std::string> console(const std::vector<std::string>& args) {
        std::istringstream in;
        std::ostringstream out, err;
        const int code = tavro::console::run(args, in, out, err);
        return {code, out.str() + err.str()};
    }
    // Runs `script` as root of a user and mount namespace of its own; false when there is none.
    bool inNamespace(const std::string& script, const std::vector<std::string>& args, std::string& output) {
        const std::string log = dir.filePath("namespace.out").toStdString();
        // A trial run of `true` with the same options separates a machine without user namespaces,
        // where the caller skips, from a script that fails, which counts as a test failure further
        // down.
        if (!QFileInfo::exists(kUnshare) || ChildProcess(kUnshare, {"-rm", "true"}, none, log).wait(60) != 0)
            return false;
        // With `bash -c`, the first word after the script becomes $0. The second "bash" fills that
        // place, so that args start at $1 as the scripts expect.
        std::vector<std::string> all{"-rm", "bash", "-c", script, "bash"};
        all.insert(all.end(), args.begin(), args.end());
        ChildProcess process(kUnshare, all, none, log);
        // The scripts echo the exit codes of the commands they expect to fail, so a status other
        // than 0 here means a preparation step broke. The log is still handed back for the
        // caller's own checks.
        EXPECT_EQ(process.wait(300), 0) << readFile(log);
        output = readFile(log);
        return true;
    }
    // A copy of the fixture's database with its write-ahead log folded in, that no connection holds.
    std::string cleanCopy(const QString& folder) {
        // Committed rows may still sit in the write-ahead log. Only the main file is copied below,
        // so without this checkpoint the copy could lack the fixture's lots.
        tavro::data::Connection::borrow(host.admin()).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        QDir().mkpath(folder);
        // QFile::copy refuses to overwrite, so a second call with the same folder in one test
        // fails here.
        EXPECT_TRUE(QFile::copy(QString::fromStdString(host.path()), folder + "/host.db"));
        return (folder + "/host.db").toStdString();
    }
    tavro::test::HostFixture host;
    QTemporaryDir dir;
    std::string none;
};

TEST_F(ConsoleFiles, AFullDiskIsToldAsTheCauseAndTheOldFilesSurvive) {
    // On a 1 MiB file system filled but for 36 KiB: room for the shared memory of the write-ahead
    // log and a frame, not for the whole update; then a --create over the same database.
    const std::string script = R"SH(
set -e
sql=$1 db=$2 password=$3 full=$4
mount -t tmpfs -o size=1m none "$full"
cp "$db" "$full/host.db"
printf 'user=OPERADOR\npassword=old\n' > "$full/host.db.credentials"
dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null || true
truncate -s -36k "$full/fill"
sha1sum "$full/host.db" "$full/host.db.credentials" > "$full/../before"
set +e
"$sql" --db "$full/host.db" --user operador --password "$password" \
  -e "update tavro_pcp.pre_etiqueta set peso_liquido = peso_liquido + 1, pecas = pecas + 1"
echo "update=$?"
rm -f "$full/host.db-wal" "$full/host.db-shm"
sha1sum "$full/host.db" > "$full/../after-update"
"$sql" --db "$full/host.db" --create --force --lots 200 --labels-per-lot 20
echo "create=$?"
set -e
sha1sum "$full/host.db" "$full/host.db.credentials" > "$full/../after"
ls -A "$full"
)SH";
    // The mount point has to exist before the script mounts over it.
    QDir().mkpath(dir.filePath("full"));
    std::string output;
    const std::string copy = cleanCopy(dir.filePath("copy"));
    if (!inNamespace(script,
                     {TAVRO_SQL_PATH, copy, host.password("OPERADOR"), dir.filePath("full").toStdString()},
                     output))
        GTEST_SKIP() << "no user namespace to mount a small file system in";
    EXPECT_NE(output.find("disco cheio (database or disk is full)"), std::string::npos) << output;
    // SQLite may roll back by itself when the disk is full, and a ROLLBACK sent afterwards then
    // fails with "cannot rollback". That later error must not appear beside or instead of the
    // cause.
    EXPECT_EQ(output.find("cannot rollback"), std::string::npos) << output;
    EXPECT_NE(output.find("update=1"), std::string::npos) << output;
    const std::size_t created = output.find("create=1");
    EXPECT_NE(created, std::string::npos) << output;
    // rfind searches backwards from "create=1" and find forwards from the start. They differ only
    // if the message occurs at least twice, so the update's message alone does not satisfy the
    // check.
    EXPECT_NE(output.rfind("disco cheio", created), output.find("disco cheio"))
        << "the --create's cause: " << output;
    // The failed --create leaves the database as the update left it and the old credentials.
    const std::string before = readFile(dir.filePath("before").toStdString());
    // `before` has two lines, the database's checksum and then the credentials'. Cutting after the
    // first line break keeps the credentials' line.
    const std::string credentials = before.substr(before.find('\n') + 1);
    EXPECT_EQ(readFile(dir.filePath("after").toStdString()),
              readFile(dir.filePath("after-update").toStdString()) + credentials);
    // `ls -A` lists hidden names too. The three names must follow one another directly, so a
    // leftover file sorted between them breaks the match.
    EXPECT_NE(output.find("fill\nhost.db\nhost.db.credentials\n"), std::string::npos)
        << "no temporary file left: " << output;
}

TEST_F(ConsoleFiles, AReadOnlyOpenReadsRefusesWritesInWordsAndLeavesNothingForTheNextWriter) {
    const std::string password = host.password("OPERADOR");
    const std::string path = cleanCopy(dir.filePath("copy"));
    // SQLite's URI form asks for a read-only open although the file itself is writable, which lets
    // the last step write to the same file through its plain path.
    const std::string readOnly = "file:" + path + "?mode=ro";
    const auto [read, readOutput] =
        console({"--db", readOnly, "--user", "operador", "--password", password, "-e",
                 "select count(*) n from tavro_pcp.lote_separacao where id_lote_separacao = 1000"});
    EXPECT_EQ(read, 0) << readOutput;
    EXPECT_EQ(readOutput, "N\n1\n");
    const auto [written, writtenOutput] =
        console({"--db", readOnly, "--user", "operador", "--password", password, "-e",
                 "update tavro_pcp.pre_etiqueta set peso_liquido = 30 where id_pre_etiqueta = 9002"});
    EXPECT_EQ(written, 1);
    EXPECT_NE(writtenOutput.find("somente para leitura"), std::string::npos) << writtenOutput;
    // This has to be looked at before the writable open below, which may make a shared-memory file
    // of its own.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + "-shm")))
        << "a shared-memory file made by a read-only open keeps writers out once it is read-only itself";

    // The statement refused above now succeeds with the same user and file, so the refusal came
    // from the way the file was opened, not from a missing privilege.
    const auto [again, againOutput] =
        console({"--db", path, "--user", "operador", "--password", password, "-e",
                 "update tavro_pcp.pre_etiqueta set peso_liquido = 30 where id_pre_etiqueta = 9002"});
    EXPECT_EQ(again, 0) << againOutput;
}

TEST_F(ConsoleFiles, ADatabaseOnAReadOnlyMountIsCheckedAndRead) {
    // A bind mount takes its read-only flag only in a second, remounting step. The check and the
    // select run under `set -e`, so a failure of either ends the script and fails the test in
    // inNamespace; the update is expected to fail and runs after `set +e`.
    const std::string script = R"SH(
set -e
sql=$1 folder=$2 password=$3 ro=$4
mount --bind "$folder" "$ro"
mount -o remount,bind,ro "$ro"
"$sql" --db "$ro/host.db" --check
"$sql" --db "$ro/host.db" --user operador --password "$password" \
  -e "select count(*) n from tavro_pcp.lote_separacao where id_lote_separacao = 1000"
set +e
"$sql" --db "$ro/host.db" --user operador --password "$password" \
  -e "update tavro_pcp.pre_etiqueta set peso_liquido = 30 where id_pre_etiqueta = 9002"
echo "update=$?"
)SH";
    const QString folder = dir.filePath("db");
    // The returned path is not needed: the script reaches the copy as host.db under the read-only
    // mount.
    cleanCopy(folder);
    QDir().mkpath(dir.filePath("ro"));
    std::string output;
    if (!inNamespace(script,
                     {TAVRO_SQL_PATH, folder.toStdString(), host.password("OPERADOR"),
                      dir.filePath("ro").toStdString()},
                     output))
        GTEST_SKIP() << "no user namespace for a read-only mount";
    EXPECT_NE(output.find("integrity: ok\nforeign keys: ok\n"), std::string::npos) << output;
    EXPECT_NE(output.find("N\n1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("somente para leitura"), std::string::npos) << output;
    EXPECT_NE(output.find("update=1"), std::string::npos) << output;
}

// The Oracle built-ins users write by hand, by their Oracle names (the server gives the same).
TEST_F(ConsoleFiles, OracleBuiltinsByTheirOracleNames) {
    auto [code, output] =
        console({"--db", host.path(), "--user", "operador", "--password", host.password("OPERADOR"), "-e",
                 "select mod(5, 0) m, mod(-11, 4) r, nvl2(null, 1, 2) n, greatest(1, 4, 2) g, "
                 "least(3, null) l from dual"});
    EXPECT_EQ(code, 0) << output;
    // A divisor of 0 gives back the dividend, 5. The remainder takes the dividend's sign: -11 - 4
    // * (-2) = -3. A null argument makes least null, printed as an empty field after the last tab.
    EXPECT_EQ(output, "M\tR\tN\tG\tL\n5\t-3\t2\t4\t\n");
    auto [monthsCode, months] =
        console({"--db", host.path(), "--user", "operador", "--password", host.password("OPERADOR"), "-e",
                 "select add_months(to_date('31/01/2026', 'DD/MM/YYYY'), 1) a, "
                 "last_day(to_date('10/02/2028', 'DD/MM/YYYY')) d, "
                 "months_between(to_date('15/03/2026', 'DD/MM/YYYY'), to_date('15/01/2026', 'DD/MM/YYYY')) b "
                 "from dual"});
    EXPECT_EQ(monthsCode, 0) << months;
    // 31 January plus one month is cut to the last day of February, 2028 is a leap year, and equal
    // days of the month make months_between a whole number.
    EXPECT_EQ(months, "A\tD\tB\n28/02/2026 00:00:00\t29/02/2028 00:00:00\t2\n");
}

// Oracle's number edges: a result beyond the largest number is an overflow, never "inf", and an
// expression nested past the translation's bound is told in its words, not in SQLite's parser's.
TEST_F(ConsoleFiles, NumberEdgesAreOraclesErrors) {
    const std::string deep = std::string(99, '(') + "1" + std::string(99, ')');
    // The statement is a std::string because two of the cases are built at run time; `what` only
    // labels a failure.
    struct Edge {
        const char* what;
        std::string sql;
        const char* message;
    } const edges[] = {
        {"a product past the largest number", "select 1e308 * 10 x from dual", "ORA-01426: numeric overflow"},
        {"a literal of a million digits", "select 1" + std::string(1000000, '0') + " x from dual",
         "ORA-01426: numeric overflow"},
        {"99 levels of parentheses", "select " + deep + " x from dual", "expression nested too deeply"},
        {"an overflow stored in a column",
         "update tavro_pcp.pre_etiqueta set peso_liquido = 1e308 * 10 where id_pre_etiqueta = 9002",
         "ORA-01426: numeric overflow"},
    };
    for (const Edge& e : edges) {
        auto [code, output] = console({"--db", host.path(), "--user", "operador", "--password",
                                       host.password("OPERADOR"), "-e", e.sql});
        EXPECT_EQ(code, 1) << e.what << ": " << output;
        EXPECT_NE(output.find(e.message), std::string::npos) << e.what << ": " << output;
        // 1e308 * 10 exceeds the largest double, about 1.8e308, and becomes infinity in plain
        // floating-point arithmetic. That value must not reach the user even beside the right
        // message.
        EXPECT_EQ(output.find("inf"), std::string::npos) << e.what << ": " << output;
    }
}

TEST_F(ConsoleFiles, RownumInTheWhereTakesTheFirstRows) {
    // ROWNUM in the WHERE takes the first rows; where Oracle would number rows before sorting or
    // grouping it is refused rather than run otherwise.
    const std::string lots =
        "select id_lote_separacao from tavro_pcp.lote_separacao where codigo_empresa = 1";
    // The condition is appended to a query that already has a WHERE, so it starts with " and".
    // `rownum = 2` prints the heading alone: the first candidate row is number 1 and fails, so the
    // next candidate is number 1 again.
    struct Rownum {
        std::string condition;
        int code;
        std::size_t lines; // the column name and the rows
    } const rownums[] = {
        {" and rownum <= 2", 0, 3},
        {" and rownum < 2", 0, 2},
        {" and rownum = 1", 0, 2},
        {" and rownum = 2", 0, 1},
        {" and rownum <= 2 order by 1", 1, 0},
    };
    for (const Rownum& r : rownums) {
        auto [code, output] = console({"--db", host.path(), "--user", "operador", "--password",
                                       host.password("OPERADOR"), "-e", lots + r.condition});
        EXPECT_EQ(code, r.code) << r.condition << ": " << output;
        // The line count applies to queries that ran; a refused one is recognised by its message
        // instead.
        if (r.code == 0)
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), static_cast<long>(r.lines))
                << r.condition << ": " << output;
        else
            EXPECT_NE(output.find("ROWNUM is supported as"), std::string::npos) << output;
    }
}

} // namespace
