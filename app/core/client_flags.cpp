/*
 * Stores the server's values for a fixed list of feature flags and refreshes them while a user is
 * signed in. ClientFlagSet falls back to a flag's default when no value was adopted.
 * ClientFlagRefresher has a timer and the return to the foreground both go through refresh(),
 * which gives callers the request already running instead of starting a second one.
 */
#include "app/core/client_flags.h"

#include "app/core/orvex_api.h"

namespace orvex {

const std::vector<ClientFlagDef> &ClientFlagSet::defs()
{
    static const std::vector<ClientFlagDef> known {
        {QStringLiteral("feature_orvex_research"), false,
            QStringLiteral("Research reports: sidebar, run button, commands and deep links.")},
        {QStringLiteral("feature_panels"), false,
            QStringLiteral("Panels: the page, adding, peer comparison, commands and theses.")},
        {QStringLiteral("feature_thesis"), false,
            QStringLiteral("Thesis entry points; needs feature_panels.")},
        {QStringLiteral("feature_ask"), false, QStringLiteral("Every Ask entry point.")},
        {QStringLiteral("feature_checklists"), false,
            QStringLiteral("Checklists: sidebar, shortcut, run button and deep links.")},
        {QStringLiteral("feature_right_rail"), false,
            QStringLiteral("The right side rail (Ask, Monitor, Log) and its toggle.")},
        {QStringLiteral("feature_vaun"), false,
            QStringLiteral("The panels voice assistant; needs feature_panels.")},
    };
    return known;
}

namespace {

const ClientFlagDef *definition(const QString &key)
{
    for (const ClientFlagDef &def : ClientFlagSet::defs()) {
        if (def.key == key)
            return &def;
    }
    // Null marks an unknown key: value() then answers false and adopt() skips the member.
    return nullptr;
}

} // namespace

bool ClientFlagSet::value(const QString &key) const
{
    const ClientFlagDef *def = definition(key);
    if (!def)
        return false;
    return _values.value(key, def->defaultValue);
}

bool ClientFlagSet::adopt(const boost::json::value &raw)
{
    QMap<QString, bool> adopted;
    if (const auto *object = raw.if_object()) {
        for (const auto &member : *object) {
            const QString key
                = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()));
            if (definition(key) && member.value().is_bool())
                adopted.insert(key, member.value().as_bool());
        }
    }
    // The new values replace the old set as a whole. A flag missing from `raw` goes back to its
    // default, and a `raw` that is no object clears them all.
    const bool changed = adopted != _values;
    _values = std::move(adopted);
    return changed;
}

ClientFlagRefresher::ClientFlagRefresher(OrvexApi &api, Clock &clock, QObject *parent)
    : QObject(parent), _api(&api), _clock(clock)
{
}

ClientFlagRefresher::~ClientFlagRefresher() = default;

void ClientFlagRefresher::start()
{
    // Calling start() again while the timer is active doesn't restart the interval.
    if (_disposed || (_timer && _timer->isActive()))
        return;
    _timer = _clock.repeating(kInterval, this, [this] { refresh(); });
}

void ClientFlagRefresher::onResumed()
{
    // After a refresh started at 100000 ms, a resume at 159999 does nothing and one at 160000
    // refreshes. Without an earlier refresh it goes ahead.
    if (_lastRefreshMs && _clock.monotonicMs() - *_lastRefreshMs < kResumeThreshold.count())
        return;
    refresh();
}

SharedResult<> ClientFlagRefresher::refresh()
{
    if (_disposed || !_api || !_api->user()) {
        SharedResult<> done;
        done.setDone();
        return done;
    }
    if (_inFlight)
        return *_inFlight;
    _lastRefreshMs = _clock.monotonicMs();
    SharedResult<> running = SharedResult<>::fromTask(run(this, _api));
    // run() may finish before fromTask() returns, and its reset of _inFlight is then already past.
    // Storing the finished result would make every later refresh() return it without a request.
    if (!running.isDone())
        _inFlight = running;
    return running;
}

QCoro::Task<> ClientFlagRefresher::run(QPointer<ClientFlagRefresher> self, QPointer<OrvexApi> api)
{
    try {
        co_await api->refreshClientFlags();
    } catch (...) {
    }
    // The refresher may have been destroyed during the request, so its member is touched only
    // through the guarded pointer.
    if (self)
        self->_inFlight.reset();
}

void ClientFlagRefresher::dispose()
{
    _disposed = true;
    _timer.reset();
}

} // namespace orvex

#include "moc_client_flags.cpp"
