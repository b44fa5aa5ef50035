/*
 * Takes statements in Oracle's SQL, has the translator turn them into one or more statements for
 * the host database, and runs those on the host connection. Queries go through open, which hands
 * back a cursor; everything else goes through execute. On PostgreSQL, password changes and role
 * switches leave that path and use calls of their own on the connection.
 */
#include "oracle_connection.h"

#include "pg_db.h"

#include <algorithm>
#include <stdexcept>

namespace tavro::data {

OracleConnection::OracleConnection(sqlite3* db) : OracleConnection(std::make_unique<SqliteConnection>(db)) {}

// The translator is built from host_, so host_ has to be declared before translator_ in the class.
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
    // A cursor reads the rows of one statement, so a translation into several is refused.
    if (translation->kind != Translation::Kind::Query || translation->statements.size() != 1)
        throw DatabaseError("the statement is not a query");
    auto rows = host_->open(translation->statements.front(), params);
    return Cursor(std::move(rows), std::move(translation));
}

// SET ROLE on PostgreSQL: the server proves the role's password by a challenge, so the password
// stays on this side; when it holds, the session takes the role.
int OracleConnection::setRole(const Translation& translation) {
    const TranslatedStatement& translated = translation.statements.front();
    // Literals are collected from the first parenthesis on: the role first, then its password if
    // one was given. With none, nothing is changed and the result is 0.
    const std::size_t open = translated.sql.find('(');
    auto literals =
        open == std::string::npos ? std::vector<std::string>() : quotedLiterals(translated.sql.substr(open));
    if (literals.empty())
        return 0;
    // The cast is unchecked and relies on execute calling this for a PostgreSQL target only.
    auto& pg = static_cast<PgConnection&>(*host_);
    try {
        pg.enableRole(literals[0], literals.size() > 1 ? &literals[1] : nullptr);
    } catch (...) {
        // Both the failing and the normal way out overwrite the literals with zeros before they
        // are freed.
        for (std::string& literal : literals)
            std::fill(literal.begin(), literal.end(), '\0');
        throw;
    }
    for (std::string& literal : literals)
        std::fill(literal.begin(), literal.end(), '\0');
    return 0;
}

int OracleConnection::execute(std::string_view oracleSql, const Params& params) {
    if (host_->target() == SqlTarget::Postgres) {
        // Tested before translation, so a password change goes to setLoginPassword and never
        // reaches the translator.
        if (auto change = parseAlterUserPassword(oracleSql)) {
            auto wipe = [&change] { std::fill(change->password.begin(), change->password.end(), '\0'); };
            try {
                static_cast<PgConnection&>(*host_).setLoginPassword(change->user, change->password);
            } catch (...) {
                wipe();
                throw;
            }
            wipe();
            return 0;
        }
    }
    auto translation = translator_.translate(oracleSql);
    if (translation->kind == Translation::Kind::SetRole && host_->target() == SqlTarget::Postgres)
        return setRole(*translation);
    if (translation->kind != Translation::Kind::Block) {
        int changes = 0;
        // Each count overwrites the one before, so a data change made of several statements
        // reports the last one's rows.
        for (const auto& translated : translation->statements)
            changes = host_->execute(translated, params, translation->cacheable);
        return translation->kind == Translation::Kind::Dml ? changes : 0;
    }
    // The statements of a block stand or fall together: an exception skips release(), and the
    // destructor rolls back. Here the counts are added up.
    HostSavepoint block(*host_, "oracle_block");
    int changes = 0;
    for (const auto& translated : translation->statements)
        changes += host_->execute(translated, params, translation->cacheable);
    block.release();
    return changes;
}

} // namespace tavro::data
