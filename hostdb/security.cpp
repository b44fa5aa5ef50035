/*
 * Stores and checks the passwords of users and roles, and creates users with their rights.
 * setRolePassword and createUser make digests through digestPassword; logIn and oraSetRole check
 * them through passwordMatches, which repeats the same derivation with the stored salt. Names go
 * through upperName before they are stored or looked up, so both sides meet in trimmed upper case.
 * The outcome lands in the connection's Session: logIn sets its user, oraSetRole its enabled roles
 * and, after them, its privileges. The session must therefore be installed before logIn is called.
 */
#include "security.h"

#include "access.h"
#include "login_backoff.h"
#include "oracle_dialect.h"
#include "oracle_functions.h"
#include "password_digest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QString>

#include <array>

namespace tavro::hostdb {

namespace {

// One text for an unknown name, a user without a hash and a wrong password, so the message does
// not tell them apart.
constexpr std::string_view kLogonDenied = "ORA-01017: invalid username/password; logon denied";
// 16 bytes become 32 hex digits in PASSWORD_SALT; logIn sizes its substitute salt from the same
// constant.
constexpr qsizetype kSaltBytes = 16;

// Collects the differing bits of all bytes instead of stopping at the first mismatch, so the time
// taken does not show how many leading bytes agree. For example 0x41 against 0x43 leaves 0x02 in
// the result, and no later byte can clear it. Only a difference in length returns early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives nothing for NULL and also for a value that is not text, so callers see one "no value"
// case.
std::optional<std::string> textColumn(const data::Statement& statement, int i) {
    const data::SqlValue value = statement.column(i);
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::nullopt;
}

// SET ROLE role IDENTIFIED BY password: the role's password decides; a role kept without a password
// is enabled by anyone. Oracle enables exactly the roles named.
void oraSetRole(sqlite3_context* context, int argc, sqlite3_value** argv) {
    Session& session = sqlfn::sessionOf(context);
    const std::string role = upperName(sqlfn::text(argv[0], session).value_or(""));
    const std::string password = argc > 1 ? sqlfn::text(argv[1], session).value_or("") : "";

    const InternalAccess internal(session);
    data::Statement lookup(sqlite3_context_db_handle(context),
                           "SELECT PASSWORD_HASH, PASSWORD_SALT FROM \"SYS.DBA_ROLES\" WHERE ROLE = ?");
    lookup.bind(1, role);
    if (!lookup.step())
        throw data::DatabaseError("ORA-01919: role '" + role + "' does not exist");
    const auto hash = textColumn(lookup, 0);
    const auto salt = textColumn(lookup, 1);
    if (hash && !passwordMatches(password, *hash, salt.value_or("")))
        throw data::DatabaseError("ORA-01979: missing or invalid password for role '" + role + "'");
    // The assignment replaces the earlier set: enabling A and then B leaves only B. It stands
    // after both checks, so a refused call throws first and leaves the roles as they were.
    session.enabledRoles = {role};
    // Must follow the assignment above, because the session's privileges depend on the roles that
    // are enabled.
    loadPrivileges(sqlite3_context_db_handle(context), session);
    sqlite3_result_null(context);
}

} // namespace

// Trims as well as raising the case: "  maria " becomes "MARIA". A name of blanks only becomes
// empty, which createUser refuses and logIn treats as unknown.
std::string upperName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .trimmed()
        .toUpper()
        .toStdString();
}

