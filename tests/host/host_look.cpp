/*
 * Launches the real host with temporary settings and a local article server, drives it over the
 * main engine's channels as the UI program would, and saves a screenshot after each step. The
 * entry point table decides what each engine shows: the program's own main for the main window, a
 * StandIn widget for the other two. A StandIn asks the host for its data as soon as it is built
 * and writes the answer into its labels. The order in main matters: the table is installed before
 * the launch, and each window is opened before its picture is taken.
 */
#include "engine/entry_points.h"
#include "host/app_delegate.h"
#include "host/article_window_manager.h"
#include "host/main_window.h"
#include "host/mini_favorites_panel.h"
#include "tests/host/support/article_server.h"
#include "tests/host/support/test_program.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

extern "C" const orvex::engine::EntryPointTable *orvex_entry_points();

using namespace orvex;

// Shows the host's windows under a display and saves a picture of each stage:
//   host_look <folder>
// The main window runs the UI program's own `main`; the detail window and the panel run small
// stand-ins that show what the host handed them, until their own screens exist.
namespace {

// A root that shows what the host hands its engine: it asks over its channel once it runs.
class StandIn : public QWidget {
public:
    StandIn(engine::Engine &engine, const QString &channel, const QString &method)
        : _channel(engine.messenger(), engine::BinaryMessenger::Side::App, channel)
    {
        setStyleSheet("QWidget { background: #f6f7f9; color: #1c1e21; font-family: 'Liberation "
                      "Sans'; } #heading { background: #0b4f8a; color: white; font-size: 15px; "
                      "font-weight: 600; padding: 10px 14px; } #body { font-size: 13px; padding: "
                      "14px; }");
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _heading->setObjectName("heading");
        _body->setObjectName("body");
        _body->setWordWrap(true);
        _body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The labels are created without a parent; adding them to the layout makes this widget
        // their owner.
        layout->addWidget(_heading);
        layout->addWidget(_body, 1);
        _name = engine.name();
        // Started last, because the coroutine uses the channel, the labels and the name.
        _load = load(method);
    }

private:
    // One line per entry, sorted by key as the map is. A null value shows as an empty text after
    // the colon.
    static QString describe(const QVariantMap &map)
    {
        QStringList lines;
        for (auto it = map.begin(); it != map.end(); ++it)
            lines << "  " + it.key() + ": " + it.value().toString();
        return lines.join('\n');
    }

    // Takes the method by value: the coroutine reads it again after the wait, when the
    // constructor's argument may be gone.
    QCoro::Task<> load(QString method)
    {
        const QVariantMap answer = (co_await _channel.invokeMethod(method)).toMap();
        // The two answers differ in shape: getState holds a "window" and a "session" map, while
        // the other method's answer is shown as the session itself.
        if (method == "getState") {
            const QVariantMap spec = answer.value("window").toMap();
            _heading->setText(
                spec.value("name").toString() + " · " + spec.value("ticker").toString());
            _body->setText("Detail window stand-in, engine " + _name + "\n\nSpec from the host:\n"
                + describe(spec) + "\n\nSession from the host:\n"
                + describe(answer.value("session").toMap()));
        } else {
            _heading->setText("Mini Favorites");
            _body->setText("Panel stand-in, engine " + _name + "\n\nSession from the host:\n"
                + describe(answer));
        }
    }

    engine::MethodChannel _channel;
    QLabel *_heading = new QLabel;
    QLabel *_body = new QLabel;
    QString _name;
    QCoro::Task<> _load;
};

void detailStandIn(engine::Engine &engine)
{
    engine.setRootWidget(new StandIn(engine, "orvextolvin/detail_windows", "getState"));
}

void miniStandIn(engine::Engine &engine)
{
    engine.setRootWidget(new StandIn(engine, "orvextolvin/mini_favorites", "getSession"));
}

void save(const QString &folder, const QString &name)
{
    // Keeps the event loop running while it waits, so the windows can load and paint before the
    // grab.
    QTest::qWait(700);
    const QString path = folder + "/" + name;
    // Window 0 stands for the whole screen, so menus and several windows appear in one picture.
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("OrvexTolvin");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    // The program's table is installed first just to look up its main, which then goes into the
    // mixed table below.
    const engine::EntryPoint main = [] {
        engine::EntryPoints::install(orvex_entry_points());
        return engine::EntryPoints::find("main");
    }();
    // Static, since the table points to the entries and install() is given only the table's
    // address.
    static const engine::EntryPointEntry entries[] = {
        {"main", main}, {"detailWindowMain", &detailStandIn}, {"miniFavoritesMain", &miniStandIn}};
    static const engine::EntryPointTable table {entries, std::size(entries)};
    engine::EntryPoints::install(&table);

    test::ArticleServer server;
    QTemporaryDir dir;
    // Kept in a temporary folder, so a run neither reads nor changes the user's own settings. The
    // folder is declared first and is therefore removed after the settings object is gone.
    QSettings settings(dir.filePath("look.ini"), QSettings::IniFormat);
    // Stored before the host starts, which gives the panel a saved frame to open with: 330 by 460
    // at (1040, 120).
    settings.setValue(host::MiniFavoritesPanel::kFrameKey, QRect(1040, 120, 330, 460));
    // QSettings can't be copied, so the delegate works on the object above, which must outlive it.
    host::AppDelegate delegate({Clock::system(), settings,
        host::articleWindowLibrary(QStringLiteral(ARTICLE_WINDOW_LIBRARY)),
        [] { return QDBusConnection::sessionBus(); }});
    if (!delegate.launch())
        return 1;
    host::MainWindow *window = delegate.mainWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QMenu *applicationMenu = window->menuBar()->actions().front()->menu();
    // popup() returns at once, unlike exec(), so the menu is still open when the picture is taken.
    applicationMenu->popup(window->mapToGlobal(window->menuBar()->geometry().bottomLeft()));
    save(folder, "main-window.png");
    applicationMenu->close();

    // These take the app side of the main engine's channels, so the host receives the calls as if
    // the UI program had made them.
    test::AppChannel details(*delegate.mainEngine(), "orvextolvin/detail_windows");
    test::AppChannel favorites(*delegate.mainEngine(), "orvextolvin/mini_favorites");
    test::AppChannel articles(*delegate.mainEngine(), "orvextolvin/article_window");
    const QVariantMap session {{"origin", "http://127.0.0.1:8765"}, {"user", "Ada Moreau"}};
    details.call("open",
        QVariantMap {{"window",
                         QVariantMap {{"id", "dw-1739000000000000-1"}, {"card", "valuation"},
                             {"title", "Valuation"}, {"ticker", "KSTL"}, {"name", "Kestrel Labs"},
                             {"locked", false}, {"min_width", 560}, {"default_width", 600},
                             {"min_height", 320}, {"default_height", 720}, {"frame", QVariant()},
                             {"display", QVariant()}}},
            {"session", session}});
    favorites.call("open", session);
    save(folder, "detail-and-mini.png");

    articles.call(
        "open", QVariantMap {{"url", server.url("/articles/0").toString()}, {"title", ""}});
    // value(0) gives null when no window was opened; the wait below checks for that.
    QWidget *article = delegate.articleWindows()->allWindows().value(0);
    // The window is opened with an empty title, and the wait ends once it shows something other
    // than the bare host name. After 10 seconds a message is printed, and the picture is still
    // saved.
    if (!QTest::qWaitFor(
            [article] { return article && article->windowTitle() != "127.0.0.1"; }, 10000))
        std::fprintf(stderr, "the article page did not load\n");
    save(folder, "article.png");
    return 0;
}
