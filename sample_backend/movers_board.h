#pragma once

#include "sample_backend/sample_backend.h"

#include <QDateTime>
#include <QObject>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// The answer of GET /api/v1/movers: 20 gainers, losers and most active stocks (the sample's
// companies among smaller listings), priced at the market clock, with the user's saved sections.
class SampleMovers : public QObject {
    Q_OBJECT
public:
    // What the answer says about the saved sections: the user's stored preference, or a fixed
    // variant for tests.
    enum class SavedState { preference, none, savedEmpty, cannotPersist };

    static SampleMovers &of(SampleBackend &backend);

    SavedState savedState = SavedState::preference;
    bool emptyLists = false;

    boost::json::object answer(
        const QDateTime &now, QDate day, const std::optional<boost::json::value> &saved) const;

private:
    explicit SampleMovers(QObject *parent) : QObject(parent) { }
};

// The day's five-minute path of a smaller listing that only the movers lists show, up to `now`;
// none for any other symbol.
std::optional<boost::json::object> listingIntraday(
    const QString &symbol, const QDateTime &now, QDate day);

} // namespace orvex::sample
