#pragma once
// Oracle's rules for the values a column takes, on every column of the business tables:
//   NUMBER(p,s)            a number is stored rounded to s decimals (half away from zero) and
//                          refused with ORA-01438 when, so rounded, it needs more than p digits;
//                          a text that is no number is refused with ORA-01722;
//   VARCHAR2(n), CHAR(n)   a text longer than n characters is refused with ORA-12899;
//   DATE                   a number is refused with ORA-00932 (a date is kept as its ISO text).
// They are triggers made from the declared column types: a check before each insert and update,
// and, after one that stored a number with more decimals than its column keeps, an update of that
// row to the rounded value.

#include <string>

struct sqlite3;

namespace tavro::hostdb {

// Registers ora_check_number, ora_check_length and ora_check_date on a connection.
void registerValueRuleFunctions(sqlite3* db);

// Creates the value-rule triggers of every business table.
void createValueRules(sqlite3* db);

// The insert triggers alone, set aside by a bulk load of values known to follow the rules.
void dropInsertValueRules(sqlite3* db);
void createInsertValueRules(sqlite3* db);

// A condition (on NEW and OLD of an update trigger of `table`) that holds when the update changes
// nothing but the rounding of numbers to their scale: the rounding update itself needs no right.
std::string onlyRoundingCondition(sqlite3* db, const std::string& table);

} // namespace tavro::hostdb
