#pragma once

#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace orvex::host {

class HostWindow;

// The mini-favourites panel: a small window whose own engine runs `miniFavoritesMain` with the
// session that the main window hands over. Every opening starts a new engine; only the panel's
// frame persists, under "MiniFavoritesPanel" in the settings.
class MiniFavoritesPanel : public QObject {
    Q_OBJECT
public:
    static const QString kFrameKey;
    static constexpr QSize kContentSize {330, 460};
    static constexpr QSize kMinimumContentSize {280, 160};

    // `openStock` hands a stock chosen in the panel to the main window and gives its answer.
    using OpenStock = std::function<QCoro::Task<bool>(QVariant stock)>;
    MiniFavoritesPanel(QSettings &settings, OpenStock openStock, QObject *parent = nullptr);
    ~MiniFavoritesPanel() override;

    // "open" from the main engine: keeps the session (none unless it is a map) and shows the
    // panel, or tells the open panel that its session changed.
    void open(const QVariant &session);
    void close();
    // News from the main engine for the open panel ("displayModeChanged", "favoritesChanged").
    void forward(const QString &news);

    QWidget *window() const;
    engine::Engine *engine() const { return _engine; }
    const std::optional<QVariantMap> &session() const { return _session; }

private:
    void show();
    void tearDown();
    void placePanel();
    QCoro::Task<QVariant> handlePanelCall(engine::MethodCall call);

    QSettings &_settings;
    OpenStock _openStock;
    std::optional<QVariantMap> _session;
    QPointer<engine::Engine> _engine;
    std::unique_ptr<engine::MethodChannel> _channel;
    QPointer<HostWindow> _panel;
};

} // namespace orvex::host
