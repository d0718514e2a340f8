#pragma once

#include <QDate>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// The data of a tab's companies for `fields` ("quote", "chart", "earnings", "news"): every symbol
// its widgets name, under "companies". CDRW's quote names no currency; BLUF's earnings date is
// pending; each company's news holds one article at an http address.
boost::json::object panelTabData(
    const boost::json::object &tab, const QStringList &fields, QDate day);

// The evidence the server computed for a widget; none when its computation fails (a
// "special_situation" widget).
std::optional<boost::json::object> panelWidgetEvidence(
    const boost::json::object &widget, QDate day);

} // namespace orvex::sample
