#pragma once
// SQLite functions no connection of a host database may call, the administrator's included.
//
// fts3_tokenizer('simple') answers with the address of a tokenizer inside the SQLite library, and
// its two-argument form installs a tokenizer from an address given: a user would learn where the
// library lies in memory, or hand it code to run. Both forms are replaced by a function that
// refuses, and the full-text module's own switch for the two-argument form is turned off.

struct sqlite3;

namespace tavro::hostdb {

void refuseUnsafeFunctions(sqlite3* db);

} // namespace tavro::hostdb
