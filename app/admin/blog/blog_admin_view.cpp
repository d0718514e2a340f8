/*
 * Turns blog administration data into the words and colours shown to the administrator: failure
 * texts, job kinds, status pills and the question asked before a job starts. The functions keep no
 * state and do not call each other. The job tracker takes its failure texts and kind label from
 * here, the job card its pill and its failed note. A message, kind or status without wording of
 * its own is passed on close to how it came, so new server values still show up.
 */
#include "app/admin/blog/blog_admin_view.h"

#include "app/core/api_failure.h"
#include "app/models/blog.h"

#include "base/task_runner.h"

namespace orvex {

QString blogAdminFailureMessage(std::exception_ptr failure)
{
    // The API's own message wins; the general failure text stands in only when there is none. The
    // comparisons below need the exact string.
    const QString message = apiFailureMessage(failure).value_or(failureText(failure));
    if (message == QLatin1String("job_running"))
        return QStringLiteral("A worker is running this job right now. Wait for it to finish.");
    if (message == QLatin1String("job_not_failed"))
        return QStringLiteral("That job is not failed any more. Its status was refreshed.");
    if (message == QLatin1String("not_found"))
        return QStringLiteral("Not found. Check the article slug or the job.");
    // Differs from "not_found" above by spelling alone, and the comparison is case sensitive: this
    // one is about access, the other about a missing article or job.
    if (message == QLatin1String("Not found"))
        return QStringLiteral("This account is not an OrvexBlog admin.");
    return message;
}

QString blogJobKindLabel(const QString &kind)
{
    if (kind.isEmpty())
        return QStringLiteral("Job");
    // Only the first letter changes: "daily" becomes "Daily", and a kind of one letter works too
    // because mid(1) is then empty.
    return kind.left(1).toUpper() + kind.mid(1);
}

BlogStatusPill blogStatusPill(const QString &status)
{
    if (status == QLatin1String("success"))
        return {QStringLiteral("DONE"), &positive, &positiveSurface};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("FAILED"), &negative, &negativeSurface};
    if (status == QLatin1String("running"))
        return {QStringLiteral("RUNNING"), &accent, &faintTeal};
    if (status == QLatin1String("pending"))
        return {QStringLiteral("QUEUED"), &muted, &surface};
    // A status not listed above shows in capitals with the colours of QUEUED, so "paused" would
    // read "PAUSED".
    return {status.toUpper(), &muted, &surface};
}

QString blogFailedJobNote(const BlogJobStatus &status)
{
    if (status.retryable())
        return QStringLiteral("The worker will retry this by itself.");
    // Each arg() fills the lowest marker left, so the order matters: 3 attempts of 5 gives "Gave
    // up after 3 of 5 attempts."
    return QStringLiteral("Gave up after %1 of %2 attempts.")
        .arg(status.attempts())
        .arg(status.maxAttempts());
}

BlogStartWords blogStartWords(BlogStart start, const QString &slug, bool skipDigest)
{
    // Only the image and audio questions use the quoted slug; their job titles take it bare.
    // skipDigest changes the daily question alone.
    const QString quoted = QLatin1Char('"') + slug + QLatin1Char('"');
    switch (start) {
    case BlogStart::daily:
        return {QStringLiteral("Generate a new OrvexBlog post?"),
            QStringLiteral("The worker writes the article, then the image, then the narration in "
                           "the background (about $0.10).")
                + (skipDigest ? QStringLiteral(" The digest goes to admin subscribers only.")
                              : QStringLiteral(" The digest goes to every subscriber.")),
            QStringLiteral("Generate"), QStringLiteral("Daily article")};
    case BlogStart::custom:
        return {QStringLiteral("Generate this custom article?"),
            QStringLiteral("Web search and an LLM write it, about $0.20 to $0.50 per article."),
            QStringLiteral("Generate"), QStringLiteral("Custom article")};
    case BlogStart::image:
        return {QStringLiteral("Regenerate the article image?"),
            QStringLiteral("Draws a new header image for %1. Costs about $0.04 in OpenAI.")
                .arg(quoted),
            QStringLiteral("Regenerate"), QStringLiteral("Image for ") + slug};
    case BlogStart::audio:
        return {QStringLiteral("Regenerate the audio?"),
            QStringLiteral("Records full-length narration for %1. An existing recording is "
                           "replaced. Costs about $0.03 in OpenAI.")
                .arg(quoted),
            QStringLiteral("Regenerate"), QStringLiteral("Audio for ") + slug};
    }
    // Reached only by a value outside the four cases; the caller then gets four empty strings.
    return {};
}

} // namespace orvex
