#pragma once

#include "app/app_export.h"
#include "app/ask/ask_thread_controller.h"
#include "app/ask/created_ask_runner.h"
#include "app/panels/panel_command_outcome.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace orvex {

class PanelsWorkspaceController;

// A new turn (the typed question, or the widget's pending one when none), or a retry.
struct PanelAskStart {
    std::optional<QString> message;
    bool retry = false;
    bool useCurrentPanel = false;
};

// One Ask widget's thread: its live answer, the server's last turn and stored messages, and
// the failure to show.
class ORVEX_APP_EXPORT PanelAskEntry : public QObject {
    Q_OBJECT
public:
    PanelAskEntry(QString tabId, QString widgetId, QString question, QObject *parent = nullptr);

    const QString &tabId() const { return _tabId; }
    const QString &widgetId() const { return _widgetId; }
    const QString &question() const { return _question; }
    AskThreadController &controller() const { return *_controller; }
    const std::optional<boost::json::object> &turn() const { return _turn; }
    const QList<boost::json::object> &messages() const { return _messages; }
    const std::optional<PanelAskRequest> &request() const { return _request; }
    std::exception_ptr error() const { return _error; }
    bool loading() const { return _loading; }
    bool starting() const { return _starting; }
    bool streaming() const { return _controller->snapshot().streaming; }

signals:
    void changed();

private:
    friend class PanelAskCoordinator;

    QString _tabId;
    QString _widgetId;
    QString _question;
    AskThreadController *_controller;
    std::optional<boost::json::object> _turn;
    QList<boost::json::object> _messages;
    std::optional<PanelAskRequest> _request;
    std::exception_ptr _error;
    bool _loading = false;
    bool _starting = false;
    int _reloadGeneration = 0;
};

// The Ask widgets of one panels workspace: loads their threads, starts, retries, follows up
// and stops their turns, and starts the Asks that a panels command created, one batch after
// another. No failure leaves it: each becomes an entry's or its own error.
class ORVEX_APP_EXPORT PanelAskCoordinator : public QObject {
    Q_OBJECT
public:
    // Reads a widget's Ask state: {"turn", "messages"}.
    using AskStateReader = std::function<QCoro::Task<boost::json::object>(QString, QString)>;

    PanelAskCoordinator(AskStateReader reader, std::shared_ptr<PanelAskActions> transport,
        PanelsWorkspaceController *workspace, QObject *parent = nullptr);
    ~PanelAskCoordinator() override;

    PanelAskEntry *entry(const QString &tabId, const QString &widgetId, const QString &question);
    void select(const QString &tabId, const QString &widgetId, const QString &question);
    PanelAskEntry *selected() const { return _selected; }
    std::exception_ptr error() const { return _error; }

    void reload(PanelAskEntry *entry);
    // Failures end in the entry's error.
    void start(PanelAskEntry *entry, PanelAskStart options = {});
    void stop(PanelAskEntry *entry);
    void acceptOutcome(const PanelCommandOutcome &outcome);
    void dispose();

signals:
    void changed();

private:
    struct CreatedAsk {
        QString tabId;
        QString widgetId;
        QString question;
    };

    QCoro::Task<> reloadEntry(QPointer<PanelAskEntry> entry);
    QCoro::Task<> startEntry(QPointer<PanelAskEntry> entry, PanelAskStart options);
    QCoro::Task<> startTurn(QPointer<PanelAskEntry> entry, PanelAskStart options);
    QCoro::Task<> stopEntry(QPointer<PanelAskEntry> entry);
    QCoro::Task<> runCreated(QList<CreatedAsk> asks, SharedResult<> before);
    QCoro::Task<> followCreated(QPointer<PanelAskEntry> entry, AskCall call);
    void setEntryError(PanelAskEntry *entry, std::exception_ptr failure);
    void workspaceChanged();

    AskStateReader _reader;
    std::shared_ptr<PanelAskActions> _transport;
    QPointer<PanelsWorkspaceController> _workspace;
    CreatedAskRunner _runner;
    QHash<QString, PanelAskEntry *> _entries;
    QSet<QString> _handledCommands;
    SharedResult<> _queue;
    bool _disposed = false;
    QPointer<PanelAskEntry> _selected;
    std::exception_ptr _error;
};

} // namespace orvex
