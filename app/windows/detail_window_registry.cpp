/*
 * Keeps the ordered list of open windows and its rules, without touching the host or the disk. An
 * unlocked stock window follows the page, with one follower per card kind; locked windows keep
 * their company, and a market-wide kind has a single window. Opening, unlocking and restoring each
 * uphold this. Changes return copies of the affected specs, which the caller saves and sends on.
 */
#include "app/windows/detail_window_registry.h"

#include <boost/json.hpp>

#include <QSet>

#include <algorithm>

namespace orvex {

QString defaultDetailWindowId(const Clock &clock)
{
    // The clock is read in milliseconds, so ids made within the same one differ by the sequence:
    // "dw-1000000-1", then "dw-1000000-2". The sequence starts again with each run, and the time
    // keeps new ids apart from restored ones.
    static quint64 sequence = 0;
    const qint64 micros = clock.now().toMSecsSinceEpoch() * 1000;
    return QStringLiteral("dw-%1-%2").arg(micros).arg(++sequence);
}

DetailWindowRegistry::DetailWindowRegistry(std::function<QString()> newId)
    : _newId(std::move(newId))
{
}

std::optional<DetailWindowSpec> DetailWindowRegistry::byId(const QString &id) const
{
    for (const DetailWindowSpec &spec : _windows) {
        if (spec.id() == id)
            return spec;
    }
    return std::nullopt;
}

// Market-wide cards have no company to follow, so they have no follower even when unlocked.
std::optional<DetailWindowSpec> DetailWindowRegistry::followingFor(DetailCardKind kind) const
{
    if (isMarketWide(kind))
        return std::nullopt;
    for (const DetailWindowSpec &spec : _windows) {
        if (spec.card() == kind && !spec.locked())
            return spec;
    }
    return std::nullopt;
}

void DetailWindowRegistry::replace(const DetailWindowSpec &spec)
{
    // An id that is not in the list changes nothing; a spec is not added here.
    const auto found = std::find_if(_windows.begin(), _windows.end(),
        [&](const DetailWindowSpec &held) { return held.id() == spec.id(); });
    if (found != _windows.end())
        *found = spec;
}

DetailWindowOpening DetailWindowRegistry::open(DetailCardKind kind, const Stock &stock)
{
    // The follower is reused before a locked window is looked for. With an unlocked window on AAA
    // and a locked one on BBB, opening BBB turns the first to BBB. The `false` says that no window
    // was added.
    if (const std::optional<DetailWindowSpec> following = followingFor(kind)) {
        const DetailWindowSpec shown = following->showing(stock);
        replace(shown);
        return {false, shown};
    }
    const QString ticker = normalizeTicker(stock.symbol());
    for (const DetailWindowSpec &spec : _windows) {
        if (spec.card() == kind && spec.locked() && spec.ticker() == ticker)
            return {false, spec};
    }
    const DetailWindowSpec created = DetailWindowSpec(_newId(), kind, ticker).showing(stock);
    _windows.append(created);
    return {true, created};
}

DetailWindowOpening DetailWindowRegistry::openMarket(DetailCardKind kind)
{
    for (const DetailWindowSpec &spec : _windows) {
        if (spec.card() == kind)
            return {false, spec};
    }
    const DetailWindowSpec created(_newId(), kind);
    _windows.append(created);
    return {true, created};
}

QList<DetailWindowSpec> DetailWindowRegistry::follow(const Stock &stock)
{
    const QString ticker = normalizeTicker(stock.symbol());
    // A stock without a usable symbol leaves the windows on their present company.
    if (ticker.isEmpty())
        return {};
    QList<DetailWindowSpec> changed;
    for (DetailWindowSpec &spec : _windows) {
        if (spec.locked() || spec.marketWide())
            continue;
        // With no image for the new stock, clearImage is set so that the former company's picture
        // does not stay.
        DetailWindowSpec candidate = spec.copyWith({.ticker = ticker,
            .name = stock.name().trimmed(),
            .image = stock.imageUrl(),
            .clearImage = !stock.imageUrl().has_value()});
        // Windows already showing this stock are left out, so following the same page twice
        // returns an empty list and the controller neither saves nor sends.
        if (candidate == spec)
            continue;
        spec = candidate;
        changed.append(candidate);
    }
    return changed;
}

QList<DetailWindowSpec> DetailWindowRegistry::setLocked(
    const QString &id, bool locked, const std::optional<Stock> &pageStock)
{
    const std::optional<DetailWindowSpec> spec = byId(id);
    if (!spec || spec->marketWide())
        return {};
    // Already in the wanted state: the spec is still returned, because an empty list means an
    // unknown id or a market-wide card.
    if (spec->locked() == locked)
        return {*spec};
    if (locked) {
        const DetailWindowSpec lockedSpec = spec->copyWith({.locked = true});
        replace(lockedSpec);
        return {lockedSpec};
    }
    // Looked up before the unlocked spec is stored; afterwards the search could find this very
    // window.
    const std::optional<DetailWindowSpec> previous = followingFor(spec->card());
    DetailWindowSpec unlocked = spec->copyWith({.locked = false});
    // Once unlocked, the window catches up with the page at once instead of waiting for the next
    // follow.
    if (pageStock && !normalizeTicker(pageStock->symbol()).isEmpty())
        unlocked = unlocked.showing(*pageStock);
    replace(unlocked);
    if (!previous)
        return {unlocked};
    // The former follower is locked on its company, so one follower remains. With A locked on AAA,
    // B following and the page on BBB, unlocking A gives A unlocked on BBB and B locked on BBB.
    const DetailWindowSpec lockedPrevious = previous->copyWith({.locked = true});
    replace(lockedPrevious);
    return {unlocked, lockedPrevious};
}

std::optional<DetailWindowSpec> DetailWindowRegistry::setFrame(
    const QString &id, const DetailWindowFrame &frame, std::optional<qint64> display)
{
    const std::optional<DetailWindowSpec> spec = byId(id);
    if (!spec)
        return std::nullopt;
    // With no display reported, the stored one is cleared, since it belonged to the earlier frame.
    const DetailWindowSpec moved
        = spec->copyWith({.frame = frame, .display = display, .clearDisplay = !display});
    replace(moved);
    return moved;
}

bool DetailWindowRegistry::close(const QString &id)
{
    return _windows.removeIf([&](const DetailWindowSpec &spec) { return spec.id() == id; }) > 0;
}

void DetailWindowRegistry::restore(const boost::json::value &saved)
{
    // Cleared before the check, so saved data that is not an array leaves an empty list.
    _windows.clear();
    if (!saved.is_array())
        return;
    QSet<QString> ids;
    QSet<int> kinds;
    QSet<int> following;
    for (const boost::json::value &element : saved.get_array()) {
        // Counts the accepted windows; entries skipped below do not use up the limit.
        if (_windows.size() >= kMaxRestored)
            break;
        std::optional<DetailWindowSpec> spec = DetailWindowSpec::fromJson(element);
        if (!spec || ids.contains(spec->id()))
            continue;
        const int kind = int(spec->card());
        if (spec->marketWide() && kinds.contains(kind))
            continue;
        if (!spec->locked() && !spec->marketWide()) {
            // A second unlocked window of a kind is kept but locked, so the first in the saved
            // order is the one that follows.
            if (following.contains(kind))
                spec = spec->copyWith({.locked = true});
            following.insert(kind);
        }
        ids.insert(spec->id());
        kinds.insert(kind);
        _windows.append(*spec);
    }
}

// Keeps the list order. The controller compares this with the loaded array, so an entry dropped or
// altered by restore leads to a save.
boost::json::array DetailWindowRegistry::toJson() const
{
    boost::json::array json;
    for (const DetailWindowSpec &spec : _windows)
        json.push_back(spec.toJson());
    return json;
}

} // namespace orvex
