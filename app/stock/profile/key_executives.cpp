/*
 * Loads a company's officers and keeps, beside the loaded records, a layer of texts, statuses and
 * errors from later biography requests, filed under keyOf. When a roster lands with biographies
 * missing, autoKickoff asks the backend to write them. Opening a row without text, checking its
 * status or kicking off by hand leads to runFetchBio, which stores the answer. A successful
 * non-quiet fetch ends in schedulePoll, and pollOpenBios then repeats quiet fetches for open rows.
 * The coroutines test a QPointer to the controller before touching members after a wait, since it
 * may be gone by then.
 */
#include "app/stock/profile/key_executives.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QRegularExpression>

#include <algorithm>

namespace orvex {

namespace {

// Text made only of whitespace counts as absent, so callers can fall back from the markdown to the
// summary with a plain test.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Judges the roster record alone; texts fetched since then are not consulted, which is why
// missingBios also looks at the statuses.
bool lacksBio(const KeyExecutive &executive)
{
    return !executive.hasBio() && !nonBlank(executive.bioMarkdown())
        && !nonBlank(executive.bioSummary());
}

// A missing key and a value that is not a string both give an empty string, so callers need only
// isEmpty().
QString textAt(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    return value && value->is_string() ? json::toQString(value->get_string()) : QString();
}

} // namespace

// "Mary-Ann Q. Example" becomes "mary-ann-q-example". Accented letters fall outside a-z, so "José"
// turns into "jos-" and then "jos"; a name with no such letters or digits gives an empty slug.
QString slugifyName(const QString &name)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString slug = name.toLower();
    slug.replace(other, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug;
}

// The comparison is case-sensitive, so runFetchBio lowers the backend's status before asking.
bool bioInFlight(const QString &status)
{
    return status == QLatin1String("pending") || status == QLatin1String("running")
        || status == QLatin1String("stale_refreshing");
}

KeyExecutivesController::KeyExecutivesController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(*this, [this] { Q_EMIT changed(); }, {.landed = [this](const KeyExecutivesData &) {
          // Runs after each successful roster load; autoKickoff itself makes sure that a reload
          // does not ask the backend again.
          if (!missingBios().isEmpty())
              spawn(this, autoKickoff(_symbol), [](std::exception_ptr) {});
      }})
{
}

KeyExecutivesController::~KeyExecutivesController() = default;

// Without a slug the raw name is the key, while requestSlugOf slugifies it for the request, so the
// two can differ and must not be swapped.
QString KeyExecutivesController::keyOf(const KeyExecutive &executive)
{
    return executive.slug().isEmpty() ? executive.name() : executive.slug();
}

QString KeyExecutivesController::requestSlugOf(const KeyExecutive &executive)
{
    return executive.slug().isEmpty() ? slugifyName(executive.name()) : executive.slug();
}

std::optional<QString> KeyExecutivesController::bioError(const QString &key) const
{
    const auto found = _errors.constFind(key);
    return found == _errors.cend() ? std::nullopt : std::optional<QString>(*found);
}

// A fetched text wins over the roster's own, and markdown wins over the summary.
std::optional<QString> KeyExecutivesController::bioText(const KeyExecutive &executive) const
{
    const auto known = _texts.constFind(keyOf(executive));
    if (known != _texts.cend())
        return *known;
    if (auto bio = nonBlank(executive.bioMarkdown()))
        return bio;
    return nonBlank(executive.bioSummary());
}

// A stored status overrides the record, so a failed fetch shows as "unavailable" even when the
// roster carried a biography.
QString KeyExecutivesController::bioStatus(const KeyExecutive &executive) const
{
    const auto known = _statuses.constFind(keyOf(executive));
    if (known != _statuses.cend())
        return *known;
    return executive.hasBio() || bioText(executive) ? QStringLiteral("completed")
                                                    : QStringLiteral("unavailable");
}

QList<KeyExecutive> KeyExecutivesController::missingBios() const
{
    QList<KeyExecutive> missing;
    if (!data())
        return missing;
    for (const KeyExecutive &executive : data()->executives()) {
        const QString status = _statuses.value(keyOf(executive));
        // An officer with no stored status yields an empty string here and therefore counts as
        // missing.
        if (lacksBio(executive) && !bioInFlight(status) && status != QLatin1String("completed"))
            missing.append(executive);
    }
    return missing;
}

void KeyExecutivesController::fetchExecutives()
{
    _load.load([this] {
        return readAnswer(endpoints::getExecutives(*_api, _symbol), &KeyExecutivesData::fromJson);
    });
}

QCoro::Task<> KeyExecutivesController::autoKickoff(QString symbol)
{
    if (_autoKickoffSymbols.contains(symbol))
        co_return;
    // Recorded before the request, so a second call during the wait returns at once. A failed
    // request stays recorded too.
    _autoKickoffSymbols.insert(symbol);
    QPointer<KeyExecutivesController> self(this);
    try {
        const json::Object answer = co_await endpoints::kickoffExecutiveBios(*_api, symbol);
        if (!self || symbol != _symbol)
            co_return;
        const QString status = textAt(answer, "status").toLower();
        if (status == QLatin1String("disabled") || status == QLatin1String("ignored")
            || status == QLatin1String("no_executives"))
            co_return;
        // Collected after the wait, so biographies that were fetched meanwhile are left out.
        const QList<KeyExecutive> missing = missingBios();
        for (const KeyExecutive &executive : missing) {
            const QString key = keyOf(executive);
            if (!_statuses.contains(key) || _statuses.value(key) == QLatin1String("unavailable"))
                _statuses.insert(key, QStringLiteral("pending"));
        }
        Q_EMIT changed();
        for (const KeyExecutive &executive : missing) {
            if (_expanded.contains(keyOf(executive)))
                fetchBio(executive);
        }
    } catch (...) {
        // The automatic kickoff fails silently (it is refused for non-administrators).
    }
}

void KeyExecutivesController::fetchBio(const KeyExecutive &executive)
{
    spawn(this, runFetchBio(requestSlugOf(executive), keyOf(executive), false),
        [](std::exception_ptr) {});
}

// The arguments are taken by value because the coroutine outlives its caller. Quiet fetches, used
// for polling, show no loading state, report no failure and schedule nothing themselves.
QCoro::Task<> KeyExecutivesController::runFetchBio(QString slug, QString key, bool quiet)
{
    QPointer<KeyExecutivesController> self(this);
    if (!quiet) {
        _loadingBios.insert(key);
        _errors.remove(key);
        Q_EMIT changed();
    }
    try {
        const json::Object answer = co_await endpoints::getExecutiveBio(*_api, _symbol, slug);
        if (!self)
            co_return;
        // The fields may sit under "bio" or at the top level. The reference points into answer,
        // which must stay alive while bio is read.
        const json::Object *nested = json::objectAt(answer, "bio");
        const json::Object &bio = nested ? *nested : answer;
        QString status = textAt(bio, "status");
        if (status.isEmpty())
            status = textAt(answer, "status");
        status = status.toLower();
        QString text = textAt(bio, "bio_markdown");
        if (text.isEmpty())
            text = textAt(bio, "bio_html");
        if (text.isEmpty())
            text = textAt(bio, "summary");
        text = text.trimmed();
        // Text with "stale_refreshing" keeps that status, so the old text shows while polling goes
        // on. Without text, "running" is stored as "pending" and "completed" as "unavailable".
        const QString next = !text.isEmpty()
            ? (status.isEmpty() ? QStringLiteral("completed") : status)
            : bioInFlight(status) ? QStringLiteral("pending")
                                  : QStringLiteral("unavailable");
        // An empty answer does not count as a changed text, and a text already known is never
        // erased by it.
        const bool differs
            = _statuses.value(key) != next || (!text.isEmpty() && _texts.value(key) != text);
        if (!quiet || differs) {
            _loadingBios.remove(key);
            if (!text.isEmpty())
                _texts.insert(key, text);
            _statuses.insert(key, next);
            Q_EMIT changed();
        }
        if (status == QLatin1String("stale_refreshing") && text.isEmpty())
            spawn(this, autoKickoff(_symbol), [](std::exception_ptr) {});
        if (!quiet)
            schedulePoll();
    } catch (...) {
        // A failed poll leaves the status in flight, so a later poll can try again.
        if (!self || quiet)
            co_return;
        _loadingBios.remove(key);
        _statuses.insert(key, QStringLiteral("unavailable"));
        _errors.insert(key, failureText(std::current_exception()));
        Q_EMIT changed();
    }
}

void KeyExecutivesController::schedulePoll()
{
    _pollTimer.reset();
    // At most 40 waits of 8 seconds, 320 seconds in all besides the requests, until runKickoff
    // resets the count.
    if (_pollAttempts >= kMaxPolls)
        return;
    // Closed rows count here too, although pollOpenBios fetches only the open ones.
    const bool anyInFlight = std::any_of(
        _statuses.cbegin(), _statuses.cend(), [](const QString &s) { return bioInFlight(s); });
    if (!anyInFlight)
        return;
    _pollTimer = _api->clock().singleShot(
        kPollInterval, this, [this] { spawn(this, pollOpenBios(), [](std::exception_ptr) {}); });
}

QCoro::Task<> KeyExecutivesController::pollOpenBios()
{
    QPointer<KeyExecutivesController> self(this);
    _pollTimer.reset();
    ++_pollAttempts;
    const QString symbol = _symbol;
    // Targets are copied before the first wait, because rows may be opened or closed while the
    // requests run.
    QList<KeyExecutive> targets;
    if (data()) {
        for (const KeyExecutive &executive : data()->executives()) {
            const QString key = keyOf(executive);
            if (_expanded.contains(key) && bioInFlight(_statuses.value(key)))
                targets.append(executive);
        }
    }
    for (const KeyExecutive &executive : targets) {
        // One request at a time; each quiet fetch leaves the next timer to the schedulePoll call
        // after the loop.
        co_await runFetchBio(requestSlugOf(executive), keyOf(executive), true);
        if (!self || symbol != _symbol)
            co_return;
    }
    schedulePoll();
}

void KeyExecutivesController::toggleExpand(const KeyExecutive &executive)
{
    const QString key = keyOf(executive);
    if (_expanded.contains(key)) {
        _expanded.remove(key);
        Q_EMIT changed();
        return;
    }
    _expanded.insert(key);
    if (_texts.contains(key)) {
        Q_EMIT changed();
        return;
    }
    // The roster's own text is stored as if fetched, which spares a request on this and later
    // openings.
    if (auto bio = nonBlank(executive.bioMarkdown()) ? nonBlank(executive.bioMarkdown())
                                                     : nonBlank(executive.bioSummary())) {
        _texts.insert(key, *bio);
        _statuses.insert(key, QStringLiteral("completed"));
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    fetchBio(executive);
}

void KeyExecutivesController::kickoffBio(const KeyExecutive &executive)
{
    spawn(this, runKickoff(executive), [](std::exception_ptr) {});
}

QCoro::Task<> KeyExecutivesController::runKickoff(KeyExecutive executive)
{
    QPointer<KeyExecutivesController> self(this);
    const QString key = keyOf(executive);
    _kickoffs.insert(key);
    _errors.remove(key);
    Q_EMIT changed();
    try {
        // The request names only the company, while the busy mark and any error belong to the row
        // that was clicked.
        co_await endpoints::kickoffExecutiveBios(*_api, _symbol);
        if (!self)
            co_return;
        _kickoffs.remove(key);
        _statuses.insert(key, QStringLiteral("pending"));
        Q_EMIT changed();
        // The slug is empty when the record has none and the name holds no a-z letters or digits;
        // there is then nothing to request.
        if (!requestSlugOf(executive).isEmpty())
            fetchBio(executive);
        // Gives the new generation a full set of polls even if earlier ones used up the limit.
        _pollAttempts = 0;
    } catch (...) {
        if (!self)
            co_return;
        _kickoffs.remove(key);
        _errors.insert(key, failureText(std::current_exception()));
        Q_EMIT changed();
    }
}

} // namespace orvex

#include "moc_key_executives.cpp"
