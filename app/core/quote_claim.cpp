/*
 * Keeps one holder's normalised symbol set and tells the source only when that set really changes
 * or the claim ends.
 */
#include "app/core/quote_claim.h"

#include "app/core/quote_source.h"

namespace orvex {

void QuoteClaim::update(const QStringList &symbols)
{
    if (_released)
        return;
    QSet<QString> wanted;
    for (const QString &symbol : symbols) {
        const QString normalised = symbol.trimmed().toUpper();
        if (!normalised.isEmpty())
            wanted.insert(normalised);
    }
    if (wanted == _symbols)
        return;
    _symbols = std::move(wanted);
    if (_source)
        _source->reconcile();
}

void QuoteClaim::release()
{
    if (_released)
        return;
    // Set before forget(), whose signals could lead a listener back into release().
    _released = true;
    if (_source)
        _source->forget(this);
}

} // namespace orvex
