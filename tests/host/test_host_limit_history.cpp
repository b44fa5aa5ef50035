// tavro-host --export-limit-history on both host databases: the changes the database kept, narrowed
// by days, company and lot, only of the companies the user may see, as CSV rows and as a PDF
// listing; a lot the user may not see refused, bad options refused before anything opens.

#include "child_process.h"
#include "host_database.h"
#include "lot_fixture.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavro::test::Backend;
using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

// Each test starts from a database of the parameter's kind in which OPERADOR has just made three
// limit changes. The tests then run the real program through export_ and compare its files, exit
// code and messages with those changes.
class HostLimitHistory : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        host = tavro::test::HostDatabase::create(GetParam());
        tavro::test::insertLotFixture(host->admin());
        none = dir.filePath("none").toStdString();
        writeFile(none, "");
        // OPERADOR (companies 1 and 2) changes two limits of lot 1000 and one of lot 1003 (company 2).
        auto operador = host->connect("OPERADOR");
        // The three cover different cases: a reason with a semicolon and quotes, which CSV must
        // escape; no reason at all, right after a change of the same lot that had one; and a lot
        // of another company.
        const struct {
            const char* at;
            const char* statement;
        } changes[] = {
            {"2026-12-14 09:00:00",
             "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1200.5, "
             "MOTIVO_ALTERACAO_PESO = 'Pedido; cliente \"A\"' WHERE ID_LOTE_SEPARACAO = 1000"},
            {"2026-12-15 10:30:00",
             "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 995 WHERE ID_LOTE_SEPARACAO = 1000"},
            {"2026-12-15 11:00:00", "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 2000, "
                                    "MOTIVO_ALTERACAO_PESO = 'Ajuste' WHERE ID_LOTE_SEPARACAO = 1003"},
        };
        for (const auto& change : changes) {
            // The clock is set before each statement, because the expected rows hold these exact
            // times and are sorted by them.
            operador->setServerClockFixed(change.at);
            operador->oracle().execute(change.statement);
        }
    }
    // Runs tavro-host as the user with the arguments; the exit code and what it printed.
    std::pair<int, std::string> export_(const std::string& user, const std::vector<std::string>& args) {
        // Written anew on each call, so one test can run the program as different users.
        const std::string passwordFile = dir.filePath("senha").toStdString();
        writeFile(passwordFile, host->password(user) + "\n");
        std::vector<std::string> all{"--db", host->location(),  "--user",
                                     user,   "--password-file", passwordFile};
        all.insert(all.end(), args.begin(), args.end());
        const std::string output = dir.filePath("host.out").toStdString();
        ChildProcess process(TAVRO_HOST_PATH, all, none, output);
        const int code = process.wait(120);
        return {code, readFile(output)};
    }
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }

    std::unique_ptr<tavro::test::HostDatabase> host;
    QTemporaryDir dir;
    std::string none;
};

// The byte order mark is a literal of its own because a hex escape takes in every hex digit after
// it: joined to "Data", the last escape would swallow the D and the a.
const std::string kHeader = "\xEF\xBB\xBF"
                            "Data;Empresa;Lote;Peso Limite Anterior;Peso Limite Novo;Peso Produzido;Usuário;"
                            "Estação;Motivo\r\n";

// Completes an expected CSV line: {E} becomes this machine's host name, cut to 64 characters,
// since the station differs from one machine to the next, and the line ends in CRLF.
std::string row(const std::string& fields) {
    const std::string station = QSysInfo::machineHostName().left(64).toStdString();
    std::string line = fields;
    for (std::size_t at = line.find("{E}"); at != std::string::npos; at = line.find("{E}"))
        line.replace(at, 3, station);
    return line + "\r\n";
}

TEST_P(HostLimitHistory, CsvRowsNarrowedByDaysCompanyAndLot) {
    // The reason holds the separator and quotes, so the field is quoted and its inner quotes
    // doubled. The limit 1200.5 from SetUp is expected as 1.200,500, with a point for thousands
    // and three decimals.
    const std::string first = row("14/12/2026 09:00:00;1;1000;1.000,000;1.200,500;990,500;OPERADOR;{E};"
                                  "\"Pedido; cliente \"\"A\"\"\"");
    // The old limit is the new one of the row before, and the last field is empty: the earlier
    // reason must not carry over to a change that gave none.
    const std::string second = row("15/12/2026 10:30:00;1;1000;1.200,500;995,000;990,500;OPERADOR;{E};");
    const std::string third = row("15/12/2026 11:00:00;2;1003;700,000;2.000,000;10,000;OPERADOR;{E};Ajuste");
    // Both day limits are inclusive: from and to 15/12/2026 still finds the change at 10:30 that
    // day. A search that finds nothing succeeds as well and leaves a file with the header alone.
    // CONSULTA passes no filter, yet the row of company 2 must be missing.
    const struct {
        const char* what;
        std::string user;
        std::vector<std::string> options;
        std::string rows;
    } cases[] = {
        {"everything the user may see, oldest first", "OPERADOR", {}, first + second + third},
        {"one company", "OPERADOR", {"--company", "2"}, third},
        {"one lot and one day",
         "OPERADOR",
         {"--lot", "1000", "--from", "15/12/2026", "--to", "15/12/2026"},
         second},
        {"the days before any change", "OPERADOR", {"--to", "13/12/2026"}, ""},
        {"a user of company 1 alone", "CONSULTA", {}, first + second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--export-limit-history", file("historico.csv")});
        const auto [code, output] = export_(c.user, args);
        ASSERT_EQ(code, 0) << output;
        // The whole file is compared, which also checks the order of the rows and that nothing
        // remains from the previous case, written to the same name.
        EXPECT_EQ(readFile(file("historico.csv")), kHeader + c.rows);
    }
}

TEST_P(HostLimitHistory, PdfListingAndRefusals) {
    auto [code, output] = export_("OPERADOR", {"--export-limit-history", file("historico.pdf")});
    ASSERT_EQ(code, 0) << output;
    // Only the signature at the start is checked, not the listing's content.
    EXPECT_EQ(readFile(file("historico.pdf")).substr(0, 5), "%PDF-");

    // A lot of a company the user may not see is told as one that does not exist; nothing written.
    std::tie(code, output) =
        export_("CONSULTA", {"--lot", "1003", "--export-limit-history", file("recusado.csv")});
    // Code 1 marks an export that failed on its data; the faulty options below give 2.
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("lot 1003 does not exist"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("recusado.csv"))));

    // Each entry has one fault: a lot that is no number, days in reverse order, an unsupported
    // file ending, and an option that this export does not accept. The text must appear in the
    // output, so an exit with 2 for another cause does not pass.
    const struct {
        std::vector<std::string> args;
        const char* fault;
    } bad[] = {
        {{"--lot", "x", "--export-limit-history", file("x.csv")}, "--lot takes a lot number"},
        {{"--from", "16/12/2026", "--to", "15/12/2026", "--export-limit-history", file("x.csv")},
         "is before --from"},
        {{"--export-limit-history", file("x.txt")}, ".pdf or .csv"},
        {{"--situations", "A", "--export-limit-history", file("x.csv")}, "does not go with"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.fault);
        std::tie(code, output) = export_("OPERADOR", b.args);
        EXPECT_EQ(code, 2);
        EXPECT_NE(output.find(b.fault), std::string::npos) << output;
    }
}

// Tests written with TEST_P run only when the suite is instantiated with parameter values, which
// is where GetParam in SetUp gets its backend.
TAVRO_ON_BOTH_BACKENDS(HostLimitHistory);

} // namespace
