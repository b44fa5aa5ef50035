/*
 * Fills a host database with a small, fixed set of plant data whose ids and values the tests can
 * rely on. insertLotFixture collects one INSERT per row through insert(), which also turns quoted
 * timestamps into TO_DATE calls, and then hands the whole list to runBlock. Tables are listed so
 * that a row comes after the rows it refers to, and the block keeps that order.
 */
#include "lot_fixture.h"

#include "host_database.h"
#include "oracle_connection.h"

#include <regex>
#include <string>
#include <vector>

namespace tavro::test {

namespace {
// One INSERT per row; an ISO date text in a row ('2026-12-15 14:05:37') is written as TO_DATE.
void insert(std::vector<std::string>& statements, const char* table, const char* columns,
            const std::vector<std::string>& rows) {
    // The match includes the quotes, but the group leaves them out because oracleDate adds its
    // own. A quoted date without a time does not match and stays a plain text.
    static const std::regex isoDate(R"('(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)')");
    for (const std::string& row : rows) {
        std::string values;
        // Marks the end of what has been copied so far. For "500, 1, '2026-12-15 00:00:00', 'OP
        // Picanha Dezembro'" the loop copies "500, 1, ", appends the TO_DATE call and moves past
        // the closing quote.
        auto at = row.cbegin();
        for (std::sregex_iterator m(row.begin(), row.end(), isoDate), end; m != end; ++m) {
            values.append(at, (*m)[0].first);
            values += oracleDate((*m)[1].str());
            at = (*m)[0].second;
        }
        // Copies what follows the last timestamp, or the whole row when it has none.
        values.append(at, row.cend());
        statements.push_back(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + values +
                             ")");
    }
}
} // namespace

void insertLotFixture(data::OracleConnection& admin) {
    std::vector<std::string> statements;
    insert(statements, "TAVRO_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL",
           {"1, 'Frigorífico Modelo Ltda'", "2, 'Abatedouro São João S/A'", "3, 'Charqueada Sul'"});
    insert(statements, "TAVRO_VEN.PRODUTO",
           "SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, UTILIZA_PRE_PESAGEM",
           {"10, '100100', 'Picanha Bovina Resfriada', 1", "11, '100200', 'Contra Filé', 1",
            "12, '1234567890123', 'Produto de código longo', 1"});
    // The last value is the lot number format, 1 for destination 1 and 2 for destination 2, so a
    // result shows which destination a lot was traced to.
    insert(statements, "TAVRO_PEC.DESTINO_ABATE",
           "ID_DESTINO_ABATE, DESCRICAO, UTILIZA_COLETA_LOTE, COLETA_PRIMEIRA_CAIXA_LOTE, "
           "COLETA_ALEATORIA_CAIXA_LOTE, COLETA_ULTIMA_CAIXA_LOTE, QTDE_CAIXA_COLETA_LOTE, FORMATACAO_LOTE",
           {"1, 'Mercado Interno', 1, 1, 1, 1, 3, 1", "2, 'União Europeia - Cota Hilton', 1, 1, 0, 1, 2, 2"});
    insert(statements, "TAVRO_VEN.ORDEM_VENDA", "ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE",
           {"100, 1, 1", "101, 1, 2"});
    insert(statements, "TAVRO_PCP.TABELA_PCP", "ID_TABELA_PCP, CODIGO_EMPRESA, DATA_PROGRAMACAO, DESCRICAO",
           {"500, 1, '2026-12-15 00:00:00', 'OP Picanha Dezembro'",
            "501, 1, '2026-12-10 00:00:00', 'OP Contra Filé'",
            "502, 2, '2026-12-15 00:00:00', 'OP São João'"});
    // Item 3 puts product 11 into order 500 with a sales order of format 2. Lot 1000 holds product
    // 10 of that order, so a query that forgets to match the product would find format 2 instead
    // of 1.
    insert(statements, "TAVRO_PCP.ITEM_TABELA_PCP",
           "ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, ID_ORDEM_VENDA",
           {"1, 500, 10, 100", "2, 501, 11, 101", "3, 500, 11, 101"});
    // Lot 1001 sits exactly on its limit, 500 of 500, and so tests the >= of the lot list; lot
    // 1000 stays below with 990.5 of 1000. Lots 1003 and 1004 get no pre-labels.
    insert(statements, "TAVRO_PCP.LOTE_SEPARACAO",
           "ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE, SEQUENCIA_LOTE, "
           "PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO",
           {"1000, 1, 10, '2026-12-15 00:00:00', 1, 1000, 990.5, 3, 'I'",
            "1001, 1, 11, '2026-12-15 00:00:00', 2, 500, 500, 0, 'A'",
            "1002, 1, 10, '2026-12-14 00:00:00', 3, 800, 120.25, 0, 'F'",
            "1003, 2, 10, '2026-12-15 00:00:00', 1, 700, 10, 0, 'A'",
            "1004, 1, 11, '2026-12-16 00:00:00', 4, 900, 0, 0, 'A'"});
    insert(statements, "TAVRO_MAT.CAMARA", "ID_CAMARA, CODIGO_CAMARA, DESCRICAO",
           {"5001, 1, 'Câmara 01 - Resfriados'"});
    insert(statements, "TAVRO_MAT.ENDERECO_ALMOXARIFADO",
           "ID_ENDERECO_ALMOXARIFADO, ID_CAMARA, BUSCA, DESCRICAO",
           {"6001, 5001, 'A-03-2', 'Rua A - Prédio 3 - Nível 2'"});
    insert(statements, "TAVRO_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ENDERECO_ALMOXARIFADO",
           {"8001, 'CX-000123', 6001", "8002, 'CX-000999', NULL"});
    // Neighbouring literals are joined before insert() sees them, so the timestamp split across
    // two lines in row 9003 is still found. A comma between such pieces would make two broken
    // rows. The weights of lot 1000 add up to 101.5, not to the 990.5 given as its PESO_PRODUZIDO.
    insert(
        statements, "TAVRO_PCP.PRE_ETIQUETA",
        "ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, "
        "DATA_CRIACAO, USUARIO_CRIACAO, PESO_LIQUIDO, PECAS, AMOSTRA, AMOSTRA_AUTOMATICA, "
        "DATA_SEPARACAO_AMOSTRA, USER_SEPARACAO_AMOSTRA, DATA_COLETA_AMOSTRA, AMOSTRA_SETADA_ENC_OP, "
        "ULTIMA_ETIQUETA_LOTE",
        {"9001, 1000, 500, 10, 1, '2026-12-15 14:05:37', 'BALANCA1', 20.5, 10, 'S', 1, NULL, NULL, "
         "'2026-12-15 15:00:00', 0, 0",
         "9002, 1000, 500, 10, 2, '2026-12-15 14:07:10', 'BALANCA1', 21.25, 11, 'N', NULL, NULL, NULL, NULL, "
         "0, 0",
         "9003, 1000, 500, 10, 3, '2026-12-15 14:09:00', 'BALANCA2', 19.75, 9, 'S', 0, '2026-12-15 "
         "16:00:00', 'SUPERVISOR', NULL, 1, 0",
         "9004, 1000, 500, 10, 4, '2026-12-15 14:11:00', 'BALANCA2', 22, 12, NULL, NULL, NULL, NULL, NULL, "
         "NULL, 0",
         "9005, 1000, 500, 10, 5, '2026-12-15 14:13:00', 'BALANCA1', 18, 8, 'S', 1, NULL, NULL, NULL, 0, 1",
         "9010, 1001, 501, 11, 1, '2026-12-15 09:00:00', 'BALANCA1', 25, 10, 'N', NULL, NULL, NULL, NULL, 0, "
         "0",
         "9020, 1002, 500, 10, 1, '2026-12-14 10:00:00', 'BALANCA1', 30, 10, 'N', NULL, NULL, NULL, NULL, 0, "
         "0"});
    // Labels 9002 and 9004 have no row here and 9003 has one without an entry lot; these are two
    // separate ways of having no box number.
    insert(statements, "TAVRO_PCP.PRODUCAO_AUTOMATICA",
           "ID_PRODUCAO_AUTOMATICA, ID_PRE_ETIQUETA, ID_LOTE_ENTRADA",
           {"7001, 9001, 8001", "7003, 9003, NULL", "7005, 9005, 8002"});
    // One block for everything, so a failing row leaves no half-filled plant behind.
    runBlock(admin, statements);
}

void insertLotFixture(sqlite3* admin) {
    data::OracleConnection oracle(admin);
    insertLotFixture(oracle);
}

} // namespace tavro::test
