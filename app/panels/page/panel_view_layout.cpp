/*
 * Derives the rows a panel shows from its document, and the layout changes open to one widget in
 * them. panelMoveOptions finds the widget, looks at its neighbours and builds a JSON operation for
 * each possible change; an action missing from the result is one the widget cannot take. Nothing
 * here alters the rows or the document: the operations only describe a change. The last functions
 * turn a row's stored height and width shares into pixel limits and layout stretches.
 */
#include "app/panels/page/panel_view_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvex {

namespace {

constexpr int kMaxRowItems = 8;
constexpr int kRowGap = 12;
constexpr int kMinStackedWidth = 240;

// Looked up by the enum's numeric value, so the entries must stay in the order of
// PanelWidgetAction.
const std::array<PanelWidgetActionInfo, 8> kActions {{
    {"moveUp", "Move up", 0xE5D8},
    {"moveDown", "Move down", 0xE5DB},
    {"moveLeft", "Move left", 0xE5C4},
    {"moveRight", "Move right", 0xE5C8},
    {"fullWidth", "Full width", 0xE5D0},
    {"splitEvenly", "Split row evenly", 0xE8EC},
    {"addAnalysis", "Add analysis…", 0xE145},
    {"remove", "Remove widget", 0xE872},
}};

boost::json::object widgetOperation(const char *op, const QString &tabId, const QString &widgetId)
{
    boost::json::object object;
    object["op"] = op;
    object["tab_id"] = tabId.toStdString();
    object["widget_id"] = widgetId.toStdString();
    return object;
}

boost::json::object moveOperation(
    const QString &tabId, const QString &widgetId, const QString &anchor, const char *side)
{
    boost::json::object object = widgetOperation("move_widget", tabId, widgetId);
    object["anchor_id"] = anchor.toStdString();
    object["side"] = side;
    return object;
}

} // namespace

const PanelWidgetActionInfo &panelWidgetActionInfo(PanelWidgetAction action)
{
    return kActions.at(std::size_t(action));
}

std::optional<boost::json::object> PanelMoveOptions::operationFor(PanelWidgetAction action) const
{
    const auto found = _operations.find(action);
    if (found == _operations.end())
        return std::nullopt;
    return found->second;
}

QList<LayoutRow> panelViewRows(const PanelDocument &document)
{
    // Item widths are kept as stored, so a row that loses an item here may have shares that no
    // longer add up to the row's total.
    QSet<QString> topLevel;
    for (const PanelWidget &widget : document.widgets())
        topLevel.insert(widget.id());
    QList<LayoutRow> rows;
    for (const LayoutRow &row : document.displayRows()) {
        LayoutRow kept {{}, row.height};
        for (const LayoutItem &item : row.items)
            if (topLevel.contains(item.id))
                kept.items.append(item);
        if (!kept.items.isEmpty())
            rows.append(kept);
    }
    return rows;
}

QSet<QString> panelFullRowIds(const PanelDocument &document)
{
    QSet<QString> ids;
    for (const PanelWidget &widget : document.widgets())
        if (widget.isAnswerBoard())
            ids.insert(widget.id());
    return ids;
}

