#pragma once

#include "sample_backend/sample_backend.h"

#include <QDateTime>
#include <QObject>
#include <boost/json.hpp>

namespace orvex::sample {

// The answer of GET /api/v1/market-indices: the five groups the indices page reads (U.S. and
// global equity with the sample's own indices, volatility, Treasury yields, the dollar and
// currency pairs), priced at the market clock so that they move through the session.
class SampleIndexBoard : public QObject {
    Q_OBJECT
public:
    static SampleIndexBoard &of(SampleBackend &backend);

    // Tests: every group answers without indices.
    bool emptyCategories = false;

    boost::json::object answer(const QDateTime &now, QDate day) const;

private:
    explicit SampleIndexBoard(QObject *parent) : QObject(parent) { }
};

// How far through the day's regular session `now` is: 0 before the open, 1 after the close.
double sampleSessionShare(const QDateTime &now, QDate day);

} // namespace orvex::sample
