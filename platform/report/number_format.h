#pragma once
// Number display formats in the picture notation the module's reports and grids are written with:
// "#,0.000;(#,0.000)", "##,###,##0.000", "Total:,0".
//
// A format has up to three sections separated by ';' - positive, negative, zero. In a section,
// '0' is a digit that always prints, '#' a digit that prints only when significant, the first '.'
// marks the decimal point, any ',' turns on thousands separators, text in single or double quotes
// and every other character is printed as written. The separators printed are the locale's.

#include <QLocale>
#include <QString>

namespace tavro::report {

// Formats value with the picture format. An empty format gives the general format (up to 15
// significant digits, no thousands separators).
QString formatFloat(const QString& format, double value, const QLocale& locale = QLocale());

} // namespace tavro::report
