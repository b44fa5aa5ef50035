#include "access.h"
#include "hostdb.h"

#include "schema_sql.h"
#include "sqlite_db.h"
#include "system_schema.h"
#include "value_rules.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tavro::hostdb {

namespace {

// ORA-20103 when `guard` holds and one of the companies (a select of EMPRESA_VERIFICADA values) is
// not one the session's user may work for. Written out in the trigger rather than called, so that
// SQLite compiles it once with the statement: an update of a lot or a pre-label checks its
// companies without preparing a statement of its own. The administrator, and a user without a row
// in TAVRO.USUARIO, hold every company (as for tavro_require_right).
std::string requireCompanyStatement(const std::string& guard, const std::string& companies) {
    return "SELECT RAISE(ABORT, 'ORA-20103: Atenção! Usuário sem permissão para alterar registros desta "
           "empresa!') WHERE (" +
           guard +
           ") AND tavro_lot_rules_apply() AND EXISTS (SELECT 1 FROM \"TAVRO.USUARIO\" WHERE USUARIO = "
           "ora_user()) AND EXISTS (SELECT 1 FROM (" +
           companies +
           ") WHERE EMPRESA_VERIFICADA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"TAVRO.USUARIO_EMPRESA\" "
           "WHERE USUARIO = ora_user() AND CODIGO_EMPRESA = EMPRESA_VERIFICADA));";
}

// The triggers with each "{ONLY_ROUNDING table}", "{PRE_LABEL_COMPANY OLD|NEW}" and
// "{REQUIRE_COMPANY guard # company | company ...}" replaced by its condition, checks or statement.
std::string withConditions(sqlite3* db, std::string sql) {
    const std::string rounding = "{ONLY_ROUNDING ";
    for (std::size_t at = sql.find(rounding); at != std::string::npos; at = sql.find(rounding, at)) {
        const std::size_t end = sql.find('}', at);
        const std::string table = sql.substr(at + rounding.size(), end - at - rounding.size());
        const std::string condition = onlyRoundingCondition(db, table);
        sql.replace(at, end - at + 1, condition);
        at += condition.size();
    }
    const std::string company = "{PRE_LABEL_COMPANY ";
    for (std::size_t at = sql.find(company); at != std::string::npos; at = sql.find(company, at)) {
        const std::size_t end = sql.find('}', at);
        const std::string row = sql.substr(at + company.size(), end - at - company.size());
        const std::string checks = "tavro_require_company((SELECT CODIGO_EMPRESA FROM "
                                   "\"TAVRO_PCP.TABELA_PCP\" WHERE ID_TABELA_PCP = " +
                                   row +
                                   ".ID_TABELA_PCP)), tavro_require_company((SELECT CODIGO_EMPRESA FROM "
                                   "\"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " +
                                   row + ".ID_LOTE_SEPARACAO))";
        sql.replace(at, end - at + 1, checks);
        at += checks.size();
    }
    const std::string require = "{REQUIRE_COMPANY ";
    for (std::size_t at = sql.find(require); at != std::string::npos; at = sql.find(require, at)) {
        const std::size_t end = sql.find('}', at);
        const std::string body = sql.substr(at + require.size(), end - at - require.size());
        const std::size_t hash = body.find(" # ");
        std::string companies;
        for (std::size_t from = hash + 3;;) {
            const std::size_t bar = body.find(" | ", from);
            companies += (companies.empty() ? "SELECT " : " UNION ALL SELECT ") +
                         body.substr(from, bar == std::string::npos ? std::string::npos : bar - from) +
                         " AS EMPRESA_VERIFICADA";
            if (bar == std::string::npos)
                break;
            from = bar + 3;
        }
        const std::string check = requireCompanyStatement(body.substr(0, hash), companies);
        sql.replace(at, end - at + 1, check);
        at += check.size();
    }
    return sql;
}

// Every trigger of the business tables: the rights, the accounts, the value rules and the lot rules.
void createBusinessTriggers(sqlite3* db) {
    // SQLite fires the triggers of one event newest first: the value rules, then the right and the
    // accounts, then the lot rules.
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(schema_sql::kLotRuleTriggers);
    conn.exec(withConditions(db, schema_sql::kTriggers));
    createValueRules(db);
    conn.exec(schema_sql::kInsertRightTriggers);
}

void dropBusinessTriggers(sqlite3* db) {
    std::vector<std::string> names;
    {
        data::Statement triggers(
            db, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name LIKE 'TAVRO%'");
        while (triggers.step())
            names.push_back(std::get<std::string>(triggers.column(0)));
    }
    data::Connection conn = data::Connection::borrow(db);
    for (const std::string& name : names)
        conn.exec("DROP TRIGGER \"" + name + "\"");
}

bool hasColumn(sqlite3* db, const std::string& table, const std::string& column) {
    data::Statement info(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    info.bind(1, table);
    info.bind(2, column);
    return info.step();
}

void setSchemaVersion(sqlite3* db, int version) {
    data::Connection::borrow(db).exec("PRAGMA user_version = " + std::to_string(version));
}

// Version 2: the weight-limit history with its reason column, and the lot rules as triggers.
void upgradeToVersion2(sqlite3* db) {
    data::Connection conn = data::Connection::borrow(db);
    if (!hasColumn(db, "TAVRO_PCP.LOTE_SEPARACAO", "MOTIVO_ALTERACAO_PESO"))
        conn.exec("ALTER TABLE \"TAVRO_PCP.LOTE_SEPARACAO\" ADD COLUMN MOTIVO_ALTERACAO_PESO VARCHAR2(200)");
    conn.exec(schema_sql::kLimitHistory);
    dropBusinessTriggers(db);
    createBusinessTriggers(db);
}

// Version 3: the pre-labels indexed by lot and production order (the lot list reads each lot's
// production orders from it), as kIndexes makes it.
void upgradeToVersion3(sqlite3* db) {
    // The failed-login log and its count (SYS tables), and the value rules with the DATE check.
    createSystemSchema(db);
    dropBusinessTriggers(db);
    createBusinessTriggers(db);
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(
        "CREATE INDEX IF NOT EXISTS \"TAVRO_PCP.IDX_PRE_ETIQUETA_LOTE_TABELA\" ON \"TAVRO_PCP.PRE_ETIQUETA\" "
        "(ID_LOTE_SEPARACAO, ID_TABELA_PCP)");
    // Its statistics, as a generated database has them: knowing that a lot's pre-labels share a few
    // production orders, the lot list skips from one order to the next instead of reading them all.
    conn.exec("PRAGMA analysis_limit = 1000; ANALYZE \"TAVRO_PCP.IDX_PRE_ETIQUETA_LOTE_TABELA\"");
    // Least privilege: the schema-wide writes of the application role and of the users give way
    // to the module's own writes, held by the role alone.
    createSystemSchema(db);
    conn.exec("DELETE FROM \"SYS.DBA_SCHEMA_PRIVS\"");
    grantModuleWrites(db, "TAVRO_USER");
}

bool historyKeyedByRow(sqlite3* db) {
    data::Statement key(db, "SELECT 1 FROM pragma_table_info('TAVRO_PCP.LOTE_SEPARACAO_HISTORICO') "
                            "WHERE name = 'ID_HISTORICO' AND pk = 1 AND upper(type) = 'INTEGER'");
    return key.step();
}

// Version 4: the weight-limit history keyed by its row with one index (the lot's), and the stamps of
// a weight-limit change set by a trigger of their own. The rows are kept as they were.
void upgradeToVersion4(sqlite3* db) {
    dropBusinessTriggers(db);
    data::Connection conn = data::Connection::borrow(db);
    if (!historyKeyedByRow(db)) {
        conn.exec(R"(CREATE TEMP TABLE LOTE_SEPARACAO_HISTORICO_V3 AS
                         SELECT * FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";
                     DROP TABLE "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";)");
        conn.exec(schema_sql::kLimitHistory);
        conn.exec(R"(INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO"
                         (ID_HISTORICO, ID_LOTE_SEPARACAO, PESO_LIMITE_ANTERIOR, PESO_LIMITE_NOVO,
                          PESO_PRODUZIDO, USUARIO, ESTACAO, DATA_ALTERACAO, MOTIVO)
                     SELECT ID_HISTORICO, ID_LOTE_SEPARACAO, PESO_LIMITE_ANTERIOR, PESO_LIMITE_NOVO,
                            PESO_PRODUZIDO, USUARIO, ESTACAO, DATA_ALTERACAO, MOTIVO
                       FROM temp.LOTE_SEPARACAO_HISTORICO_V3;
                     DROP TABLE temp.LOTE_SEPARACAO_HISTORICO_V3;)");
    }
    conn.exec("DROP INDEX IF EXISTS \"TAVRO_PCP.IDX_LOTE_SEPARACAO_HISTORICO_DATA\"");
    createBusinessTriggers(db);
}

} // namespace

void createSchema(sqlite3* db) {
    data::Savepoint transaction(db, "create_schema");
    createSystemSchema(db);
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(schema_sql::kTables);
    conn.exec(schema_sql::kIndexes);
    conn.exec(schema_sql::kLimitHistory);
    createBusinessTriggers(db);
    // The application role grants what the module writes and nothing else.
    grantModuleWrites(db, "TAVRO_USER");
    setSchemaVersion(db, kSchemaVersion);
    transaction.release();
}

int schemaVersion(sqlite3* db) {
    data::Statement version(db, "PRAGMA user_version");
    version.step();
    const data::SqlValue value = version.column(0);
    const auto* number = std::get_if<std::int64_t>(&value);
    // A database made before versions were kept is version 1.
    return number && *number > 0 ? static_cast<int>(*number) : 1;
}

UpgradeResult upgradeSchema(sqlite3* db) {
    UpgradeResult result;
    result.from = schemaVersion(db);
    result.to = result.from;
    if (result.from > kSchemaVersion)
        throw data::DatabaseError("the host database is at schema version " + std::to_string(result.from) +
                                  ", newer than this program's " + std::to_string(kSchemaVersion) +
                                  "; use a newer program");
    if (result.from == kSchemaVersion)
        return result;
    data::Savepoint transaction(db, "upgrade_schema");
    if (result.from < 2)
        upgradeToVersion2(db);
    if (result.from < 3)
        upgradeToVersion3(db);
    if (result.from < 4)
        upgradeToVersion4(db);
    setSchemaVersion(db, kSchemaVersion);
    transaction.release();
    result.to = kSchemaVersion;
    return result;
}

} // namespace tavro::hostdb
