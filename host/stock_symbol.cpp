/*
 * Checks the variant's type first, so a number or null is refused instead of being converted to
 * text.
 */
#include "host/stock_symbol.h"

namespace orvex::host {

namespace {
constexpr qsizetype kLongestSymbol = 24;
}

bool isAcceptableSymbol(const QVariant &symbol)
{
    if (symbol.typeId() != QMetaType::QString)
        return false;
    const qsizetype length = symbol.toString().trimmed().size();
    return length > 0 && length <= kLongestSymbol;
}

} // namespace orvex::host
