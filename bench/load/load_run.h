#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <map>
#include <vector>

namespace orvex::load {

struct LoadResult {
    qint64 answered = 0;
    qint64 failures = 0; // connections lost before their answer came
    double seconds = 0;
    std::vector<qint64> latenciesNs;
    std::map<int, qint64> statuses;

    double perSecond() const { return seconds > 0 ? double(answered) / seconds : 0; }
    // The `fraction` quantile of the latencies in milliseconds (0.5 for the median).
    double percentileMs(double fraction) const;
};

// Drives `clients` keep-alive connections to 127.0.0.1:`port`; each sends the next request of
// `mix` (taken in turn across all clients) as soon as its previous answer is complete, until
// `total` answers have come or `limit` has passed.
LoadResult runLoad(quint16 port, const QList<QByteArray> &mix, int clients, qint64 total,
    std::chrono::milliseconds limit);

} // namespace orvex::load
