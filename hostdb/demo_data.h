#pragma once
// Demonstration data for a new host database: a small meat-processing group with its companies,
// cuts, slaughter destinations, sales and production orders, production lots in every situation
// around a given day, their weighed pre-labels with automatic and manual samples, the automatic
// production of each box with its entry lot, and the cold chambers where the boxes are stored.
//
// The same seed and options always give the same database. Passwords come only from the options.

#include "hostdb.h"

#include <QDate>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace tavro::hostdb {

struct DemoUser {
    std::string user;
    std::string password;
    std::string fullName;
    UserRights rights;
    std::vector<int> companies; // empty: every company of the demonstration
};

struct DemoOptions {
    std::uint64_t seed = 1;
    // The plant's current day: lots are dated in the days up to it, and on the day after.
    QDate today = QDate::currentDate();
    int companies = 3;     // 1 to 6
    int lots = 300;        // over every company and day
    int labelsPerLot = 40; // average number of pre-labels of a lot
    int lotsPerDay = 5;    // lots of one company per day
    std::vector<DemoUser> users;
    // Password of the role TAVRO_USER; left unset when empty.
    std::string rolePassword;

    // A plant-sized database: 20 000 lots of 100 pre-labels on average.
    static DemoOptions plantScale();
};

struct DemoSummary {
    int companies = 0;
    int products = 0;
    int destinations = 0;
    int salesOrders = 0;
    int productionOrders = 0;
    int orderItems = 0;
    int chambers = 0;
    int addresses = 0;
    int lots = 0;
    int lotsOpen = 0;         // situation "A"
    int lotsClosed = 0;       // situation "F"
    int lotsInconsistent = 0; // situation "I"
    int lotsToday = 0;
    int completeLots = 0; // produced weight at or above the limit
    std::int64_t preLabels = 0;
    std::int64_t samples = 0;          // AMOSTRA 'S'
    std::int64_t automaticSamples = 0; // of which drawn automatically
    std::int64_t manualSamples = 0;    // of which marked by hand
    std::int64_t closingSamples = 0;   // of which drawn at the production order's closing
    std::int64_t pendingSamples = 0;   // samples not collected yet
    std::int64_t automaticProductions = 0;
    std::int64_t entryLots = 0;

    bool operator==(const DemoSummary&) const = default;
};

// Throws std::invalid_argument for options out of range (checked before anything is written).
void validateDemoOptions(const DemoOptions& options);

// Fills a host database just created by openAdmin (no company registered yet) in one transaction,
// creates the users and sets the role password. Throws std::invalid_argument for options out of
// range and std::runtime_error when the database already holds companies.
DemoSummary generateDemo(sqlite3* adminDb, const DemoOptions& options);

} // namespace tavro::hostdb
