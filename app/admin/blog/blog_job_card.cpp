/*
 * Shows one blog job as a card that is rebuilt from nothing whenever its tracker reports a change.
 * The constructor wires up the tracker, draws the card without a status and then starts the first
 * request. After that the state flows one way, from the tracker through its changed signal into
 * refresh(). The buttons lead back out: Retry goes to the tracker, and the article button hands
 * the slug to the owner's callback.
 */
#include "app/admin/blog/blog_job_card.h"

#include "app/admin/admin_scope.h"
#include "app/admin/blog/blog_admin_view.h"
#include "app/core/api_failure.h"
#include "app/shared/card_tone.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

StyledText *note(const QString &text, ColorGetter color, const QString &key = {})
{
    // Server errors can be long, so the text is held to three lines. The key becomes the object
    // name by which a single note can be found.
    auto *label = new StyledText(text, {12, 400, 0, 1.35}, color);
    label->setMaxLines(3);
    label->setObjectName(key);
    return label;
}

} // namespace

// The tracker is a child of the card, so polling ends when the card is destroyed and the callbacks
// below may capture the card.
BlogJobCard::BlogJobCard(OrvexApi &api, Clock &clock, const QString &title, qint64 jobId,
    std::function<void(const QString &)> onOpenArticle, QWidget *parent)
    : QWidget(parent),
      _title(title),
      _tracker(new BlogJobTracker(api, clock, jobId, this)),
      _onOpenArticle(std::move(onOpenArticle))
{
    setObjectName(QStringLiteral("blog-job-%1").arg(jobId));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    // Only a denial by the admin gate is passed up. Other failures need nothing here, because the
    // tracker keeps their text and refresh() shows it.
    _tracker->onFailure = [this](std::exception_ptr failure) {
        if (isAdminGateDenial(failure))
            AdminScope::reportFrom(this, failure);
    };
    // The signal and the failure callback are in place before the first request, so its result
    // cannot be missed. The draw in between gives the card a title and a ring while it waits.
    connect(_tracker, &BlogJobTracker::changed, this, &BlogJobCard::refresh);
    refresh();
    _tracker->refresh();
}

void BlogJobCard::refresh()
{
    // takeAt() hands over the layout item but leaves the widget alive, so both must be disposed
    // of. deleteLater() keeps an old button valid until control is back in the event loop, in case
    // its own click led to this redraw.
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const qint64 id = _tracker->jobId();
    const std::optional<BlogJobStatus> &status = _tracker->status();
    auto *head = new QWidget;
    auto *row = new FlowLayout(head, 8, 6, Qt::AlignLeft | Qt::AlignVCenter);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new StyledText(_title, {14, 600}, &ink));
    // The ring stands for the first request only; once there is an answer or an error, later polls
    // run without it.
    if (!status && !_tracker->pollError())
        row->addWidget(new ProgressRing(12, 2, &accent));
    if (status) {
        row->addWidget(new ToneBadge(status->kind().toUpper(), {&muted, &surface, &line}, 10));
        const BlogStatusPill pill = blogStatusPill(status->status());
        row->addWidget(new ToneBadge(pill.text, {pill.foreground, pill.background, &line}, 10));
        // A maximum of zero leaves the text out instead of showing "Attempt 1 of 0".
        if (status->maxAttempts() > 0)
            row->addWidget(new StyledText(QStringLiteral("Attempt %1 of %2")
                                              .arg(status->attempts())
                                              .arg(status->maxAttempts()),
                {12, 400}, &muted));
        row->addWidget(new StyledText(QStringLiteral("Job #%1").arg(id), {12, 400}, &muted));
    }
    _column->addWidget(head);
    // An error may be present on a job that has not failed; it is then muted, and takes the
    // negative colour only once the status is failed.
    if (status && status->lastError() && !status->lastError()->isEmpty())
        _column->addWidget(note(*status->lastError(), status->isFailed() ? &negative : &muted,
            QStringLiteral("blog-job-error-%1").arg(id)));
    if (status && status->isFailed()) {
        auto *actions = new QWidget;
        auto *flow = new FlowLayout(actions, 12, 8, Qt::AlignLeft | Qt::AlignVCenter);
        flow->setContentsMargins(0, 2, 0, 0);
        // A retryable job will be run again by the worker anyway, so the button offers to do it
        // now; otherwise the button is what starts another try.
        auto *retry = new KitButton(KitButton::Kind::outlined,
            status->retryable() ? QStringLiteral("Retry now") : QStringLiteral("Retry"));
        retry->setGlyph(0xE5D5, 16);
        retry->setObjectName(QStringLiteral("blog-job-retry-%1").arg(id));
        // The tracker signals a change both when a retry starts and when it ends, and each redraw
        // reads this flag afresh.
        retry->setEnabled(!_tracker->retrying());
        // The card, not the button, is the dialog's context: polling may redraw the card while the
        // question is open, and that deletes the button.
        connect(retry, &QAbstractButton::clicked, this,
            [this] { spawn(this, _tracker->retry(this), ignoreFailure); });
        flow->addWidget(retry);
        flow->addWidget(note(blogFailedJobNote(*status), &muted));
        _column->addWidget(actions);
    }
    if (status && status->isSuccess() && status->articleSlug() && _onOpenArticle) {
        auto *view = new KitButton(KitButton::Kind::text, QStringLiteral("View article"));
        view->setGlyph(0xE89E, 16);
        view->setObjectName(QStringLiteral("blog-job-view-article-%1").arg(id));
        // Copied because the click comes later, when another answer may have replaced the status
        // this refers to.
        const QString slug = *status->articleSlug();
        connect(view, &QAbstractButton::clicked, this, [this, slug] { _onOpenArticle(slug); });
        _column->addWidget(view, 0, Qt::AlignLeft);
    }
    // The two errors are independent and can show together. A retry error stays through later
    // polls until the next confirmed retry clears it.
    if (_tracker->retryError())
        _column->addWidget(
            note(*_tracker->retryError(), &negative, QStringLiteral("blog-job-notice-%1").arg(id)));
    if (_tracker->pollError())
        _column->addWidget(note(
            *_tracker->pollError(), &negative, QStringLiteral("blog-job-poll-error-%1").arg(id)));
}

} // namespace orvex

#include "moc_blog_job_card.cpp"
