#pragma once
// Linear barcodes for printed reports, encoded by libzint (Code 128, the code sets chosen by the
// library for the shortest symbol). The symbol comes back as its bars in modules, so that a report
// places and scales it like any other element and the painter draws plain rectangles: crisp at any
// printer or PDF resolution.
//
//     if (auto symbol = encodeCode128("0000012340000009001"))
//         for (const Bar& bar : symbol->bars) ...   // bar.left, bar.width in modules
//
// Code 128 asks for a quiet zone of at least ten modules on either side of the bars; kQuietModules
// is that, and the report element keeps it free of anything else.

#include <QString>

#include <optional>
#include <vector>

namespace tavro::report {

inline constexpr int kCode128QuietModules = 10;

struct BarcodeSymbol {
    struct Bar {
        double left = 0; // modules from the first bar's left edge
        double width = 0;
    };
    QString text;    // what the symbol encodes
    int modules = 0; // width of the bars, quiet zones not counted
    std::vector<Bar> bars;
};

// The Code 128 symbol of `text`; none for an empty text or one the symbology cannot carry (too
// long, or characters outside Latin-1).
std::optional<BarcodeSymbol> encodeCode128(const QString& text);

// The library's version, as "2.11.1".
QString barcodeLibraryVersion();

} // namespace tavro::report
