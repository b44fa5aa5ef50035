// tavro-sql as an administrator uses it: statements from -e or standard input, output format, errors,
// and creating a demo database.

#include "console.h"
#include "console_outcome.h"
#include "credentials.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Outcome = tavro::test::ConsoleOutcome;
using tavro::test::runConsole;

// Fixture for console runs against a filled host database. Each run logs in by itself through the
// file's path, so it sees what is committed there and shares no session with the fixture or with
// another run.
class Console : public ::testing::Test {
protected:
    void SetUp() override { tavro::test::insertLotFixture(host.admin()); }
    // The leading arguments of a run, to which tests append their own. The user is given in small
    // letters on purpose: the account is OPERADOR, and the login must accept either case.
    std::vector<std::string> login() const {
        return {"--db", host.path(), "--user", "operador", "--password", host.password("OPERADOR")};
    }
    tavro::test::HostFixture host;
};

TEST_F(Console, PrintsColumnsAndTabSeparatedRowsWithOracleFormats) {
    auto args = login();
    args.insert(args.end(), {"-e",
                             "select l.id_lote_separacao, l.peso_produzido, l.usuario_alteracao_peso, "
                             "to_date('15/12/2026 08:09:10', 'DD/MM/YYYY HH24:MI:SS') quando, 0.000001 miudo "
                             "from tavro_pcp.lote_separacao l where l.id_lote_separacao = 1000",
                             "-e", "select user from dual"});
    Outcome r = runConsole(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Two tabs in a row are the NULL user column, which prints as nothing. Column names and
    // aliases come out in capitals, the small number stays 0.000001 instead of turning into an
    // exponent, and the second result follows with no blank line between.
    EXPECT_EQ(r.out, "ID_LOTE_SEPARACAO\tPESO_PRODUZIDO\tUSUARIO_ALTERACAO_PESO\tQUANDO\tMIUDO\n"
                     "1000\t990.5\t\t15/12/2026 08:09:10\t0.000001\n"
                     "USER\nOPERADOR\n");
}

TEST_F(Console, ReadsSlashTerminatedStatementsFromStandardInputInOrder) {
    // The statements share one session: the company set by the block is what the next select
    // reads. The slash after the delete has a blank before it and still ends the statement.
    Outcome r = runConsole(login(), "BEGIN\n  TAVRO.PKG_TAVRO.SET_EMPRESA(2);\nEND;\n/\n"
                                    "select tavro.pkg_tavro.get_empresa empresa\n  from dual\n/\n"
                                    "delete tavro_pcp.producao_automatica where id_pre_etiqueta = 9001\n /\n"
                                    "select count(*) n from tavro_pcp.producao_automatica\n/\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the selects print; the block and the delete add nothing. The last 2 is the number of
    // rows left once 9001 is deleted.
    EXPECT_EQ(r.out, "EMPRESA\n2\nN\n2\n");
}

TEST_F(Console, AnErrorGoesToStandardErrorAndStopsWithNonZeroExit) {
    auto args = login();
    args.insert(args.end(), {"-e", "select nada from tavro_pcp.nao_existe", "-e", "select 1 from dual"});
    Outcome r = runConsole(args);
    EXPECT_NE(r.code, 0);
    // The second select would have printed a header and a 1, so empty output shows that the run
    // stopped at the first error.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no such table"), std::string::npos) << r.err;

    Outcome wrong = runConsole(
        {"--db", host.path(), "--user", "OPERADOR", "--password", "errada", "-e", "select 1 from dual"});
    // A refused login fails the run before any statement; ORA-01017 is Oracle's code for a wrong
    // user name or password.
    EXPECT_NE(wrong.code, 0);
    EXPECT_NE(wrong.err.find("ORA-01017"), std::string::npos) << wrong.err;
}

TEST_F(Console, TranslateShowsTheSqliteStatementsAndNeverARolePassword) {
    auto args = login();
    args.insert(args.end(), {"--translate", "-e", "delete tavro.clausula_in where chave = :Chave", "-e",
                             "SET ROLE TAVRO_USER IDENTIFIED BY SEGREDO123"});
    Outcome r = runConsole(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // The missing FROM is added, schema and table become one quoted name, and the bind name is
    // raised to capitals and wrapped so that text compares as a number. The bind has no value
    // here, yet the run succeeds, since the statement is shown and not executed.
    EXPECT_NE(r.out.find("delete FROM \"TAVRO.CLAUSULA_IN\" where chave = ora_implicit_number(:CHAVE)"),
              std::string::npos)
        << r.out;
    // The whole output is searched, so the password may not turn up in any part of it.
    EXPECT_EQ(r.out.find("SEGREDO123"), std::string::npos) << r.out;
}

// One transaction until COMMIT or ROLLBACK, as the Oracle client runs a script.
TEST_F(Console, StatementsRunInOneTransactionUntilCommitOrRollback) {
    const std::string weight = "select peso_liquido from tavro_pcp.pre_etiqueta where id_pre_etiqueta = 9002";
    // Runs the given statements in order as one console run, with a login of its own.
    auto run = [&](const std::vector<std::string>& statements) {
        auto args = login();
        for (const auto& sql : statements)
            args.insert(args.end(), {"-e", sql});
        return runConsole(args);
    };
    // Reads the weight in a separate run, so it sees only what the earlier run left committed. The
    // text includes the header line.
    auto storedWeight = [&] { return run({weight}).out; };
    // Taken before any update, as the expected text for the cases where the weight must come back.
    const std::string original = storedWeight();
    const std::string set =
        "update tavro_pcp.pre_etiqueta set peso_liquido = 30 where id_pre_etiqueta = 9002";

    struct TransactionCase {
        const char* what;
        std::vector<std::string> statements;
        int code;
        bool keeps; // the update stays
    };
    // The pairs differ in one step. An update followed by a failing select is undone, but with a
    // commit between them the 30 stays, although both runs end with code 1. In the last case the
    // block's failure must take the update before it along too.
    const TransactionCase cases[] = {
        {"rollback undoes the update", {set, "rollback"}, 0, false},
        {"rollback work too", {set, "ROLLBACK WORK;"}, 0, false},
        {"the normal end commits", {set}, 0, true},
        {"an error rolls back what the run did", {set, "select nada from dual"}, 1, false},
        {"what was committed stays after an error", {set, "commit", "select nada from dual"}, 1, true},
        {"a rollback after a commit keeps the committed work", {set, "commit", "rollback"}, 0, true},
        {"a failing block leaves the run's transaction to the error",
         {set, "BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); insert into tavro_pcp.nada values (1); END;"},
         1,
         false},
    };
    for (const TransactionCase& c : cases) {
        Outcome r = run(c.statements);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
        // Compared as printed text, so 30 must appear without decimals and below its header.
        EXPECT_EQ(storedWeight(), c.keeps ? "PESO_LIQUIDO\n30\n" : original) << c.what;
        // Puts the weight back for the next case. This run commits at its normal end, and 21.25
        // has to equal the fixture's weight, or the cases that expect the original text would
        // fail.
        run({"update tavro_pcp.pre_etiqueta set peso_liquido = 21.25 where id_pre_etiqueta = 9002"});
    }
}

TEST_F(Console, PrintsPragmaResultsAndNumbersWithFifteenSignificantDigits) {
    auto args = login();
    args.insert(args.end(),
                {"-e", "PRAGMA integrity_check", "-e",
                 "select 0.1 + 0.2 soma, 301031.409 - 0.0000000001 total, 1/3 terco, -0.5 * 2 menos, "
                 "123456789012345678 grande from dual"});
    Outcome r = runConsole(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "integrity_check\nok\n"
        "SOMA\tTOTAL\tTERCO\tMENOS\tGRANDE\n0.3\t301031.409\t0.333333333333333\t-1\t123456789012345678\n");
}

TEST_F(Console, ChecksAFileAndReportsItsFaults) {
    // Checking takes only the path, no user or password.
    Outcome sound = runConsole({"--db", host.path(), "--check"});
    EXPECT_EQ(sound.code, 0) << sound.out << sound.err;
    EXPECT_EQ(sound.out, "integrity: ok\nforeign keys: ok\n");

    // Enforcement is switched off for this insert because the row refers to pre-label 4242, which
    // does not exist, and would otherwise be refused. It is switched on again afterwards for the
    // same connection.
    tavro::data::Connection::borrow(host.admin()).exec(R"(PRAGMA foreign_keys = OFF;
                 INSERT INTO "TAVRO_PCP.PRODUCAO_AUTOMATICA" (ID_PRODUCAO_AUTOMATICA, ID_PRE_ETIQUETA) VALUES (77, 4242);
                 PRAGMA foreign_keys = ON;)");
    Outcome orphan = runConsole({"--db", host.path(), "--check"});
    EXPECT_EQ(orphan.code, 1);
    // The report names the table holding the orphan row, which is where a maintainer has to look.
    EXPECT_NE(orphan.out.find("foreign key: TAVRO_PCP.PRODUCAO_AUTOMATICA"), std::string::npos) << orphan.out;

    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.db");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An SQLite file starts with sixteen bytes: this text and a zero. The zero is appended
    // separately because a QByteArray made from a literal stops before it. The file thus begins
    // like a database and fails on what follows.
    file.write(QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(8000, '\x5a'));
    file.close();
    Outcome corrupt = runConsole({"--db", broken.toStdString(), "--check"});
    EXPECT_NE(corrupt.code, 0);
    // Either stream may carry the message; the run just must not fail silently.
    EXPECT_NE(corrupt.err + corrupt.out, "");
    // A path without a file must fail as well, and not pass as an empty, sound database.
    EXPECT_NE(runConsole({"--db", dir.filePath("missing.db").toStdString(), "--check"}).code, 0);
}

TEST_F(Console, TranslateMasksEveryIdentifiedBySecret) {
    auto args = login();
    args.insert(args.end(),
                {"--translate", "-e", "alter user operador identified by \"Segredo 1\" account unlock", "-e",
                 "create user novo identified by segredo2;"});
    Outcome r = runConsole(args);
    // Success matters here: a run that failed early would also print no secret, and the searches
    // below would prove nothing.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("Segredo 1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("segredo2"), std::string::npos) << r.out;
    // The mask covers the quoted secret including its blank and stops there, so the rest of the
    // statement stays readable. It has eight signs for a secret of nine characters and so does not
    // give away the length.
    EXPECT_NE(r.out.find("identified by ******** account unlock"), std::string::npos) << r.out;
}

TEST_F(Console, ThePasswordComesFromAFileOrStandardInput) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("senha").toStdString();
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The line end is part of the file but not of the password; the login works only if it is
        // cut off.
        out.write(QByteArray::fromStdString(host.password("OPERADOR") + "\n"));
    }
    Outcome fromFile = runConsole(
        {"--db", host.path(), "--user", "operador", "--password-file", file, "-e", "select user from dual"});
    EXPECT_EQ(fromFile.code, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, "USER\nOPERADOR\n");
    // With "-" the first line of standard input is the password, and the statements begin on the
    // second.
    Outcome fromInput = runConsole({"--db", host.path(), "--user", "operador", "--password-file", "-"},
                                   host.password("OPERADOR") + "\nselect user from dual\n/\n");
    EXPECT_EQ(fromInput.code, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, "USER\nOPERADOR\n");
    Outcome missing = runConsole({"--db", host.path(), "--user", "operador", "--password-file",
                                  dir.filePath("nada").toStdString(), "-e", "select 1 from dual"});
    // A password file that cannot be read ends the run with an error, even though a valid
    // statement was given.
    EXPECT_NE(missing.code, 0);
}

TEST(ConsoleCreate, RefusesBadOptionsAndUnwritableCredentialsWithoutLeavingAFile) {
    QTemporaryDir dir;
    const std::string db = dir.filePath("demo.db").toStdString();
    struct RefusedCreate {
        const char* what;
        std::vector<std::string> args;
    };
    // Both ends of the company range are tried, just outside it at 0 and 7, along with a date
    // whose month and day do not exist and a database that would have no file for credentials to
    // lie beside.
    const RefusedCreate cases[] = {
        {"no company", {"--db", db, "--create", "--companies", "0"}},
        {"seven companies", {"--db", db, "--create", "--companies", "7"}},
        {"no pre-label per lot", {"--db", db, "--create", "--labels-per-lot", "0"}},
        {"a day that is no date", {"--db", db, "--create", "--today", "2026-13-45"}},
        {"a database in memory", {"--db", "file:demo?mode=memory", "--create"}},
    };
    for (const RefusedCreate& c : cases) {
        Outcome r = runConsole(c.args);
        EXPECT_NE(r.code, 0) << c.what;
        EXPECT_NE(r.err, "") << c.what;
        // Hidden files count too, so a temporary or partly written file would be noticed. The
        // cases share one folder, which must still be empty after each.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.what;
    }
    // The credentials cannot be written (a folder holds their name): no database either.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tavro::console::credentialsPathFor(db))));
    // These options are valid, so the refusal comes from the credentials path alone. The folder
    // placed there is not in the listing below, which takes files only.
    Outcome r = runConsole({"--db", db, "--create", "--lots", "5", "--labels-per-lot", "3"});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << r.err;
}

TEST(ConsoleCreate, CreatesADemoDatabaseOnceAndKeepsItsPasswordsPrivate) {
    QTemporaryDir dir;
    std::string db = dir.filePath("demo.db").toStdString();
    Outcome created = runConsole(
        {"--db", db, "--create", "--lots", "20", "--labels-per-lot", "5", "--today", "2026-12-15"});
    ASSERT_EQ(created.code, 0) << created.err;
    auto credentials = tavro::console::readCredentials(tavro::console::credentialsPathFor(db));
    // Stops the test here if the file could not be read, since the value is dereferenced further
    // down.
    ASSERT_TRUE(credentials.has_value());
    auto permissions = QFile::permissions(QString::fromStdString(tavro::console::credentialsPathFor(db)));
    EXPECT_TRUE(permissions & QFile::ReadOwner);
    // A single group or other bit is enough to fail, whatever the owner's own rights are.
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        << "readable by its owner only";
    EXPECT_EQ(created.out.find(credentials->at("password")), std::string::npos) << "no password is printed";
    EXPECT_EQ(QFile::permissions(QString::fromStdString(db)) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions())
        << "the database is its owner's only";

    // The password is read from the credentials file beside the database.
    Outcome counted = runConsole({"--db", db, "--user", credentials->at("user"), "-e",
                                  "select count(*) from tavro_pcp.lote_separacao"});
    ASSERT_EQ(counted.code, 0) << counted.err;
    // The 20 lots asked for with --lots. A column without an alias takes its expression in
    // capitals as its name.
    EXPECT_EQ(counted.out, "COUNT(*)\n20\n");

    Outcome again = runConsole({"--db", db, "--create"});
    EXPECT_NE(again.code, 0) << "an existing database is not overwritten";
    // The refusal has to name the option that allows overwriting, so the user learns how to go on.
    EXPECT_NE(again.err.find("--force"), std::string::npos);
}

TEST(ConsoleSplit, StatementsEndAtALineHoldingOnlyASlash) {
    // Three rules in one input: the quoted slash shares its line with other text and ends nothing,
    // the slash with blanks around it does end a statement, and the empty stretch before the third
    // slash gives no statement. Hence three results, not four.
    std::istringstream in("select 1 from dual\n/\nselect '/' from dual\n  /  \n\n/\nselect 3 from dual");
    auto statements = tavro::console::splitStatements(in);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "select 1 from dual\n");
    EXPECT_EQ(statements[1], "select '/' from dual\n");
    // The last statement has no slash after it and still counts, and it gets the same closing line
    // end as the others.
    EXPECT_EQ(statements[2], "select 3 from dual\n");
}

} // namespace
