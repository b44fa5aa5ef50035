/*
 * Runs translated statements on a PostgreSQL session through libpq and gives results and errors
 * back in Oracle's terms. A statement passes through run(), which makes sure of the session and
 * wraps the work in a savepoint when a transaction is open; runOnce() then binds the values and
 * check() turns a failed result into a DatabaseError. A lost session is made again only if a
 * session setup is known. The transaction that was open stays marked as lost until the caller
 * begins, commits or rolls back. The cursor decodes values from a result that is already complete
 * on the client.
 */
#include "pg_db.h"

#include "password_digest.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tavro::data {

namespace {

// The server's type numbers (pg_type.oid) the data layer tells apart.
constexpr Oid kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string trimmed(const char* text) {
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A null result and an absent field both read as "", so callers can compare the answer without
// testing for null.
std::string field(const PGresult* result, int code) {
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    return value ? value : "";
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first word of a statement, upper case ("DELETE").
std::string firstWord(std::string_view sql) {
    std::size_t begin = 0;
    while (begin < sql.size() && !std::isalpha(static_cast<unsigned char>(sql[begin])))
        ++begin;
    std::size_t end = begin;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end])))
        ++end;
    return upper(sql.substr(begin, end - begin));
}

// "(SCHEMA.NAME)" of a constraint.
std::string constraintOf(const PGresult* result) {
    // Constraint lote_pk in schema tavro_pcp becomes "(TAVRO_PCP.LOTE_PK)"; without a schema only
    // the name stands in the brackets.
    const std::string schema = field(result, PG_DIAG_SCHEMA_NAME);
    const std::string name = upper(field(result, PG_DIAG_CONSTRAINT_NAME));
    return "(" + (schema.empty() ? name : upper(schema) + "." + name) + ")";
}

// Joins the parts the server reported, as in "TAVRO_PCP"."LOTE"."ID". Missing parts are left out,
// and with none the text is empty, which oracleMessage() tests for.
std::string quotedColumn(const PGresult* result) {
    std::string out;
    for (int code : {PG_DIAG_SCHEMA_NAME, PG_DIAG_TABLE_NAME, PG_DIAG_COLUMN_NAME}) {
        const std::string name = field(result, code);
        if (name.empty())
            continue;
        out += (out.empty() ? "\"" : ".\"") + upper(name) + "\"";
    }
    return out;
}

// The size in "value too long for type character varying(20)".
std::string maximumOf(const std::string& message) {
    // The last pair of brackets counts. "character varying(20)" gives "20"; "numeric(10,2)" gives
    // nothing, because the comma is no digit.
    const std::size_t open = message.rfind('(');
    const std::size_t close = message.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1)
        return {};
    const std::string digits = message.substr(open + 1, close - open - 1);
    return digits.find_first_not_of("0123456789") == std::string::npos ? digits : std::string();
}

// The check for a bare PGconn, used by pgQuery(): it only raises the error, while
// PgConnection::check() also deals with a lost session. A null result carries no error fields, so
// the message comes from the connection.
void checkResult(PGconn* connection, const PGresult* result, std::string_view statement) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return;
    if (!result)
        throw DatabaseError(trimmed(PQerrorMessage(connection)));
    throw DatabaseError(oracleMessage(result, statement));
}

std::string numberText(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // to_chars writes the shortest text that reads back as the same double, with a '.' in any
    // locale, so 0.1 is sent as "0.1". The buffer is larger than any such text.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Types not listed, such as interval or json, become Other: their values are read as text and they
// have no declared type.
PgCursor::Kind kindOf(Oid type) {
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return PgCursor::Kind::Integer;
    case kNumeric:
        return PgCursor::Kind::Numeric;
    case kFloat4:
    case kFloat8:
        return PgCursor::Kind::Real;
    case kTimestamp:
    case kTimestampTz:
        return PgCursor::Kind::Timestamp;
    case kDate:
        return PgCursor::Kind::Date;
    case kBool:
        return PgCursor::Kind::Boolean;
    case kBytea:
        return PgCursor::Kind::Bytea;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kChar:
        return PgCursor::Kind::Text;
    default:
        return PgCursor::Kind::Other;
    }
}

