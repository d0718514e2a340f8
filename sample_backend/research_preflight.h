#pragma once

#include "sample_backend/research_catalog.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

namespace orvex::sample {

// The sample service's verdict on one run configuration: the configuration priced from the
// catalog, the instrument checked against the sample universe, and the evidence coverage and
// preparation plan of the sample data. `preview` lacks the revision, which the caller signs.
struct SampleResearchVerdict {
    bool ready = false;
    QStringList reasons; // readiness reasons, most fundamental first
    QString symbol;
    QString configHash; // 64 lowercase hex digits
    QString planHash; // 64 lowercase hex digits
    boost::json::object preview;
};

// `prepared`: the evidence of this configuration was prepared already.
SampleResearchVerdict sampleResearchVerdict(
    const SampleResearchCatalogState &catalog, const boost::json::object &config, bool prepared);

// The hash a configuration is known by: the sent configuration without the request's own keys.
QString sampleResearchConfigHash(const boost::json::object &config);

} // namespace orvex::sample
