#pragma once
// Values written into DATE columns through Oracle SQL, as every client of the host database writes
// them, on either backend: a number is refused as Oracle refuses it (ORA-00932), a date given as
// text in the session's format or computed from dates is taken. Needs the lot fixture.

namespace tavro::data {
class OracleConnection;
}

namespace tavro::test {

// Runs the table of cases on a connection that may write the lots (the administrator's), checking
// each outcome and that a refused statement changed nothing.
void expectDateValueRules(data::OracleConnection& writer);

} // namespace tavro::test