// A name the server folded to lower case: upper-cased as Oracle names it, unless the statement
// asked for exactly that name by quoting it.
std::string resultName(const char* name, std::string_view sql) {
    std::string text = name ? name : "";
    bool letter = false;
    for (char c : text) {
        // lote_id is folded to LOTE_ID. A name with a capital or a character such as '?' cannot be
        // a plain folded name, so "Total" and "?column?" are returned unchanged.
        if (c >= 'a' && c <= 'z')
            letter = true;
        else if (!((c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#'))
            return text;
    }
    if (!letter || sql.find("\"" + text + "\"") != std::string_view::npos)
        return text;
    return upper(text);
}

// The server writes numbers with a '.', whatever the workstation's locale (strtod would follow it).
double realOf(const char* text, int length) {
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

SqlValue integerOrReal(const char* text, int length) {
    const char* end = text + length;
    std::int64_t integer = 0;
    // "12" is read to its end and stays an integer. "12.5" stops at the '.' and, its fraction not
    // being zeros, is read again as a double. A number beyond 64 bits fails here and becomes a
    // double too, with a double's precision.
    auto [stop, ec] = std::from_chars(text, end, integer);
    if (ec == std::errc() && stop == end)
        return integer;
    // "12.000" is integral too.
    if (ec == std::errc() && stop != end && *stop == '.' &&
        std::all_of(stop + 1, end, [](char c) { return c == '0'; }))
        return integer;
    return realOf(text, length);
}

std::atomic<std::uint64_t> preparedNumber{0};

// Whether a failed call lost the connection: libpq saw it close, or the server ended the session
// (terminated, shutting down) or the link failed.
bool connectionGone(PGconn* conn, const PGresult* result) {
    if (PQstatus(conn) == CONNECTION_BAD)
        return true;
    // A session ended by the server can deliver its last error while libpq still shows the
    // connection as good, so the status alone is not enough. A null result gives an empty state
    // and matches none of these.
    const std::string state = field(result, PG_DIAG_SQLSTATE);
    return state == "57P01" || state == "57P02" || state == "57P03" || startsWith(state, "08");
}

// The first line of libpq's message, without its "connection to server at ... failed: ".
std::string connectionReason(const char* message) {
    std::string reason = trimmed(message);
    const std::size_t line = reason.find('\n');
    if (line != std::string::npos)
        reason.erase(line);
    // The text is cut to its first line before this search, so a "failed: " on a later line does
    // not count. 8 is the length of that phrase: "... port 5432 failed: Connection refused" leaves
    // "Connection refused".
    const std::size_t failed = reason.find("failed: ");
    if (failed != std::string::npos)
        reason.erase(0, failed + 8);
    return reason.empty() ? "no answer" : reason;
}

std::string serverAddress(PGconn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    return std::string(host != nullptr && *host != '\0' ? host : "localhost") + ":" +
           (port != nullptr && *port != '\0' ? port : "5432");
}

} // namespace

void PgResultDeleter::operator()(PGresult* result) const noexcept {
    PQclear(result);
}

// Maps the server's SQLSTATE to the Oracle message callers expect. The order matters: a text that
// already begins with "ORA-" is passed on before the state is looked at, and a state not listed
// keeps the server's own words.
std::string oracleMessage(const PGresult* result, std::string_view statement) {
    std::string message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    if (message.empty())
        message = trimmed(result ? PQresultErrorMessage(result) : nullptr);
    if (startsWith(message, "ORA-"))
        return message;
    const std::string state = field(result, PG_DIAG_SQLSTATE);
    if (state == "23505")
        return "ORA-00001: unique constraint " + constraintOf(result) + " violated";
    // Both sides of a foreign key share this state. "insert or update on table ..." gives
    // ORA-02291 and "update or delete on table ..." gives ORA-02292. When the message starts with
    // neither, as in another language, a DELETE counts as the child side and the rest as the
    // parent side.
    if (state == "23503") {
        // The server's words tell which side failed; a DELETE can only fail on the child side.
        const bool childFound =
            startsWith(message, "update or delete") ||
            (!startsWith(message, "insert or update") && firstWord(statement) == "DELETE");
        return "ORA-0229" + std::string(childFound ? "2" : "1") + ": integrity constraint " +
               constraintOf(result) + " violated - " +
               (childFound ? "child record found" : "parent key not found");
    }
    if (state == "23502")
        return "ORA-01400: cannot insert NULL into (" + quotedColumn(result) + ")";
    // A lock that could not be had and a deadlock are reported alike.
    if (state == "55P03" || state == "40P01")
        return "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired";
    // When the server names no column, "value too long for type character varying(20)" becomes
    // "ORA-12899: value too large for column (maximum: 20)".
    if (state == "22001") {
        const std::string column = quotedColumn(result);
        const std::string maximum = maximumOf(message);
        return "ORA-12899: value too large for column" + (column.empty() ? "" : " " + column) +
               (maximum.empty() ? "" : " (maximum: " + maximum + ")");
    }
    if (state == "22003")
        return "ORA-01438: value larger than specified precision allowed for this column";
    if (state == "22012")
        return "ORA-01476: divisor is equal to zero";
    // Returned exactly as the constant, because PgConnection::check() compares with it before
    // adding the timeout.
    if (state == "57014")
        return kStatementCancelled;
    if (state == "42501")
        return "ORA-01031: insufficient privileges";
    if (state == "28P01" || state == "28000")
        return "ORA-01017: invalid username/password; logon denied";
    return message;
}

// Sends the parameters as text without types, so the server infers them; an empty optional goes as
// a null pointer, which is SQL NULL. PQexecParams takes a single statement, so texts joined with
// ';' cannot go through here.
PgResult pgQuery(PGconn* connection, const std::string& sql,
                 const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    PgResult result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    checkResult(connection, result.get(), sql);
    return result;
}

// Collects the single-quoted texts in order, with a doubled quote read as one: f('a', 'it''s')
// gives a and it's. A literal without its closing quote runs to the end of the text.
std::vector<std::string> quotedLiterals(std::string_view sql) {
    std::vector<std::string> literals;
    for (std::size_t p = sql.find('\''); p != std::string_view::npos; p = sql.find('\'', p + 1)) {
        std::string literal;
        for (++p; p < sql.size(); ++p) {
            if (sql[p] == '\'') {
                if (p + 1 < sql.size() && sql[p + 1] == '\'') {
                    literal += '\'';
                    ++p;
                    continue;
                }
                break;
            }
            literal += sql[p];
        }
        literals.push_back(std::move(literal));
    }
    return literals;
}

// The search starts at the first bracket, so literals before it are ignored. The name is empty
// when there is no bracket or no literal after it.
std::string setRoleName(std::string_view sql) {
    const std::size_t open = sql.find('(');
    if (open == std::string_view::npos)
        return {};
    const auto literals = quotedLiterals(sql.substr(open));
    return literals.empty() ? std::string() : literals.front();
}

// ---------------------------------------------------------------- cursor

PgCursor::PgCursor(PgResult result, std::string_view sql) : result_(std::move(result)) {
    // The result holds all its rows in client memory and does not depend on the session, so the
    // cursor can be read after the statement's savepoint is released or the connection has
    // changed.
    rows_ = PQntuples(result_.get());
    columns_ = PQnfields(result_.get());
    names_.reserve(static_cast<std::size_t>(columns_));
    kinds_.reserve(static_cast<std::size_t>(columns_));
    for (int i = 0; i < columns_; ++i) {
        names_.push_back(resultName(PQfname(result_.get(), i), sql));
        kinds_.push_back(kindOf(PQftype(result_.get(), i)));
    }
}

// Booleans and other types have no Oracle name here and give nothing. Unlike value(), which
// answers NULL, a bad column index throws.
std::optional<std::string> PgCursor::columnDeclType(int i) const {
    switch (kinds_.at(static_cast<std::size_t>(i))) {
    case Kind::Integer:
    case Kind::Numeric:
    case Kind::Real:
        return "NUMBER";
    case Kind::Timestamp:
    case Kind::Date:
        return "DATE";
    case Kind::Text:
        return "VARCHAR2";
    case Kind::Bytea:
        return "BLOB";
    default:
        return std::nullopt;
    }
}

SqlValue PgCursor::value(int i) const {
    PGresult* result = result_.get();
    // A cursor before its first row or past its last one, and a column out of range, read as NULL
    // instead of reaching libpq with bad indexes.
    if (row_ < 0 || row_ >= rows_ || i < 0 || i >= columns_ || PQgetisnull(result, row_, i))
        return std::monostate{};
    const char* text = PQgetvalue(result, row_, i);
    const int length = PQgetlength(result, row_, i);
    switch (kinds_[static_cast<std::size_t>(i)]) {
    case Kind::Integer:
    case Kind::Numeric:
        return integerOrReal(text, length);
    case Kind::Real:
        return realOf(text, length);
    case Kind::Timestamp:
        // "2024-05-01 10:20:30[.123][+00]": Oracle dates carry whole seconds.
        return std::string(text, static_cast<std::size_t>(std::min(length, 19)));
    // Midnight is added so that a date has the same 19-character form as a timestamp: "2024-05-01"
    // becomes "2024-05-01 00:00:00".
    case Kind::Date:
        return std::string(text, static_cast<std::size_t>(length)) + " 00:00:00";
    case Kind::Boolean:
        return std::int64_t{text[0] == 't' ? 1 : 0};
    case Kind::Bytea: {
        Blob blob;
        // In the hex form "\x4142" has length 6 and gives the two bytes 0x41 and 0x42. Other text
        // is in the server's escape form, which libpq decodes into memory of its own that must go
        // back through PQfreemem.
        if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
            blob.bytes.reserve(static_cast<std::size_t>(length - 2) / 2);
            for (int k = 2; k + 1 < length; k += 2)
                blob.bytes.push_back(
                    static_cast<unsigned char>(hexDigit(text[k]) * 16 + hexDigit(text[k + 1])));
        } else {
            std::size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            if (bytes) {
                blob.bytes.assign(bytes, bytes + size);
                PQfreemem(bytes);
            }
        }
        return blob;
    }
    default:
        return std::string(text, static_cast<std::size_t>(length));
    }
}

// ---------------------------------------------------------------- connection

std::unique_ptr<PgConnection> PgConnection::connect(const std::string& conninfo) {
    PGconn* connection = PQconnectdb(conninfo.c_str());
    if (!connection)
        throw DatabaseError("cannot connect to the PostgreSQL server: out of memory");
    if (PQstatus(connection) != CONNECTION_OK) {
        // PQconnectdb returns an object even when the connection failed, and it must still be
        // finished. The message belongs to that object, so it is copied first.
        const std::string message = trimmed(PQerrorMessage(connection));
        PQfinish(connection);
        throw DatabaseError("cannot connect to the PostgreSQL server: " + message);
    }
    return std::unique_ptr<PgConnection>(new PgConnection(connection, true));
}

// The caller keeps ownership: the destructor does not close the session, it only drops the
// statements prepared through this object.
std::unique_ptr<PgConnection> PgConnection::borrow(PGconn* connection) {
    if (!connection)
        throw DatabaseError("no PostgreSQL connection");
    return std::unique_ptr<PgConnection>(new PgConnection(connection, false));
}

PgConnection::PgConnection(PGconn* connection, bool owned)
    : conn_(connection), owned_(owned), catalog_(connection) {}

PgConnection::~PgConnection() {
    if (owned_) {
        PQfinish(conn_);
        return;
    }
    // The host's connection lives on: what was prepared here goes with this one.
    try {
        clearStatements();
    } catch (...) {
    }
}

// DEALLOCATE is sent only when the session is idle or in a working transaction; a failed
// transaction would refuse it, and a busy connection must not be disturbed. The local lists are
// emptied in any case, and names left on the server do no harm because new ones never repeat them.
void PgConnection::clearStatements() {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    if (PQstatus(conn_) == CONNECTION_OK && (status == PQTRANS_IDLE || status == PQTRANS_INTRANS)) {
        for (const auto& [key, prepared] : prepared_) {
            const std::string sql = "DEALLOCATE " + prepared.name;
            PQclear(PQexec(conn_, sql.c_str()));
        }
    }
    prepared_.clear();
    ages_.clear();
    catalog_.clear();
}

const std::string& PgConnection::preparedName(const std::string& sql, const std::string& signature, int count,
                                              const unsigned int* types) {
    // Parameter types are fixed when a statement is prepared, so the same SQL with other types
    // needs its own entry. A number and a text parameter give a key of "nu", the separator and the
    // SQL.
    std::string key = signature;
    key += '\x1f';
    key += sql;
    auto found = prepared_.find(key);
    if (found != prepared_.end()) {
        // The front of ages_ is the most recently used key. splice moves the node without copying
        // it, so the iterator stored in the entry stays valid.
        ages_.splice(ages_.begin(), ages_, found->second.age);
        return found->second.name;
    }
    // Names are unique in the process: several connections may share one server session.
    std::string name = "tavro_" + std::to_string(++preparedNumber);
    PgResult result(PQprepare(conn_, name.c_str(), sql.c_str(), count, types));
    // A statement the server rejects throws here, before the cache is touched, so a bad statement
    // pushes out no good one.
    check(result.get(), sql);
    // Drops the least recently used statements from the back until there is room. ages_ and
    // prepared_ hold the same keys, which is why the lookup can be used without a test.
    while (prepared_.size() >= capacity_ && !ages_.empty()) {
        auto oldest = prepared_.find(ages_.back());
        const std::string drop = "DEALLOCATE " + oldest->second.name;
        PQclear(PQexec(conn_, drop.c_str()));
        prepared_.erase(oldest);
        ages_.pop_back();
    }
    // The key goes into ages_ first, so that the entry can keep an iterator to its own node. The
    // returned name is a reference into the cache and must be used before a later call can evict
    // it.
    ages_.push_front(key);
    auto& entry = prepared_[key];
    entry = Prepared{std::move(name), ages_.begin()};
    return entry.name;
}

// With keep the statement is prepared and cached for reuse; without it, it is sent once and leaves
// nothing in the session.
PgResult PgConnection::runOnce(const TranslatedStatement& statement, const Params& params, bool keep) {
    const int count = static_cast<int>(statement.parameters.size());
    std::vector<SqlValue> values;
    values.reserve(statement.parameters.size());
    // The order of the names is the order of the placeholders: {"ROLE", "ANSWER"} binds ROLE to $1
    // and ANSWER to $2.
    for (const auto& name : statement.parameters)
        values.push_back(boundValue(params, name));
    // Numbers go typed numeric, blobs as bytes, texts untyped so that the server infers them.
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    std::vector<Oid> types(values.size(), 0);
    // Starts as untyped throughout. A NULL stays 'u' like a text, so a parameter that is a number
    // in one call and NULL in the next uses two prepared statements.
    std::string signature(values.size(), 'u');
    for (std::size_t k = 0; k < values.size(); ++k) {
        const SqlValue& value = values[k];
        // The cases are the positions of the alternatives in SqlValue: integer, double, text and
        // blob from 1 to 4. A change to that order must be made here too.
        switch (value.index()) {
        case 1:
            texts[k] = std::to_string(std::get<std::int64_t>(value));
            // Integers also go as numeric, so the server calculates as Oracle's NUMBER does: with
            // 1 bound, $1 / 2 is 0.5, where integer division would give 0.
            types[k] = kNumeric;
            signature[k] = 'n';
            break;
        case 2:
            texts[k] = numberText(std::get<double>(value));
            types[k] = kNumeric;
            signature[k] = 'n';
            break;
        case 3:
            texts[k] = std::get<std::string>(value);
            break;
        case 4: {
            const auto& bytes = std::get<Blob>(value).bytes;
            texts[k].assign(bytes.begin(), bytes.end());
            types[k] = kBytea;
            // Format 1 is binary: the bytes go as they are, zeros included, and their number comes
            // from lengths. The other parameters are text ended by a zero byte.
            formats[k] = 1;
            signature[k] = 'b';
            break;
        }
        default:
            continue; // NULL
        }
        // Only a skipped NULL keeps its null pointer; an empty text has a valid one and arrives as
        // an empty text. The pointers hold because texts got its full size beforehand and its
        // strings are not changed after this.
        pointers[k] = texts[k].data();
        lengths[k] = static_cast<int>(texts[k].size());
    }
    PgResult result;
    if (keep) {
        const std::string& name = preparedName(statement.sql, signature, count, types.data());
        result.reset(
            PQexecPrepared(conn_, name.c_str(), count, pointers.data(), lengths.data(), formats.data(), 0));
    } else {
        // The final 0 asks for results in text form, here as in the prepared call, and
        // PgCursor::value() decodes nothing else.
        result.reset(PQexecParams(conn_, statement.sql.c_str(), count, types.data(), pointers.data(),
                                  lengths.data(), formats.data(), 0));
    }
    check(result.get(), statement.sql);
    return result;
}

namespace {

// A statement that ends or marks the transaction itself: it runs as it is, outside the statement's
// own savepoint (which it would release or leave behind).
bool controlsTransaction(std::string_view sql) {
    const std::size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    std::string word;
    // Only the leading letters count, in either case, so "ROLLBACK;" and "rollback to sp" are both
    // recognised.
    for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return word == "SAVEPOINT" || word == "ROLLBACK" || word == "RELEASE" || word == "COMMIT" ||
           word == "BEGIN" || word == "END" || word == "START";
}

} // namespace

// After an error PostgreSQL refuses everything until the transaction is rolled back, whereas
// Oracle undoes only the failed statement. The savepoint gives Oracle's behaviour inside a
// transaction; outside one, a single statement is undone by the server itself.
PgResult PgConnection::run(const TranslatedStatement& statement, const Params& params, bool keep) {
    ensureConnected();
    if (PQtransactionStatus(conn_) != PQTRANS_INTRANS || controlsTransaction(statement.sql))
        return runOnce(statement, params, keep);
    exec("SAVEPOINT tavro_statement");
    PgResult result;
    try {
        result = runOnce(statement, params, keep);
    } catch (...) {
        // A session made again after the connection went away holds no such savepoint.
        if (inTransaction() && !lostTransaction())
            PQclear(
                PQexec(conn_, "ROLLBACK TO SAVEPOINT tavro_statement; RELEASE SAVEPOINT tavro_statement"));
        throw;
    }
    // Released after each statement, so that savepoints do not pile up in a long transaction.
    exec("RELEASE SAVEPOINT tavro_statement");
    return result;
}

std::unique_ptr<HostCursor> PgConnection::open(const TranslatedStatement& statement, const Params& params) {
    PgResult result = run(statement, params, true);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw DatabaseError("the statement is not a query");
    return std::make_unique<PgCursor>(std::move(result), statement.sql);
}

int PgConnection::execute(const TranslatedStatement& statement, const Params& params, bool keep) {
    PgResult result = run(statement, params, keep);
    // A procedure call is a query: it changes no rows of its own.
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        return 0;
    // The server's count comes as text, "3" after an UPDATE of three rows. It is empty for
    // commands such as CREATE TABLE, which atoi reads as 0.
    return std::atoi(PQcmdTuples(result.get()));
}

// Sends text as it stands, with no parameters and no savepoint around it. run() sets its own
// savepoints through this method, and the session setup may use it while the connection is being
// made again.
void PgConnection::exec(std::string_view sql) {
    ensureConnected();
    const std::string text(sql);
    PgResult result(PQexec(conn_, text.c_str()));
    check(result.get(), text);
}

void PgConnection::check(const PGresult* result, std::string_view statement) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return;
    // Comes first because connectionWentAway() always throws, so the lines below deal with a live
    // session that merely refused the statement.
    if (connectionGone(conn_, result))
        connectionWentAway(result);
    if (!result)
        throw DatabaseError(trimmed(PQerrorMessage(conn_)));
    std::string message = oracleMessage(result, statement);
    // A cancel on request has the same state as an expired timeout, so the addition names the
    // limit in force, not a proven cause.
    if (message == kStatementCancelled && statementTimeout_ > 0)
        message += " (statement_timeout: " + std::to_string(statementTimeout_) + " s)";
    throw DatabaseError(message);
}

void PgConnection::ensureConnected() {
    // reconnect() sends its own statements through exec(), which calls this method again; without
    // the guard it would start another reconnect inside the first.
    if (reconnecting_)
        return;
    // broken_ is needed beside libpq's status, which can look good although the last reconnect
    // failed in the session setup.
    if (broken_ || PQstatus(conn_) == CONNECTION_BAD) {
        std::string reason;
        if (!reconnect(reason))
            throw DatabaseError(std::string(kServerUnreachable) + " at " + serverAddress(conn_) + ": " +
                                reason);
    }
    // Noted while the session is alive, because libpq no longer knows the transaction state once
    // the connection is gone, and connectionWentAway() has to decide whether a transaction was
    // lost.
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    transactionOpen_ = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// Always throws. It first records whether a transaction went down with the session and forgets the
// prepared statements, then tries to make the session again when that is allowed.
void PgConnection::connectionWentAway(const PGresult* result) {
    if (transactionOpen_)
        transactionLost_ = true;
    transactionOpen_ = false;
    broken_ = true;
    prepared_.clear();
    ages_.clear();
    std::string reason;
    // A connection nobody knows how to set up again (the console's, a tool's) stays lost: its
    // statements would run on a session without its settings.
    if (!sessionSetup_ && !reconnecting_)
        throw DatabaseError(kConnectionLost);
    // A loss during the reconnect itself only reports its reason; reconnect() catches the
    // exception and returns false.
    if (reconnecting_) {
        reason = field(result, PG_DIAG_MESSAGE_PRIMARY);
        if (reason.empty())
            reason = connectionReason(PQerrorMessage(conn_));
    } else if (reconnect(reason)) {
        // The session is back but the caller still gets an error: the failed statement is not
        // repeated, since it may have taken effect or relied on a transaction that is gone.
        throw DatabaseError(kConnectionLost);
    }
    throw DatabaseError(std::string(kServerUnreachable) + " at " + serverAddress(conn_) + ": " + reason);
}

// Makes the session again on the same PGconn, waiting at most the given seconds for the server,
// and repeats the settings. On false the reason is filled in and broken_ stays set, so the next
// statement tries again.
bool PgConnection::reconnect(std::string& reason, int seconds) {
    reconnecting_ = true;
    // Clears the flag on each way out, the early returns included; left set, it would keep
    // ensureConnected() from ever checking the session again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reconnecting_};
    broken_ = true;
    // The server forgot the session's prepared statements with the session.
    prepared_.clear();
    ages_.clear();
    if (!sessionSetup_) {
        reason = "the connection was lost";
        return false;
    }
    // A reset keeps the PGconn object, so the pointer held by catalog_ stays valid. This form does
    // not block, unlike PQreset, which makes the time limit possible.
    if (PQresetStart(conn_) == 0) {
        reason = connectionReason(PQerrorMessage(conn_));
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    // libpq wants the first wait to be for writing, before PQresetPoll has been called at all.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            reason = connectionReason(PQerrorMessage(conn_));
            return false;
        }
        // Computed afresh in each round, so all the waits share one deadline: if the first takes 3
        // of 10 seconds, the next has 7 left.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            reason = "no answer in " + std::to_string(seconds) + " s";
            return false;
        }
        // The socket is asked for in each round because libpq may open another one while it
        // connects, for instance for the next address of the host.
        pollfd socket{PQsocket(conn_),
                      static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        ::poll(&socket, 1, static_cast<int>(left));
        polling = PQresetPoll(conn_);
    }
    try {
        // The new session starts with the server's defaults, so the timeout is set again, and
        // before the setup, whose statements it then limits too. If either fails the session
        // counts as unusable.
        applyStatementTimeout();
        if (sessionSetup_)
            sessionSetup_();
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
    broken_ = false;
    return true;
}

void PgConnection::setStatementTimeout(int seconds) {
    // Stored before it is sent, so a later reconnect applies it again. A negative value becomes 0,
    // which PostgreSQL takes as no limit.
    statementTimeout_ = std::max(seconds, 0);
    applyStatementTimeout();
}

void PgConnection::applyStatementTimeout() {
    // The server counts in milliseconds, so 30 is sent as 30000. A negative value, which
    // setStatementTimeout() never stores, leaves the session's own setting alone.
    if (statementTimeout_ >= 0)
        exec("SET statement_timeout = " + std::to_string(statementTimeout_ * 1000));
}

void PgConnection::begin() {
    forgetLostTransaction();
    exec("BEGIN");
}

// The transaction's id goes with its COMMIT: when the connection drops before the answer, the
// session made again asks the server whether that transaction committed, so that a save is
// reported stored exactly when it was.
void PgConnection::commit() {
    // The new session knows nothing of the lost transaction: a COMMIT there would succeed with a
    // mere warning and the lost work would pass for stored.
    if (lostTransaction()) {
        forgetLostTransaction();
        throw DatabaseError(kConnectionLost);
    }
    ensureConnected();
    if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
        exec("COMMIT");
        return;
    }
    // Both statements travel together, so the id is read before the commit takes effect and costs
    // no extra round trip. It is NULL for a transaction that wrote nothing. If sending fails,
    // check() throws, as it takes the null result for a failure.
    if (PQsendQuery(conn_, "SELECT txid_current_if_assigned(); COMMIT") == 0)
        check(nullptr, "COMMIT");
    std::string transaction;
    PgResult failure;
    // Results must be read until libpq returns null, or the connection stays busy for the next
    // statement. The id arrives ahead of the COMMIT's answer, and the first failure is kept.
    while (PGresult* next = PQgetResult(conn_)) {
        PgResult result(next);
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_TUPLES_OK && PQntuples(next) == 1 && !PQgetisnull(next, 0, 0))
            transaction = PQgetvalue(next, 0, 0);
        else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failure)
            failure = std::move(result);
    }
    if (!failure && PQstatus(conn_) != CONNECTION_BAD)
        return;
    // The server answered and refused, for instance because of a deferred constraint. The session
    // is alive, so this is reported as an ordinary statement error.
    if (!connectionGone(conn_, failure.get()))
        check(failure.get(), "COMMIT");
    // The fate of the transaction is settled below, so it must not also be marked as lost.
    transactionOpen_ = false;
    std::string reason;
    if (!reconnect(reason))
        throw DatabaseError(std::string(kServerUnreachable) + " at " + serverAddress(conn_) + ": " + reason);
    // With id 7421, the new session asks for the status of 7421: "committed" makes the call return
    // normally. "aborted", "in progress" or a missing id raises the error.
    if (!transaction.empty() &&
        scalarText({"SELECT txid_status($1::bigint)", {"ID"}}, {{"ID", transaction}}) == "committed")
        return;
    throw DatabaseError(kConnectionLost);
}

