// The business schema of the host database: the tables and columns the module's statements read and
// write, the keys and length checks that refuse bad rows, the rights and online-accounting
// triggers as logged-in users meet them, and the indexes that keep the three hot statements away
// from full scans of the big tables.

#include "demo_data.h"
#include "host_fixture.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "module_statements.h"
#include "oracle_translator.h"
#include "sqlite_catalog.h"
#include "sqlite_db.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tavro::data::ColumnKind;
using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::SqlValue;
using tavro::data::Statement;
using tavro::test::HostFixture;

// Every write privilege on the lot schema, held directly (the administrator's grant): the privilege
// check lets the statement through, and what follows is the business rules'.
void grantWritesOnLotTables(sqlite3* admin, const std::string& user) {
    for (const char* privilege : {"INSERT", "UPDATE", "DELETE"}) {
        tavro::data::Statement grant(
            admin, "INSERT OR IGNORE INTO \"SYS.DBA_SCHEMA_PRIVS\" (GRANTEE, PRIVILEGE, SCHEMA) "
                   "VALUES (?, ?, 'TAVRO_PCP')");
        grant.bind(1, user);
        grant.bind(2, std::string(privilege));
        grant.step();
    }
}

std::int64_t integer(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.step())
        return -1;
    const SqlValue value = statement.column(0);
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return -1;
}

double real(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    statement.step();
    return sqlite3_column_double(statement.handle(), 0);
}

