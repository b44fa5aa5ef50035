#pragma once
// The database component: an alias that queries name ("Data_Base"), a parameter list, a
// connection that is either the host's handle attached to it or one it opens by itself through
// the host database's login, and the transaction of that connection.

#include "host_connection.h"
#include "oracle_connection.h"
#include "sqlite_db.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace tavro::data {

class TQuery;

// What Open() hands to the login: "SERVER NAME" (the host database file), "USER NAME",
// "PASSWORD" and the whole parameter list.
struct LoginParams {
    QString serverName;
    QString userName;
    QString password;
    QStringList params;
};
using ConnectionFactory = std::function<Connection(const LoginParams&)>;
// A login that gives a connection of either kind (a PostgreSQL server, or a SQLite file).
using HostConnectionFactory = std::function<std::unique_ptr<HostConnection>(const LoginParams&)>;

class TDatabase : public QObject {
    Q_OBJECT
public:
    explicit TDatabase(QObject* parent = nullptr);
    ~TDatabase() override;

    QString DatabaseName; // the alias
    QString DriverName;
    QString SessionName = QStringLiteral("Default");
    bool LoginPrompt = false;

    // "NAME=value" lines. Replacing them needs a closed database (no handle attached):
    // raises "Cannot perform this operation on an open database" otherwise.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& params);
    // The value of one parameter (name compared without regard to case), empty when absent.
    QString ParamValue(const QString& name) const;

    // Runs after Open() connected by itself; not when a handle is attached.
    std::function<void(TDatabase&)> AfterConnect;
    // Runs on a PostgreSQL session made again after its connection went away, once the server's
    // session settings are in place (SetServerSessionSetup) and before the statement that found
    // the connection gone goes on: what the session held (the role, the language settings, the
    // company) is set again.
    std::function<void(TDatabase&)> AfterReconnect;
    // The settings every new PostgreSQL session needs (the host database's own); the module sets
    // them.
    static void SetServerSessionSetup(std::function<void(PGconn*)> setup);
    // The server's limit on one statement, in seconds (0: none): a statement running longer is
    // cancelled. Applied to a PostgreSQL connection attached from now on and kept when it is made
    // again; a negative value leaves the server's own setting.
    void SetStatementTimeout(int seconds);
    int StatementTimeout() const { return statementTimeout_; }

    // The login used by Open(); the host database layer (or a test) sets it. The one set last is
    // used.
    static void SetConnectionFactory(ConnectionFactory factory);
    static void SetHostConnectionFactory(HostConnectionFactory factory);

    // Works on the host's connection (a SQLite handle, or a PostgreSQL connection the host has
    // set up); the connection stays the host's.
    void AttachHandle(sqlite3* handle);
    void AttachPostgres(PGconn* connection);
    // Closes the datasets on this database and lets the connection go.
    void DetachHandle();
    // The SQLite handle (null on PostgreSQL) and the PostgreSQL connection (null on SQLite).
    sqlite3* Handle() const { return connection_ ? connection_->handle() : nullptr; }
    PGconn* PgHandle() const { return connection_ ? connection_->pgHandle() : nullptr; }

    void Open();
    void Close();
    bool Connected() const { return connection_ != nullptr; }
    void CloseDataSets();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The statement runner of the connection; raises when not connected. Transactions and
    // savepoints go through its host connection.
    OracleConnection& connection();

    // The database of that alias (case-insensitive), or null.
    static TDatabase* Find(const QString& alias);

    // Used by queries: the open datasets, closed when the connection goes.
    void registerDataSet(TQuery* query);
    void unregisterDataSet(TQuery* query);

private:
    QStringList params_;
    std::unique_ptr<OracleConnection> connection_;
    std::vector<TQuery*> dataSets_;
    int statementTimeout_ = -1;
};

} // namespace tavro::data