// A lost transaction needs nothing from the server, so clearing its mark is enough. A failed
// transaction is still open there and needs the ROLLBACK like a working one.
void PgConnection::rollback() {
    forgetLostTransaction();
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR)
        exec("ROLLBACK");
}

bool PgConnection::inTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    // A lost transaction still counts as open, so openSavepoint() does not quietly begin a fresh
    // one in the middle of the caller's work.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || lostTransaction();
}

// While the session is being made again its setup has transactions of its own, on the new session.
bool PgConnection::lostTransaction() const {
    return transactionLost_ && !reconnecting_;
}

void PgConnection::forgetLostTransaction() {
    // The setup of a new session may begin and commit transactions of its own, and these must not
    // clear the mark of the caller's lost one.
    if (!reconnecting_)
        transactionLost_ = false;
}

// True means that a whole transaction was begun in place of a savepoint. That is the case the two
// methods below take as outermost, ending the transaction instead of a savepoint.
bool PgConnection::openSavepoint(const std::string& name, bool) {
    // A savepoint needs a transaction on the server: with none open, it is one.
    if (!inTransaction()) {
        begin();
        return true;
    }
    exec("SAVEPOINT " + name);
    return false;
}

void PgConnection::releaseSavepoint(const std::string& name, bool outermost) {
    if (outermost)
        commit();
    else
        exec("RELEASE SAVEPOINT " + name);
}