// The message of the error the statements raise ("" when they succeed).
std::string errorOf(sqlite3* db, const std::string& sql) {
    try {
        Connection::borrow(db).exec(sql);
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

// ---- Tables and columns -------------------------------------------------------------------------

struct ColumnCase {
    const char* table;
    const char* column;
    ColumnKind kind;
};

// Every column named by the module's statements, with the kind its declared type gives it.
const std::vector<ColumnCase> kModuleColumns = {
    {"TAVRO_FIS.EMPRESA", "CODIGO_EMPRESA", ColumnKind::Number},
    {"TAVRO_FIS.EMPRESA", "RAZAO_SOCIAL", ColumnKind::Text},
    {"TAVRO_FIS.EMPRESA", "LOGOTIPO", ColumnKind::Blob},
    {"TAVRO_FIS.EMPRESA", "CONTABILIZACAO_ONLINE", ColumnKind::Number},
    {"TAVRO_VEN.PRODUTO", "SEQUENCIAL_PRODUTO", ColumnKind::Number},
    {"TAVRO_VEN.PRODUTO", "CODIGO_PRODUTO", ColumnKind::Text},
    {"TAVRO_VEN.PRODUTO", "DESCRICAO", ColumnKind::Text},
    {"TAVRO_VEN.PRODUTO", "UTILIZA_PRE_PESAGEM", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "ID_DESTINO_ABATE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "DESCRICAO", ColumnKind::Text},
    {"TAVRO_PEC.DESTINO_ABATE", "UTILIZA_COLETA_LOTE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "COLETA_PRIMEIRA_CAIXA_LOTE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "COLETA_ALEATORIA_CAIXA_LOTE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "COLETA_ULTIMA_CAIXA_LOTE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "QTDE_CAIXA_COLETA_LOTE", ColumnKind::Number},
    {"TAVRO_PEC.DESTINO_ABATE", "FORMATACAO_LOTE", ColumnKind::Number},
    {"TAVRO_VEN.ORDEM_VENDA", "ID_ORDEM_VENDA", ColumnKind::Number},
    {"TAVRO_VEN.ORDEM_VENDA", "CODIGO_EMPRESA", ColumnKind::Number},
    {"TAVRO_VEN.ORDEM_VENDA", "ID_DESTINO_ABATE", ColumnKind::Number},
    {"TAVRO_VEN.ORDEM_VENDA", "DATA_EMISSAO", ColumnKind::Date},
    {"TAVRO_PCP.TABELA_PCP", "ID_TABELA_PCP", ColumnKind::Number},
    {"TAVRO_PCP.TABELA_PCP", "CODIGO_EMPRESA", ColumnKind::Number},
    {"TAVRO_PCP.TABELA_PCP", "DATA_PROGRAMACAO", ColumnKind::Date},
    {"TAVRO_PCP.TABELA_PCP", "DESCRICAO", ColumnKind::Text},
    {"TAVRO_PCP.ITEM_TABELA_PCP", "ID_TABELA_PCP", ColumnKind::Number},
    {"TAVRO_PCP.ITEM_TABELA_PCP", "SEQUENCIAL_PRODUTO", ColumnKind::Number},
    {"TAVRO_PCP.ITEM_TABELA_PCP", "ID_ORDEM_VENDA", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "ID_LOTE_SEPARACAO", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "CODIGO_EMPRESA", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "SEQUENCIAL_PRODUTO", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "DATA_LOTE", ColumnKind::Date},
    {"TAVRO_PCP.LOTE_SEPARACAO", "SEQUENCIA_LOTE", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "PESO_LIMITE_LOTE", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "PESO_PRODUZIDO", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "TOTAL_AMOSTRAS", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_SEPARACAO", "SITUACAO", ColumnKind::Text},
    {"TAVRO_PCP.LOTE_SEPARACAO", "USUARIO_ALTERACAO_PESO", ColumnKind::Text},
    {"TAVRO_PCP.LOTE_SEPARACAO", "DATA_ALTERACAO_PESO", ColumnKind::Date},
    {"TAVRO_PCP.PRE_ETIQUETA", "ID_PRE_ETIQUETA", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "ID_LOTE_SEPARACAO", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "ID_TABELA_PCP", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "SEQUENCIAL_PRODUTO", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "SEQUENCIA_ETIQUETA", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "DATA_CRIACAO", ColumnKind::Date},
    {"TAVRO_PCP.PRE_ETIQUETA", "USUARIO_CRIACAO", ColumnKind::Text},
    {"TAVRO_PCP.PRE_ETIQUETA", "PESO_LIQUIDO", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "PECAS", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA", ColumnKind::Text},
    {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA_AUTOMATICA", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "DATA_SEPARACAO_AMOSTRA", ColumnKind::Date},
    {"TAVRO_PCP.PRE_ETIQUETA", "USER_SEPARACAO_AMOSTRA", ColumnKind::Text},
    {"TAVRO_PCP.PRE_ETIQUETA", "DATA_COLETA_AMOSTRA", ColumnKind::Date},
    {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA_SETADA_ENC_OP", ColumnKind::Number},
    {"TAVRO_PCP.PRE_ETIQUETA", "ULTIMA_ETIQUETA_LOTE", ColumnKind::Number},
    {"TAVRO_PCP.PRODUCAO_AUTOMATICA", "ID_PRODUCAO_AUTOMATICA", ColumnKind::Number},
    {"TAVRO_PCP.PRODUCAO_AUTOMATICA", "ID_PRE_ETIQUETA", ColumnKind::Number},
    {"TAVRO_PCP.PRODUCAO_AUTOMATICA", "ID_LOTE_ENTRADA", ColumnKind::Number},
    {"TAVRO_PCP.PRODUCAO_AUTOMATICA", "DATA_PRODUCAO", ColumnKind::Date},
    {"TAVRO_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_ENTRADA", "NUMERO_CAIXA", ColumnKind::Text},
    {"TAVRO_PCP.LOTE_ENTRADA", "ID_ENDERECO_ALMOXARIFADO", ColumnKind::Number},
    {"TAVRO_PCP.LOTE_ENTRADA", "DATA_ENTRADA", ColumnKind::Date},
    {"TAVRO_MAT.ENDERECO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO", ColumnKind::Number},
    {"TAVRO_MAT.ENDERECO_ALMOXARIFADO", "ID_CAMARA", ColumnKind::Number},
    {"TAVRO_MAT.ENDERECO_ALMOXARIFADO", "BUSCA", ColumnKind::Text},
    {"TAVRO_MAT.ENDERECO_ALMOXARIFADO", "DESCRICAO", ColumnKind::Text},
    {"TAVRO_MAT.CAMARA", "ID_CAMARA", ColumnKind::Number},
    {"TAVRO_MAT.CAMARA", "CODIGO_CAMARA", ColumnKind::Text},
    {"TAVRO_MAT.CAMARA", "DESCRICAO", ColumnKind::Text},
};

TEST(BusinessSchema, HasEveryColumnTheModuleNamesWithItsKind) {
    HostFixture host;
    tavro::data::SqliteCatalog catalog(host.admin());
    for (const ColumnCase& c : kModuleColumns) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        Statement info(host.admin(), std::string("SELECT type FROM pragma_table_info('") + c.table +
                                         "') WHERE name = '" + c.column + "'");
        ASSERT_TRUE(info.step()) << "missing column";
        EXPECT_EQ(catalog.columnKind(c.table, c.column), c.kind);
    }
}

TEST(BusinessSchema, DeclaresTheSizesThePlantRelies) {
    HostFixture host;
    const std::vector<std::tuple<const char*, const char*, const char*>> declared = {
        {"TAVRO_FIS.EMPRESA", "RAZAO_SOCIAL", "VARCHAR2(60)"},
        {"TAVRO_FIS.EMPRESA", "CONTABILIZACAO_ONLINE", "NUMBER(1)"},
        {"TAVRO_VEN.PRODUTO", "CODIGO_PRODUTO", "VARCHAR2(20)"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "PESO_LIMITE_LOTE", "NUMBER(12,3)"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "PESO_PRODUZIDO", "NUMBER(12,3)"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "SITUACAO", "CHAR(1)"},
        {"TAVRO_PCP.PRE_ETIQUETA", "PESO_LIQUIDO", "NUMBER(12,3)"},
        {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA", "CHAR(1)"},
        {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA_AUTOMATICA", "NUMBER(1)"},
        {"TAVRO_PCP.LOTE_ENTRADA", "NUMERO_CAIXA", "VARCHAR2(20)"},
        {"TAVRO_MAT.ENDERECO_ALMOXARIFADO", "BUSCA", "VARCHAR2(20)"},
    };
    for (const auto& [table, column, type] : declared) {
        Statement info(host.admin(), std::string("SELECT type FROM pragma_table_info('") + table +
                                         "') WHERE name = '" + column + "'");
        ASSERT_TRUE(info.step()) << table << "." << column;
        EXPECT_EQ(info.column(0), SqlValue{std::string(type)}) << table << "." << column;
    }
}

// Dates are compared as dates only where the column carries the date collation.
TEST(BusinessSchema, EveryDateColumnOrdersByDate) {
    HostFixture host;
    Statement columns(host.admin(), R"(SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c
                                       WHERE m.type = 'table' AND m.name LIKE 'TAVRO%' AND c.type = 'DATE')");
    int dates = 0;
    while (columns.step()) {
        const auto table = std::get<std::string>(columns.column(0));
        const auto column = std::get<std::string>(columns.column(1));
        const char* collation = nullptr;
        ASSERT_EQ(sqlite3_table_column_metadata(host.admin(), nullptr, table.c_str(), column.c_str(), nullptr,
                                                &collation, nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_STREQ(collation, "ORADATE") << table << "." << column;
        ++dates;
    }
    EXPECT_GE(dates, 14);
}

// ---- Keys and checks ----------------------------------------------------------------------------

struct RefusedRow {
    const char* what;
    const char* sql;
    const char* error;
};

TEST(BusinessSchema, KeysAndChecksRefuseBadRows) {
    HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    const std::vector<RefusedRow> cases = {
        {"lot key twice",
         R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE,
            SEQUENCIA_LOTE) VALUES (1000, 1, 10, '2026-12-15 00:00:00', 9))",
         "UNIQUE constraint failed"},
        {"pre-label key twice",
         R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO)
            VALUES (9001, 1000, 500, 10))",
         "UNIQUE constraint failed"},
        {"product code twice",
         R"(INSERT INTO "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (99, '100100', 'X'))",
         "UNIQUE constraint failed: TAVRO_VEN.PRODUTO.CODIGO_PRODUTO"},
        {"pre-label of an unknown lot",
         R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO)
            VALUES (9999, 4242, 500, 10))",
         "FOREIGN KEY constraint failed"},
        {"pre-label of an unknown production order",
         R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO)
            VALUES (9999, 1000, 4242, 10))",
         "FOREIGN KEY constraint failed"},
        {"lot of an unknown company",
         R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE,
            SEQUENCIA_LOTE) VALUES (2000, 42, 10, '2026-12-15 00:00:00', 9))",
         "FOREIGN KEY constraint failed"},
        {"order item of an unknown product",
         R"(INSERT INTO "TAVRO_PCP.ITEM_TABELA_PCP" (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO)
            VALUES (99, 500, 4242))",
         "FOREIGN KEY constraint failed"},
        {"entry lot at an unknown address",
         R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_ENDERECO_ALMOXARIFADO)
            VALUES (8999, 'CX-1', 4242))",
         "FOREIGN KEY constraint failed"},
        {"a lot that still has pre-labels",
         R"(DELETE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1000)",
         "FOREIGN KEY constraint failed"},
        {"company without a name", R"(INSERT INTO "TAVRO_FIS.EMPRESA" (CODIGO_EMPRESA) VALUES (9))",
         "NOT NULL constraint failed: TAVRO_FIS.EMPRESA.RAZAO_SOCIAL"},
        {"lot without a date",
         R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO,
            SEQUENCIA_LOTE) VALUES (2000, 1, 10, 9))",
         "NOT NULL constraint failed: TAVRO_PCP.LOTE_SEPARACAO.DATA_LOTE"},
        {"situation of two characters",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET SITUACAO = 'AF' WHERE ID_LOTE_SEPARACAO = 1001)",
         R"(ORA-12899: value too large for column "TAVRO_PCP"."LOTE_SEPARACAO"."SITUACAO" (actual: 2, maximum: 1))"},
        {"sample mark of two characters",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'SN' WHERE ID_PRE_ETIQUETA = 9002)",
         R"(ORA-12899: value too large for column "TAVRO_PCP"."PRE_ETIQUETA"."AMOSTRA" (actual: 2, maximum: 1))"},
        {"product code of 21 characters",
         R"(INSERT INTO "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO)
            VALUES (99, '123456789012345678901', 'X'))",
         R"(ORA-12899: value too large for column "TAVRO_VEN"."PRODUTO"."CODIGO_PRODUTO" (actual: 21, maximum: 20))"},
        {"box number of 21 characters",
         R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (8999, 'CX-123456789012345678'))",
         R"(ORA-12899: value too large for column "TAVRO_PCP"."LOTE_ENTRADA"."NUMERO_CAIXA" (actual: 21, maximum: 20))"},
        {"user name of 31 characters",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET USER_SEPARACAO_AMOSTRA = 'U234567890123456789012345678901'
            WHERE ID_PRE_ETIQUETA = 9002)",
         R"(ORA-12899: value too large for column "TAVRO_PCP"."PRE_ETIQUETA"."USER_SEPARACAO_AMOSTRA" (actual: 31, maximum: 30))"},
    };
    for (const RefusedRow& c : cases) {
        EXPECT_NE(errorOf(host.admin(), c.sql).find(c.error), std::string::npos)
            << c.what << ": " << errorOf(host.admin(), c.sql);
    }
    // Nothing of the refused rows stayed behind.
    EXPECT_EQ(integer(host.admin(), R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA")"), 7);
    EXPECT_EQ(
        integer(host.admin(), R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE SITUACAO = 'AF')"), 0);

    // Lengths count characters, not bytes: twenty accented letters fit a code of twenty.
    EXPECT_EQ(errorOf(host.admin(),
                      R"(INSERT INTO "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO)
                                      VALUES (99, 'ÇÃÕÉÍÓÚÂÊÔÀÇÃÕÉÍÓÚÂÊ', 'Acentos'))"),
              "");
    EXPECT_EQ(errorOf(host.admin(), R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, NUMERO_CAIXA)
                                      VALUES (8999, 'CX-12345678901234567'))"),
              "");
}

