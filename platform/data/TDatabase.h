#pragma once
// The database component: an alias that queries name ("Data_Base"), a parameter list, a
// connection that is either the host's handle attached to it or one it opens by itself through
// the host database's login, and the transaction of that connection.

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

    // The login used by Open(); the host database layer (or a test) sets it.
    static void SetConnectionFactory(ConnectionFactory factory);

    // Works on the host's connection; the handle stays the host's.
    void AttachHandle(sqlite3* handle);
    // Closes the datasets on this database and lets the handle go.
    void DetachHandle();
    sqlite3* Handle() const { return handle_; }

    void Open();
    void Close();
    bool Connected() const { return handle_ != nullptr; }
    void CloseDataSets();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The statement runner of the connection; raises when not connected.
    OracleConnection& connection();

    // The database of that alias (case-insensitive), or null.
    static TDatabase* Find(const QString& alias);

    // Used by queries: the open datasets, closed when the connection goes.
    void registerDataSet(TQuery* query);
    void unregisterDataSet(TQuery* query);

private:
    void exec(const char* sql);
    QStringList params_;
    Connection owned_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<OracleConnection> connection_;
    std::vector<TQuery*> dataSets_;
};

} // namespace tavro::data
