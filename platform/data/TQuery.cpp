/*
 * Runs a dataset's SQL on the database its alias names: openCursor and fetchRow read rows, ExecSQL
 * runs a statement without a cursor, and applyChange writes one edited row through the update
 * object's statements. Opening connects the database if needed, builds the fields from the
 * cursor's columns and registers the query, so that the database can close it before the
 * connection goes. Values are turned from SqlValue into field values by toFieldValue and back by
 * toSqlValue.
 */
#include "TQuery.h"

#include "TDatabase.h"
#include "TUpdateSQL.h"
#include "db_errors.h"
#include "format_settings.h"

namespace tavro::data {

namespace {

// Compares only the start of the declared type, so "number(10,2)" is a float and "INTEGER" matches
// "INT". Every numeric type becomes ftFloat, and whatever matches no prefix is a string.
TFieldType typeFromDeclared(const std::string& declared) {
    const QString type = QString::fromStdString(declared).trimmed().toUpper();
    for (const char* prefix : {"NUMBER", "NUMERIC", "DECIMAL", "INT", "REAL", "FLOAT", "DOUBLE", "SMALLINT"})
        if (type.startsWith(QLatin1String(prefix)))
            return TFieldType::ftFloat;
    for (const char* prefix : {"DATE", "TIMESTAMP"})
        if (type.startsWith(QLatin1String(prefix)))
            return TFieldType::ftDateTime;
    for (const char* prefix : {"BLOB", "LONG RAW", "RAW"})
        if (type.startsWith(QLatin1String(prefix)))
            return TFieldType::ftBlob;
    return TFieldType::ftString;
}

// The index is the position in SqlValue: 0 null, 1 integer, 2 double, 3 text, 4 blob. Text counts
// as a date only if isoToDateTime can read it.
TFieldType typeFromValue(const SqlValue& value) {
    switch (value.index()) {
    case 1:
    case 2:
        return TFieldType::ftFloat;
    case 3:
        return isoToDateTime(QString::fromStdString(std::get<std::string>(value))) ? TFieldType::ftDateTime
                                                                                   : TFieldType::ftString;
    case 4:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftString;
    }
}

SqlValue toSqlValue(const TField& field, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::monostate{};
    switch (field.DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return value.toDouble();
    case TFieldType::ftDateTime:
        // An invalid_argument from the date conversion is raised again as a database error, so
        // that the message names the field.
        try {
            return dateTimeToIso(value.toDateTime()).toStdString();
        } catch (const std::invalid_argument&) {
            throw EDatabaseError(QStringLiteral("Field '%1' holds no valid date").arg(field.FieldName()));
        }
    case TFieldType::ftBlob: {
        const QByteArray bytes = value.toByteArray();
        return Blob{std::vector<unsigned char>(bytes.begin(), bytes.end())};
    }
    default:
        return value.toString().toStdString();
    }
}

} // namespace

TQuery::TQuery(QObject* parent) : TDataSet(parent) {
    // Runs on every change of the text. The query is closed first because its cursor belongs to
    // the old statement; the rebuild then keeps the values of parameters whose names are still
    // there.
    SQL.OnChange = [this] {
        Close();
        params_.Rebuild(parseParameterNames(SQL.Text()));
    };
}

// Done here because the TQuery part is already gone when the base destructor runs. Without it the
// database would keep a pointer to a destroyed query in its dataset list.
TQuery::~TQuery() {
    cursor_.reset();
    releaseResources();
}

// Looked up anew on each call, so a changed DatabaseName counts from the next use.
TDatabase& TQuery::Database() const {
    TDatabase* database = TDatabase::Find(DatabaseName);
    if (!database)
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    return *database;
}

TDatabase& TQuery::connectedDatabase() const {
    TDatabase& database = Database();
    if (!database.Connected())
        database.Open();
    return database;
}

// The old fields are cleared before the statement is run. If running it raises, the query is left
// without fields and is not registered by this call.
void TQuery::openCursor() {
    TDatabase& database = connectedDatabase();
    clearFields();
    cursor_.emplace(database.connection().open(SQL.Text().toStdString(), params_.bindings()));
    for (int i = 0; i < cursor_->columnCount(); ++i) {
        const auto declared = cursor_->columnDeclType(i);
        TField& field = addField(QString::fromStdString(cursor_->columnName(i)),
                                 declared ? typeFromDeclared(*declared) : TFieldType::ftString);
        // Without a declared type, string is only a placeholder until toFieldValue meets the first
        // value that is not null.
        if (!declared)
            field.markTypePending();
    }
    // Remembered so that releaseResources unregisters from this same database, even if
    // DatabaseName has changed since.
    database_ = &database;
    database.registerDataSet(this);
}

void TQuery::closeCursor() {
    cursor_.reset();
}

// Can be called repeatedly: once database_ is null there is nothing left to unregister.
void TQuery::releaseResources() {
    if (database_)
        database_->unregisterDataSet(this);
    database_ = nullptr;
}

// Null returns before the pending type is settled, so leading null rows do not fix a column as
// string. The kind of the value is then checked against the field's type, as the two can differ.
QVariant TQuery::toFieldValue(TField& field, const SqlValue& value) {
    if (value.index() == 0)
        return {};
    if (field.typePending())
        field.resolveType(typeFromValue(value));
    switch (field.DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        switch (value.index()) {
        case 1:
            return static_cast<double>(std::get<std::int64_t>(value));
        case 2:
            return std::get<double>(value);
        case 3: {
            bool ok = false;
            const double number = QString::fromStdString(std::get<std::string>(value)).toDouble(&ok);
            // Text that is no number is kept as text in a numeric field instead of being dropped,
            // so a value here is not always a double.
            return ok ? QVariant(number) : QVariant(QString::fromStdString(std::get<std::string>(value)));
        }
        default:
            return {};
        }
    case TFieldType::ftDateTime:
        // Only text can become a date, read as ISO first and then by the format settings. Numbers
        // and unreadable text give null.
        if (value.index() == 3) {
            const QString text = QString::fromStdString(std::get<std::string>(value));
            if (auto date = isoToDateTime(text))
                return *date;
            if (auto date = tryStrToDateTime(text))
                return *date;
        }
        return {};
    case TFieldType::ftBlob:
        if (value.index() == 4) {
            const auto& bytes = std::get<Blob>(value).bytes;
            return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        }
        if (value.index() == 3)
            return QByteArray::fromStdString(std::get<std::string>(value));
        return {};
    default:
        switch (value.index()) {
        case 1:
            return QString::number(std::get<std::int64_t>(value));
        case 2:
            return floatToStr(std::get<double>(value));
        case 3:
            return QString::fromStdString(std::get<std::string>(value));
        // Null was handled at the top, so only a blob can get here, and its bytes are read as
        // UTF-8.
        default: {
            const auto& bytes = std::get<Blob>(value).bytes;
            return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size()));
        }
        }
    }
}

