#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace orvex {

// The signed-in account as research state knows it: research controllers drop what they hold
// when it moves on, so nothing crosses accounts.
class OrvexResearchAccountFingerprint {
public:
    explicit OrvexResearchAccountFingerprint(std::function<QString()> read)
        : _read(std::move(read)), _last(_read())
    {
    }

    // True once each time the fingerprint differs from the last one seen.
    bool moved()
    {
        QString now = _read();
        if (now == _last)
            return false;
        _last = std::move(now);
        return true;
    }

private:
    std::function<QString()> _read;
    QString _last;
};

} // namespace orvex