// Must not throw, so it calls PQexec directly and drops the result, where exec() would raise an
// error or try to reconnect. A failed transaction counts as open, since going back to the
// savepoint is what makes it usable again.
void PgConnection::rollbackSavepoint(const std::string& name, bool outermost) noexcept {
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    const bool open = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    if (outermost) {
        forgetLostTransaction();
        if (open)
            PQclear(PQexec(conn_, "ROLLBACK"));
        return;
    }
    // A session made again after the connection went away holds no such savepoint.
    if (!open || lostTransaction())
        return;
    const std::string sql = "ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name;
    PQclear(PQexec(conn_, sql.c_str()));
}

// Gives the first column of a result of exactly one row. NULL, no row and several rows all read as
// "", so callers take the empty text as a plain no.
std::string PgConnection::scalarText(const TranslatedStatement& statement, const Params& params) {
    PgResult result = run(statement, params, false);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1 ||
        PQnfields(result.get()) < 1 || PQgetisnull(result.get(), 0, 0))
        return {};
    return PQgetvalue(result.get(), 0, 0);
}

void PgConnection::setLoginPassword(const std::string& user, const std::string& password) {
    if (scalarText({"SELECT 1 FROM sys.dba_users WHERE username = $1", {"USER"}}, {{"USER", user}}).empty())
        throw DatabaseError("ORA-01918: user '" + user + "' does not exist");
    // The verifier is computed on the client, so the password itself is not part of the statement
    // sent. The null argument makes libpq use the method the server is set to.
    char* verifier = PQencryptPasswordConn(conn_, password.c_str(), user.c_str(), nullptr);
    if (!verifier)
        throw DatabaseError(trimmed(PQerrorMessage(conn_)));
    // ALTER ROLE accepts no bound parameters, so the verifier and the name are escaped into the
    // text. Both results, and the verifier, are libpq's memory and are freed on each path below.
    char* literal = PQescapeLiteral(conn_, verifier, std::strlen(verifier));
    PQfreemem(verifier);
    char* name = PQescapeIdentifier(conn_, user.data(), user.size());
    if (!literal || !name) {
        PQfreemem(literal);
        PQfreemem(name);
        throw DatabaseError(trimmed(PQerrorMessage(conn_)));
    }
    const std::string sql = std::string("ALTER ROLE ") + name + " PASSWORD " + literal;
    PQfreemem(literal);
    PQfreemem(name);
    exec(sql);
}

