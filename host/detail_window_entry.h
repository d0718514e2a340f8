#pragma once

#include "base/clock.h"
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>

#include <memory>

namespace orvex::host {

class DetailWindowManager;
class HostWindow;

// The sizes a detail window spec asks for: its minimum and its first content size.
struct DetailWindowSizes {
    QSize minimum;
    QSize initial;
};
DetailWindowSizes detailWindowSizes(const QVariantMap &spec);

// The title a spec gives its window: its "title" (else "OrvexTolvin"), with " · " and the
// ticker when it has one.
QString detailWindowTitle(const QVariantMap &spec);

// One open detail window: a native window with its own engine running `detailWindowMain`,
// which talks to the host on its own "orvextolvin/detail_windows" channel.
class DetailWindowEntry : public QObject {
    Q_OBJECT
public:
    // Builds the window and starts its engine; none when the engine does not start.
    static std::unique_ptr<DetailWindowEntry> create(
        QString id, QVariantMap spec, DetailWindowManager &manager);
    ~DetailWindowEntry() override;

    const QString &id() const { return _id; }
    const QVariantMap &spec() const { return _spec; }
    HostWindow *window() const { return _window.get(); }
    engine::Engine *engine() const { return _engine; }
    engine::MethodChannel *channel() const { return _channel.get(); }

    void update(QVariantMap spec, bool notify);
    void sendToEngine(const QString &method, const QVariant &arguments = {});

private:
    DetailWindowEntry(QString id, QVariantMap spec, DetailWindowManager &manager);
    bool start();
    void applyTitle();
    void scheduleFrameReport();
    void windowWillClose();
    QCoro::Task<QVariant> handleWindowCall(engine::MethodCall call);
    QCoro::Task<QVariant> relayLock(bool locked);

    QString _id;
    QVariantMap _spec;
    QPointer<DetailWindowManager> _manager;
    std::unique_ptr<HostWindow> _window;
    std::unique_ptr<engine::MethodChannel> _channel;
    QPointer<engine::Engine> _engine;
    std::unique_ptr<ClockTimer> _pendingFrameReport;
    bool _closed = false;
};

} // namespace orvex::host
