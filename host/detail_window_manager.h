#pragma once

#include "base/clock.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>

namespace orvex::host {

class DetailWindowEntry;

// The host side of the detail windows: creates, places, titles and closes one window and
// engine per window the main engine asks for, hands them the session, and reports moves,
// closes, locks and stock choices back on the main engine's "orvextolvin/detail_windows".
// It keeps nothing of its own across launches: frames come back with "open".
class DetailWindowManager : public QObject {
    Q_OBJECT
public:
    static const QString kChannel;
    static constexpr int kFrameReportDelayMs = 300;

    DetailWindowManager(engine::BinaryMessenger &messenger, QWidget *mainWindow, Clock &clock,
        QObject *parent = nullptr);
    ~DetailWindowManager() override;

    const std::map<QString, std::unique_ptr<DetailWindowEntry>> &windows() const
    {
        return _windows;
    }
    QList<QWidget *> allWindows() const;
    const std::optional<QVariantMap> &session() const { return _session; }
    Clock &clock() const { return _clock; }

    // Once set, closes and frame changes are no longer reported (the windows stay in the main
    // engine's saved list and reopen at the next launch).
    void setTerminating() { _terminating = true; }
    bool terminating() const { return _terminating; }
    void closeAll();

    // Reports from the entries.
    void frameChanged(DetailWindowEntry &entry);
    void windowWillClose(DetailWindowEntry &entry);
    QCoro::Task<engine::MethodResult> setLocked(QString id, bool locked);
    QCoro::Task<bool> selectStock(QString symbol);

private:
    QCoro::Task<QVariant> handleMain(engine::MethodCall call);
    bool open(const QString &id, const QVariantMap &spec, bool focus);
    void place(DetailWindowEntry &entry, const QVariantMap &spec);
    void setSession(std::optional<QVariantMap> session);
    void sendToEveryWindow(const QString &method);

    engine::MethodChannel _mainChannel;
    std::map<QString, std::unique_ptr<DetailWindowEntry>> _windows;
    std::optional<QVariantMap> _session;
    bool _terminating = false;
    QPointer<QWidget> _mainWindow;
    Clock &_clock;
};

} // namespace orvex::host
