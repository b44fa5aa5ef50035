#pragma once
// The PostgreSQL host database: the schemas, tables and routines created on a server (the scripts
// of hostdb/pg/sql, run in name order), and the session setup of a connection.

#include <libpq-fe.h>

#include <span>
#include <string_view>

namespace tavro::hostdb::pg {

// One script of the server-side schema (its file name and text).
struct SqlScript {
    std::string_view name;
    std::string_view text;
};

// Every script of hostdb/pg/sql, sorted by name.
std::span<const SqlScript> schemaScripts();

// Runs every script in name order in one transaction on a connection of the database's
// administrator. Throws data::DatabaseError with the server's message (and the script's name).
void createSchema(PGconn* admin);

} // namespace tavro::hostdb::pg
