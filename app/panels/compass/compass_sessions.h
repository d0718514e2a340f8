#pragma once

#include "app/app_export.h"
#include "app/ask/ask_thread_controller.h"
#include "app/ask/compass_transport.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/compass/compass_session.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace orvex {

class OrvexApi;
class UiPreferences;

// The rail's Compass state: the scope, the open conversation and the list of the account's
// conversations, the live answer, a one-line notice and the last failure. Every change of
// scope, conversation or account starts a new generation; answers of older ones are dropped.
// It follows the signed-in account by itself; per account and scope it remembers the
// conversation last opened.
class ORVEX_APP_EXPORT CompassSessions : public QObject {
    Q_OBJECT
public:
    CompassSessions(OrvexApi &api, UiPreferences &preferences, AskKeepAwake keepAwake = {},
        QObject *parent = nullptr);
    ~CompassSessions() override;

    OrvexApi &api() const { return _api; }
    AskThreadController &thread() const { return *_thread; }
    const CompassScope &scope() const { return _scope; }
    // Raised whenever the scope changes, for commands that must see the scope they captured.
    int scopeChanges() const { return _scopeChanges; }
    const std::optional<CompassSession> &session() const { return _session; }
    const QList<CompassSession> &sessions() const { return _sessions; }
    const QString &question() const { return _question; }
    const QString &notice() const { return _notice; }
    std::exception_ptr error() const { return _error; }
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    bool appending() const { return _appending; }
    bool streaming() const { return _thread->snapshot().streaming; }
    int generation() const { return _generation; }
    const std::optional<QString> &accountId() const { return _accountId; }
    bool disposed() const { return _disposed; }
    // The Ask widgets of the signed-in account's panels, which the panel scope shows; the
    // Panels page hands them in once it has made them.
    PanelAskCoordinator *panelAsk() const { return _panelAsk; }
    void setPanelAsk(PanelAskCoordinator *coordinator);

    // Follows the page on screen: a new page's scope is selected, a page seen again reopens its
    // remembered conversation when none is open.
    void pageDefault(const CompassScope &scope);
    QCoro::Task<> selectScope(CompassScope scope);
    // Raises "Invalid research identifier." for an id that is not a UUID.
    QCoro::Task<> open(QString id);
    // Asks in the current scope; nothing in the panel scope, for a blank question or while an
    // answer is sent, streams or a conversation loads.
    QCoro::Task<> send(QString text);
    QCoro::Task<> stop();
    QCoro::Task<> listSessions();
    void newSession();
    QCoro::Task<> deleteSession(QString id);
    QCoro::Task<> email();
    // Adds `text` to the private note of the scope's ticker.
    QCoro::Task<> appendToNote(QString text);
    void syncAccount();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool current(int generation) const;
    void resetThread();
    // Clears the conversation, the question, the notice, the error and the running flags.
    void clearConversation();
    void setScope(const CompassScope &scope);
    void remember(const QString &scopeKey, const std::optional<QString> &sessionId);
    std::optional<QString> remembered(const QString &scopeKey) const;
    void fail(std::exception_ptr failure, int generation);

    OrvexApi &_api;
    UiPreferences &_preferences;
    CompassTransport _transport;
    QPointer<AskThreadController> _thread;
    CompassScope _scope;
    int _scopeChanges = 0;
    std::optional<CompassSession> _session;
    QList<CompassSession> _sessions;
    QString _question;
    QString _notice;
    std::exception_ptr _error;
    bool _loading = false;
    bool _sending = false;
    bool _appending = false;
    int _generation = 0;
    QSet<QString> _appendsInFlight;
    bool _disposed = false;
    std::optional<QString> _accountId;
    std::optional<QString> _pageDefaultKey;
    QPointer<PanelAskCoordinator> _panelAsk;
};

} // namespace orvex
