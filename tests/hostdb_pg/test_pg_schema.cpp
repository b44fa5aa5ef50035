/*
 * Checks the PostgreSQL host database, using the SQLite one as the reference for columns, index
 * counts and demonstration rows. Where a test needs that reference, it opens an SQLite file in a
 * temporary directory beside its PgTestDatabase, reduces both sides to text and compares the
 * strings. The remaining tests look at PostgreSQL alone: its routine catalog against the list
 * compiled into the program, the refusal to create the schema twice, and the size rules of
 * columns. Table lists are read from SQLite while the test runs, so the loops that walk them also
 * check how many tables they met.
 */
#include "demo_data.h"
#include "packages.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"
#include "sql_errors.h"
#include "sqlite_db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace pg = tavro::hostdb::pg;
using tavro::data::DatabaseError;
using tavro::test::pgExec;
using tavro::test::pgScalar;
using tavro::test::PgTestDatabase;

namespace {

// Needed because the SQLite names are upper case while PostgreSQL folds unquoted names to lower
// case. The lambda takes unsigned char because tolower is undefined for negative values other than
// EOF.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Gives the first column of the first row as text. No row and a NULL both come back as "", so a
// comparison cannot tell them apart.
std::string liteScalar(sqlite3* db, const std::string& sql) {
    tavro::data::Statement statement(db, sql);
    if (!statement.step())
        return "";
    // The pointer belongs to the statement, so the text is copied into the returned string while
    // the statement is still alive.
    const unsigned char* text = sqlite3_column_text(statement.handle(), 0);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The message of the DatabaseError an action throws ("" when it throws none).
template <typename Action> std::string failure(Action action) {
    // Only DatabaseError is turned into text. An exception of another type leaves this function
    // and fails the test that called it.
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

} // namespace

// Builds one string per table from the SQLite column list, has the server build the same string
// from its catalog, and compares the two, so a difference in name, type, size or order shows up.
TEST(PgSchema, BusinessTablesHaveTheColumnsOfTheSqliteHostDatabase) {
    PgTestDatabase db;
    QTemporaryDir dir;
    // Declared after the directory, so it is destroyed first and the file is closed before the
    // directory is removed.
    const tavro::data::Connection lite = tavro::hostdb::openAdmin(dir.filePath("host.db").toStdString());

    // Every SQLite business table is on the server with the same columns, in the same order, typed
    // by the conversion (texts are text with a length rule, dates timestamp(0)).
    tavro::data::Statement tables(lite.handle(),
                                  "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE "
                                  "'TAVRO%.%' ORDER BY name");
    int compared = 0;
    while (tables.step()) {
        const std::string name = std::get<std::string>(tables.column(0));
        // On SQLite the dot is part of a single table name; on PostgreSQL it separates schema and
        // table. TAVRO_FIS.EMPRESA becomes schema tavro_fis and table empresa.
        const std::string schema = lower(name.substr(0, name.find('.')));
        const std::string table = lower(name.substr(name.find('.') + 1));
        SCOPED_TRACE(name);
        std::string expected;
        // The table name goes in as a bound value, so its dot needs no quoting here.
        tavro::data::Statement columns(lite.handle(), "SELECT name, type FROM pragma_table_info(?)");
        columns.bind(1, name);
        while (columns.step()) {
            std::string type = std::get<std::string>(columns.column(1));
            const std::size_t open = type.find('(');
            // Takes what stands between the parentheses: VARCHAR2(60) gives "60", NUMBER(10,3)
            // gives "10,3", and DATE gives "".
            const std::string size =
                open == std::string::npos ? "" : type.substr(open + 1, type.find(')') - open - 1);
            // format_type writes a scale even when it is zero, so NUMBER(6) must become
            // numeric(6,0), while NUMBER(10,3) becomes numeric(10,3) and a bare NUMBER stays
            // numeric. A type that no branch knows is left as it is and then has to match
            // literally.
            if (type.rfind("NUMBER", 0) == 0)
                type = "numeric" +
                       (size.empty() ? ""
                                     : "(" + size + (size.find(',') == std::string::npos ? ",0" : "") + ")");
            else if (type.rfind("VARCHAR2", 0) == 0 || type.rfind("CHAR", 0) == 0)
                type = "text<=" + size;
            else if (type == "DATE")
                type = "timestamp(0) without time zone";
            else if (type == "BLOB")
                type = "bytea";
            else if (type == "INTEGER") // a table keyed by its row on the file
                type = "numeric";
            // The separator follows the last column too, because the server's query appends one
            // more after its string_agg.
            expected += lower(std::get<std::string>(columns.column(0))) + " " + type + "; ";
        }
        // a text column's size is its length rule's
        const std::string actual = pgScalar(
            db.admin(),
            "SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || coalesce('<=' || "
            "substring(pg_get_constraintdef(c.oid) from 'char_length\\(' || a.attname || '\\) <= ([0-9]+)'), "
            "''), "
            "'; ' ORDER BY a.attnum) || '; ' FROM pg_attribute a LEFT JOIN pg_constraint c ON c.conrelid = "
            "a.attrelid "
            "AND c.conname = 'tam_' || '" +
                table + "_' || a.attname WHERE a.attrelid = '" + schema + "." + table +
                "'::regclass AND a.attnum > 0 AND NOT a.attisdropped");
        // The server's text takes a size from the constraint named tam_, table, column. The left
        // join keeps columns without such a constraint, and coalesce leaves them without a "<="
        // part instead of making the whole entry null.
        EXPECT_EQ(actual, expected);
        ++compared;
    }
    // Without this count the test would pass with nothing compared if the name pattern matched no
    // table.
    EXPECT_EQ(compared, 15); // the thirteen business tables and the two user tables

    // The indexes of the SQLite schema, by name.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT count(*) FROM pg_indexes WHERE indexname LIKE 'idx\\_%'"),
              liteScalar(lite.handle(),
                         "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE "
                         "'TAVRO%.IDX\\_%' ESCAPE '\\'"));
}

// Writes each routine of the compiled list as one line, owner|package|name|type|schema.function,
// and expects sys.all_procedures to give the same lines in the order of the last field.
TEST(PgSchema, RoutineCatalogNamesTheFunctionInItsOwnersSchema) {
    PgTestDatabase db;
    std::string expected;
    for (const tavro::hostdb::CatalogRoutine& routine : tavro::hostdb::routineCatalog())
        expected += std::string(routine.owner) + "|" + std::string(routine.package) + "|" +
                    std::string(routine.name) + "|" + std::string(routine.type) + "|" +
                    lower(std::string(routine.owner)) + "." + std::string(routine.sqlName) + "\n";
    // coalesce turns a null object_name into "", which is how a routine with an empty package
    // reads on the expected side.
    const std::string actual = pgScalar(
        db.admin(), "SELECT string_agg(owner || '|' || coalesce(object_name, '') || '|' || procedure_name || "
                    "'|' || object_type || '|' || sql_name || E'\\n', '' ORDER BY sql_name) FROM "
                    "sys.all_procedures");
    std::vector<std::string> lines;
    // Every line ends in a newline, so find succeeds on each pass and the last one leaves the
    // position at the end of the text. The newline stays with its line.
    for (std::size_t at = 0; at < expected.size();) {
        const std::size_t end = expected.find('\n', at);
        lines.push_back(expected.substr(at, end - at + 1));
        at = end + 1;
    }
    // Sorts by the text from the last '|' on, as the query orders by sql_name. The search starts
    // two characters from the end, at the character before the newline. The order is settled only
    // while the sql names are distinct.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.rfind('|', a.size() - 2)) < b.substr(b.rfind('|', b.size() - 2));
    });
    std::string sorted;
    for (const std::string& line : lines)
        sorted += line;
    EXPECT_EQ(actual, sorted);
}

