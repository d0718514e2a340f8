#pragma once

#include <QObject>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// GET "/compare?runs=<left>,<right>": two different runs of the session's account side by side,
// each with its final report, and the settings in which they differ. 422 for a "runs" value that
// is not two different ids, 404 when either run is not the account's.
class SampleResearchCompare : public QObject {
    Q_OBJECT
public:
    static SampleResearchCompare &of(SampleBackend &backend);

    // The next comparison is refused with this status (409 reads as "compare_unavailable").
    std::optional<int> failNext;
    // The next comparison answers its two runs in the other order.
    bool reverseNext = false;

private:
    explicit SampleResearchCompare(QObject *parent) : QObject(parent) { }
};

void installResearchCompareRoute(SampleBackend &backend);

} // namespace orvex::sample