// Oracle's value rules on every column: numbers rounded to their scale and refused beyond their
// precision, texts refused beyond their length, whichever connection writes them.
TEST(BusinessSchema, ValuesFollowTheirColumnsPrecisionScaleAndLength) {
    HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    struct ValueCase {
        const char* what;
        const char* sql;   // the change
        const char* check; // a query of the stored value, or nullptr
        double stored;
        const char* error; // "" when the change is taken
    };
    const ValueCase cases[] = {
        {"NUMBER(12,3) keeps three decimals",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET PESO_LIQUIDO = 1.23456 WHERE ID_PRE_ETIQUETA = 9002)",
         R"(SELECT PESO_LIQUIDO FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9002)", 1.235, ""},
        {"rounded half away from zero",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = -2.0005 WHERE ID_LOTE_SEPARACAO = 1001)",
         R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1001)", -2.001,
         ""},
        {"NUMBER(6) keeps no decimals",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET PECAS = 12.5 WHERE ID_PRE_ETIQUETA = 9002)",
         R"(SELECT PECAS FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9002)", 13, ""},
        {"a new row is rounded too",
         R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, PESO_LIQUIDO) VALUES (8999, 20.00049))",
         R"(SELECT PESO_LIQUIDO FROM "TAVRO_PCP.LOTE_ENTRADA" WHERE ID_LOTE_ENTRADA = 8999)", 20.0, ""},
        {"NUMBER(6) refuses 12345678.5",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET PECAS = 12345678.5 WHERE ID_PRE_ETIQUETA = 9002)", nullptr, 0,
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"NUMBER(12,3) refuses a billion",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = 1000000000 WHERE ID_LOTE_SEPARACAO = 1001)",
         nullptr, 0, "ORA-01438: value larger than specified precision allowed for this column"},
        {"a text that is no number",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET TARA = 'x' WHERE ID_PRE_ETIQUETA = 9002)", nullptr, 0,
         "ORA-01722: invalid number"},
        {"VARCHAR2(30) refuses 100 characters without a check of its own",
         R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET USUARIO_CRIACAO = printf('%.100c', 'x') WHERE ID_PRE_ETIQUETA = 9002)",
         nullptr, 0,
         R"(ORA-12899: value too large for column "TAVRO_PCP"."PRE_ETIQUETA"."USUARIO_CRIACAO" (actual: 100, maximum: 30))"},
    };
    // A user who may insert but not update still gets a new row rounded, and updates nothing.
    tavro::hostdb::createUser(host.admin(), "PESADOR", "senha-do-pesador", "Balança", {false, true, true},
                              {1});
    grantWritesOnLotTables(host.admin(), "PESADOR");
    Connection pesador = tavro::hostdb::open(host.path(), {"PESADOR", "senha-do-pesador"});
    for (const ValueCase& c : cases) {
        EXPECT_EQ(errorOf(host.admin(), c.sql), c.error) << c.what;
        if (c.check) {
            EXPECT_DOUBLE_EQ(real(host.admin(), c.check), c.stored) << c.what;
        }
    }
    EXPECT_EQ(
        errorOf(pesador.handle(),
                R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP,
                           SEQUENCIAL_PRODUTO, PESO_BRUTO) VALUES (9100, 1001, 501, 11, 25.12345))"),
        "");
    EXPECT_DOUBLE_EQ(
        real(host.admin(), R"(SELECT PESO_BRUTO FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9100)"),
        25.123);
    EXPECT_EQ(errorOf(pesador.handle(),
                      R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET PESO_BRUTO = 26 WHERE ID_PRE_ETIQUETA = 9100)"),
              "ORA-01031: insufficient privileges");
}

