#pragma once
// Number display formats in the picture notation the module's grids and reports are written with:
// "##,###,##0.000", "#,0.000;(#,0.000)", "Total:,0", "##,###,##0".
//
// Up to three sections separated by ';': positive, negative, zero (an empty or missing section
// falls back to the positive one, the negative value then written with a minus sign). Within a
// section '0' is a digit that always prints, '#' a digit that prints when significant, the first
// '.' the decimal point, a ',' anywhere turns on thousands separators, and text in single or
// double quotes or any other character is written as it stands. The separators written are those
// of the given locale. Values are rounded half away from zero.

#include <QLocale>
#include <QString>

namespace tavro::data {

// An empty format gives the general form (floatToStr, with the locale's decimal separator).
QString formatFloat(const QString& format, double value, const QLocale& locale = QLocale());

} // namespace tavro::data
