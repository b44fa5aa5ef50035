/*
 * Makes SQLite keep the limits that the declared Oracle column types promise, which it does not
 * enforce itself. businessTables reads the tables and their types back from the schema, and the
 * functions after it turn them into trigger text. BEFORE triggers call the ora_check_ functions
 * and refuse a bad value; AFTER triggers round real numbers to the column's scale. The check
 * functions belong to a connection, so each connection that writes to these tables must call
 * registerValueRuleFunctions, or the triggers fail. The insert triggers can also be dropped and
 * created again on their own.
 */
#include "value_rules.h"

#include "access.h"
#include "sqlite_db.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

namespace tavro::hostdb {

namespace {

// A column as its declared type describes it. Kind::Other means that no rule applies: neither a
// check nor a rounding is written for it.
struct Column {
    std::string name;
    enum class Kind { Other, Number, Text, Date } kind = Kind::Other;
    int size = 0;  // precision, or length in characters
    int scale = 0; // decimals of a number
    bool key = false;
};

struct Table {
    std::string name; // "SCHEMA.TABLE"
    std::vector<Column> columns;
};

// Makes an SQL identifier, doubling each quote inside it: A"B becomes "A""B". Table and column
// names taken from the schema pass through here before they enter trigger text.
std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The counterpart of quoted for string values: O'X becomes 'O''X'.
std::string literal(std::string_view text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Sorts a declared type into a kind by matching the whole text, ignoring case. NUMBER(15,2) gives
// size 15 and scale 2, NUMBER(7) gives scale 0. A plain NUMBER without a precision matches nothing
// and stays Other, so it is neither checked nor rounded. The expressions are static because they
// are costly to build and this runs for each column.
Column readColumn(const std::string& name, const std::string& type, bool key) {
    static const std::regex number(R"(^\s*NUMBER\s*\(\s*(\d+)\s*(?:,\s*(-?\d+)\s*)?\)\s*$)",
                                   std::regex::icase);
    static const std::regex text(
        R"(^\s*(?:VARCHAR2|VARCHAR|CHAR|NCHAR|NVARCHAR2)\s*\(\s*(\d+)\s*(?:CHAR|BYTE)?\s*\)\s*$)",
        std::regex::icase);
    static const std::regex date(R"(^\s*DATE\s*$)", std::regex::icase);
    Column column{name, Column::Kind::Other, 0, 0, key};
    std::smatch match;
    if (std::regex_match(type, match, number)) {
        column.kind = Column::Kind::Number;
        column.size = std::stoi(match[1].str());
        column.scale = match[2].matched ? std::stoi(match[2].str()) : 0;
    } else if (std::regex_match(type, match, text)) {
        column.kind = Column::Kind::Text;
        column.size = std::stoi(match[1].str());
    } else if (std::regex_match(type, date)) {
        column.kind = Column::Kind::Date;
    }
    return column;
}

// Collects everything in memory before returning, so no schema query is open while the callers
// create or drop triggers.
std::vector<Table> businessTables(sqlite3* db) {
    std::vector<Table> tables;
    data::Statement names(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (names.step()) {
        const std::string name = std::get<std::string>(names.column(0));
        const std::size_t dot = name.find('.');
        // A table without a dot in its name belongs to no schema, DUAL for example, and gets no
        // rules.
        if (dot == std::string::npos)
            continue;
        const std::string schema = name.substr(0, dot);
        bool business = false;
        for (std::string_view s : kBusinessSchemas)
            business = business || schema == s;
        if (business)
            tables.push_back({name, {}});
    }
    for (Table& table : tables) {
        data::Statement info(db, "SELECT name, type, pk FROM pragma_table_info(?)");
        info.bind(1, table.name);
        while (info.step()) {
            const data::SqlValue pk = info.column(2);
            table.columns.push_back(readColumn(std::get<std::string>(info.column(0)),
                                               std::get<std::string>(info.column(1)),
                                               std::get<std::int64_t>(pk) > 0));
        }
    }
    return tables;
}

// Puts the marker after the schema: table "TAVRO_PCP.ITEM" with suffix VALORES_BI gives
// "TAVRO_PCP.TRG_ITEM_VALORES_BI". dropInsertValueRules finds the triggers again through this same
// name, so a change here leaves the existing ones behind.
std::string triggerName(const Table& table, std::string_view suffix) {
    const std::size_t dot = table.name.find('.');
    return quoted(table.name.substr(0, dot) + ".TRG_" + table.name.substr(dot + 1) + "_" +
                  std::string(suffix));
}

// SELECT ora_check_...(NEW.column, ...), ... for the columns with a rule; empty when none has one.
std::string checks(const Table& table) {
    const std::size_t dot = table.name.find('.');
    const std::string owner = literal(table.name.substr(0, dot));
    const std::string name = literal(table.name.substr(dot + 1));
    std::string calls;
    for (const Column& c : table.columns) {
        if (c.kind == Column::Kind::Other)
            continue;
        // The separator is added only after columns of kind Other have been skipped, so the list
        // gets no stray comma.
        calls += calls.empty() ? "" : ", ";
        if (c.kind == Column::Kind::Number)
            calls += "ora_check_number(NEW." + quoted(c.name) + ", " + std::to_string(c.size) + ", " +
                     std::to_string(c.scale) + ")";
        else if (c.kind == Column::Kind::Date)
            calls += "ora_check_date(NEW." + quoted(c.name) + ")";
        else
            calls += "ora_check_length(NEW." + quoted(c.name) + ", " + std::to_string(c.size) + ", " + owner +
                     ", " + name + ", " + literal(c.name) + ")";
    }
    return calls.empty() ? "" : "SELECT " + calls + ";";
}

// The result points into table.columns and is valid only while the table lives unchanged.
std::vector<const Column*> scaled(const Table& table) {
    std::vector<const Column*> out;
    for (const Column& c : table.columns)
        if (c.kind == Column::Kind::Number)
            out.push_back(&c);
    return out;
}

// The prefix is "NEW.", "OLD." or empty for the row being updated; scale 2 gives
// round(NEW."VALOR", 2).
std::string rounded(const Column& c, std::string_view prefix) {
    const std::string value = std::string(prefix) + quoted(c.name);
    return "round(" + value + ", " + std::to_string(c.scale) + ")";
}

// The triggers of one table: the checks, and the rounding after an insert or update.
std::vector<std::string> insertRules(const Table& table) {
    std::vector<std::string> sql;
    const std::string check = checks(table);
    if (!check.empty())
        sql.push_back("CREATE TRIGGER " + triggerName(table, "VALORES_BI") + " BEFORE INSERT ON " +
                      quoted(table.name) + " BEGIN " + check + " END;");
    return sql;
}

// Writes the condition and body that both rounding triggers share. The condition lets the trigger
// run only when a real value differs from its rounded form, so the update it makes does not lead
// to a further one. Integers and NULLs keep their value and type through the ELSE branch. The list
// of numbers must not be empty and the table needs a key, or the text would have an empty WHEN or
// WHERE.
std::string roundingUpdate(const Table& table, const std::vector<const Column*>& numbers) {
    std::string set, where, when;
    for (const Column* c : numbers) {
        set += (set.empty() ? "" : ", ") + quoted(c->name) + " = CASE WHEN typeof(" + quoted(c->name) +
               ") = 'real' THEN " + rounded(*c, "") + " ELSE " + quoted(c->name) + " END";
        when += (when.empty() ? "" : " OR ") + std::string("(typeof(NEW.") + quoted(c->name) +
                ") = 'real' AND NEW." + quoted(c->name) + " <> " + rounded(*c, "NEW.") + ")";
    }
    // NEW holds the row as it was just stored, before rounding, so the key still finds it even
    // when a key column is itself rounded.
    for (const Column& c : table.columns)
        if (c.key)
            where += (where.empty() ? "" : " AND ") + quoted(c.name) + " = NEW." + quoted(c.name);
    return "WHEN " + when + " BEGIN UPDATE " + quoted(table.name) + " SET " + set + " WHERE " + where +
           "; END;";
}

std::vector<std::string> roundingRules(const Table& table) {
    std::vector<std::string> sql;
    const auto numbers = scaled(table);
    bool hasKey = false;
    for (const Column& c : table.columns)
        hasKey = hasKey || c.key;
    // Without a primary key the trigger could not single out the row it has to round, so such a
    // table gets the checks only.
    if (numbers.empty() || !hasKey)
        return sql;
    std::string columns;
    for (const Column* c : numbers)
        columns += (columns.empty() ? "" : ", ") + quoted(c->name);
    const std::string body = roundingUpdate(table, numbers);
    sql.push_back("CREATE TRIGGER " + triggerName(table, "ESCALA_AI") + " AFTER INSERT ON " +
                  quoted(table.name) + " " + body);
    // Limited to the number columns: an update that sets none of them does not fire it.
    sql.push_back("CREATE TRIGGER " + triggerName(table, "ESCALA_AU") + " AFTER UPDATE OF " + columns +
                  " ON " + quoted(table.name) + " " + body);
    return sql;
}

// The trigger names no columns, so each update checks the whole new row, including values that the
// statement leaves alone.
std::vector<std::string> updateRules(const Table& table) {
    std::vector<std::string> sql;
    const std::string check = checks(table);
    if (!check.empty())
        sql.push_back("CREATE TRIGGER " + triggerName(table, "VALORES_BU") + " BEFORE UPDATE ON " +
                      quoted(table.name) + " BEGIN " + check + " END;");
    return sql;
}

void run(sqlite3* db, const std::vector<std::string>& statements) {
    const data::Connection connection = data::Connection::borrow(db);
    for (const std::string& sql : statements)
        connection.exec(sql);
}

// ---- the functions the triggers call ---------------------------------------------------------

void fail(sqlite3_context* context, const std::string& message) {
    // The length -1 makes SQLite read up to the terminating zero. It keeps its own copy, so the
    // message may be a temporary.
    sqlite3_result_error(context, message.c_str(), -1);
}

// ora_check_number(value, precision, scale)
void checkNumber(sqlite3_context* context, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text and binary values are refused here, not converted.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        fail(context, "ORA-01722: invalid number");
        return;
    }
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const double value = sqlite3_value_double(argv[0]);
    if (!std::isfinite(value)) {
        fail(context, "ORA-01426: numeric overflow");
        return;
    }
    const double factor = std::pow(10.0, scale);
    // Rounds before the limit is tested, as Oracle does. For NUMBER(5,2) the limit is 10^(5-2) =
    // 1000: 999.994 becomes 999.99 and passes, 999.996 becomes 1000 and is refused. The rounded
    // value serves the test only; storing it is left to the rounding triggers.
    const double round = std::round(value * factor) / factor;
    if (std::fabs(round) >= std::pow(10.0, precision - scale)) {
        fail(context, "ORA-01438: value larger than specified precision allowed for this column");
        return;
    }
    sqlite3_result_null(context);
}

// ora_check_date(value): a date is kept as its ISO text (which the translation makes of every text
// it assigns); a number or a binary value is no date, as Oracle says.
void checkDate(sqlite3_context* context, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        fail(context, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
        return;
    case SQLITE_BLOB:
        fail(context, "ORA-00932: inconsistent datatypes: expected DATE got BINARY");
        return;
    // NULL and text of whatever form pass; the text is not examined here.
    default:
        sqlite3_result_null(context);
    }
}

// ora_check_length(value, length, owner, table, column)
void checkLength(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count, so that the count belongs to the UTF-8 form. A
    // number is measured by the text it converts to.
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    std::int64_t characters = 0;
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes (binary 10xxxxxx).
    // "AÇÃO" has 6 bytes and counts as 4.
    for (int i = 0; i < bytes; ++i)
        if ((text[i] & 0xC0) != 0x80)
            ++characters;
    const std::int64_t maximum = sqlite3_value_int64(argv[1]);
    if (characters > maximum) {
        auto name = [&](int i) {
            const auto* t = sqlite3_value_text(argv[i]);
            return std::string("\"") + (t ? reinterpret_cast<const char*>(t) : "") + "\"";
        };
        fail(context, "ORA-12899: value too large for column " + name(2) + "." + name(3) + "." + name(4) +
                          " (actual: " + std::to_string(characters) +
                          ", maximum: " + std::to_string(maximum) + ")");
        return;
    }
    sqlite3_result_null(context);
}

} // namespace

// The argument counts 3, 5 and 1 must match the calls that checks() writes. The functions are
// marked deterministic because their result depends on the arguments alone.
void registerValueRuleFunctions(sqlite3* db) {
    data::check(db, sqlite3_create_function_v2(db, "ora_check_number", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                               nullptr, checkNumber, nullptr, nullptr, nullptr));
    data::check(db, sqlite3_create_function_v2(db, "ora_check_length", 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                               nullptr, checkLength, nullptr, nullptr, nullptr));
    data::check(db, sqlite3_create_function_v2(db, "ora_check_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                               nullptr, checkDate, nullptr, nullptr, nullptr));
}

// Meant for tables without these triggers: the statements have no IF NOT EXISTS, so SQLite refuses
// a name that is already there.
void createValueRules(sqlite3* db) {
    for (const Table& table : businessTables(db)) {
        run(db, insertRules(table));
        run(db, updateRules(table));
        run(db, roundingRules(table));
    }
}

// Leaves the update triggers in place. Rows inserted until createInsertValueRules runs are neither
// checked nor rounded, and that call does not go back over them.
void dropInsertValueRules(sqlite3* db) {
    for (const Table& table : businessTables(db))
        for (std::string_view suffix : {"VALORES_BI", "ESCALA_AI"})
            data::Connection::borrow(db).exec("DROP TRIGGER IF EXISTS " + triggerName(table, suffix));
}

void createInsertValueRules(sqlite3* db) {
    for (const Table& table : businessTables(db)) {
        run(db, insertRules(table));
        // roundingRules returns the insert and the update trigger. The update one was not dropped
        // and would clash with itself, so the trigger name, with its closing quote, picks out the
        // insert one.
        for (const std::string& sql : roundingRules(table))
            if (sql.find("_ESCALA_AI\"") != std::string::npos)
                data::Connection::borrow(db).exec(sql);
    }
}

// Builds a trigger condition that holds when an update changed nothing beyond rounding numbers to
// their scale. With scale 2, OLD 1.239 and NEW 1.24 satisfy it, NEW 1.25 does not; an update that
// changes nothing in a row already rounded satisfies it too. The name must be the full
// "SCHEMA.TABLE", written exactly as stored.
std::string onlyRoundingCondition(sqlite3* db, const std::string& name) {
    for (const Table& table : businessTables(db)) {
        if (table.name != name)
            continue;
        std::string condition;
        for (const Column& c : table.columns) {
            condition += condition.empty() ? "" : " AND ";
            // IS instead of = makes two NULLs count as equal; with = one NULL column would keep
            // the whole condition from being true.
            if (c.kind == Column::Kind::Number)
                condition += "NEW." + quoted(c.name) + " IS " + rounded(c, "OLD.");
            else
                condition += "NEW." + quoted(c.name) + " IS OLD." + quoted(c.name);
        }
        return condition.empty() ? "0" : condition;
    }
    throw data::DatabaseError("no business table " + name);
}

} // namespace tavro::hostdb