void PgConnection::enableRole(const std::string& role, const std::string* password) {
    // An empty challenge means that the role asks for no password, and the function with one
    // argument is used. Otherwise the answer goes along as $2 and the password stays on the
    // client.
    const std::string challenge =
        scalarText({"SELECT tavro_ora.ora_role_challenge($1)", {"ROLE"}}, {{"ROLE", role}});
    Params bound{{"ROLE", role}};
    if (!challenge.empty()) {
        // The text before the colon is the salt and the rest the challenge: "a1b2:c3d4" gives
        // "a1b2" and "c3d4". A missing password is answered as an empty one, which leaves the
        // decision to the server.
        const std::size_t colon = challenge.find(':');
        const std::string_view text(challenge);
        bound.emplace_back(
            "ANSWER", challengeAnswer(
                          password ? std::string_view(*password) : std::string_view(), text.substr(0, colon),
                          colon == std::string::npos ? std::string_view() : text.substr(colon + 1)));
    }
    const bool enabled = scalarText({challenge.empty() ? "SELECT tavro_ora.ora_enable_role($1)"
                                                       : "SELECT tavro_ora.ora_enable_role($1, $2)",
                                     challenge.empty() ? std::vector<std::string>{"ROLE"}
                                                       : std::vector<std::string>{"ROLE", "ANSWER"}},
                                    bound) == "t";
    // A refusal is not an error here: the method returns and the current role stays as it was.
    if (!enabled)
        return;
    // The name cannot be a bound parameter, and quoting stops the server from folding it to lower
    // case, so it is put in upper case first: vendas becomes SET ROLE "VENDAS".
    const std::string name = upper(role);
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted)
        throw DatabaseError(trimmed(PQerrorMessage(conn_)));
    const std::string sql = std::string("SET ROLE ") + quoted;
    PQfreemem(quoted);
    exec(sql);
}

} // namespace tavro::data
