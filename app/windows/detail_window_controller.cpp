/*
 * Links the registry of open windows with the native host: a change goes into the registry, is
 * saved, and is then sent over the channel. Opening a window first restores the saved list,
 * following a page updates the unlocked windows, and signing out empties the list and closes the
 * windows. The host's reports come in through handleHostCall, whose result is the answer.
 * `_restored` marks the time between a restore and the next sign-out.
 */
#include "app/windows/detail_window_controller.h"

#include "app/core/host_values.h"
#include "app/core/orvex_api.h"
#include "app/windows/detail_window_host.h"
#include "base/task_runner.h"
#include "engine/method_channel.h"

#include <boost/json.hpp>

namespace orvex {

namespace {

// QVariant would turn a number into text, so the type is checked first; a missing or non-string id
// reads as an empty string.
QString idOf(const QVariantMap &arguments)
{
    const QVariant id = arguments.value(QStringLiteral("id"));
    return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

// Accepts integer types alone, as toLongLong would also convert text and round a double. With
// none, setFrame clears the window's display.
std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

// An unknown kind counts as a stock. follow() does not ask this itself and takes whatever stock it
// is given.
bool detailWindowsFollowPage(const Stock &stock)
{
    const std::optional<StockKind> kind = stock.kind();
    return !kind || *kind == StockKind::stock;
}

DetailWindowController::DetailWindowController(OrvexApi &api, SelectStock selectStock,
    DetailWindowStore store, engine::BinaryMessenger &messenger, const Clock &clock,
    QObject *parent)
    : QObject(parent),
      _api(&api),
      _selectStock(std::move(selectStock)),
      _store(std::move(store)),
      _channel(std::make_unique<engine::MethodChannel>(
          messenger, engine::BinaryMessenger::Side::App, DetailWindowHost::kChannel)),
      _registry([&clock] { return defaultDetailWindowId(clock); })
{
}

// Defined here, where MethodChannel is a complete type, as the unique_ptr needs to delete it.
DetailWindowController::~DetailWindowController() = default;

bool DetailWindowController::signedIn() const
{
    return _api && _api->authenticated();
}

void DetailWindowController::save()
{
    _store.save(_registry.toJson());
    emit changed();
}

void DetailWindowController::sendUpdate(const DetailWindowSpec &spec)
{
    // Nobody waits for the answer. DetailWindowHost already turns a missing handler or a host
    // error into null, so what is logged here is some other failure.
    spawn(this, DetailWindowHost::update(*_channel, spec), [](std::exception_ptr failure) {
        qWarning("A detail window update failed: %s", qPrintable(failureText(failure)));
    });
}

QCoro::Task<bool> DetailWindowController::show(DetailWindowSpec spec)
{
    // The session is exported at the moment of opening, so the window starts from the current one.
    // `_api` is not checked here; callers come through readyToOpen, which does that.
    const boost::json::object session = _api->exportSession();
    co_return co_await DetailWindowHost::open(*_channel, std::move(spec), session, true);
}

QCoro::Task<bool> DetailWindowController::readyToOpen()
{
    if (!signedIn())
        co_return false;
    if (_restored)
        co_return true;
    // Restoring waits for the host, and meanwhile this controller may be destroyed or the user
    // signed out, so both are checked again before the caller touches a member.
    const QPointer<DetailWindowController> self(this);
    co_await restore();
    co_return self &&signedIn();
}

QCoro::Task<bool> DetailWindowController::open(DetailCardKind kind, Stock stock)
{
    if (!co_await readyToOpen())
        co_return false;
    // Kept so that a window unlocked later can show the stock of the page.
    _pageStock = stock;
    const DetailWindowOpening opening = _registry.open(kind, stock);
    save();
    co_return co_await show(opening.spec);
}

QCoro::Task<bool> DetailWindowController::openMarket(DetailCardKind kind)
{
    if (!co_await readyToOpen())
        co_return false;
    const DetailWindowOpening opening = _registry.openMarket(kind);
    save();
    co_return co_await show(opening.spec);
}

void DetailWindowController::follow(const Stock &stock)
{
    _pageStock = stock;
    const QList<DetailWindowSpec> changed = _registry.follow(stock);
    if (changed.isEmpty())
        return;
    save();
    for (const DetailWindowSpec &spec : changed)
        sendUpdate(spec);
}

QCoro::Task<> DetailWindowController::restore()
{
    if (_restored || !signedIn())
        co_return;
    // Set before the first wait, so a second call during the restore does not load the list again.
    // The registry is also filled before that wait, so a window opened meanwhile is matched
    // against the restored ones.
    _restored = true;
    const boost::json::array saved = _store.load();
    _registry.restore(boost::json::value(saved));
    // The returned changes are not sent as updates: the windows are opened below with the specs as
    // they stand after this.
    if (_pageStock)
        _registry.follow(*_pageStock);
    // An unchanged list is not written again: the write waits for the disk while the signed-in
    // shell starts.
    if (_registry.toJson() == saved)
        emit changed();
    else
        save();
    const boost::json::object session = _api->exportSession();
    // Loops over a copy, because reports from the host can change the registry while an open is
    // awaited.
    const QList<DetailWindowSpec> windows = _registry.windows();
    const QPointer<DetailWindowController> self(this);
    for (const DetailWindowSpec &spec : windows) {
        co_await DetailWindowHost::open(*_channel, spec, session, false);
        // The next round reads `_channel`, a member, so the loop must end once the controller is
        // gone.
        if (!self)
            co_return;
    }
}

QCoro::Task<> DetailWindowController::signedOut()
{
    // Without a restore the registry was not loaded, and saving it would overwrite the stored
    // windows with an empty list.
    if (!_restored)
        co_return;
    _restored = false;
    _pageStock.reset();
    // Emptied before closeAll, so a "windowClosed" report for one of these windows finds nothing
    // to remove and causes no further save.
    _registry.clear();
    save();
    co_await DetailWindowHost::closeAll(*_channel);
}

QCoro::Task<QVariant> DetailWindowController::handleHostCall(engine::MethodCall call)
{
    const QVariantMap arguments = call.arguments.typeId() == QMetaType::QVariantMap
        ? call.arguments.toMap()
        : QVariantMap();
    const QString id = idOf(arguments);
    if (call.method == QLatin1String("windowClosed")) {
        const bool removed = _registry.close(id);
        if (removed)
            save();
        co_return removed;
    }
    if (call.method == QLatin1String("frameChanged")) {
        const std::optional<DetailWindowFrame> frame = DetailWindowFrame::fromJson(
            jsonFromVariant(arguments.value(QStringLiteral("frame"))));
        if (!frame)
            co_return false;
        const bool stored
            = _registry.setFrame(id, *frame, integerOf(arguments.value(QStringLiteral("display"))))
                  .has_value();
        if (stored)
            save();
        co_return stored;
    }
    if (call.method == QLatin1String("selectStock")) {
        const QVariant symbol = arguments.value(QStringLiteral("symbol"));
        const QString normalized = symbol.typeId() == QMetaType::QString
            ? normalizeTicker(symbol.toString())
            : QString();
        if (!isValidTicker(normalized) || !_selectStock)
            co_return false;
        co_return _selectStock(normalized);
    }
    if (call.method == QLatin1String("setLocked")) {
        const QVariant locked = arguments.value(QStringLiteral("locked"));
        const QList<DetailWindowSpec> changed = _registry.setLocked(
            id, locked.typeId() == QMetaType::Bool && locked.toBool(), _pageStock);
        if (changed.isEmpty())
            co_return QVariant();
        save();
        // The first spec is the asking window's own and goes back as the answer; the others need
        // an update. If A is unlocked while B follows, the list is {A, B}: A is answered and B,
        // now locked, is updated.
        for (qsizetype i = 1; i < changed.size(); ++i)
            sendUpdate(changed.at(i));
        co_return DetailWindowHost::specValue(changed.front());
    }
    co_return QVariant();
}

} // namespace orvex

#include "moc_detail_window_controller.cpp"
