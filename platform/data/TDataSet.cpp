/*
 * Keeps the rows of a cursor in memory as shared records, to be walked, searched, edited and
 * written back. Rows arrive one at a time through fetchOne, driven by ensureRow and fetchAll,
 * while current_, bof_ and eof_ hold the position. Edit, Insert and Append open a record for
 * setFieldValue; Post then writes it through applyChange or notes it in cache_, and Cancel takes
 * it back. Noted changes are written by ApplyUpdates and must then be cleared by CommitUpdates, or
 * are undone in memory by CancelUpdates. Event handlers are run through call, and data sources are
 * told through notify.
 */
#include "TDataSet.h"

#include "TDataSource.h"
#include "db_errors.h"

#include <algorithm>

namespace tavro::data {

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() {
    // The source clears its own pointer and does not call detachDataSource, which would erase from
    // the vector being walked here.
    for (TDataSource* source : sources_)
        source->dataSetDestroyed();
}

// ---------------------------------------------------------------- opening and closing

void TDataSet::Open() {
    if (Active())
        return;
    call(BeforeOpen);
    rows_.clear();
    cache_.clear();
    editBackup_.clear();
    fetched_ = 0;
    allFetched_ = false;
    current_ = -1;
    modified_ = false;
    try {
        // state_ is still dsInactive here, so a failure needs no notice: the cursor and resources
        // are let go and the dataset simply stays closed.
        openCursor();
    } catch (...) {
        closeCursor();
        releaseResources();
        allFetched_ = true;
        throw;
    }
    state_ = TDataSetState::dsBrowse;
    try {
        fetchOne();
    } catch (...) {
        // When fetchRow throws, fetchOne has already closed the cursor, so only the resources are
        // left to release.
        releaseResources();
        state_ = TDataSetState::dsInactive;
        rows_.clear();
        allFetched_ = true;
        throw;
    }
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notify(Notice::Active);
    call(AfterOpen);
    // As the old library: an empty result has no record to scroll to.
    if (!rows_.empty())
        call(AfterScroll);
}

void TDataSet::Close() {
    if (!Active())
        return;
    // The last point at which pending work can be kept: an unposted edit and any cached changes
    // not yet applied are dropped with the rows below.
    call(BeforeClose);
    closeCursor();
    releaseResources();
    rows_.clear();
    cache_.clear();
    editBackup_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    allFetched_ = true;
    modified_ = false;
    resetEditFlags();
    state_ = TDataSetState::dsInactive;
    notify(Notice::Active);
    call(AfterClose);
}

// ---------------------------------------------------------------- fields

TField& TDataSet::addField(const QString& name, TFieldType type) {
    // The index handed to the field is the count before it is added, so it equals the field's slot
    // in every record's values vector. Fields must therefore be added in the order in which
    // fetchRow fills the values.
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(fields_.size()), name, type));
    return *fields_.back();
}

void TDataSet::clearFields() {
    fields_.clear();
}

TField* TDataSet::FindField(const QString& name) const {
    for (const auto& field : fields_)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const {
    if (TField* field = FindField(name))
        return *field;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::FieldNames() const {
    QStringList names;
    for (const auto& field : fields_)
        names << field->FieldName();
    return names;
}

QVariant TDataSet::fieldValue(int index) const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return {};
    return rows_[current_]->values.at(index);
}

QVariant TDataSet::fieldOldValue(int index) const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return {};
    // An inserted record has an empty original vector, so the size check makes each of its old
    // values an invalid QVariant instead of reading past the end.
    const auto& original = rows_[current_]->originalValues();
    return static_cast<std::size_t>(index) < original.size() ? original[index] : QVariant();
}

