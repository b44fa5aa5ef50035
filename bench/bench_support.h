#pragma once
// The plant-scale host database the benchmarks share: generated once (deterministically) into a
// file that later runs reuse. TAVRO_BENCH_DB names another file.

#include "demo_data.h"
#include "hostdb.h"
#include "sqlite_db.h"

#include <QDate>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tavro::bench {

inline QDate benchToday() {
    return QDate(2026, 12, 15);
}

inline std::string plantDatabasePath() {
    if (const char* path = std::getenv("TAVRO_BENCH_DB"); path && *path)
        return path;
    return "/tmp/tavro-bench-plant.db";
}

// Opens the plant-scale database as its administrator, creating it on first use; a file kept from
// an older program is brought to the current schema first (the screens read what it adds).
inline data::Connection openPlantDatabase() {
    std::string path = plantDatabasePath();
    bool exists = QFileInfo::exists(QString::fromStdString(path));
    auto db = hostdb::openAdmin(path);
    if (!exists) {
        hostdb::DemoOptions options = hostdb::DemoOptions::plantScale();
        options.today = benchToday();
        hostdb::generateDemo(db.handle(), options);
    } else {
        hostdb::upgradeSchema(db.handle());
    }
    return db;
}

// The first column of a statement's first row, as a number (0 when there is none) or as text.
inline double number(sqlite3* db, const std::string& sql) {
    data::Statement s(db, sql);
    if (!s.step())
        return 0;
    auto v = s.column(0);
    if (auto* i = std::get_if<std::int64_t>(&v))
        return double(*i);
    if (auto* d = std::get_if<double>(&v))
        return *d;
    return 0;
}

inline std::string text(sqlite3* db, const std::string& sql) {
    data::Statement s(db, sql);
    if (!s.step())
        return {};
    auto v = s.column(0);
    auto* t = std::get_if<std::string>(&v);
    return t ? *t : std::string();
}

// The lots a save benchmark goes round, as a supervisor goes from lot to lot: next() makes the next
// one the list's current lot (Table: the list's dataset).
template <class Table> class LotRound {
public:
    LotRound(std::vector<qint64> lots, Table& table) : lots_(std::move(lots)), table_(table) {}
    void next() {
        lot_ = lots_[static_cast<std::size_t>(taken_) % lots_.size()];
        round_ = taken_ / static_cast<std::int64_t>(lots_.size());
        ++taken_;
        table_.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), double(lot_));
    }
    qint64 lot() const { return lot_; }
    // How many times every lot was taken before the current one.
    std::int64_t round() const { return round_; }
    std::size_t size() const { return lots_.size(); }

private:
    std::vector<qint64> lots_;
    Table& table_;
    qint64 lot_ = 0;
    std::int64_t round_ = 0;
    std::int64_t taken_ = 0;
};

} // namespace tavro::bench
