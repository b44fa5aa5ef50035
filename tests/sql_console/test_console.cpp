// tavro-sql as an administrator uses it: statements from -e or standard input, output format, errors,
// and creating a demo database.

#include "console.h"
#include "credentials.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome console(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = tavro::console::run(args, in, out, err);
    return {code, out.str(), err.str()};
}

class Console : public ::testing::Test {
protected:
    void SetUp() override { tavro::test::insertLotFixture(host.admin()); }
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
    Outcome r = console(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "ID_LOTE_SEPARACAO\tPESO_PRODUZIDO\tUSUARIO_ALTERACAO_PESO\tQUANDO\tMIUDO\n"
                     "1000\t990.5\t\t15/12/2026 08:09:10\t0.000001\n"
                     "USER\nOPERADOR\n");
}

TEST_F(Console, ReadsSlashTerminatedStatementsFromStandardInputInOrder) {
    Outcome r = console(login(), "BEGIN\n  TAVRO.PKG_TAVRO.SET_EMPRESA(2);\nEND;\n/\n"
                                 "select tavro.pkg_tavro.get_empresa empresa\n  from dual\n/\n"
                                 "delete tavro_pcp.producao_automatica where id_pre_etiqueta = 9001\n /\n"
                                 "select count(*) n from tavro_pcp.producao_automatica\n/\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "EMPRESA\n2\nN\n2\n");
}

TEST_F(Console, AnErrorGoesToStandardErrorAndStopsWithNonZeroExit) {
    auto args = login();
    args.insert(args.end(), {"-e", "select nada from tavro_pcp.nao_existe", "-e", "select 1 from dual"});
    Outcome r = console(args);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no such table"), std::string::npos) << r.err;

    Outcome wrong = console(
        {"--db", host.path(), "--user", "OPERADOR", "--password", "errada", "-e", "select 1 from dual"});
    EXPECT_NE(wrong.code, 0);
    EXPECT_NE(wrong.err.find("ORA-01017"), std::string::npos) << wrong.err;
}

TEST_F(Console, TranslateShowsTheSqliteStatementsAndNeverARolePassword) {
    auto args = login();
    args.insert(args.end(), {"--translate", "-e", "delete tavro.clausula_in where chave = :Chave", "-e",
                             "SET ROLE TAVRO_USER IDENTIFIED BY SEGREDO123"});
    Outcome r = console(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("delete FROM \"TAVRO.CLAUSULA_IN\" where chave = ora_implicit_number(:CHAVE)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("SEGREDO123"), std::string::npos) << r.out;
}

TEST(ConsoleCreate, CreatesADemoDatabaseOnceAndKeepsItsPasswordsPrivate) {
    QTemporaryDir dir;
    std::string db = dir.filePath("demo.db").toStdString();
    Outcome created =
        console({"--db", db, "--create", "--lots", "20", "--labels-per-lot", "5", "--today", "2026-12-15"});
    ASSERT_EQ(created.code, 0) << created.err;
    auto credentials = tavro::console::readCredentials(tavro::console::credentialsPathFor(db));
    ASSERT_TRUE(credentials.has_value());
    auto permissions = QFile::permissions(QString::fromStdString(tavro::console::credentialsPathFor(db)));
    EXPECT_TRUE(permissions & QFile::ReadOwner);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        << "readable by its owner only";
    EXPECT_EQ(created.out.find(credentials->at("password")), std::string::npos) << "no password is printed";

    // The password is read from the credentials file beside the database.
    Outcome counted = console({"--db", db, "--user", credentials->at("user"), "-e",
                               "select count(*) from tavro_pcp.lote_separacao"});
    ASSERT_EQ(counted.code, 0) << counted.err;
    EXPECT_EQ(counted.out, "COUNT(*)\n20\n");

    Outcome again = console({"--db", db, "--create"});
    EXPECT_NE(again.code, 0) << "an existing database is not overwritten";
    EXPECT_NE(again.err.find("--force"), std::string::npos);
}

TEST(ConsoleSplit, StatementsEndAtALineHoldingOnlyASlash) {
    std::istringstream in("select 1 from dual\n/\nselect '/' from dual\n  /  \n\n/\nselect 3 from dual");
    auto statements = tavro::console::splitStatements(in);
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0], "select 1 from dual\n");
    EXPECT_EQ(statements[1], "select '/' from dual\n");
    EXPECT_EQ(statements[2], "select 3 from dual\n");
}

} // namespace