void TDataSet::setFieldValue(int index, const QVariant& value) {
    TField& field = *fields_.at(index);
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field.ReadOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    QVariant converted;
    try {
        // Conversion comes before anything is stored, so a rejected value leaves the record and
        // modified_ as they were. Whatever exception it raises reaches the caller as
        // EDatabaseError, the same type as the other refusals here.
        converted = field.convert(value);
    } catch (const std::exception& error) {
        throw EDatabaseError(QString::fromStdString(error.what()));
    }
    rows_[current_]->values[index] = converted;
    modified_ = true;
    if (field.DataType() == TFieldType::ftBlob)
        field.SetModified(true);
    if (field.OnChange)
        field.OnChange(field);
    notify(Notice::Record, &field);
}

// ---------------------------------------------------------------- reading rows

bool TDataSet::fetchOne() {
    if (allFetched_)
        return false;
    std::vector<QVariant> values(fields_.size());
    bool read = false;
    try {
        read = fetchRow(values);
    } catch (...) {
        // A statement that failed is not stepped again: it would start over.
        allFetched_ = true;
        closeCursor();
        throw;
    }
    if (!read) {
        allFetched_ = true;
        closeCursor();
        return false;
    }
    auto record = std::make_shared<Record>();
    record->values = std::move(values);
    rows_.push_back(std::move(record));
    ++fetched_;
    return true;
}

std::shared_ptr<const std::vector<QVariant>> TDataSet::recordValues(int recNo) {
    if (!Active() || !ensureRow(recNo - 1))
        return {};
    const RecordPtr& record = rows_[static_cast<std::size_t>(recNo - 1)];
    // Shares ownership of the whole record but points at its values, so the record lives as long
    // as the caller holds the result, even after it has left rows_.
    return {record, &record->values};
}

void TDataSet::fetchAll() {
    while (fetchOne()) {
    }
}

bool TDataSet::ensureRow(int index) {
    if (index < 0)
        return false;
    // Asking for index 4 with two rows in memory reads up to three more. If the cursor ends first
    // the answer is false, but the rows read on the way stay loaded.
    while (index >= static_cast<int>(rows_.size()))
        if (!fetchOne())
            return false;
    return true;
}

// ---------------------------------------------------------------- navigation

void TDataSet::checkActive() const {
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::scrollTo(int index, bool bof, bool eof) {
    current_ = index;
    // The flags come from the caller because the index alone cannot tell them. Next onto the last
    // row leaves Eof false; only the following Next, which finds no further row, sets it.
    bof_ = bof;
    eof_ = eof;
    notify(Notice::Scroll);
    call(AfterScroll);
}

void TDataSet::First() {
    checkActive();
    // A pending edit is settled before the move, since posting or cancelling it can change both
    // rows_ and current_. The other moves keep the same order.
    CheckBrowseMode();
    call(BeforeScroll);
    ensureRow(0);
    scrollTo(rows_.empty() ? -1 : 0, true, rows_.empty());
}

void TDataSet::Last() {
    checkActive();
    CheckBrowseMode();
    call(BeforeScroll);
    fetchAll();
    scrollTo(static_cast<int>(rows_.size()) - 1, rows_.empty(), true);
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
    checkActive();
    CheckBrowseMode();
    call(BeforeScroll);
    // Already past the end it moves towards (Next at Eof, Prior at Bof): nothing moves and no
    // AfterScroll follows, as in the old library.
    if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0)
        return 0;
    int target = current_;
    bool bof = false;
    bool eof = false;
    if (distance > 0) {
        // Stepping one row at a time reads no further than needed and stops at the end. With three
        // rows and current_ at 1, MoveBy(5) gets to index 2, fails to find index 3, sets eof and
        // returns 1.
        for (int i = 0; i < distance; ++i) {
            if (!ensureRow(target + 1)) {
                eof = true;
                break;
            }
            ++target;
        }
    } else if (distance < 0) {
        for (int i = 0; i > distance; --i) {
            if (target <= 0) {
                bof = true;
                break;
            }
            --target;
        }
    }
    if (rows_.empty()) {
        target = -1;
        bof = eof = true;
    }
    const int moved = target - current_;
    scrollTo(target, bof, eof);
    return moved;
}

void TDataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    // A number outside the rows is ignored without an error or a scroll event, though a pending
    // edit has been settled by then and looking for the row may have read all the others.
    if (recNo < 1 || !ensureRow(recNo - 1))
        return;
    call(BeforeScroll);
    scrollTo(recNo - 1, false, false);
}

bool TDataSet::IsEmpty() const {
    if (!Active())
        return true;
    // Finding out may take reading a row. That fills rows_ but moves nothing and sends no notice,
    // hence the cast in a const method.
    if (rows_.empty() && !allFetched_)
        const_cast<TDataSet*>(this)->ensureRow(0);
    return rows_.empty();
}

int TDataSet::RecordCount() {
    checkActive();
    fetchAll();
    return static_cast<int>(rows_.size());
}

namespace {

bool keyMatches(const TField& field, const QVariant& fieldValue, const QVariant& key,
                TLocateOptions options) {
    const bool keyNull = !key.isValid() || key.isNull();
    // Null is settled before any conversion: a null key matches only a field without a value, and
    // a field without a value matches nothing else.
    if (!fieldValue.isValid() || keyNull)
        return !fieldValue.isValid() && keyNull;
    switch (field.DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        QVariant converted;
        try {
            converted = field.convert(key);
        } catch (const std::exception&) {
            return false;
        }
        // Both sides are compared as doubles, so one branch serves integer and float fields. A key
        // that cannot be converted is no match rather than an error.
        return converted.isValid() && converted.toDouble() == fieldValue.toDouble();
    }
    case TFieldType::ftDateTime: {
        QVariant converted;
        try {
            converted = field.convert(key);
        } catch (const std::exception&) {
            return false;
        }
        return converted.toDateTime() == fieldValue.toDateTime();
    }
    default: {
        const Qt::CaseSensitivity cs =
            (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString text = fieldValue.toString();
        const QString wanted = Variant::fromQVariant(key).toString();
        // The options count only in this text branch. With both set (1 | 2 = 3), the key "ab"
        // matches "ABC"; with loPartialKey alone it does not.
        if (options & loPartialKey)
            return text.startsWith(wanted, cs);
        return text.compare(wanted, cs) == 0;
    }
    }
}

} // namespace

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    checkActive();
    CheckBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<TField*> keys;
    for (const QString& name : names)
        keys.push_back(&FieldByName(name.trimmed()));
    QVariantList values;
    // A single field takes keyValues whole, while several need a list of the same length: "a;b"
    // with three values raises "Locate: 2 fields, 3 values".
    if (keys.size() == 1)
        values << keyValues;
    else
        values = keyValues.toList();
    if (static_cast<qsizetype>(keys.size()) != values.size())
        throw EDatabaseError(
            QStringLiteral("Locate: %1 fields, %2 values").arg(keys.size()).arg(values.size()));
    // The search starts at the first row, not the current one, and reads from the cursor as it
    // goes. When nothing matches, all rows have been read but the current record has not moved and
    // no scroll event was sent.
    for (int row = 0; ensureRow(row); ++row) {
        bool all = true;
        for (std::size_t k = 0; k < keys.size() && all; ++k)
            all = keyMatches(*keys[k], rows_[row]->values.at(keys[k]->Index()),
                             values[static_cast<qsizetype>(k)], options);
        if (all) {
            call(BeforeScroll);
            scrollTo(row, false, false);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- editing

bool TDataSet::CanModify() const {
    // With cached updates, records may be edited without an update object. ApplyUpdates asks for
    // one only when there are changes to write.
    return CachedUpdates || hasUpdateObject();
}

void TDataSet::checkCanModify() const {
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::setState(TDataSetState state) {
    // Only a real change is announced. Open, Close and Delete assign state_ directly and send
    // their own notices once the rows are in order.
    if (state_ == state)
        return;
    state_ = state;
    notify(Notice::State);
}

void TDataSet::resetEditFlags() {
    for (const auto& field : fields_)
        field->SetModified(false);
}

void TDataSet::UpdateRecord() {
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        notify(Notice::UpdateData);
}

void TDataSet::CheckBrowseMode() {
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        // Must come before modified_ is tested: controls write their typed text through
        // setFieldValue, which sets that flag. Tested earlier, an edit that exists only as typed
        // text would be cancelled instead of posted.
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::Edit() {
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    checkCanModify();
    call(BeforeEdit);
    Record& record = *rows_[current_];
    // Copied on the first edit only, so it keeps the values the database holds. If "a" is changed
    // to "b" and posted to the cache, then edited to "c", the old value is still "a". editBackup_
    // is taken at each edit instead and serves Cancel.
    if (!record.saved && record.status != TUpdateStatus::usInserted)
        record.saved = std::make_unique<std::vector<QVariant>>(record.values);
    editBackup_ = record.values;
    modified_ = false;
    setState(TDataSetState::dsEdit);
    call(AfterEdit);
}

void TDataSet::Insert() {
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    call(BeforeInsert);
    call(BeforeScroll);
    auto record = std::make_shared<Record>();
    record->values.resize(fields_.size());
    record->status = TUpdateStatus::usInserted;
    const int position = current_ < 0 ? 0 : current_;
    // The new record goes in front of the current one and takes over its index, or index 0 when
    // there is none. The state changes before OnNewRecord runs, since setFieldValue refuses values
    // outside edit and insert.
    rows_.insert(rows_.begin() + position, record);
    current_ = position;
    bof_ = eof_ = false;
    setState(TDataSetState::dsInsert);
    try {
        call(OnNewRecord);
    } catch (...) {
        rows_.erase(rows_.begin() + position);
        // With the new record gone, the same index is again the row that was current before. It is
        // limited to the last row, or -1 when the list is empty.
        current_ = rows_.empty() ? -1 : std::min(position, static_cast<int>(rows_.size()) - 1);
        setState(TDataSetState::dsBrowse);
        resetEditFlags();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
    // that nobody touched afterwards instead of posting it.
    modified_ = false;
    notify(Notice::Data);
    call(AfterInsert);
    call(AfterScroll);
}

void TDataSet::Append() {
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    call(BeforeInsert);
    call(BeforeScroll);
    // Rows are always read onto the end of rows_, so the rest must be in before the new record is
    // added, or later reads would land behind it.
    fetchAll();
    auto record = std::make_shared<Record>();
    record->values.resize(fields_.size());
    record->status = TUpdateStatus::usInserted;
    rows_.push_back(record);
    const int position = static_cast<int>(rows_.size()) - 1;
    current_ = position;
    bof_ = false;
    eof_ = true;
    setState(TDataSetState::dsInsert);
    try {
        call(OnNewRecord);
    } catch (...) {
        rows_.pop_back();
        current_ = static_cast<int>(rows_.size()) - 1;
        setState(TDataSetState::dsBrowse);
        resetEditFlags();
        throw;
    }
    modified_ = false;
    notify(Notice::Data);
    call(AfterInsert);
    call(AfterScroll);
}

void TDataSet::cacheChange(const RecordPtr& record) {
    if (state_ == TDataSetState::dsInsert) {
        record->status = TUpdateStatus::usInserted;
        cache_.push_back({record, current_});
    } else if (record->status == TUpdateStatus::usUnmodified) {
        record->status = TUpdateStatus::usModified;
        cache_.push_back({record, current_});
    }
}

// The end of an edit or insert, posted or cancelled: the record is browsed again.
void TDataSet::backToBrowse(const TDataSetNotifyEvent& after) {
    // Everything is reset before the event runs, so its handler finds a browsing dataset and may
    // move or start another edit.
    editBackup_.clear();
    modified_ = false;
    resetEditFlags();
    setState(TDataSetState::dsBrowse);
    notify(Notice::Data);
    call(after);
}

void TDataSet::Post() {
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    // Typed text reaches the fields first, so BeforePost sees the values that are about to be
    // written.
    UpdateRecord();
    call(BeforePost);
    const RecordPtr record = rows_[current_];
    if (CachedUpdates) {
        cacheChange(record);
    } else {
        // The rows still to be read are read first: a change written under an open read could
        // make it return a row twice or skip one.
        fetchAll();
        const bool inserting = state_ == TDataSetState::dsInsert;
        // If the write throws, the state, the values and editBackup_ are untouched: the user can
        // correct the record and post again, or cancel.
        applyChange(inserting ? TUpdateKind::ukInsert : TUpdateKind::ukModify, record->values,
                    record->originalValues());
        // The written values are now the database's own. Without a saved copy, originalValues
        // returns the current values.
        record->saved.reset();
        record->status = TUpdateStatus::usUnmodified;
    }
    backToBrowse(AfterPost);
}

void TDataSet::Cancel() {
    checkActive();
    if (state_ == TDataSetState::dsEdit) {
        call(BeforeCancel);
        rows_[current_]->values = editBackup_;
    } else if (state_ == TDataSetState::dsInsert) {
        call(BeforeCancel);
        rows_.erase(rows_.begin() + current_);
        // The row after the removed one now has its index, and is read from the cursor if it is
        // not in memory yet. Only when there is none does the last row become current, or -1 if no
        // rows remain.
        if (current_ >= static_cast<int>(rows_.size()) && !ensureRow(current_))
            current_ = static_cast<int>(rows_.size()) - 1;
        bof_ = current_ <= 0;
        eof_ = rows_.empty();
    } else {
        return;
    }
    backToBrowse(AfterCancel);
}

void TDataSet::Delete() {
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    call(BeforeDelete);
    call(BeforeScroll);
    const RecordPtr record = rows_[current_];
    // The unposted edit is dropped first, so the deletion does not carry values that were never
    // posted.
    if (state_ == TDataSetState::dsEdit)
        record->values = editBackup_;
    if (CachedUpdates) {
        auto entry = std::find_if(cache_.begin(), cache_.end(),
                                  [&](const CacheEntry& e) { return e.record == record; });
        // Whatever was cached for the record is replaced by its deletion. An inserted record never
        // reached the database, so removing its entry is enough and nothing is cached in its
        // place.
        if (entry != cache_.end())
            cache_.erase(entry);
        if (record->status != TUpdateStatus::usInserted) {
            // A deletion goes last, whatever was cached for the record before: undoing the cache
            // backwards then puts the rows back where they stood.
            record->status = TUpdateStatus::usDeleted;
            cache_.push_back({record, current_});
        }
    } else {
        fetchAll(); // as in Post
        applyChange(TUpdateKind::ukDelete, record->values, record->originalValues());
    }
    // Reached only once the deletion is written or cached: a write that throws leaves the row in
    // the list.
    rows_.erase(rows_.begin() + current_);
    if (!ensureRow(current_))
        current_ = static_cast<int>(rows_.size()) - 1;
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    editBackup_.clear();
    modified_ = false;
    resetEditFlags();
    state_ = TDataSetState::dsBrowse;
    notify(Notice::State);
    notify(Notice::Data);
    call(AfterDelete);
    call(AfterScroll);
}

// ---------------------------------------------------------------- cached updates

TUpdateStatus TDataSet::UpdateStatus() const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return TUpdateStatus::usUnmodified;
    return rows_[current_]->status;
}

void TDataSet::ApplyUpdates() {
    checkActive();
    CheckBrowseMode();
    if (cache_.empty())
        return;
    if (!hasUpdateObject())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    fetchAll(); // as in Post
    // The count has to equal the number of applyChange calls below. An entry can be unmodified
    // when its record was posted directly after CachedUpdates was switched off, since Post resets
    // the status but leaves the entry.
    const auto changes = std::count_if(cache_.begin(), cache_.end(), [](const CacheEntry& entry) {
        return entry.record->status != TUpdateStatus::usUnmodified;
    });
    runAtomically(static_cast<std::size_t>(changes), [this] {
        // Neither the entries nor their statuses change here, so after a failure the same changes
        // can be applied again. After a success CommitUpdates has to follow, or the next call
        // would write them a second time.
        for (const CacheEntry& entry : cache_) {
            const Record& record = *entry.record;
            switch (record.status) {
            case TUpdateStatus::usModified:
                applyChange(TUpdateKind::ukModify, record.values, record.originalValues());
                break;
            case TUpdateStatus::usInserted:
                applyChange(TUpdateKind::ukInsert, record.values, record.originalValues());
                break;
            case TUpdateStatus::usDeleted:
                applyChange(TUpdateKind::ukDelete, record.values, record.originalValues());
                break;
            case TUpdateStatus::usUnmodified:
                break;
            }
        }
    });
}

void TDataSet::CommitUpdates() {
    for (const CacheEntry& entry : cache_) {
        Record& record = *entry.record;
        // Deleted records have already left rows_, so they need no reset and just go with their
        // cache entry.
        if (record.status != TUpdateStatus::usDeleted) {
            record.saved.reset();
            record.status = TUpdateStatus::usUnmodified;
        }
    }
    cache_.clear();
}

void TDataSet::CancelUpdates() {
    if (!Active())
        return;
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Cancel();
    // Going backwards makes each position valid again. From A, B, C, deleting A and then B notes
    // position 0 twice; undoing B first and then A gives A, B, C, while the forward order would
    // give B, A, C.
    for (auto entry = cache_.rbegin(); entry != cache_.rend(); ++entry) {
        const RecordPtr& record = entry->record;
        switch (record->status) {
        case TUpdateStatus::usModified:
            if (record->saved)
                record->values = *record->saved;
            record->saved.reset();
            break;
        case TUpdateStatus::usInserted: {
            auto found = std::find(rows_.begin(), rows_.end(), record);
            if (found != rows_.end())
                rows_.erase(found);
            break;
        }
        case TUpdateStatus::usDeleted: {
            if (record->saved)
                record->values = *record->saved;
            record->saved.reset();
            // The list can be shorter than when the row was deleted. Insert X before a lone A,
            // delete A at position 1, then delete X, whose entry vanishes: A now returns to an
            // empty list, at 0.
            const int position = std::min(entry->position, static_cast<int>(rows_.size()));
            rows_.insert(rows_.begin() + position, record);
            break;
        }
        case TUpdateStatus::usUnmodified:
            break;
        }
        record->status = TUpdateStatus::usUnmodified;
    }
    cache_.clear();
    // The index is kept, not the record, so another record may now be current. It is brought back
    // into range, and a list that was empty gets its first row as current.
    if (current_ >= static_cast<int>(rows_.size()))
        current_ = static_cast<int>(rows_.size()) - 1;
    if (current_ < 0 && !rows_.empty())
        current_ = 0;
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notify(Notice::Data);
}

// ---------------------------------------------------------------- data sources

void TDataSet::attachDataSource(TDataSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TDataSet::detachDataSource(TDataSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::EnableControls() {
    // Calls nest: only the one that brings the count to zero sends a single Data notice, standing
    // in for all those held back. A surplus call is ignored.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        notify(Notice::Data);
}

void TDataSet::notify(Notice notice, TField* field) {
    // Typed text must reach its field even while the controls do not follow the dataset.
    if (controlsDisabled_ > 0 && notice != Notice::UpdateData)
        return;
    const auto sources = sources_; // a handler may detach its source
    for (TDataSource* source : sources) {
        // Directly connected slots run before emit returns, which is why UpdateRecord's callers
        // can rely on the fields and modified_ right after it.
        switch (notice) {
        case Notice::Data:
            emit source->dataChanged();
            break;
        case Notice::Record:
            emit source->recordChanged(field);
            break;
        case Notice::State:
            emit source->stateChanged();
            break;
        case Notice::Scroll:
            emit source->scrolled();
            break;
        case Notice::Active:
            emit source->activeChanged();
            break;
        case Notice::UpdateData:
            emit source->updateData();
            break;
        }
    }
}

} // namespace tavro::data
