/*
 * Ties one voice session at a time to the signed-in account, the panel workspace, the usage ledger
 * and the shell's hooks. start() takes a new generation and remembers the user and account, and
 * runStart() checks them again through current() after its waits, because they may change while
 * the coroutine is suspended. accountChanged() and dispose() raise the generation, so a start
 * still in progress gives up at its next check and the session's tool hooks turn invalid. Session
 * and account changes go out again as changed().
 */
#include "app/voice/vaun_controller.h"

#include "app/core/orvex_api.h"
#include "app/core/random_uuid.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/shared/ui_preferences.h"
#include "app/voice/gemini_live_client.h"
#include "app/voice/vaun_api.h"
#include "app/voice/vaun_tools.h"
#include "app/voice/vaun_usage_ledger.h"
#include "base/task_runner.h"

#include <QKeyEvent>

namespace orvex {

VaunTalkKey talkKeyFromPreference(const QString &value)
{
    if (value == QLatin1String("leftOption"))
        return VaunTalkKey::leftOption;
    if (value == QLatin1String("f8"))
        return VaunTalkKey::f8;
    // An unknown or empty preference falls back to the right-hand key.
    return VaunTalkKey::rightOption;
}

QString talkKeyLabel(VaunTalkKey key)
{
    switch (key) {
    case VaunTalkKey::leftOption:
        return QStringLiteral("Left Alt");
    case VaunTalkKey::f8:
        return QStringLiteral("F8");
    case VaunTalkKey::rightOption:
        break;
    }
    return QStringLiteral("Right Alt");
}

quint32 talkKeyScanCode(VaunTalkKey key)
{
    switch (key) {
    case VaunTalkKey::leftOption:
        return 64;
    case VaunTalkKey::f8:
        return 74;
    case VaunTalkKey::rightOption:
        break;
    }
    return 108;
}

VaunController::VaunController(OrvexApi &api, PanelsWorkspaceController &workspace,
    UiPreferences &preferences, LiveAudio &audio, Clock &clock,
    std::unique_ptr<VaunUsageStore> store, VaunControllerHooks hooks, QObject *parent)
    : QObject(parent),
      _api(api),
      _workspace(workspace),
      _preferences(preferences),
      _audio(audio),
      _clock(clock),
      _hooks(std::move(hooks)),
      _backend(std::make_unique<OrvexVaunBackend>(api))
{
    if (!store)
        store = std::make_unique<MemoryVaunUsageStore>();
    // The ledger's callbacks keep this raw pointer. That holds because _backend is declared before
    // _ledger and so is destroyed after it.
    OrvexVaunBackend *backend = _backend.get();
    _ledger = std::make_unique<VaunUsageLedger>(
        std::move(store),
        [backend](VaunUsageReport report) { return backend->reportUsage(std::move(report)); },
        [backend](
            VaunObservationReport report) { return backend->reportObservation(std::move(report)); },
        [&api] { return vaunAccountId(api); }, clock);
    // The endpoint is worked out once, here, and copied into the factory, so later sessions reuse
    // it.
    if (!_hooks.makeClient) {
        const QUrl endpoint = GeminiLiveClient::endpointFor(api.origin());
        _hooks.makeClient = [endpoint](const QString &model, const QString &token) {
            return std::make_unique<GeminiLiveClient>(model, token, endpoint);
        };
    }
    connect(&api, &OrvexApi::changed, this, &VaunController::accountChanged);
    connect(&workspace, &PanelsWorkspaceController::changed, this, &VaunController::panelChanged);
    spawn(this, _ledger->recoverPending(), ignoreFailure);
}

VaunController::~VaunController()
{
    dispose();
}

bool VaunController::available() const
{
    return _api.user() && _api.canUseVaun() && !(_session && _session->unavailable());
}

VaunTalkKey VaunController::key() const
{
    return talkKeyFromPreference(_preferences.getVaunKey());
}

QString VaunController::talkKeyLabel() const
{
    // The key is fixed by start(), so a preference changed during a session shows up at the next
    // start. Before the first start the preference itself is used.
    return orvex::talkKeyLabel(_talkKey.value_or(key()));
}

bool VaunController::current(quint64 generation) const
{
    // The user is compared by pointer, so a newly loaded user object counts as a change even with
    // equal contents. Without a panelsShowing hook no generation is current.
    return !_disposed && generation == _generation && _api.user() && _api.canUsePanels()
        && _api.user() == _startUser && vaunAccountId(_api) == _startAccount && _hooks.panelsShowing
        && _hooks.panelsShowing();
}

void VaunController::start()
{
    if (!available() || _disposed)
        return;
    // The panels are opened before anything else because current() later requires them to be
    // showing.
    if (_hooks.openPanels)
        _hooks.openPanels();
    // A second start, while one is under way or live, asks for focus and leaves the generation
    // alone.
    if (_starting || (_session && _session->isLive())) {
        Q_EMIT focusRequested();
        return;
    }
    _starting = true;
    const quint64 generation = ++_generation;
    _talkKey = key();
    _startUser = _api.user();
    _startAccount = vaunAccountId(_api);
    QPointer<VaunController> self(this);
    spawn(this, runStart(generation), [self](std::exception_ptr) {
        if (self)
            self->_starting = false;
    });
}

QCoro::Task<> VaunController::runStart(quint64 generation)
{
    QPointer<VaunController> self(this);
    // Clears _starting on each co_return and when an exception unwinds the coroutine. The QPointer
    // covers a controller destroyed during a wait.
    struct Done {
        QPointer<VaunController> self;
        ~Done()
        {
            if (self)
                self->_starting = false;
        }
    } done {self};
    if (!_workspace.state()) {
        co_await _workspace.load();
        // self is tested first, since current() reads members of a controller that may be gone by
        // now.
        if (!self || !current(generation))
            co_return;
    }
    // The old session is detached before it is disposed, so its last signals do not reach this
    // controller. Its audioStopped() result is taken beforehand, because the object itself may be
    // deleted during the wait. Waiting for it keeps the new session from using the same audio
    // device object while the old one is still stopping.
    if (auto old = std::exchange(_session, nullptr)) {
        old->disconnect(this);
        _tools.reset();
        SharedResult<> stopped = old->audioStopped();
        old->dispose();
        old->deleteLater();
        co_await SharedResult<>(stopped);
        if (!self || !current(generation))
            co_return;
    }
    const VaunInputMode mode
        = _preferences.getVaunHandsFree() ? VaunInputMode::handsFree : VaunInputMode::pushToTalk;
    const VaunPttEndStrategy strategy = _preferences.getVaunSilenceEnd()
        ? VaunPttEndStrategy::silence600
        : VaunPttEndStrategy::streamEnd;
    OrvexApi *api = &_api;
    auto *session = new VaunSession(VaunSessionServices {_audio, *_backend, *_ledger, _clock,
                                        [api] { return vaunCreateSession(*api); },
                                        _hooks.makeClient, _hooks.keepAwake, randomUuid},
        mode, strategy, this);
    _session = session;
    QPointer<VaunSession> guard(session);
    VaunToolHooks hooks;
    // The tools can outlast a wait in which the session ends, so the hooks look at the guards
    // before they touch either object.
    hooks.valid = [this, self, guard, generation] {
        return self && guard && current(generation) && guard->isLive();
    };
    hooks.showWidget = _hooks.showWidget;
    hooks.setSidebar = _hooks.setSidebar;
    hooks.stopAfterPlayback = [guard] {
        if (guard)
            guard->stopAfterPlayback();
    };
    hooks.reportGap = [this, self, guard, generation](
                          VaunGapKind kind, const QString &prompt, const QString &reason) {
        if (self && guard && current(generation))
            guard->reportVoiceGap(kind, prompt, reason);
    };
    hooks.turnContext = [guard] { return guard ? guard->turnContext() : std::nullopt; };
    Clock *clock = &_clock;
    hooks.delay = [clock](Millis wait) { return clock->sleep(wait); };
    _tools = std::make_unique<VaunTools>(_workspace, std::move(hooks));
    VaunTools *tools = _tools.get();
    session->setToolHandler(
        [tools](LiveFunctionCall call) { return tools->call(std::move(call)); });
    connect(session, &VaunSession::changed, this, &VaunController::notify);
    // Recording the tab now means that panelChanged() sends a cue for later switches, not for the
    // tab that was open at the start.
    _lastTabId = _workspace.activeTabId();
    // Listeners hear of the session before it starts, which lets the HUD bind to it in time for
    // its first signals.
    notify();
    Q_EMIT focusRequested();
    session->start();
    co_await SharedResult<>(session->started());
    // A start that went stale during the connection is stopped here instead of being left running.
    if (self && guard && !current(generation))
        guard->stop();
}

void VaunController::stop()
{
    // _session stays set after the stop, so the HUD can still show its error or notice.
    if (_session)
        _session->stop();
}

// Ends the session when the user, the panel right or the account differs from what start()
// recorded. Clearing the recorded values makes this happen once per start; other API changes pass
// through to recovery and notify().
void VaunController::accountChanged()
{
    if (_startUser
        && (!_api.user() || !_api.canUsePanels() || _api.user() != _startUser
            || vaunAccountId(_api) != _startAccount)) {
        ++_generation;
        if (_session)
            _session->stop(VaunEndReason::accountChanged);
        _startUser.reset();
        _startAccount.reset();
    }
    if (_api.user())
        spawn(this, _ledger->recoverPending(), ignoreFailure);
    notify();
}

void VaunController::panelChanged()
{
    const auto tabId = _workspace.activeTabId();
    if (tabId == _lastTabId)
        return;
    // Updated before the returns below, so a switch made by a running tool command, or without a
    // session, is not announced later as the user's.
    _lastTabId = tabId;
    if (!_session || (_tools && _tools->commandRunning()))
        return;
    const auto tab = _workspace.activeTab();
    QString title = tab ? tab->title() : QString();
    // The cue is itself wrapped in square brackets on one line, so brackets and control characters
    // in a title become spaces: "Q3 [draft]" is sent as "Q3  draft ".
    for (QChar &c : title)
        if (c.unicode() < 0x20 || c == QLatin1Char('[') || c == QLatin1Char(']'))
            c = QLatin1Char(' ');
    title = title.left(60);
    _session->sendCue(QStringLiteral("[The user switched to panel \"%1\".]").arg(title));
}

bool VaunController::handleKey(const QKeyEvent &event)
{
    if (event.nativeScanCode() != talkKeyScanCode(_talkKey.value_or(key())))
        return false;
    if (_disposed || !_session || !_session->isLive())
        return false;
    // Repeats of a held key are consumed without starting a new push, so one long hold stays one
    // push.
    if (event.isAutoRepeat())
        return true;
    if (event.type() == QEvent::KeyPress)
        _session->beginPushToTalk(VaunPushSource::key);
    else if (event.type() == QEvent::KeyRelease)
        _session->endPushToTalk(VaunPushSource::key);
    return true;
}

QCoro::Task<> VaunController::onExitRequested()
{
    if (_session)
        _session->stop(VaunEndReason::appQuit);
    co_await _ledger->onExitRequested();
}

void VaunController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

void VaunController::dispose()
{
    if (_disposed)
        return;
    // Set first, so that calls arriving during the teardown, such as notify() or handleKey(), do
    // nothing. It also makes a second dispose() harmless, which the destructor relies on.
    _disposed = true;
    ++_generation;
    QObject::disconnect(&_api, nullptr, this, nullptr);
    QObject::disconnect(&_workspace, nullptr, this, nullptr);
    if (auto session = std::exchange(_session, nullptr)) {
        session->disconnect(this);
        session->dispose();
        session->deleteLater();
    }
    _tools.reset();
}

} // namespace orvex

#include "moc_vaun_controller.cpp"
