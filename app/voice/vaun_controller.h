#pragma once

#include "app/app_export.h"
#include "app/voice/vaun_session.h"

#include <QObject>
#include <QPointer>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace orvex {

class LiveAudio;
class OrvexApi;
class OrvexVaunBackend;
class PanelsWorkspaceController;
class UiPreferences;
class VaunTools;
class VaunUsageLedger;
class VaunUsageStore;

// The hold-to-talk keys, read from the "vaun_key" preference.
enum class VaunTalkKey { rightOption, leftOption, f8 };
ORVEX_APP_EXPORT VaunTalkKey talkKeyFromPreference(const QString &value);
ORVEX_APP_EXPORT QString talkKeyLabel(VaunTalkKey key);
// The X11 key code each key has on this platform.
ORVEX_APP_EXPORT quint32 talkKeyScanCode(VaunTalkKey key);

// What the shell hands the controller.
struct VaunControllerHooks {
    std::function<void()> openPanels;
    std::function<bool(const QString &widgetId)> showWidget;
    std::function<void(const QString &view)> setSidebar;
    std::function<bool()> panelsShowing;
    std::function<std::function<void()>()> keepAwake;
    // The live model's client for a session; the WebSocket client beside the backend by default.
    std::function<std::unique_ptr<LiveClient>(const QString &model, const QString &token)>
        makeClient;
};

// The account's voice assistant: whether it is available, one session per start bound to the
// Panels workspace, the tools, the usage ledger, the talk key, panel-switch cues, and the end of
// the session when the account or the view changes or the application quits.
class ORVEX_APP_EXPORT VaunController : public QObject {
    Q_OBJECT
public:
    VaunController(OrvexApi &api, PanelsWorkspaceController &workspace, UiPreferences &preferences,
        LiveAudio &audio, Clock &clock, std::unique_ptr<VaunUsageStore> store,
        VaunControllerHooks hooks, QObject *parent = nullptr);
    ~VaunController() override;

    bool available() const;
    void start();
    void stop();
    // True when the key event was the talk key's and is consumed.
    bool handleKey(const QKeyEvent &event);
    VaunTalkKey key() const;
    QString talkKeyLabel() const;
    VaunSession *session() const { return _session; }
    VaunUsageLedger &ledger() const { return *_ledger; }
    bool starting() const { return _starting; }
    // Stops the session and gives the ledger its time; then the application may quit.
    QCoro::Task<> onExitRequested();
    void dispose();

Q_SIGNALS:
    void changed();
    // A start asks for the HUD's focus.
    void focusRequested();

private:
    QCoro::Task<> runStart(quint64 generation);
    bool current(quint64 generation) const;
    void accountChanged();
    void panelChanged();
    void notify();

    OrvexApi &_api;
    PanelsWorkspaceController &_workspace;
    UiPreferences &_preferences;
    LiveAudio &_audio;
    Clock &_clock;
    VaunControllerHooks _hooks;
    std::unique_ptr<OrvexVaunBackend> _backend;
    std::unique_ptr<VaunUsageLedger> _ledger;
    QPointer<VaunSession> _session;
    std::unique_ptr<VaunTools> _tools;
    std::shared_ptr<const boost::json::object> _startUser;
    std::optional<QString> _startAccount;
    std::optional<QString> _lastTabId;
    std::optional<VaunTalkKey> _talkKey;
    bool _disposed = false;
    bool _starting = false;
    quint64 _generation = 0;
};

} // namespace orvex
