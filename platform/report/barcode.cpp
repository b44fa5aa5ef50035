#include "barcode.h"

#include <zint.h>

#include <memory>

namespace tavro::report {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

std::optional<BarcodeSymbol> encodeCode128(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE; // UTF-8 in; the symbol carries Latin-1
    symbol->show_hrt = 0;              // the report prints the text itself
    symbol->scale = 1.0f;
    const QByteArray utf8 = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(),
                                                     reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                     static_cast<int>(utf8.size()), 0);
    // Warnings (below ZINT_ERROR) still give a valid symbol.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return std::nullopt;
    BarcodeSymbol out;
    out.text = text;
    out.modules = symbol->width;
    // The vector output is laid out in its own units: the symbol's width over its modules.
    const double unitsPerModule = static_cast<double>(symbol->vector->width) / symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        out.bars.push_back({r->x / unitsPerModule, r->width / unitsPerModule});
    return out;
}

QString barcodeLibraryVersion() {
    const int v = ZBarcode_Version(); // 21101 for 2.11.1
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}

} // namespace tavro::report
