/*
 * Drives the briefings page: requests run as coroutines, store their answers in the members, and
 * emit changed so the view reads them again. Because a request can outlast the object or the
 * user's interest, each coroutine holds a QPointer and looks at it after waiting, before touching
 * a member. Feed loads, reader opens and generations also carry a number, and an answer whose
 * number is no longer current is dropped. A generation is tracked by feed reloads, each of which
 * passes its page to inspectGeneration.
 */
#include "app/markets/wire/orvex_wire_controller.h"

#include "app/core/endpoints/wire_endpoints.h"
#include "app/markets/wire/orvex_wire_generation.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

const QString kCouldNotRefresh = QStringLiteral("Could not refresh the briefing: ");

// Builds the detail through JSON, the same form fromJson reads, so a reader can be filled from a
// feed article before the full text arrives.
OrvexWireArticleDetail detailOf(const OrvexWireArticle &article, bool markedRead, QString backUrl)
{
    return OrvexWireArticleDetail::fromJson({{"article", article.toJson()},
        {"marked_read", markedRead}, {"back_url", json::toStdString(backUrl)}});
}

} // namespace

OrvexWireController::OrvexWireController(
    OrvexApi &api, Clock &clock, bool timersAllowed, QObject *parent)
    : QObject(parent), _api(api), _clock(clock), _timersAllowed(timersAllowed)
{
}

OrvexWireController::~OrvexWireController()
{
    ++_generationEpoch;
}

// Without a page this reloads the current one. The load started last wins: if load 4 begins while
// load 3 waits, the answer to 3 finds the counter at 4 and is dropped, even if it arrives later.
QCoro::Task<> OrvexWireController::loadFeed(
    std::optional<qint64> page, bool background, bool silent)
{
    // _loading starts out true, so background loads are also skipped until the first load has
    // ended.
    if (background && _loading)
        co_return;
    const qint64 target = page.value_or(_page);
    const int number = ++_loadCounter;
    if (!silent) {
        _loading = true;
        _error.reset();
        Q_EMIT changed();
    }
    const OrvexWireTabQuery query = orvexWireTabQuery(_tab);
    QPointer<OrvexWireController> self(this);
    std::optional<OrvexWireFeedPage> answer;
    std::exception_ptr failure;
    try {
        answer = co_await endpoints::orvexWirePage(_api, target, query.view, query.type);
    } catch (...) {
        // The failure is kept and handled further down, so a failure of an overtaken load is
        // dropped just like its answer.
        failure = std::current_exception();
    }
    if (!self || number != _loadCounter)
        co_return;
    // A silent load clears this too: it may have overtaken a visible load, which then returns
    // above without clearing it.
    _loading = false;
    if (answer) {
        _feed = std::move(answer);
        // The page moves only once its articles are here, so a failed page turn leaves the old
        // page number beside the old feed.
        _page = target;
        _error.reset();
        inspectGeneration(*_feed);
    } else if (silent) {
        // A silent load that fails leaves the feed and its error alone and reports through the
        // generation banner.
        _generationError = kCouldNotRefresh + failureText(failure);
    } else {
        _error = failureText(failure);
    }
    Q_EMIT changed();
}

// Choosing the current tab again does nothing, not even a reload. The old feed stays in place
// until the new tab's answer arrives.
void OrvexWireController::switchTab(const QString &tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    _page = 1;
    closeReader();
    spawn(this, loadFeed(1), ignoreFailure);
}