// Draws a new salt on each call, so the same password digested twice gives two different pairs;
// hash and salt must be stored together. The iteration count is not part of the result, so
// changing kPasswordIterations makes the digests already stored stop matching.
PasswordDigest digestPassword(std::string_view password) {
    QByteArray salt(kSaltBytes, '\0');
    // bounded(256) yields 0 to 255, so each byte can take its full range.
    for (qsizetype i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = data::pbkdf2Sha256(bytes(password), salt, kPasswordIterations);
    return {hash.toHex().toStdString(), salt.toHex().toStdString()};
}

bool passwordMatches(std::string_view password, const std::string& hashHex, const std::string& saltHex) {
    const QByteArray expected = QByteArray::fromHex(bytes(hashHex));
    const QByteArray actual =
        data::pbkdf2Sha256(bytes(password), QByteArray::fromHex(bytes(saltHex)), kPasswordIterations);
    return constantTimeEquals(actual, expected);
}

void logIn(sqlite3* db, const Credentials& credentials) {
    Session* session = findSession(db);
    if (!session)
        throw data::DatabaseError("the connection is not attached to the host database");
    const std::string user = upperName(credentials.user);
    const InternalAccess internal(*session);
    // After five failures in a row for the name, each try waits longer before it is checked.
    waitBeforeLogin(db, user);
    data::Statement lookup(db,
                           "SELECT PASSWORD_HASH, PASSWORD_SALT FROM \"SYS.DBA_USERS\" WHERE USERNAME = ?");
    lookup.bind(1, user);
    // An empty name skips the query and goes on as an unknown user, through the same derivation
    // and the same refusal.
    const bool known = !user.empty() && lookup.step();
    const auto hash = known ? textColumn(lookup, 0) : std::nullopt;
    const auto salt = known ? textColumn(lookup, 1) : std::nullopt;
    // An unknown user costs as much as a wrong password, so that the answer time tells nothing.
    const bool matches = passwordMatches(credentials.password, hash.value_or(std::string(64, '0')),
                                         salt.value_or(std::string(kSaltBytes * 2, '0')));
    // The look-up's read ends here: the count is written next, and a read left open could not
    // become a write once another process has written meanwhile.
    lookup.reset();
    // The missing hash is tested on its own: a user row without a hash is refused whatever the
    // comparison with the substitute values gave.
    if (!known || !hash || !matches) {
        recordLoginFailure(db, *session, user);
        throw data::DatabaseError(std::string(kLogonDenied), 23 /* SQLITE_AUTH */);
    }
    clearLoginFailures(db, user);
    // Set last, so that an exception in any step before it leaves the session without the new
    // user.
    session->user = user;
}

void registerSecurityFunctions(sqlite3* db, Session& session) {
    // One handler serves both forms; argc tells it whether a password was given. Without one, an
    // empty password is checked against a role that has a hash.
    sqlfn::define(db, data::dialect::kSetRole, 1, false, session, sqlfn::guarded<oraSetRole>);
    sqlfn::define(db, data::dialect::kSetRole, 2, false, session, sqlfn::guarded<oraSetRole>);
}

// Creates the role or changes its password in one statement. Hash and salt are replaced together,
// since the new hash cannot be checked with the old salt.
void setRolePassword(sqlite3* db, const std::string& role, const std::string& password) {
    const PasswordDigest digest = digestPassword(password);
    data::Statement statement(
        db, "INSERT INTO \"SYS.DBA_ROLES\" (ROLE, PASSWORD_HASH, PASSWORD_SALT) VALUES (?, ?, ?) "
            "ON CONFLICT (ROLE) DO UPDATE SET PASSWORD_HASH = excluded.PASSWORD_HASH, "
            "PASSWORD_SALT = excluded.PASSWORD_SALT");
    statement.bind(1, upperName(role));
    statement.bind(2, digest.hash);
    statement.bind(3, digest.salt);
    statement.step();
}

void createUser(sqlite3* db, const std::string& user, const std::string& password,
                const std::string& fullName, const UserRights& rights, const std::vector<int>& companies) {
    const std::string name = upperName(user);
    if (name.empty())
        throw data::DatabaseError("ORA-01935: missing user or role name");
    {
        // Users and roles share one set of names because the privilege tables hold either in the
        // same GRANTEE column. The inner block ends this read before the writes begin.
        data::Statement existing(
            db,
            "SELECT 1 FROM \"SYS.DBA_USERS\" WHERE USERNAME = ?1 UNION ALL SELECT 1 FROM \"SYS.DBA_ROLES\" "
            "WHERE ROLE = ?1");
        existing.bind(1, name);
        if (existing.step())
            throw data::DatabaseError("ORA-01920: user name '" + name +
                                      "' conflicts with another user or role name");
    }
    // The slow derivation runs before the savepoint opens, so no transaction waits for it.
    const PasswordDigest digest = digestPassword(password);
    data::Savepoint transaction(db, "hostdb_create_user");
    {
        data::Statement insert(
            db, "INSERT INTO \"SYS.DBA_USERS\" (USERNAME, PASSWORD_HASH, PASSWORD_SALT, CREATED) "
                "VALUES (?, ?, ?, ora_sysdate())");
        insert.bind(1, name);
        insert.bind(2, digest.hash);
        insert.bind(3, digest.salt);
        insert.step();
    }
    {
        // This row comes before the company rows because USUARIO_EMPRESA references it.
        data::Statement insert(
            db, "INSERT INTO \"TAVRO.USUARIO\" (USUARIO, NOME, NO_INSERT, NO_UPDATE, NO_DELETE) "
                "VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, name);
        // An empty full name is stored as NULL, as Oracle does with empty strings.
        insert.bind(2, fullName.empty() ? data::SqlValue{} : data::SqlValue{fullName});
        insert.bind(3, std::int64_t{rights.noInsert ? 1 : 0});
        insert.bind(4, std::int64_t{rights.noUpdate ? 1 : 0});
        insert.bind(5, std::int64_t{rights.noDelete ? 1 : 0});
        insert.step();
    }
    data::Statement insert(
        db, "INSERT OR IGNORE INTO \"TAVRO.USUARIO_EMPRESA\" (USUARIO, CODIGO_EMPRESA) VALUES (?, ?)");
    // The statement is reset before new values are bound, which SQLite demands after a step.
    // Repeated companies are ignored: {1, 2, 1} stores two rows.
    for (int company : companies) {
        insert.reset();
        insert.bind(1, name);
        insert.bind(2, std::int64_t{company});
        insert.step();
    }
    // A user barred from updates gets no direct grants, even when they are asked for.
    if (rights.grantDirectly && !rights.noUpdate)
        grantModuleWrites(db, name);
    // Reached only when each insert and the grants have succeeded; an exception leaves the
    // function before the release.
    transaction.release();
}

} // namespace tavro::hostdb