// ---- Triggers -----------------------------------------------------------------------------------

TEST(BusinessSchemaTriggers, LotsAndPreLabelsNeedTheUsersRight) {
    HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    // Both hold the privileges: what refuses is the application right the triggers check.
    grantWritesOnLotTables(host.admin(), "CONSULTA");
    grantWritesOnLotTables(host.admin(), "OPERADOR");
    Connection consulta = host.connect("CONSULTA");
    Connection operador = host.connect("OPERADOR");
    const std::vector<std::string> changes = {
        R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DATA_LOTE,
           SEQUENCIA_LOTE) VALUES (2000, 1, 10, '2026-12-15 00:00:00', 9))",
        R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = 1200 WHERE ID_LOTE_SEPARACAO = 1001)",
        R"(DELETE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1004)",
        R"(INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO)
           VALUES (9100, 1001, 501, 11))",
        R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'S' WHERE ID_PRE_ETIQUETA = 9002)",
        R"(DELETE FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9020)",
    };
    const std::string contents = R"(SELECT (SELECT group_concat(ID_LOTE_SEPARACAO || ':' || PESO_LIMITE_LOTE)
                                              FROM "TAVRO_PCP.LOTE_SEPARACAO") ||
                                           (SELECT group_concat(ID_PRE_ETIQUETA || ':' || ifnull(AMOSTRA, '-'))
                                              FROM "TAVRO_PCP.PRE_ETIQUETA"))";
    auto read = [&] {
        Statement statement(host.admin(), contents);
        statement.step();
        return statement.column(0);
    };
    const SqlValue original = read();
    for (const std::string& sql : changes)
        EXPECT_EQ(errorOf(consulta.handle(), sql), "ORA-01031: insufficient privileges") << sql;
    EXPECT_EQ(read(), original);

    // Reading stays allowed; a user holding the rights changes the same rows.
    EXPECT_EQ(integer(consulta.handle(), R"(SELECT count(*) FROM "TAVRO_PCP.PRE_ETIQUETA")"), 7);
    for (const std::string& sql : changes)
        EXPECT_EQ(errorOf(operador.handle(), sql), "") << sql;
}

