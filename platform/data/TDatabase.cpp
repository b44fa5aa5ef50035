#include "TDatabase.h"

#include "TQuery.h"
#include "db_errors.h"

#include <sqlite3.h>

#include <algorithm>

namespace tavro::data {

namespace {

ConnectionFactory& factory() {
    static ConnectionFactory instance;
    return instance;
}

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

void TDatabase::SetConnectionFactory(ConnectionFactory newFactory) {
    factory() = std::move(newFactory);
}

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
    if (handle_ == handle)
        return;
    Close();
    if (!handle)
        return;
    connection_ = std::make_unique<OracleConnection>(handle);
    handle_ = handle;
}

void TDatabase::DetachHandle() {
    Close();
}

void TDatabase::Open() {
    if (Connected())
        return;
    if (!factory())
        throw EDatabaseError(QStringLiteral("No database login is available for '%1'").arg(DatabaseName));
    LoginParams login{ParamValue(QStringLiteral("SERVER NAME")), ParamValue(QStringLiteral("USER NAME")),
                      ParamValue(QStringLiteral("PASSWORD")), params_};
    Connection connection = factory()(login);
    if (!connection)
        throw EDatabaseError(QStringLiteral("Cannot connect to database '%1'").arg(DatabaseName));
    owned_ = std::move(connection);
    handle_ = owned_.handle();
    connection_ = std::make_unique<OracleConnection>(handle_);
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
    handle_ = nullptr;
    owned_ = Connection();
}

void TDatabase::CloseDataSets() {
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

void TDatabase::exec(const char* sql) {
    if (!handle_)
        throw EDatabaseError(QStringLiteral("Database '%1' is not connected").arg(DatabaseName));
    check(handle_, sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
}

bool TDatabase::InTransaction() const {
    return handle_ && sqlite3_get_autocommit(handle_) == 0;
}

void TDatabase::StartTransaction() {
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    // Begun as a write: a deferred transaction that reads first is refused at its first write,
    // without waiting, once another connection has committed in between.
    exec("BEGIN IMMEDIATE");
}

void TDatabase::Commit() {
    if (InTransaction())
        exec("COMMIT");
}

void TDatabase::Rollback() {
    if (InTransaction())
        exec("ROLLBACK");
}

} // namespace tavro::data
