#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

namespace orvex {

class QuoteSource;

// One holder's wish for live quotes of some symbols. Destroying the claim releases it.
class ORVEX_APP_EXPORT QuoteClaim {
public:
    explicit QuoteClaim(QuoteSource &source) : _source(&source) { }
    ~QuoteClaim() { release(); }
    QuoteClaim(const QuoteClaim &) = delete;
    QuoteClaim &operator=(const QuoteClaim &) = delete;

    // Replaces the symbols (trimmed, upper-cased, blanks dropped).
    void update(const QStringList &symbols);
    // Gives the claim up; later calls do nothing.
    void release();

    const QSet<QString> &symbols() const { return _symbols; }
    bool isReleased() const { return _released; }

private:
    QPointer<QuoteSource> _source;
    QSet<QString> _symbols;
    bool _released = false;
};

} // namespace orvex