struct LimitChange {
    const char* what;
    bool companyOnline;
    int lot;
    const char* set;
    bool rejected;
};

// A closed lot was posted to the accounts: with online accounting its limit may not change.
TEST(BusinessSchemaTriggers, OnlineAccountingRejectsANewLimitOnAClosedLot) {
    const std::vector<LimitChange> cases = {
        {"closed lot, online company", true, 1002, "PESO_LIMITE_LOTE = 900", true},
        {"closed lot, limit set to null", true, 1002, "PESO_LIMITE_LOTE = NULL", true},
        {"closed lot, the same limit", true, 1002, "PESO_LIMITE_LOTE = 800", false},
        {"closed lot, a change beyond the third decimal", true, 1002, "PESO_LIMITE_LOTE = 800.0004", false},
        {"closed lot, another column", true, 1002, "USUARIO_ALTERACAO_PESO = 'OPERADOR'", false},
        {"closed lot, company without online accounting", false, 1002, "PESO_LIMITE_LOTE = 900", false},
        {"open lot", true, 1001, "PESO_LIMITE_LOTE = 900", false},
        {"inconsistent lot", true, 1000, "PESO_LIMITE_LOTE = 1100", false},
    };
    for (const LimitChange& c : cases) {
        SCOPED_TRACE(c.what);
        HostFixture host;
        tavro::test::insertLotFixture(host.admin());
        Connection::borrow(host.admin())
            .exec(std::string(R"(UPDATE "TAVRO_FIS.EMPRESA" SET CONTABILIZACAO_ONLINE = )") +
                  (c.companyOnline ? "1" : "0") + " WHERE CODIGO_EMPRESA = 1");
        const std::string limit =
            R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = )" +
            std::to_string(c.lot);
        const double before = real(host.admin(), limit);

        grantWritesOnLotTables(host.admin(), "OPERADOR");
        Connection operador = host.connect("OPERADOR");
        const std::string error =
            errorOf(operador.handle(), R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET )" + std::string(c.set) +
                                           " WHERE ID_LOTE_SEPARACAO = " + std::to_string(c.lot));
        Connection::borrow(operador.handle())
            .exec("SELECT tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia()");
        const std::int64_t recorded =
            integer(operador.handle(), R"(SELECT count(*) FROM "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"
                                  WHERE CODIGO_EMPRESA = 1 AND CHAVE = ')" +
                                           std::to_string(c.lot) + "'");
        if (c.rejected) {
            EXPECT_NE(error.find("CTB_ONLINE"), std::string::npos) << error;
            EXPECT_EQ(real(host.admin(), limit), before);
            EXPECT_EQ(recorded, 1);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(recorded, 0);
        }
    }
}

