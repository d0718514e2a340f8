#pragma once

#include "app/app_export.h"

#include <QString>

#include <exception>
#include <optional>

namespace orvex {

// The share operation that is running.
enum class OrvexResearchShareOp { list, preview, publish, revoke };

// The outcome line of the last share operation.
struct OrvexResearchShareMessage {
    OrvexResearchShareOp operation = OrvexResearchShareOp::list;
    QString text;
    bool isError = false;

    bool operator==(const OrvexResearchShareMessage &) const = default;
};

// How a publish or revoke ended without an answer.
enum class OrvexResearchShareFailureKind {
    // A check of the app refused it: nothing was sent.
    notSent,
    // The server answered with a refusal (a status below 500).
    refused,
    // No clear answer: the request may or may not have taken effect.
    unclear,
};

ORVEX_APP_EXPORT OrvexResearchShareFailureKind classifyOrvexResearchShareFailure(
    std::exception_ptr failure);

// Whether the server refused because the view changed since it was previewed.
ORVEX_APP_EXPORT bool orvexResearchShareProjectionChanged(std::exception_ptr failure);

// The sentence for a failed list or preview read: signing in again for a 401, the texts of the
// codes share_denied and share_unavailable, else `fallback`.
ORVEX_APP_EXPORT QString orvexResearchShareReadFailureText(
    std::exception_ptr failure, const QString &fallback);
// The sentence for a publish or revoke that the server refused, by its code.
ORVEX_APP_EXPORT QString orvexResearchShareRefusalText(std::exception_ptr failure);
// The sentence for one that a check of the app stopped before sending.
ORVEX_APP_EXPORT QString orvexResearchShareNotSentText(std::exception_ptr failure);

// The public address of a link: `origin` (one trailing "/" dropped) followed by `path`. Nothing
// unless the path begins with a single "/" and the address keeps the origin's scheme, host and
// port, so a server answer cannot point the link somewhere else.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchShareLinkAddress(
    const QString &origin, const QString &path);

} // namespace orvex
