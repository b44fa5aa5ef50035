/*
 * Runs a table of writes in order on one connection and compares a one-line summary of the
 * affected rows. The cases build on each other: the allowed ones change the lot that later cases
 * start from, and the last check reads their combined result.
 */
#include "date_values.h"

#include "host_database.h"
#include "oracle_connection.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::test {

void expectDateValueRules(data::OracleConnection& writer) {
    constexpr const char* kNotADate = "ORA-00932: inconsistent datatypes: expected DATE got NUMBER";
    const std::string lot = " WHERE ID_LOTE_SEPARACAO = 1001";
    const struct {
        const char* what;
        std::string statement;
        bool refused;
    } cases[] = {
        {"a whole number as a lot's date", "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_LOTE = 46000" + lot,
         true},
        {"a fraction of a day", "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_LOTE = 46000.25" + lot, true},
        {"another column's number",
         "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_FECHAMENTO = PESO_LIMITE_LOTE" + lot, true},
        {"a number in a new row",
         "INSERT INTO TAVRO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, DATA_ENTRADA) VALUES (7001, 46000)", true},
        {"a date in the session's format",
         "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_LOTE = '17/12/2026'" + lot, false},
        {"a date computed from another",
         "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_FECHAMENTO = DATA_LOTE + 1" + lot, false},
        {"no date", "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET DATA_FECHAMENTO = NULL" + lot, false},
    };
    // One string covers what the cases can touch: both dates of the lot and the number of rows
    // with the new entry's id. In Oracle SQL a NULL joins as empty text, so a missing date leaves
    // only its separating space.
    const std::string state = "SELECT TO_CHAR(DATA_LOTE, 'DD/MM/YYYY') || ' ' || "
                              "TO_CHAR(DATA_FECHAMENTO, 'DD/MM/YYYY') || ' ' || "
                              "(SELECT count(*) FROM TAVRO_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 7001) "
                              "FROM TAVRO_PCP.LOTE_SEPARACAO" +
                              lot;
    for (const auto& c : cases) {
        // Read anew for each case, because an allowed statement moves the state on.
        const std::string before = valueOf(writer, state);
        std::string error;
        try {
            writer.execute(c.statement);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.refused) {
            EXPECT_EQ(error, kNotADate) << c.what;
            EXPECT_EQ(valueOf(writer, state), before) << c.what;
        } else {
            EXPECT_EQ(error, "") << c.what;
        }
    }
    // DATA_LOTE keeps the 17/12/2026 set by text. DATA_FECHAMENTO became the day after and was
    // then cleared, hence the two spaces, and 0 shows that the refused insert added no row.
    EXPECT_EQ(valueOf(writer, state), "17/12/2026  0") << "the dates the allowed statements wrote";
}

} // namespace tavro::test
