#pragma once
// Translation of the module's Oracle statements into the statements of a host database (SQLite, or
// PostgreSQL). A tokenizer feeds a pipeline of small named rewrites over tokens and over a parsed form of
// each SELECT, the same for every host database; one generator per host database writes the final text. The
// result is cached per target and statement text. A construct that cannot be translated faithfully raises
// TranslationError naming it; nothing else is ever run in its place.

#include "sql_errors.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro::data {

struct RoutineInfo {
    // The function that implements the routine, written verbatim into the statement: a SQLite
    // function ("tavro_pkg_tavro_get_empresa") or a schema-qualified PostgreSQL one
    // ("tavro.pkg_tavro_get_empresa").
    std::string sqlName;
    bool isFunction = true;
};

// The stored routines of a database by the names a statement may call them by: OWNER.PACKAGE.NAME
// and PACKAGE.NAME for a package's routine, OWNER.NAME for a stand-alone one (all upper case).
class RoutineIndex {
public:
    // `package` empty: a stand-alone routine.
    void add(const std::string& owner, const std::string& package, const std::string& name,
             const RoutineInfo& info);
    std::optional<RoutineInfo> find(std::string_view schema, std::string_view package,
                                    std::string_view name) const;
    void clear();

private:
    std::unordered_map<std::string, RoutineInfo> packaged_;
    std::unordered_map<std::string, RoutineInfo> anySchema_;
    std::unordered_map<std::string, RoutineInfo> standAlone_;
};

enum class ColumnKind { Unknown, Number, Date, Text, Blob };

// What the translation needs to know of the database it translates for.
class Catalog {
public:
    virtual ~Catalog() = default;
    // Upper-case schema name ("TAVRO_PCP").
    virtual bool isSchema(std::string_view schema) const;
    // A stored routine: schema.package.name, package.name (schema empty) or schema.name (package
    // empty, a stand-alone routine). All names upper case.
    virtual std::optional<RoutineInfo> routine(std::string_view schema, std::string_view package,
                                               std::string_view name) const = 0;
    // Kind of a column of a table given as its SQLite name ("TAVRO_PCP.LOTE_SEPARACAO"); upper case.
    virtual ColumnKind columnKind(std::string_view table, std::string_view column) const = 0;
};

// The host database a translation is written for.
enum class SqlTarget { Sqlite, Postgres };

struct TranslatedStatement {
    // The host database's text. SQLite: parameters written ":NAME" (upper case); PostgreSQL:
    // parameters written "$k", bound from parameters[k - 1].
    std::string sql;
    std::vector<std::string> parameters; // distinct upper-case names without ':' in order of first use
};

struct Translation {
    enum class Kind { Query, Dml, Block, SetRole, Other };
    Kind kind = Kind::Other;
    // One statement, except for an anonymous block: one per statement of the block, run in order
    // inside a savepoint so that a failing block changes nothing.
    std::vector<TranslatedStatement> statements;
    // False for statements that carry a secret (SET ROLE): they are never kept in the cache.
    bool cacheable = true;
};

// The statement with every secret after IDENTIFIED BY (SET ROLE, ALTER USER, CREATE USER) replaced
// by asterisks, for showing or logging it.
std::string maskSecrets(std::string_view sql);

// ALTER USER user IDENTIFIED BY password: the user (upper case unless quoted) and the password;
// nullopt for any other statement.
struct UserPassword {
    std::string user;
    std::string password;
};
std::optional<UserPassword> parseAlterUserPassword(std::string_view sql);

class Translator {
public:
    explicit Translator(const Catalog& catalog, SqlTarget target = SqlTarget::Sqlite,
                        std::size_t cacheCapacity = 1024);

    SqlTarget target() const { return target_; }

    // Translates one Oracle statement (a trailing ';' or '/' line is accepted). Cached per target
    // and text.
    std::shared_ptr<const Translation> translate(std::string_view oracleSql);
    // The same without the cache (benchmarks measure both).
    Translation translateUncached(std::string_view oracleSql) const;

    std::size_t cacheSize() const;
    void clearCache();

private:
    const Catalog& catalog_;
    SqlTarget target_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<std::string> lru_;
    std::unordered_map<std::string,
                       std::pair<std::shared_ptr<const Translation>, std::list<std::string>::iterator>>
        cache_;
};

} // namespace tavro::data
