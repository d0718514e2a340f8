#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "app/windows/detail_window_content.h"
#include "base/clock.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvex {

class DisplayController;
class OrvexApi;
class UiPreferences;

namespace engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
} // namespace engine

// The program of one detail window: asks the host for its spec and the main window's session,
// builds its own backend client from that session and shows the one card. The session lives in
// memory only, in this window's client. Outside addresses open after the same confirmation as in
// the main window, with its stored "Don't ask again".
class ORVEX_APP_EXPORT DetailWindowApp : public QWidget {
    Q_OBJECT
public:
    using MakeClient = std::function<std::unique_ptr<OrvexApi>(const boost::json::object &session)>;

    // `makeClient` defaults to a client of the session on `clock`.
    DetailWindowApp(engine::BinaryMessenger &messenger, DisplayController &display,
        UiPreferences &preferences, Clock &clock, MakeClient makeClient = {},
        QWidget *parent = nullptr);
    ~DetailWindowApp() override;

    const std::optional<DetailWindowSpec> &spec() const { return _spec; }
    OrvexApi *client() const { return _client.get(); }
    const std::optional<QString> &message() const { return _message; }
    int clientGeneration() const { return _clientGeneration; }
    DetailWindowContent *view() const { return _view; }
    // "OrvexTolvin", the card title, or the card title, " · " and the ticker.
    QString title() const;

Q_SIGNALS:
    void changed();

private:
    void startLoad();
    QCoro::Task<> load();
    void applyState(const QVariant &answer);
    void replaceSpec(const QVariant &window);
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    QCoro::Task<> toggleLock();
    QCoro::Task<> selectStock(QString symbol);
    void refresh(bool rebuild);

    DisplayController &_display;
    UiPreferences &_preferences;
    Clock &_clock;
    MakeClient _makeClient;
    std::unique_ptr<engine::MethodChannel> _channel;
    std::optional<DetailWindowSpec> _spec;
    std::unique_ptr<OrvexApi> _client;
    std::optional<QString> _message;
    int _clientGeneration = 0;
    // Each "getState" asked; an answer to an earlier one is stale.
    int _loadGeneration = 0;
    QVBoxLayout *_page;
    QPointer<QWidget> _content;
    QPointer<DetailWindowContent> _view;
};

} // namespace orvex