TEST(BusinessSchemaTriggers, AUserWithoutTheRightIsRefusedBeforeTheAccounts) {
    HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    Connection::borrow(host.admin())
        .exec(R"(UPDATE "TAVRO_FIS.EMPRESA" SET CONTABILIZACAO_ONLINE = 1 WHERE CODIGO_EMPRESA = 1)");
    Connection consulta = host.connect("CONSULTA");
    EXPECT_EQ(
        errorOf(
            consulta.handle(),
            R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = 900 WHERE ID_LOTE_SEPARACAO = 1002)"),
        "ORA-01031: insufficient privileges");
    Connection::borrow(consulta.handle())
        .exec("SELECT tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia()");
    EXPECT_EQ(integer(consulta.handle(), R"(SELECT count(*) FROM "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO")"),
              0);
}

// ---- The hot statements -------------------------------------------------------------------------

struct HotStatement {
    const char* what;
    const char* oracleSql;
};

// Runs the module's statement as translated for the host database and returns the rows read and
// the steps taken through full table scans.
std::pair<int, int> runCountingScans(sqlite3* db, tavro::data::Translator& translator, const char* oracleSql,
                                     const std::vector<std::pair<std::string, SqlValue>>& params,
                                     std::string* plan) {
    const auto translation = translator.translate(oracleSql);
    const std::string& sql = translation->statements.at(0).sql;
    auto bindAll = [&](Statement& statement) {
        for (int i = 1; i <= statement.parameterCount(); ++i) {
            const std::string name = statement.parameterName(i).substr(1);
            for (const auto& [key, value] : params)
                if (key == name)
                    statement.bind(i, value);
        }
    };
    Statement explain(db, "EXPLAIN QUERY PLAN " + sql);
    bindAll(explain);
    while (explain.step())
        *plan += std::get<std::string>(explain.column(3)) + "\n";
    Statement statement(db, sql);
    bindAll(statement);
    int rows = 0;
    while (statement.step())
        ++rows;
    return {rows, sqlite3_stmt_status(statement.handle(), SQLITE_STMTSTATUS_FULLSCAN_STEP, 0)};
}

