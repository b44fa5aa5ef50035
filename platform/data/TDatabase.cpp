/*
 * Keeps a list of the database objects in the process, so that a query can find its database by
 * alias, and holds at most one connection per object. A connection is either attached from the
 * host's handle or made by Open() through the login factory; both end up in connection_, and its
 * presence is what Connected() reports. Close() is the common way out: it closes the registered
 * datasets first and then drops the connection, and attaching, detaching and destruction all go
 * through it.
 */
#include "TDatabase.h"

#include "TQuery.h"
#include "db_errors.h"
#include "pg_db.h"
#include "sqlite_connection.h"

#include <algorithm>

namespace tavro::data {

namespace {

ConnectionFactory& factory() {
    static ConnectionFactory instance;
    return instance;
}

HostConnectionFactory& hostFactory() {
    static HostConnectionFactory instance;
    return instance;
}

std::function<void(PGconn*)>& serverSessionSetup() {
    static std::function<void(PGconn*)> instance;
    return instance;
}

// Plain pointers, not owned: the constructor adds each object and the destructor must take it out,
// or Find() would read a destroyed one.
std::vector<TDatabase*>& registry() {
    static std::vector<TDatabase*> databases;
    return databases;
}

} // namespace

TDatabase::TDatabase(QObject* parent) : QObject(parent) {
    registry().push_back(this);
}

TDatabase::~TDatabase() {
    Close();
    auto& databases = registry();
    databases.erase(std::remove(databases.begin(), databases.end(), this), databases.end());
}

// Setting one kind of factory clears the other, so at most one is filled and the one set last
// decides.
void TDatabase::SetConnectionFactory(ConnectionFactory newFactory) {
    factory() = std::move(newFactory);
    hostFactory() = nullptr;
}

void TDatabase::SetHostConnectionFactory(HostConnectionFactory newFactory) {
    hostFactory() = std::move(newFactory);
    factory() = nullptr;
}

void TDatabase::SetServerSessionSetup(std::function<void(PGconn*)> setup) {
    serverSessionSetup() = std::move(setup);
}

// The value is stored even without a connection, and AttachPostgres applies it later. The cast
// gives null on SQLite, where nothing is set.
void TDatabase::SetStatementTimeout(int seconds) {
    statementTimeout_ = seconds;
    if (connection_ && seconds >= 0)
        if (auto* pg = dynamic_cast<PgConnection*>(&connection_->host()))
            pg->setStatementTimeout(seconds);
}

// With two databases of the same alias, the one constructed first is found.
TDatabase* TDatabase::Find(const QString& alias) {
    for (TDatabase* database : registry())
        if (database->DatabaseName.compare(alias, Qt::CaseInsensitive) == 0)
            return database;
    return nullptr;
}

void TDatabase::SetParams(const QStringList& params) {
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    params_ = params;
}

// Splits at the first '=', so "X=a=b" gives "a=b". The key is trimmed but the value is not, and a
// line without '=' is a key with an empty value.
QString TDatabase::ParamValue(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? line : line.left(equals);
        if (key.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return equals < 0 ? QString() : line.mid(equals + 1);
    }
    return {};
}

void TDatabase::AttachHandle(sqlite3* handle) {
    // Attaching the same handle again keeps the datasets open. Handle() is also null on a
    // PostgreSQL connection, so a null handle returns early only when nothing is connected;
    // otherwise it goes on and closes.
    if (Handle() == handle && (handle || !connection_))
        return;
    Close();
    if (!handle)
        return;
    connection_ = std::make_unique<OracleConnection>(handle);
}

void TDatabase::AttachPostgres(PGconn* pg) {
    if (PgHandle() == pg && (pg || !connection_))
        return;
    Close();
    if (!pg)
        return;
    auto server = PgConnection::borrow(pg);
    // Taken before server is moved into the connection below, after which server is empty.
    PgConnection* session = server.get();
    // serverSessionSetup() is looked up when the callback runs, so settings replaced after
    // attaching still count.
    session->setSessionSetup([this, session] {
        if (serverSessionSetup())
            serverSessionSetup()(session->handle());
        if (AfterReconnect)
            AfterReconnect(*this);
    });
    connection_ = std::make_unique<OracleConnection>(std::move(server));
    if (statementTimeout_ >= 0)
        session->setStatementTimeout(statementTimeout_);
}

void TDatabase::DetachHandle() {
    Close();
}

void TDatabase::Open() {
    if (Connected())
        return;
    if (!factory() && !hostFactory())
        throw EDatabaseError(QStringLiteral("No database login is available for '%1'").arg(DatabaseName));
    LoginParams login{ParamValue(QStringLiteral("SERVER NAME")), ParamValue(QStringLiteral("USER NAME")),
                      ParamValue(QStringLiteral("PASSWORD")), params_};
    std::unique_ptr<HostConnection> host;
    if (hostFactory()) {
        host = hostFactory()(login);
    } else if (Connection connection = factory()(login)) {
        host = std::make_unique<SqliteConnection>(std::move(connection));
    }
    if (!host)
        throw EDatabaseError(QStringLiteral("Cannot connect to database '%1'").arg(DatabaseName));
    connection_ = std::make_unique<OracleConnection>(std::move(host));
    // connection_ is already set, so the callback can run statements. If it throws, the connection
    // is closed again and the caller gets the exception, not a half-prepared open database.
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void TDatabase::Close() {
    CloseDataSets();
    connection_.reset();
}

void TDatabase::CloseDataSets() {
    // Works on a copy because a closing query can call unregisterDataSet, which would erase from
    // the list during the loop.
    const auto dataSets = dataSets_;
    for (TQuery* query : dataSets)
        query->Close();
    dataSets_.clear();
}

void TDatabase::registerDataSet(TQuery* query) {
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end())
        dataSets_.push_back(query);
}

void TDatabase::unregisterDataSet(TQuery* query) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), query), dataSets_.end());
}

OracleConnection& TDatabase::connection() {
    if (!connection_)
        throw EDatabaseError(QStringLiteral("Database '%1' is not connected").arg(DatabaseName));
    return *connection_;
}

// False when not connected, so Commit and Rollback then do nothing, while StartTransaction goes on
// to connection() and raises.
bool TDatabase::InTransaction() const {
    return connection_ && connection_->host().inTransaction();
}

void TDatabase::StartTransaction() {
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    // Begun as a write: on SQLite a deferred transaction that reads first is refused at its first
    // write, without waiting, once another connection has committed in between; on PostgreSQL a
    // row another transaction holds is waited for up to the lock timeout.
    connection().host().begin();
}

void TDatabase::Commit() {
    if (InTransaction())
        connection().host().commit();
}

void TDatabase::Rollback() {
    if (InTransaction())
        connection().host().rollback();
}

} // namespace tavro::data
