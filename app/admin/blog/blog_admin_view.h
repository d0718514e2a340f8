#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QString>

#include <exception>

namespace orvex {

class BlogJobStatus;

// The text for a failed blog administration request.
ORVEX_APP_EXPORT QString blogAdminFailureMessage(std::exception_ptr failure);
// "Job" for no kind, else the kind with a capital first letter.
ORVEX_APP_EXPORT QString blogJobKindLabel(const QString &kind);

struct BlogStatusPill {
    QString text;
    ColorGetter foreground;
    ColorGetter background;
};
ORVEX_APP_EXPORT BlogStatusPill blogStatusPill(const QString &status);

// The card's note under a failed job: who retries it, or that the worker gave up.
ORVEX_APP_EXPORT QString blogFailedJobNote(const BlogJobStatus &status);

// What each job start asks before it runs and what its job is called.
enum class BlogStart { daily, custom, image, audio };
struct BlogStartWords {
    QString title;
    QString message;
    QString confirmLabel;
    QString jobTitle;
};
ORVEX_APP_EXPORT BlogStartWords blogStartWords(
    BlogStart start, const QString &slug, bool skipDigest);

} // namespace orvex