// False means the end of the rows or no open cursor. The caller must pass values with at least
// FieldCount() entries, because they are written by index without a check.
bool TQuery::fetchRow(std::vector<QVariant>& values) {
    if (!cursor_ || !cursor_->next())
        return false;
    for (int i = 0; i < FieldCount(); ++i)
        values[i] = toFieldValue(Fields(i), cursor_->value(i));
    return true;
}

// Leaves the cursor and the registration alone, and keeps the affected row count in rowsAffected_.
void TQuery::ExecSQL() {
    TDatabase& database = connectedDatabase();
    rowsAffected_ = database.connection().execute(SQL.Text().toStdString(), params_.bindings());
}

// Picks the statement by the kind of change, binds each of its parameters from the row and expects
// exactly one row to be affected.
void TQuery::applyChange(TUpdateKind kind, const std::vector<QVariant>& values,
                         const std::vector<QVariant>& oldValues) {
    if (!UpdateObject)
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    const TStrings& statement = kind == TUpdateKind::ukModify   ? UpdateObject->ModifySQL
                                : kind == TUpdateKind::ukInsert ? UpdateObject->InsertSQL
                                                                : UpdateObject->DeleteSQL;
    const QString text = statement.Text();
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement available"));
    // Blank text is an error, but text made up only of comments counts as a change that needs no
    // statement and succeeds without running anything.
    if (isCommentOnly(text))
        return;
    ::tavro::data::Params params;
    for (const QString& name : parseParameterNames(text)) {
        // ":OLD_CODE" takes the value that field CODE had when read. If there is no field CODE,
        // the full name OLD_CODE is tried as a field with its current value, then as a parameter
        // of the update object, and only then is an error raised.
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const TField* field = old ? FindField(name.mid(4)) : nullptr;
        const bool useOld = field != nullptr;
        if (!field)
            field = FindField(name);
        if (!field) {
            if (const TParam* param = UpdateObject->Params.FindParam(name)) {
                params.emplace_back(name.toStdString(), param->sqlValue());
                continue;
            }
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        }
        const auto& source = useOld ? oldValues : values;
        // A row with fewer values than the field's index binds null instead of reading past its
        // end.
        const QVariant value =
            static_cast<std::size_t>(field->Index()) < source.size() ? source[field->Index()] : QVariant();
        params.emplace_back(name.toStdString(), toSqlValue(*field, value));
    }
    const int changed = connectedDatabase().connection().execute(text.toStdString(), params);
    // No row as it was read: another workstation changed or deleted it in between.
    if (changed == 0 && kind != TUpdateKind::ukInsert)
        throw ERecordChanged();
    // Left here are an insert that wrote nothing and any statement that touched several rows; an
    // update that hits 2 rows raises too.
    if (changed != 1)
        throw EDatabaseError(QStringLiteral("Update failed"));
}

void TQuery::runAtomically(std::size_t changes, const std::function<void()>& work) {
    HostConnection& host = connectedDatabase().connection().host();
    // One change outside a transaction is written as Post writes a row without cached updates: its
    // one statement, which the database makes atomic with its triggers (a failing one writes
    // nothing). A transaction of its own would cost a server two round trips more, and the
    // statement's savepoint inside it two more again.
    if (changes == 1 && !host.inTransaction()) {
        work();
        return;
    }
    // Several changes, or a single one inside a transaction, share one savepoint. release() is
    // reached only if work() returned normally; an exception leaves this scope with the savepoint
    // unreleased.
    HostSavepoint savepoint(host, "tavro_apply_updates", HostSavepoint::Mode::Write);
    work();
    savepoint.release();
}

} // namespace tavro::data
