#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>

#include <exception>
#include <optional>

// The briefing page's rules for its tabs and for following a generation, apart from any request.
namespace orvex {

// What the backend is asked for on each tab: "unread", "all", "saved" or "changes".
struct OrvexWireTabQuery {
    QString view;
    QString type;
};
ORVEX_APP_EXPORT OrvexWireTabQuery orvexWireTabQuery(const QString &tab);

// The "article_id" of a generate answer: a number, or numeric text; none unless positive.
ORVEX_APP_EXPORT std::optional<qint64> trackedArticleId(const boost::json::object &answer);

// The generation banner's sentence for a failure.
ORVEX_APP_EXPORT QString describeGenerationError(std::exception_ptr failure);

} // namespace orvex
