#pragma once
// The state of one database session (one SQLite connection): who is logged in, the current company,
// the national-language settings, the enabled roles, the accounting inconsistencies waiting to be
// recorded and the server clock. It lives as long as the connection: the registry entry and the
// object are freed by SQLite when the connection closes.

#include "date_time.h"
#include "number_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tavro::hostdb {

// One inconsistency found by the accounting integration, held by the session (as a package variable
// would be) until it is recorded or cleared; it survives the rollback of the statement that found it.
struct PendingInconsistency {
    Number codigoEmpresa;
    std::string data; // ISO date-time
    std::string chave;
    std::string especie;
    std::string documento;
    std::string descricaoErro;
};

class Session {
public:
    std::string user; // upper case; empty before login
    std::optional<Number> currentCompany;
    std::string dateFormat = "DD/MM/YYYY";
    std::string numericCharacters = ",."; // decimal character, then group separator
    std::string language = "BRAZILIAN PORTUGUESE";
    std::set<std::string> enabledRoles;
    // The write privileges the user holds directly or through an enabled role, as "KIND SCHEMA"
    // ("UPDATE TAVRO_PCP"). Read at login and by SET ROLE, so that the access check never queries.
    std::set<std::string> privileges;
    // Set while the host database's own code runs a statement on the user's behalf (the login
    // reads the password hashes): the access check lets it through.
    int internalAccess = 0;
    std::vector<PendingInconsistency> pendingInconsistencies;
    // The workstation the session runs on (the machine's name), kept with each weight-limit change;
    // empty when unknown.
    std::string workstation;

    // The server clock: the real local clock, or a fixed instant, shifted by the offset.
    std::int64_t clockOffsetSeconds = 0;
    std::optional<DateTime> fixedClock;
    DateTime now() const;

    char decimalCharacter() const { return numericCharacters.empty() ? ',' : numericCharacters[0]; }
    char groupCharacter() const { return numericCharacters.size() < 2 ? '.' : numericCharacters[1]; }

    // A text as a date value the way Oracle's implicit conversion reads it: ISO ("YYYY-MM-DD
    // HH:MM:SS" or "YYYY-MM-DD"), or the session's date format, optionally followed by the time of
    // day. Fails with the Oracle message of the session-format reading.
    std::optional<DateTime> readDate(std::string_view text, std::string* error = nullptr) const;
    // The same reading for the date collation, for a text that has no ISO shape: the ISO text of
    // the date it names, nothing for a text that is no date. Remembers the last two texts it read
    // (the literals of a range scan), so that scanning many rows reads each literal once.
    using IsoKey = std::array<char, 19>;
    std::optional<IsoKey> collationKey(std::string_view text) const;

private:
    mutable std::string cachedText_[2];
    mutable std::optional<IsoKey> cachedKey_[2];
    mutable int nextCacheSlot_ = 0;
};

// The session of a connection, or nullptr when none is attached.
Session* findSession(sqlite3* db);
// Creates the session of a connection (or returns the existing one). The session is freed when the
// connection closes.
Session& installSession(sqlite3* db);

} // namespace tavro::hostdb
