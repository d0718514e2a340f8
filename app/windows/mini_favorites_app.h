#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class DisplayController;
class OrvexApi;

namespace engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
} // namespace engine

struct MiniFavoritesAppInputs {
    engine::BinaryMessenger &messenger;
    DisplayController &display;
    // Builds the panel's own client from the session the host hands over.
    std::function<std::unique_ptr<OrvexApi>(const QVariant &session)> makeClient;
    // The stored sort choice, read by every new list, and where a new choice is stored.
    std::function<bool()> storedSortByChange;
    std::function<void(bool sortByChange)> storeSort;
};

// The mini-favourites panel's root: asks the host for the main window's session, builds a
// client from every session it gets (a new list each time), and shows why there is none.
class ORVEX_APP_EXPORT MiniFavoritesApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kSignIn = "Sign in from the main window.";

    explicit MiniFavoritesApp(MiniFavoritesAppInputs inputs, QWidget *parent = nullptr);
    ~MiniFavoritesApp() override;

    OrvexApi *client() const { return _client.get(); }
    const std::optional<QString> &message() const { return _message; }
    int generation() const { return _generation; }
    // Asks "getSession" and installs what comes back.
    void loadSession();

private:
    QCoro::Task<> runLoadSession();
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    void openStock(const Stock &stock);
    void rebuild();

    MiniFavoritesAppInputs _inputs;
    std::unique_ptr<engine::MethodChannel> _channel;
    std::unique_ptr<OrvexApi> _client;
    std::optional<QString> _message;
    int _generation = 0;
    QWidget *_content = nullptr;
};

} // namespace orvex
