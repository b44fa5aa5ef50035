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

StatementCache::StatementCache(sqlite3* db, std::size_t capacity) : db_(db), capacity_(capacity) {}

Statement StatementCache::take(const std::string& sql) {
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (it->first == sql) {
            Statement statement = std::move(it->second);
            idle_.erase(std::next(it).base());
            return statement;
        }
    }
    return Statement(db_, sql);
}

void StatementCache::give(const std::string& sql, Statement statement) {
    if (capacity_ == 0 || !statement.handle())
        return;
    statement.reset(); // ends its read at once, as finalizing did
    if (idle_.size() >= capacity_)
        idle_.erase(idle_.begin());
    idle_.emplace_back(sql, std::move(statement));
}

void StatementCache::checkSchema() {
    if (!schemaVersion_)
        schemaVersion_.emplace(db_, "PRAGMA schema_version");
    std::int64_t version = -1;
    if (schemaVersion_->step()) {
        const SqlValue value = schemaVersion_->column(0);
        if (const auto* number = std::get_if<std::int64_t>(&value))
            version = *number;
    }
    schemaVersion_->reset();
    if (version != knownVersion_) {
        idle_.clear();
        knownVersion_ = version;
    }
}

void StatementCache::clear() {
    idle_.clear();
    schemaVersion_.reset();
    knownVersion_ = -1;
}

Cursor::Cursor(Statement statement, std::shared_ptr<const Translation> translation,
               std::weak_ptr<StatementCache> cache)
    : translation_(std::move(translation)), statement_(std::move(statement)), cache_(std::move(cache)) {}

Cursor::~Cursor() {
    if (!statement_.handle())
        return;
    if (auto cache = cache_.lock()) {
        std::string sql = sqlite3_sql(statement_.handle());
        cache->give(sql, std::move(statement_));
    }
}

OracleConnection::OracleConnection(sqlite3* db)
    : db_(db), catalog_(db), translator_(catalog_), statements_(std::make_shared<StatementCache>(db)) {}

Statement OracleConnection::prepare(const TranslatedStatement& translated, const Params& params) {
    Statement statement = statements_->take(translated.sql);
    try {
        for (int i = 1; i <= statement.parameterCount(); ++i) {
            std::string name = statement.parameterName(i);
            std::string_view bare = name.empty() ? std::string_view() : std::string_view(name).substr(1);
            const SqlValue* value = findParam(params, bare);
            if (!value)
                throw DatabaseError("ORA-01008: not all variables bound (" + name + ")");
            statement.bind(i, oracleValue(*value));
        }
    } catch (...) {
        statements_->give(translated.sql, std::move(statement));
        throw;
    }
    return statement;
}

Cursor OracleConnection::open(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    if (translation->kind != Translation::Kind::Query || translation->statements.size() != 1)
        throw DatabaseError("the statement is not a query");
    statements_->checkSchema();
    Statement statement = prepare(translation->statements.front(), params);
    return Cursor(std::move(statement), std::move(translation), statements_);
}

int OracleConnection::execute(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    statements_->checkSchema();
    auto run = [&](const TranslatedStatement& translated) {
        Statement statement = prepare(translated, params);
        // Kept for the next run, unless the text carries a secret (SET ROLE).
        struct GiveBack {
            StatementCache& cache;
            const std::string& sql;
            Statement& statement;
            bool keep;
            ~GiveBack() {
                if (keep)
                    cache.give(sql, std::move(statement));
            }
        } giveBack{*statements_, translated.sql, statement, translation->cacheable};
        while (statement.step()) {
        }
        // A procedure call is a query: the count SQLite keeps is still the last DML statement's.
        return statement.readOnly() ? 0 : sqlite3_changes(db_);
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