TEST(PgSchema, CreatingTheSchemaAgainIsRefusedAndChangesNothing) {
    PgTestDatabase db;
    pgExec(db.admin(),
           "INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico')");
    const std::string message = failure([&] { pg::createSchema(db.admin()); });
    EXPECT_EQ(message, "database \"" + db.name() + "\" already has the host database schema");
    // The row inserted before the second attempt is still there, so the tables were neither
    // dropped nor emptied.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT count(*) FROM tavro_fis.empresa"), "1");
    // An idle connection means that the refusal left no transaction open or failed behind it.
    EXPECT_EQ(PQtransactionStatus(db.admin()), PQTRANS_IDLE);
}

TEST(PgSchema, ValuesBeyondAColumnsSizeAreRefusedNamingTheColumn) {
    PgTestDatabase db;
    // The cases run in this order on one table: the UPDATE needs row 3, which the case before it
    // inserts. An empty message means that the statement must be accepted.
    const struct {
        std::string sql;
        std::string message;
    } cases[] = {
        {"INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social, uf) VALUES (1, 'Frigorífico', 'SPX')",
         "ORA-12899: value too large for column \"TAVRO_FIS\".\"EMPRESA\".\"UF\" (actual: 3, maximum: 2)"},
        // characters, not bytes: 60 accented letters fit
        {"INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social) VALUES (2, repeat('ç', 61))",
         "ORA-12899: value too large for column \"TAVRO_FIS\".\"EMPRESA\".\"RAZAO_SOCIAL\" (actual: 61, "
         "maximum: 60)"},
        {"INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social) VALUES (3, repeat('ç', 60))", ""},
        {"UPDATE tavro_fis.empresa SET ativo = 'SN' WHERE codigo_empresa = 3",
         "ORA-12899: value too large for column \"TAVRO_FIS\".\"EMPRESA\".\"ATIVO\" (actual: 2, maximum: 1)"},
        {"INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social, numero_sif) VALUES (4, 'x', 1234567)",
         "numeric field overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(failure([&] { pg::exec(db.admin(), c.sql); }), c.message);
    }
    // numbers take the column's scale
    pgExec(db.admin(), "INSERT INTO tavro_ven.produto (sequencial_produto, codigo_produto, descricao, "
                       "peso_padrao_caixa) VALUES (1, '101', 'Picanha', 12.34567)");
    // 12.34567 is rounded to three decimals without an error, whereas too many digits before the
    // decimal point are refused, as in the last case above.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT peso_padrao_caixa FROM tavro_ven.produto"), "12.346");
}

// Runs both generators with the same options and compares what they stored, first table by table
// through counts and key sums, then through selected columns.
TEST(PgSchema, DemoHoldsTheRowsOfTheSqliteGenerator) {
    tavro::hostdb::DemoOptions options;
    // A fixed seed and a fixed day keep the generated rows from depending on when the test runs.
    options.seed = 7;
    options.today = QDate(2026, 3, 10);
    options.companies = 2;
    options.lots = 40;
    options.labelsPerLot = 12;
    options.lotsPerDay = 4;
    // The name is given in lower case and is read back below as PGS_DEMO; the final list is the
    // user's companies, read back as "1".
    options.users = {{"pgs_demo", "Demo-senha-1", "Usuário de demonstração", {}, {1}}};
    options.rolePassword = "Papel-senha-1";

    PgTestDatabase db;
    const tavro::hostdb::DemoSummary summary = pg::generateDemo(db.admin(), options);
    QTemporaryDir dir;
    const tavro::data::Connection lite = tavro::hostdb::openAdmin(dir.filePath("demo.db").toStdString());
    EXPECT_EQ(summary, tavro::hostdb::generateDemo(lite.handle(), options));
    // Two generators that produced nothing would also agree, so the comparison goes on only if
    // there are labels.
    ASSERT_GT(summary.preLabels, 0);

    // Every business table: its rows and the sum of its key.
    tavro::data::Statement tables(lite.handle(),
                                  "SELECT t.name, p.name FROM sqlite_schema t, pragma_table_info(t.name) "
                                  "p WHERE t.type = 'table' AND t.name LIKE 'TAVRO%.%' AND p.pk = 1 "
                                  "AND t.name NOT LIKE 'TAVRO.USUARIO%'");
    // The query above joins each table to the first column of its primary key and leaves out the
    // user tables, which are checked separately below.
    int compared = 0;
    while (tables.step()) {
        const std::string table = std::get<std::string>(tables.column(0));
        const std::string key = std::get<std::string>(tables.column(1));
        SCOPED_TRACE(table);
        // Keys 1, 2 and 3 give "3 6" and an empty table gives "0 0", since coalesce replaces the
        // null sum. SQLite needs the dotted name in quotes; PostgreSQL reads it as schema and
        // table.
        EXPECT_EQ(pgScalar(db.admin(),
                           "SELECT count(*) || ' ' || coalesce(sum(" + key + "), 0) FROM " + lower(table)),
                  liteScalar(lite.handle(), "SELECT count(*) || ' ' || coalesce(sum(" + key +
                                                "), 0) FROM \"" + table + "\""));
        ++compared;
    }
    EXPECT_EQ(compared, 13);

    // Weights, dates, texts and pictures, converted.
    const struct {
        // Each pair must yield identical text. SQLite sums fractional weights in floating point,
        // so they are scaled by 1000 and rounded to whole numbers. It also gets its row order from
        // a subquery, and PostgreSQL's lower-case hex is raised to match hex().
        std::string pg, lite;
    } cases[] = {
        {"SELECT (sum(peso_liquido) * 1000)::bigint || ' ' || (sum(tara) * 1000)::bigint FROM "
         "tavro_pcp.pre_etiqueta",
         "SELECT CAST(round(sum(PESO_LIQUIDO) * 1000) AS INTEGER) || ' ' || CAST(round(sum(TARA) * 1000) AS "
         "INTEGER) "
         "FROM \"TAVRO_PCP.PRE_ETIQUETA\""},
        {"SELECT count(*) FILTER (WHERE amostra = 'S') || ' ' || count(user_separacao_amostra) || ' ' || "
         "to_char(max(data_coleta_amostra), 'YYYY-MM-DD HH24:MI:SS') FROM tavro_pcp.pre_etiqueta",
         "SELECT sum(AMOSTRA = 'S') || ' ' || count(USER_SEPARACAO_AMOSTRA) || ' ' || "
         "max(DATA_COLETA_AMOSTRA) FROM "
         "\"TAVRO_PCP.PRE_ETIQUETA\""},
        {"SELECT string_agg(to_char(data_lote, 'YYYY-MM-DD HH24:MI:SS') || situacao || (peso_limite_lote * "
         "1000)::bigint, "
         "',' ORDER BY id_lote_separacao) FROM tavro_pcp.lote_separacao",
         "SELECT group_concat(DATA_LOTE || SITUACAO || CAST(round(PESO_LIMITE_LOTE * 1000) AS INTEGER), ',') "
         "FROM "
         "(SELECT * FROM \"TAVRO_PCP.LOTE_SEPARACAO\" ORDER BY ID_LOTE_SEPARACAO)"},
        {"SELECT string_agg(razao_social || cnpj || upper(encode(logotipo, 'hex')), ',' ORDER BY "
         "codigo_empresa) "
         "FROM tavro_fis.empresa",
         "SELECT group_concat(RAZAO_SOCIAL || CNPJ || hex(LOGOTIPO), ',') FROM (SELECT * FROM "
         "\"TAVRO_FIS.EMPRESA\" "
         "ORDER BY CODIGO_EMPRESA)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pg);
        EXPECT_EQ(pgScalar(db.admin(), c.pg), liteScalar(lite.handle(), c.lite));
    }

    // The demonstration's user and the application role's password.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT usuario || ' ' || nome FROM tavro.usuario"),
              "PGS_DEMO Usuário de demonstração");
    EXPECT_EQ(pgScalar(db.admin(), "SELECT string_agg(codigo_empresa::text, ',') FROM tavro.usuario_empresa"),
              "1");
    // Reads as the role name followed by the lengths of the hash, 64, and of the salt, 32, with no
    // separator.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT role || length(hash) || length(salt) FROM sys.role_passwords"),
              "TAVRO_USER6432");
    // The database already holds the demonstration, and generating it a second time must throw.
    EXPECT_THROW(pg::generateDemo(db.admin(), options), std::runtime_error);
}