PanelMoveOptions panelMoveOptions(const QList<LayoutRow> &rows, const QString &widgetId,
    const QString &tabId, const QSet<QString> &fullRowIds)
{
    qsizetype r = -1;
    qsizetype i = -1;
    // Stops at the first row that holds the widget. If none does, the result is empty and even
    // removal is not offered.
    for (qsizetype index = 0; index < rows.size() && r < 0; ++index) {
        const auto &items = rows.at(index).items;
        const auto found = std::ranges::find(items, widgetId, &LayoutItem::id);
        if (found != items.end()) {
            r = index;
            i = found - items.begin();
        }
    }
    if (r < 0)
        return {};
    const QList<LayoutItem> &items = rows.at(r).items;
    const qsizetype n = items.size();
    const bool last = r == rows.size() - 1;
    const bool ownRow = fullRowIds.contains(widgetId);
    const auto anchored = [&](const QString &anchor, const char *side) {
        return moveOperation(tabId, widgetId, anchor, side);
    };
    std::map<PanelWidgetAction, boost::json::object> options;

    // Inside a row the widget goes to the near side of its left neighbour. The first item instead
    // joins the end of the row above: with rows [A, B] and [C], C moves left to the right of B.
    // That is refused when the row above already has 8 items, or when either widget must have a
    // row to itself.
    if (i > 0)
        options[PanelWidgetAction::moveLeft] = anchored(items.at(i - 1).id, "left");
    else if (r > 0 && !ownRow) {
        const auto &previous = rows.at(r - 1).items;
        if (previous.size() < kMaxRowItems && !fullRowIds.contains(previous.last().id))
            options[PanelWidgetAction::moveLeft] = anchored(previous.last().id, "right");
    }
    if (i < n - 1)
        options[PanelWidgetAction::moveRight] = anchored(items.at(i + 1).id, "right");
    else if (!last && !ownRow) {
        const auto &next = rows.at(r + 1).items;
        if (next.size() < kMaxRowItems && !fullRowIds.contains(next.first().id))
            options[PanelWidgetAction::moveRight] = anchored(next.first().id, "left");
    }

    // In a shared row the anchor is another item of that same row, the second one for the first
    // item and the first one for the rest. Full width therefore sends the same operation as move
    // up for the first item, and as move down for the others.
    if (n > 1) {
        const QString &sibling = items.at(i == 0 ? 1 : 0).id;
        options[PanelWidgetAction::moveUp] = anchored(sibling, "above");
        options[PanelWidgetAction::moveDown] = anchored(sibling, "below");
        options[PanelWidgetAction::fullWidth] = anchored(sibling, i == 0 ? "above" : "below");
    } else {
        if (r > 0)
            options[PanelWidgetAction::moveUp] = anchored(rows.at(r - 1).items.first().id, "above");
        if (!last)
            options[PanelWidgetAction::moveDown]
                = anchored(rows.at(r + 1).items.first().id, "below");
    }

    // The tolerance keeps rounded shares from counting as uneven: three widths of 0.3333 are
    // within 0.0001 of a third, while 0.5, 0.3 and 0.2 offer the split.
    if (n >= 2 && n <= kMaxRowItems) {
        const double even = 1.0 / double(n);
        const bool uneven = std::ranges::any_of(
            items, [even](const LayoutItem &item) { return std::abs(item.width - even) > 0.0001; });
        if (uneven) {
            boost::json::object split = widgetOperation("set_row_layout", tabId, widgetId);
            boost::json::array widths;
            for (qsizetype k = 0; k < n; ++k)
                widths.emplace_back(even);
            split["widths"] = std::move(widths);
            options[PanelWidgetAction::splitEvenly] = std::move(split);
        }
    }
    options[PanelWidgetAction::remove] = widgetOperation("remove_widget", tabId, widgetId);
    return PanelMoveOptions(std::move(options));
}

std::optional<int> panelRowHeight(const LayoutRow &row)
{
    if (!row.height || *row.height <= 0)
        return std::nullopt;
    return int(std::clamp(*row.height, 160.0, 2400.0));
}

bool panelRowStacks(const LayoutRow &row, int width)
{
    const qsizetype count = row.items.size();
    if (count < 2)
        return false;
    double total = 0;
    for (const LayoutItem &item : row.items)
        total += item.width;
    if (total <= 0)
        return false;
    // Shares are measured against their total, so they need not add up to 1. Two equal items at
    // 500 px have 488 px after the gap, 244 each, and stay side by side; at 490 px they get 239
    // each and stack.
    const double available = width - kRowGap * double(count - 1);
    return std::ranges::any_of(row.items,
        [&](const LayoutItem &item) { return item.width / total * available < kMinStackedWidth; });
}

int panelItemFlex(const LayoutItem &item)
{
    // Layout stretches are whole numbers, so a share of 0.3333 becomes 333. The floor of 1 keeps a
    // tiny share from rounding to a stretch of 0.
    return std::max(1, int(std::lround(item.width * 1000)));
}

} // namespace orvex
