#pragma once
// A dataset: fields, records read lazily from a cursor, navigation, record states with their
// events, and cached updates applied through an update object. TQuery supplies the cursor and the
// statements; data sources are told of every change for the data-aware controls.

#include "TField.h"
#include "TParams.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace tavro::data {

class TDataSource;
class TDataSet;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // --- opening and closing
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // --- fields
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(index); }
    // Case-insensitive; raises "Field 'X' not found".
    TField& FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    QStringList FieldNames() const;

    // --- navigation (rows are read from the database only as navigation needs them)
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // 1-based position of the current record, 0 when there is none.
    int RecNo() const { return current_ + 1; }
    void SetRecNo(int recNo);
    // Reads every remaining row.
    int RecordCount();
    // Several fields are separated by ';' and take a QVariantList of values.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    // Rows read from the database since the dataset was opened.
    int fetchedRowCount() const { return fetched_; }
    // The values of a record (1-based), read from the cursor up to it when need be, without moving
    // to it or telling anyone: shared with the dataset, so that they follow the record's edits and
    // outlive its removal. Null when there is no such record.
    std::shared_ptr<const std::vector<QVariant>> recordValues(int recNo);
    bool allRowsFetched() const { return allFetched_; }

    // --- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert (or cancels it when nothing was changed).
    void CheckBrowseMode();
    // Asks the data-aware controls to write the text typed into them into their fields (sent also
    // before every post and before the dataset leaves an edited record).
    void UpdateRecord();
    bool Modified() const { return modified_; }
    bool CanModify() const;

    // --- cached updates
    bool CachedUpdates = false;
    bool UpdatesPending() const { return !cache_.empty(); }
    TUpdateStatus UpdateStatus() const;
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();

    // --- data-aware controls
    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // --- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;

    // --- used by fields and data sources
    QVariant fieldValue(int index) const;
    QVariant fieldOldValue(int index) const;
    void setFieldValue(int index, const QVariant& value);
    void attachDataSource(TDataSource* source);
    void detachDataSource(TDataSource* source);

protected:
    // Opens the cursor and creates the fields (addField).
    virtual void openCursor() = 0;
    virtual void closeCursor() = 0;
    // Called when the dataset closes, after its cursor.
    virtual void releaseResources() {}
    // Reads the next row into values (one per field); false after the last one.
    virtual bool fetchRow(std::vector<QVariant>& values) = 0;
    // Writes one change to the database (the record's NEW and OLD values).
    virtual void applyChange(TUpdateKind kind, const std::vector<QVariant>& values,
                             const std::vector<QVariant>& oldValues) = 0;
    // Whether changes can be written at all (an update object is set).
    virtual bool hasUpdateObject() const = 0;
    // Runs work, which writes `changes` changes, so that a failure leaves the database as it was.
    virtual void runAtomically(std::size_t changes, const std::function<void()>& work) = 0;

    TField& addField(const QString& name, TFieldType type);
    void clearFields();
    enum class Notice { Data, Record, State, Scroll, Active, UpdateData };
    void notify(Notice notice, TField* field = nullptr);

private:
    struct Record {
        std::vector<QVariant> values;
        // The values as read from the database, kept once the record is edited (until then they
        // are the current ones); an inserted record has none.
        std::unique_ptr<std::vector<QVariant>> saved;
        const std::vector<QVariant>& originalValues() const {
            static const std::vector<QVariant> none;
            return status == TUpdateStatus::usInserted ? none : saved ? *saved : values;
        }
        TUpdateStatus status = TUpdateStatus::usUnmodified;
    };
    using RecordPtr = std::shared_ptr<Record>;
    struct CacheEntry {
        RecordPtr record;
        int position = 0; // where a deleted record stood
    };

    void checkActive() const;
    void checkCanModify() const;
    bool fetchOne();
    void fetchAll();
    bool ensureRow(int index);
    void scrollTo(int index, bool bof, bool eof);
    void setState(TDataSetState state);
    void resetEditFlags();
    void backToBrowse(const TDataSetNotifyEvent& after);
    void cacheChange(const RecordPtr& record);
    void call(const TDataSetNotifyEvent& event) {
        if (event)
            event(*this);
    }

    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<RecordPtr> rows_;
    std::vector<CacheEntry> cache_;
    std::vector<QVariant> editBackup_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool allFetched_ = true;
    int fetched_ = 0;
    bool modified_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    int controlsDisabled_ = 0;
    std::vector<TDataSource*> sources_;
};

} // namespace tavro::data
