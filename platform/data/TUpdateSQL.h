#pragma once
// The statements that write a dataset's changed rows: ModifySQL, InsertSQL and DeleteSQL, each
// with the row's new values by field name and the old ones as ":OLD_<field>". A statement that is
// only comments is never run: it merely makes the rows editable.

#include "TStrings.h"

#include <QObject>

namespace tavro::data {

class TUpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit TUpdateSQL(QObject* parent = nullptr) : QObject(parent) {}

    TStrings ModifySQL;
    TStrings InsertSQL;
    TStrings DeleteSQL;
};

// True when the text holds nothing but comments and blanks.
bool isCommentOnly(const QString& sql);

} // namespace tavro::data
