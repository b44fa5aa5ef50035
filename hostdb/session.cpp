/*
 * Ties one Session to each SQLite connection and implements the session's clock and date reading.
 * installSession enters the session in a map and hands its ownership to SQLite through a dummy
 * function, whose destroy callback removes and frees it; findSession only looks it up. Within a
 * session, collationKey builds on readDate, which builds on now().
 */
#include "session.h"

#include "sqlite_db.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace tavro::hostdb {

namespace {

// Guards the map only; the Session objects it points to are not protected by it.
std::mutex registryMutex;
std::unordered_map<sqlite3*, Session*>& registry() {
    static std::unordered_map<sqlite3*, Session*> sessions;
    return sessions;
}

struct Anchor {
    sqlite3* db;
    Session* session;
};

// The session is tied to a function that nobody calls: SQLite runs its destroy callback when the
// connection closes, and that frees the session.
void destroyAnchor(void* p) {
    auto* anchor = static_cast<Anchor*>(p);
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(anchor->db);
        // Erases the entry only while it still points to this session, so another session under
        // the same handle would stay.
        if (it != registry().end() && it->second == anchor->session)
            registry().erase(it);
    }
    delete anchor->session;
    delete anchor;
}

void anchorFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
}

} // namespace

DateTime Session::now() const {
    DateTime base;
    if (fixedClock) {
        base = *fixedClock;
    } else {
        const QDateTime local = QDateTime::currentDateTime();
        const QDate date = local.date();
        const QTime time = local.time();
        base = {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
    }
    if (clockOffsetSeconds == 0)
        return base;
    return fromEpochSeconds(toEpochSeconds(base) + clockOffsetSeconds);
}

std::optional<DateTime> Session::readDate(std::string_view text, std::string* error) const {
    if (auto iso = parseIso(text))
        return iso;
    // Taken once, so that both readings below work from the same instant.
    const DateTime clock = now();
    std::string firstError;
    if (auto date = parseWithMask(text, dateFormat, clock, true, &firstError))
        return date;
    // A date written in the session format may carry the time of day after it.
    if (firstError.starts_with("ORA-01830"))
        if (auto date = parseWithMask(text, dateFormat + " HH24:MI:SS", clock, true, nullptr))
            return date;
    // The message comes from the first reading, in the plain session format; the error of the
    // retry with a time is dropped. On success the caller's string is left untouched.
    if (error)
        *error = firstError;
    return std::nullopt;
}

std::optional<Session::IsoKey> Session::collationKey(std::string_view text) const {
    for (int i = 0; i < 2; ++i)
        if (cachedText_[i] == text)
            return cachedKey_[i];
    std::optional<IsoKey> key;
    if (auto date = readDate(text)) {
        const std::string iso = toIso(*date);
        key.emplace();
        // The key holds 19 characters, the length of "2024-05-31 08:15:00"; a longer ISO text
        // would overrun it.
        std::copy(iso.begin(), iso.end(), key->begin());
    }
    cachedText_[nextCacheSlot_] = std::string(text);
    cachedKey_[nextCacheSlot_] = key;
    // The slots take turns, 0, 1, 0, so a third text replaces the one stored first. Texts that are
    // no date are remembered too.
    nextCacheSlot_ = 1 - nextCacheSlot_;
    return key;
}

Session* findSession(sqlite3* db) {
    std::lock_guard lock(registryMutex);
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : it->second;
}

Session& installSession(sqlite3* db) {
    if (Session* existing = findSession(db))
        return *existing;
    auto* session = new Session;
    auto* anchor = new Anchor{db, session};
    {
        std::lock_guard lock(registryMutex);
        // Entered before the function is created, because a failed creation runs destroyAnchor at
        // once, and that removes the entry again. After such a failure the session pointer is
        // dead.
        registry()[db] = session;
    }
    const int rc = sqlite3_create_function_v2(db, "hostdb_session_anchor", 0, SQLITE_UTF8, anchor,
                                              anchorFunction, nullptr, nullptr, destroyAnchor);
    if (rc != SQLITE_OK) // SQLite has already run the destroy callback
        data::check(db, rc);
    return *session;
}

} // namespace tavro::hostdb