// The article is taken by value because the coroutine still uses it after the caller has gone on;
// a reference could dangle across the wait.
QCoro::Task<> OrvexWireController::openArticle(OrvexWireArticle article)
{
    const int token = ++_readerToken;
    // Shows what the feed already knows. If the request fails, this stays in the reader and the
    // error stands beside it.
    _reader = detailOf(article, false, QStringLiteral("/orvexwire"));
    _readerLoading = true;
    _readerError.reset();
    Q_EMIT changed();
    const QString view = _tab == QLatin1String("saved") ? QStringLiteral("archived") : _tab;
    const QString type = _tab == QLatin1String("changes") ? QStringLiteral("changes") : QString();
    QPointer<OrvexWireController> self(this);
    std::optional<OrvexWireArticleDetail> answer;
    std::exception_ptr failure;
    try {
        answer = co_await endpoints::orvexWireArticle(_api, article.id(), type, view);
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed reader, or one showing another briefing since, keeps what it shows.
    if (!self || token != _readerToken)
        co_return;
    _readerLoading = false;
    if (answer)
        _reader = std::move(answer);
    else
        _readerError = failureText(failure);
    Q_EMIT changed();
}

void OrvexWireController::openRequested(qint64 id, int requestNumber)
{
    // The request number decides, not the id: request 7 passed twice opens once, while request 8
    // for the same article opens it again.
    if (_requestNumber == requestNumber)
        return;
    _requestNumber = requestNumber;
    OrvexWireArticle::Fields fields;
    fields.id = id;
    fields.articleType.clear();
    fields.unread = false;
    spawn(this, openArticle(OrvexWireArticle(std::move(fields))), ignoreFailure);
}

void OrvexWireController::closeReader()
{
    // Makes an article still on its way stale, so its answer cannot reopen the reader.
    ++_readerToken;
    _reader.reset();
    _readerError.reset();
    Q_EMIT changed();
}

// Starts one generation, finds the id of its article in the answer and follows it by polling. The
// epoch marks this run, so waits left over from an earlier one change nothing.
QCoro::Task<> OrvexWireController::generateBriefing(QString type)
{
    if (_generating)
        co_return;
    _pollTimer.reset();
    _polls = 0;
    const int epoch = ++_generationEpoch;
    _generating = true;
    _trackedId.reset();
    _generationError.reset();
    Q_EMIT changed();
    QPointer<OrvexWireController> self(this);
    try {
        const boost::json::object answer
            = co_await endpoints::generateOrvexWireArticle(_api, std::move(type));
        if (!self || epoch != _generationEpoch)
            co_return;
        const std::optional<qint64> id = trackedArticleId(answer);
        if (!id) {
            finishGeneration(QStringLiteral("The server did not return a briefing to track. "
                                            "Refresh the feed and try again."));
            co_return;
        }
        // The other tabs might not list the new briefing, so the page moves to "all" before the
        // reload. The tracked id must also be set first, or the reload could not recognise the
        // article.
        _tab = QStringLiteral("all");
        _trackedId = id;
        Q_EMIT changed();
        co_await loadFeed(1, false, true);
        if (!self || epoch != _generationEpoch)
            co_return;
        const boost::json::value *status = answer.if_contains("status");
        // Passing the current error on keeps a text the reload may just have set; nullopt would
        // wipe it.
        if (status && status->is_string() && status->get_string() == "completed")
            finishGeneration(_generationError);
        else if (_generating)
            schedulePoll(epoch);
    } catch (...) {
        if (self && epoch == _generationEpoch)
            finishGeneration(describeGenerationError(std::current_exception()));
    }
}

// Sets a single shot, and poll sets the next one only after its own requests end, so a slow server
// does not make the polls of one generation overlap.
void OrvexWireController::schedulePoll(int epoch)
{
    _pollTimer.reset();
    if (!_timersAllowed || !_generating)
        return;
    _pollTimer = _clock.singleShot(
        kPollInterval, this, [this, epoch] { spawn(this, poll(epoch), ignoreFailure); });
}

QCoro::Task<> OrvexWireController::poll(int epoch)
{
    // finishGeneration does not raise the epoch, so a matching epoch alone does not prove that the
    // generation still runs.
    if (epoch != _generationEpoch || !_generating)
        co_return;
    ++_polls;
    _pollRunning = true;
    QPointer<OrvexWireController> self(this);
    try {
        // On this page the normal reload already fetches the newest briefings and inspects them,
        // so one request is enough.
        if (_tab == QLatin1String("all") && _page == 1 && !_loading) {
            co_await loadFeed(std::nullopt, true, true);
        } else {
            // The check reads the newest briefings wherever the user is, then the user's page.
            const OrvexWireFeedPage newest
                = co_await endpoints::orvexWirePage(_api, 1, QStringLiteral("all"));
            if (self && epoch == _generationEpoch)
                inspectGeneration(newest);
            if (self)
                co_await loadFeed(std::nullopt, true, true);
        }
    } catch (...) {
        if (self)
            _generationError = kCouldNotRefresh + failureText(std::current_exception());
    }
    if (!self)
        co_return;
    _pollRunning = false;
    if (epoch == _generationEpoch && _generating) {
        // With 40 polls 3000 ms apart, tracking gives up after at least two minutes. Only the
        // tracking stops here; nothing is sent to the server.
        if (_polls >= kMaxPolls)
            finishGeneration(QStringLiteral(
                "Briefing is still generating. Use Refresh to check again shortly."));
        else
            schedulePoll(epoch);
    }
    Q_EMIT changed();
}

// Ends the generation when the page shows the tracked article as failed or completed. A page
// without it, or with it in any other state, changes nothing and polling goes on.
void OrvexWireController::inspectGeneration(const OrvexWireFeedPage &page)
{
    if (!_generating || !_trackedId)
        return;
    for (const OrvexWireArticle &article : page.articles()) {
        if (article.id() != *_trackedId)
            continue;
        if (article.isFailed())
            finishGeneration(QStringLiteral("Briefing generation failed. Please try again."));
        else if (article.status().toLower() == QLatin1String("completed"))
            finishGeneration(std::nullopt);
        // Needed after a finish: _trackedId is empty by then, and another turn of the loop would
        // read it.
        return;
    }
}

void OrvexWireController::finishGeneration(std::optional<QString> failure)
{
    _pollTimer.reset();
    _generating = false;
    _trackedId.reset();
    _generationError = std::move(failure);
    Q_EMIT changed();
}

void OrvexWireController::dismissGenerationError()
{
    _generationError.reset();
    Q_EMIT changed();
}

QCoro::Task<> OrvexWireController::archiveSingleArticle(OrvexWireArticle article)
{
    if (generationLocked(article.id()))
        co_return;
    const qint64 id = article.id();
    _archivingId = id;
    Q_EMIT changed();
    QPointer<OrvexWireController> self(this);
    try {
        co_await endpoints::archiveArticle(_api, id);
        if (!self)
            co_return;
        // The feed reload below does not touch _reader, so an open reader on this article is
        // updated here.
        if (_reader && _reader->article().id() == id)
            _reader = detailOf(_reader->article().copyWith(_clock.now()), _reader->markedRead(),
                _reader->backUrl());
        // loadFeed stores its own request failures, so a failed reload is not reported as a failed
        // archive.
        co_await loadFeed(_page);
    } catch (...) {
        if (self)
            Q_EMIT message(
                QStringLiteral("Failed to archive: ") + failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    _archivingId.reset();
    Q_EMIT changed();
}

QCoro::Task<> OrvexWireController::archiveAll()
{
    _archivingAll = true;
    Q_EMIT changed();
    QPointer<OrvexWireController> self(this);
    try {
        co_await endpoints::archiveAllArticles(
            _api, _tab == QLatin1String("changes") ? QStringLiteral("changes") : QString());
        if (!self)
            co_return;
        // Goes back to page 1, since the page shown before may no longer exist once the articles
        // are gone.
        co_await loadFeed(1);
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("Failed to archive articles: ")
                + failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    _archivingAll = false;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_orvex_wire_controller.cpp"
