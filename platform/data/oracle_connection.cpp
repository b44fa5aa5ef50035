#include "oracle_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace tavro::data {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

const SqlValue* findParam(const Params& params, std::string_view name) {
    for (const auto& [key, value] : params)
        if (sameName(key, name))
            return &value;
    return nullptr;
}

SqlValue oracleValue(const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value); text && text->empty())
        return std::monostate{};
    return value;
}

} // namespace

Cursor::Cursor(Statement statement, std::shared_ptr<const Translation> translation)
    : translation_(std::move(translation)), statement_(std::move(statement)) {}

OracleConnection::OracleConnection(sqlite3* db) : db_(db), catalog_(db), translator_(catalog_) {}

Statement OracleConnection::prepare(const TranslatedStatement& translated, const Params& params) {
    Statement statement(db_, translated.sql);
    for (int i = 1; i <= statement.parameterCount(); ++i) {
        std::string name = statement.parameterName(i);
        std::string_view bare = name.empty() ? std::string_view() : std::string_view(name).substr(1);
        const SqlValue* value = findParam(params, bare);
        if (!value)
            throw DatabaseError("ORA-01008: not all variables bound (" + name + ")");
        statement.bind(i, oracleValue(*value));
    }
    return statement;
}

Cursor OracleConnection::open(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    if (translation->kind != Translation::Kind::Query || translation->statements.size() != 1)
        throw DatabaseError("the statement is not a query");
    Statement statement = prepare(translation->statements.front(), params);
    return Cursor(std::move(statement), std::move(translation));
}

int OracleConnection::execute(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    auto run = [&](const TranslatedStatement& translated) {
        Statement statement = prepare(translated, params);
        while (statement.step()) {
        }
        return sqlite3_changes(db_);
    };
    if (translation->kind != Translation::Kind::Block) {
        int changes = 0;
        for (const auto& translated : translation->statements)
            changes = run(translated);
        return translation->kind == Translation::Kind::Dml ? changes : 0;
    }
    Savepoint block(db_, "oracle_block");
    int changes = 0;
    for (const auto& translated : translation->statements)
        changes += run(translated);
    block.release();
    return changes;
}

} // namespace tavro::data
