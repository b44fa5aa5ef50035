#pragma once
// A query on a database alias: its SQL as a list of lines, the parameters found in it, lazy
// reading of the result, and the update object that writes changed rows.

#include "TDataSet.h"
#include "TParams.h"
#include "TStrings.h"
#include "oracle_connection.h"

#include <QString>

#include <optional>

namespace tavro::data {

class TDatabase;
class TUpdateSQL;

class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* parent = nullptr);
    ~TQuery() override;

    // The alias of the database ("Data_Base"), resolved when the query runs.
    QString DatabaseName;
    // Changing the text closes the query and re-reads its parameters.
    TStrings SQL;
    TUpdateSQL* UpdateObject = nullptr;

    TParams& Params() { return params_; }
    int ParamCount() const { return params_.Count(); }
    TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }

    // Runs a statement that returns no rows.
    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

    // The database the alias names; raises "Database 'X' not found" (or not connected).
    TDatabase& Database() const;

protected:
    void openCursor() override;
    void closeCursor() override;
    void releaseResources() override;
    bool fetchRow(std::vector<QVariant>& values) override;
    void applyChange(TUpdateKind kind, const std::vector<QVariant>& values,
                     const std::vector<QVariant>& oldValues) override;
    bool hasUpdateObject() const override { return UpdateObject != nullptr; }
    void runAtomically(std::size_t changes, const std::function<void()>& work) override;

private:
    TDatabase& connectedDatabase() const;
    QVariant toFieldValue(TField& field, const SqlValue& value);
    TParams params_;
    std::optional<Cursor> cursor_;
    TDatabase* database_ = nullptr;
    int rowsAffected_ = 0;
};

} // namespace tavro::data