TEST(BusinessSchemaIndexes, TheHotStatementsReadOnlyTheRowsOfTheirLot) {
    HostFixture host;
    tavro::hostdb::DemoOptions options;
    options.seed = 7;
    options.today = QDate(2026, 12, 15);
    const auto summary = tavro::hostdb::generateDemo(host.admin(), options);
    ASSERT_GT(summary.preLabels, 10000);

    Connection operador = host.connect("OPERADOR");
    sqlite3* db = operador.handle();
    Connection::borrow(db).exec(
        R"(INSERT INTO "TAVRO.CLAUSULA_IN" (CHAVE, CARACTER) VALUES (1, 'A'), (1, 'F'), (1, 'I'))");
    const std::int64_t lot = integer(db, R"(SELECT min(L.ID_LOTE_SEPARACAO) FROM "TAVRO_PCP.LOTE_SEPARACAO" L
                       WHERE L.SITUACAO = 'I' AND L.CODIGO_EMPRESA = 1 AND L.DATA_LOTE = '2026-12-15 00:00:00'
                         AND EXISTS (SELECT 1 FROM "TAVRO_PCP.PRE_ETIQUETA" P, "TAVRO_VEN.PRODUTO" PR,
                                            "TAVRO_PCP.ITEM_TABELA_PCP" IT, "TAVRO_VEN.ORDEM_VENDA" OV,
                                            "TAVRO_PEC.DESTINO_ABATE" D
                                      WHERE P.ID_LOTE_SEPARACAO = L.ID_LOTE_SEPARACAO AND P.AMOSTRA = 'S'
                                        AND PR.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                                        AND PR.UTILIZA_PRE_PESAGEM = 1
                                        AND IT.ID_TABELA_PCP = P.ID_TABELA_PCP
                                        AND IT.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                                        AND OV.ID_ORDEM_VENDA = IT.ID_ORDEM_VENDA
                                        AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
                                        AND D.UTILIZA_COLETA_LOTE = 1))");
    ASSERT_GT(lot, 0);
    const std::int64_t order =
        integer(db, R"(SELECT min(ID_TABELA_PCP) FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_LOTE_SEPARACAO = )" +
                        std::to_string(lot));

    tavro::data::SqliteCatalog catalog(db);
    tavro::data::Translator translator(catalog);
    const std::vector<std::pair<std::string, SqlValue>> params = {
        {"DATA_INICIAL", std::string("2026-12-15 00:00:00")},
        {"DATA_FINAL", std::string("2026-12-15 00:00:00")},
        {"CODIGO_EMPRESA", 1.0},
        {"CODIGO_PRODUTO", std::string("0")},
        {"ID_LOTE_SEPARACAO", static_cast<double>(lot)},
    };
    // Every lot of the day, and then only those of one production order.
    for (double orderFilter : {0.0, static_cast<double>(order)}) {
        auto withOrder = params;
        withOrder.emplace_back("ID_TABELA_PCP", orderFilter);
        for (const HotStatement& s : {HotStatement{"lot list", tavro::test::kLotQuery},
                                      HotStatement{"pre-labels of a lot", tavro::test::kPreLabelQuery},
                                      HotStatement{"pending samples", tavro::test::kPendingSamplesQuery}}) {
            std::string plan;
            const auto [rows, scanSteps] = runCountingScans(db, translator, s.oracleSql, withOrder, &plan);
            EXPECT_GT(rows, 0) << s.what << " (order " << orderFilter << ")";
            // The day's work lists and the products may be scanned; the lots, pre-labels and boxes
            // are reached through their indexes only.
            EXPECT_LT(scanSteps, 100) << s.what << " (order " << orderFilter << ")\n" << plan;
        }
    }
}

} // namespace
