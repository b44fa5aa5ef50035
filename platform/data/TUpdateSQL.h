#pragma once
// The statements that write a dataset's changed rows: ModifySQL, InsertSQL and DeleteSQL, each
// with the row's new values by field name and the old ones as ":OLD_<field>". A statement that is
// only comments is never run: it merely makes the rows editable.
//
// A parameter that names no field of the dataset takes its value from Params (a reason typed
// beside the record, say); Params holds one entry per such name of the three statements.
//
// A modify or delete statement that finds no row to write means the row no longer holds what was
// read (its WHERE compares the old values): ApplyUpdates raises ERecordChanged and writes nothing.

#include "TParams.h"
#include "TStrings.h"
#include "db_errors.h"

#include <QObject>

namespace tavro::data {

class TUpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit TUpdateSQL(QObject* parent = nullptr);

    TStrings ModifySQL;
    TStrings InsertSQL;
    TStrings DeleteSQL;
    // Values of the parameters of the statements, for the names that are no field of the dataset.
    TParams Params;

private:
    void rebuildParams();
};

// Another workstation changed (or deleted) the row between its reading and the save.
class ERecordChanged : public EDatabaseError {
public:
    ERecordChanged() : EDatabaseError(QStringLiteral("Record changed by another user")) {}
};

// True when the text holds nothing but comments and blanks.
bool isCommentOnly(const QString& sql);

} // namespace tavro::data
