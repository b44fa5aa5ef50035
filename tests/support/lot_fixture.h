#pragma once
// A small production plant for statement tests: three companies, products, two slaughter
// destinations, sales and production orders, lots of 14-16/12/2026 in every situation, and the
// pre-labels of lot 1000 covering automatic, manual, drawn-at-closing and unmarked samples, with and
// without automatic-production rows and entry lots.
//
// Lot 1000: company 1, product 100100, 15/12/2026, sequence 1, situation I, order 500
//   9001 seq 1  sample, automatic, box CX-000123 at address A-03-2 of chamber 1, weighed 14:05:37
//   9002 seq 2  not a sample, no automatic-production row
//   9003 seq 3  sample by hand, drawn at the order's closing, automatic-production row without entry lot
//   9004 seq 4  sample mark NULL
//   9005 seq 5  sample, automatic, last box, box CX-000999 without address
// Lot 1001: company 1, product 100200, 15/12/2026, sequence 2, situation A, complete, order 501
// Lot 1002: company 1, product 100100, 14/12/2026, sequence 3, situation F, order 500
// Lot 1003: company 2, 15/12/2026, situation A.    Lot 1004: company 1, 16/12/2026, situation A.

struct sqlite3;

namespace tavro::data {
class OracleConnection;
}

namespace tavro::test {

// Written through Oracle SQL on the administrator's connection, so on either backend.
void insertLotFixture(data::OracleConnection& admin);
// The same on a SQLite host database's administrator handle.
void insertLotFixture(sqlite3* admin);

} // namespace tavro::test
