#include "oracle_connection.h"

#include "pg_db.h"

#include <stdexcept>

namespace tavro::data {

OracleConnection::OracleConnection(sqlite3* db) : OracleConnection(std::make_unique<SqliteConnection>(db)) {}

OracleConnection::OracleConnection(std::unique_ptr<HostConnection> host)
    : host_(std::move(host)), translator_(host_->catalog(), host_->target()) {}

OracleConnection::~OracleConnection() = default;

StatementCache& OracleConnection::statements() {
    auto* sqlite = dynamic_cast<SqliteConnection*>(host_.get());
    if (!sqlite)
        throw std::logic_error("the statement cache belongs to a SQLite connection");
    return sqlite->statements();
}

Cursor OracleConnection::open(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    if (translation->kind != Translation::Kind::Query || translation->statements.size() != 1)
        throw DatabaseError("the statement is not a query");
    auto rows = host_->open(translation->statements.front(), params);
    return Cursor(std::move(rows), std::move(translation));
}

// SET ROLE on PostgreSQL: the role's password is checked by the server function; when it holds,
// the session takes the role itself (the server has no password-protected roles).
int OracleConnection::setRole(const Translation& translation) {
    // The role and its password reach the server as bound values, never in the statement's text,
    // which the server may show to others (pg_stat_activity) or write to its log.
    const TranslatedStatement& translated = translation.statements.front();
    const std::size_t open = translated.sql.find('(');
    const auto literals =
        open == std::string::npos ? std::vector<std::string>() : quotedLiterals(translated.sql.substr(open));
    if (literals.empty())
        return 0;
    const bool withPassword = literals.size() > 1;
    const TranslatedStatement check{withPassword ? "SELECT ora_set_role($1, $2)" : "SELECT ora_set_role($1)",
                                    withPassword ? std::vector<std::string>{"ROLE", "PASSWORD"}
                                                 : std::vector<std::string>{"ROLE"}};
    Params bound{{"ROLE", literals[0]}};
    if (withPassword)
        bound.emplace_back("PASSWORD", literals[1]);
    auto& pg = static_cast<PgConnection&>(*host_);
    if (pg.checkRole(check, bound))
        pg.setRole(literals[0]);
    return 0;
}

int OracleConnection::execute(std::string_view oracleSql, const Params& params) {
    auto translation = translator_.translate(oracleSql);
    if (translation->kind == Translation::Kind::SetRole && host_->target() == SqlTarget::Postgres)
        return setRole(*translation);
    if (translation->kind != Translation::Kind::Block) {
        int changes = 0;
        for (const auto& translated : translation->statements)
            changes = host_->execute(translated, params, translation->cacheable);
        return translation->kind == Translation::Kind::Dml ? changes : 0;
    }
    HostSavepoint block(*host_, "oracle_block");
    int changes = 0;
    for (const auto& translated : translation->statements)
        changes += host_->execute(translated, params, translation->cacheable);
    block.release();
    return changes;
}

} // namespace tavro::data
