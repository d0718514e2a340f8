/*
 * Applies a list of operations to the workspace's JSON as one unit: applyPanelOperations copies
 * the state, passes the operations one by one to a Run and puts the copies back at the first
 * failure. Run handles tabs, alerts and new widgets in apply and leaves changes to an existing
 * widget to applyToWidget. A widget is recorded in three places of its document, the widgets
 * array, a layout row and the layout's map of widgets, and the helpers here keep the three in
 * step.
 */
#include "sample_backend/panels_operations.h"

#include "sample_backend/panel_alert_routes.h"
#include "sample_backend/sample_universe.h"

#include <algorithm>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

object &documentOf(object &tab)
{
    return tab["document"].as_object();
}

array &rowsOf(object &tab)
{
    return documentOf(tab)["layout"].as_object()["rows"].as_array();
}

// Splits the row evenly: two ids get 0.5 each, four get 0.25.
object rowOf(const QStringList &ids)
{
    array items;
    for (const QString &id : ids)
        items.push_back({{"id", panelJsonText(id)}, {"width", 1.0 / double(ids.size())}});
    return {{"widgets", std::move(items)}, {"height", nullptr}};
}

// Takes the widget out of its row, dropping a row left empty.
void unplace(object &tab, const std::string &id)
{
    array &rows = rowsOf(tab);
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        array &items = row->as_object()["widgets"].as_array();
        const auto found = std::find_if(items.begin(), items.end(),
            [&id](const value &item) { return item.as_object().at("id").as_string() == id; });
        if (found == items.end())
            continue;
        items.erase(found);
        // The widgets that stay share the row evenly again, whatever widths were set before: of
        // three at a third each, the two left get 0.5.
        if (items.empty())
            rows.erase(row);
        else
            for (value &item : items)
                item.as_object()["width"] = 1.0 / double(items.size());
        // Erasing a row invalidates the iterators of the loop, so the search must end here.
        return;
    }
}

// The row index and item index of a widget in the layout.
std::optional<std::pair<std::size_t, std::size_t>> placeOf(object &tab, const std::string &id)
{
    // The indices are good only until a row or item is added or removed, so callers that use
    // unplace have to look the place up again.
    array &rows = rowsOf(tab);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const array &items = rows[r].as_object().at("widgets").as_array();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].as_object().at("id").as_string() == id)
                return std::pair {r, i};
    }
    return std::nullopt;
}

object *widgetIn(object &tab, const QString &id)
{
    const std::string wanted = panelJsonText(id);
    for (value &widget : documentOf(tab)["widgets"].as_array())
        if (widget.as_object().at("id").as_string() == wanted)
            return &widget.as_object();
    return nullptr;
}

// The object an operation carries its widget in: "widget", or the key of its kind.
object widgetBody(const object &operation)
{
    // The first key in this order that holds an object wins, and a copy of it is returned; with
    // none of them the widget starts out empty.
    for (const char *key : {"widget", "table", "chart", "screen", "bands", "scatter", "strip"})
        if (const value *found = operation.if_contains(key); found && found->is_object())
            return found->as_object();
    return {};
}

// What the operations of one request share. tabId follows the last tab named or created, so
// create_tab followed by add_companies without a tab_id fills the new tab; while it is unset, the
// workspace's active tab is used.
struct Run {
    PanelsWorkspace &workspace;
    std::optional<QString> tabId;
    AppliedOperations result;

    object *currentTab()
    {
        const QString id = tabId.value_or(workspace.activeTabId);
        return workspace.tab(id);
    }
    bool fail(int status, const QString &message)
    {
        // The caller passes on the false, which makes applyPanelOperations stop and undo the
        // earlier operations as well.
        result.failureStatus = status;
        result.message = message;
        return false;
    }
    QString add(object &tab, object widget, const QString &type, const QString &label = {})
    {
        // The type follows from the operation and overwrites one sent in the widget. When several
        // widgets are added, the focus ends on the last.
        widget["type"] = panelJsonText(type);
        const QString id = placeWidget(workspace, tab, std::move(widget), label);
        result.focusWidgetId = id;
        if (type == u"ask")
            result.createdAskIds.emplace_back(panelJsonText(id));
        return id;
    }
    bool apply(const object &operation);
    bool applyToWidget(const QString &op, const object &operation, object &tab);
};

bool Run::apply(const object &operation)
{
    const QString op = panelTextAt(operation, "op");
    if (const QString named = panelTextAt(operation, "tab_id"); !named.isEmpty())
        tabId = named;
    // Creating a tab and the alert operations come before currentTab is asked for, because they
    // must work when the workspace has no tab.
    if (op == u"create_tab") {
        QString title = panelTextAt(operation, "title");
        object tab
            = newPanelTab(workspace, title.isEmpty() ? QStringLiteral("Untitled panel") : title);
        tabId = panelTextAt(tab, "id");
        workspace.activeTabId = *tabId;
        workspace.tabs.push_back(std::move(tab));
        result.message = QStringLiteral("Created a panel.");
        return true;
    }
    if (op == u"create_alert" || op == u"update_alert" || op == u"delete_alert") {
        const std::string alertId = panelJsonText(panelTextAt(operation, "alert_id"));
        auto found = std::find_if(
            workspace.alerts.begin(), workspace.alerts.end(), [&alertId](const value &rule) {
                return rule.as_object().at("id").as_string() == alertId;
            });
        if (op == u"create_alert") {
            workspace.alerts.push_back(panelAlertRuleFrom(operation, workspace.newId("alert")));
        } else if (found == workspace.alerts.end()) {
            return fail(404, QStringLiteral("This alert no longer exists."));
        } else if (op == u"delete_alert") {
            workspace.alerts.erase(found);
        } else {
            // Only this flag is changed by an update; when it is missing or not true, the rule is
            // switched off.
            found->as_object()["enabled"]
                = operation.contains("enabled") && operation.at("enabled") == true;
        }
        result.showAlerts = true;
        result.message = QStringLiteral("Alerts updated.");
        return true;
    }
    object *tab = currentTab();
    if (!tab)
        return fail(404, QStringLiteral("This panel no longer exists."));
    workspace.touch(*tab);
    if (op == u"rename_tab") {
        (*tab)["title"] = panelJsonText(panelTextAt(operation, "title"));
        (*tab)["title_source"] = "user";
        result.message = QStringLiteral("Renamed the panel.");
        return true;
    }
    if (op == u"archive_tab" || op == u"restore_tab") {
        documentOf(*tab)["archived"] = op == u"archive_tab";
        result.message = op == u"archive_tab" ? QStringLiteral("Archived the panel.")
                                              : QStringLiteral("Restored the panel.");
        return true;
    }
    if (op == u"delete_tab") {
        // Copied first, because the erase destroys the object that tab points to.
        const std::string id = panelJsonText(panelTextAt(*tab, "id"));
        workspace.tabs.erase(std::find_if(workspace.tabs.begin(), workspace.tabs.end(),
            [&id](const value &each) { return each.as_object().at("id").as_string() == id; }));
        if (workspace.activeTabId == QString::fromStdString(id))
            workspace.activeTabId = workspace.tabs.empty()
                ? QString()
                : panelTextAt(workspace.tabs.front().as_object(), "id");
        // Later operations without a tab_id then go to the active tab instead of looking for the
        // deleted one.
        tabId.reset();
        result.message = QStringLiteral("Deleted the panel.");
        return true;
    }
    if (op == u"add_companies" || op == u"add_stock_sections") {
        const value *symbols = operation.if_contains("symbols");
        if (!symbols || !symbols->is_array() || symbols->as_array().empty())
            return fail(200, QStringLiteral("Name at least one company."));
        QStringList added;
        for (const value &symbol : symbols->as_array()) {
            const QString name = symbol.is_string()
                ? QString::fromStdString(std::string(symbol.get_string())).toUpper()
                : QString();
            // Symbols before an unknown one have been placed by now; undoing the whole request
            // takes them out again.
            if (!SampleUniverse::instance().knows(name))
                return fail(200, QStringLiteral("%1 is not a ticker Panels knows.").arg(name));
            object widget {{"symbol", panelJsonText(name)}};
            if (op == u"add_companies") {
                widget["news_expanded"] = false;
                widget["show_earnings"] = true;
                added.append(add(*tab, std::move(widget), QStringLiteral("company"), name));
            } else {
                widget["section"] = panelJsonText(panelTextAt(operation, "section"));
                added.append(add(*tab, std::move(widget), QStringLiteral("stock_section"), name));
            }
        }
        // Sections from one operation stand side by side, three of them at a third of the width
        // each, while companies keep the separate rows that placeWidget gave them.
        if (op == u"add_stock_sections" && added.size() > 1)
            shareRow(*tab, added);
        result.message
            = QStringLiteral("Added %1.")
                  .arg(added.size() == 1 ? panelTextAt(*widgetIn(*tab, added.first()), "symbol")
                                         : QStringLiteral("%1 companies").arg(added.size()));
        return true;
    }
    if (op == u"create_table" || op == u"create_stock_chart" || op == u"create_screen_definition") {
        const QString type = op.mid(int(qstrlen("create_")));
        object widget = widgetBody(operation);
        if (type == u"stock_chart" && !widget.contains("title"))
            widget["title"] = widget.contains("symbol") ? widget.at("symbol") : value("Chart");
        // The label is read from the operation again, as widget is moved away in this call. A
        // chart title filled in above therefore does not become the label.
        add(*tab, std::move(widget), type == u"table" ? QStringLiteral("table") : type,
            panelTextAt(widgetBody(operation), "title"));
        result.message = QStringLiteral("Added a widget.");
        return true;
    }
    // Catches the other creations, such as create_ask with the type ask. It has to stay below
    // create_tab, create_alert and the three above, which share the prefix.
    if (op.startsWith(u"create_")) {
        add(*tab, widgetBody(operation), op.mid(int(qstrlen("create_"))));
        result.message = QStringLiteral("Added a widget.");
        return true;
    }
    return applyToWidget(op, operation, *tab);
}

bool Run::applyToWidget(const QString &op, const object &operation, object &tab)
{
    static const QStringList widgetOps {QStringLiteral("update_table"),
        QStringLiteral("update_kill_criteria"), QStringLiteral("move_widget"),
        QStringLiteral("set_row_layout"), QStringLiteral("remove_widget")};
    // Checked before the widget, so an unknown operation is reported by name and not as a missing
    // widget.
    if (!widgetOps.contains(op))
        return fail(200, QStringLiteral("Panels cannot do \"%1\".").arg(op));
    const QString widgetId = panelTextAt(operation, "widget_id");
    object *widget = widgetIn(tab, widgetId);
    if (!widget)
        return fail(404, QStringLiteral("This widget no longer exists."));
    const std::string id = panelJsonText(widgetId);
    result.message = QStringLiteral("Panel updated.");
    if (op == u"update_table") {
        // Merges: the keys that are sent replace the old values, and the others stay.
        for (const auto &entry : widgetBody(operation))
            (*widget)[entry.key()] = entry.value();
    } else if (op == u"update_kill_criteria") {
        const value *criteria = operation.if_contains("criteria");
        (*widget)["criteria"] = criteria && criteria->is_array() ? *criteria : value(array {});
    } else if (op == u"remove_widget") {
        // The widget has to leave the array, its row and the layout's map. The widget pointer must
        // not be used after the erase, so the steps below work with the copied id.
        array &widgets = documentOf(tab)["widgets"].as_array();
        widgets.erase(std::find_if(widgets.begin(), widgets.end(),
            [&id](const value &each) { return each.as_object().at("id").as_string() == id; }));
        unplace(tab, id);
        documentOf(tab)["layout"].as_object()["widgets"].as_object().erase(id);
        result.message = QStringLiteral("Removed the widget.");
    } else if (op == u"set_row_layout") {
        const auto place = placeOf(tab, id);
        if (!place)
            return fail(200, QStringLiteral("This widget has no row."));
        array &items = rowsOf(tab)[place->first].as_object()["widgets"].as_array();
        const value *widths = operation.if_contains("widths");
        // Widths are matched to the row's widgets from left to right, so a row of three needs
        // three.
        if (!widths || !widths->is_array() || widths->as_array().size() != items.size())
            return fail(200, QStringLiteral("Give one width per widget of the row."));
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i].as_object()["width"] = widths->as_array()[i];
    } else {
        const std::string anchor = panelJsonText(panelTextAt(operation, "anchor_id"));
        const QString side = panelTextAt(operation, "side");
        // Only move_widget gets here. A widget cannot be its own anchor, since unplace would take
        // the anchor out of the layout. The row check, too, comes before unplace, so the later
        // lookup is sure to find the anchor.
        if (anchor == id || !widgetIn(tab, QString::fromStdString(anchor)))
            return fail(404, QStringLiteral("This widget no longer exists."));
        if (!placeOf(tab, anchor))
            return fail(200, QStringLiteral("This widget has no row."));
        unplace(tab, id);
        // unplace can shift the anchor: if the widget was alone in row 0 and the anchor was in row
        // 1, dropping the empty row puts the anchor in row 0.
        const auto place = placeOf(tab, anchor);
        array &rows = rowsOf(tab);
        if (side == u"left" || side == u"right") {
            array &items = rows[place->first].as_object()["widgets"].as_array();
            // The comparison adds 0 or 1: beside an anchor at item 1, left inserts at 1 and right
            // at 2. The width of 1.0 lasts only until the loop below evens out the row.
            items.insert(items.begin() + std::ptrdiff_t(place->second + (side == u"right")),
                object {{"id", id}, {"width", 1.0}});
            for (value &item : items)
                item.as_object()["width"] = 1.0 / double(items.size());
        } else {
            // The widget gets a row of its own, under the anchor for below and above it for a side
            // that is none of left, right and below.
            rows.insert(rows.begin() + std::ptrdiff_t(place->first + (side == u"below")),
                rowOf({QString::fromStdString(id)}));
        }
        result.focusWidgetId = QString::fromStdString(id);
    }
    return true;
}

} // namespace

// Adding the tab to the workspace is left to the caller. The position is the number of tabs so
// far, so this must run before the push: with two tabs, the new one gets position 2.
object newPanelTab(PanelsWorkspace &workspace, const QString &title)
{
    const QString id = workspace.newId("tab");
    object document {{"schema_version", 1},
        {"layout",
            {{"rows", array {}}, {"widgets", object {}}, {"font_size", 14},
                {"next_numbers", object {}}}},
        {"widgets", array {}}, {"defaults", object {}}, {"archived", false}};
    return {{"id", panelJsonText(id)}, {"user_id", panelJsonText(workspace.userId)},
        {"kind", "panel"}, {"title", panelJsonText(title)}, {"title_source", "user"},
        {"position", std::int64_t(workspace.tabs.size())}, {"created_at", "2024-01-02T15:00:00Z"},
        {"updated_at", "2024-01-02T15:00:00Z"}, {"revision", 1}, {"document", std::move(document)}};
}

// Gives the widget a new id, replacing one it may carry, and writes it to all three places. The
// new row goes to the bottom and the widget takes its full width.
QString placeWidget(PanelsWorkspace &workspace, object &tab, object widget, const QString &label)
{
    const QString id = workspace.newId("widget");
    widget["id"] = panelJsonText(id);
    object &document = documentOf(tab);
    document["widgets"].as_array().push_back(std::move(widget));
    rowsOf(tab).push_back(rowOf({id}));
    document["layout"].as_object()["widgets"].as_object()[panelJsonText(id)]
        = object {{"label", panelJsonText(label)}, {"column_span", nullptr}};
    return id;
}

// The shared row goes where the topmost of the widgets was. With x and y alone in rows 2 and 3,
// removing x moves y up to row 2, so the smallest index seen stays 2 and the new row lands there.
void shareRow(object &tab, const QStringList &widgetIds)
{
    std::size_t at = rowsOf(tab).size();
    for (const QString &id : widgetIds) {
        if (const auto place = placeOf(tab, panelJsonText(id)))
            at = std::min(at, place->first);
        unplace(tab, panelJsonText(id));
    }
    array &rows = rowsOf(tab);
    // Rows may have vanished since the index was taken, so it is capped at the current end.
    rows.insert(rows.begin() + std::ptrdiff_t(std::min(at, rows.size())), rowOf(widgetIds));
}

AppliedOperations applyPanelOperations(
    PanelsWorkspace &workspace, std::optional<QString> tabId, const array &operations)
{
    // Full copies, taken before the first change. Only the tabs, the active tab and the alerts are
    // put back, so an operation that changes other workspace state would need a copy here too.
    const array tabsBefore = workspace.tabs;
    const QString activeBefore = workspace.activeTabId;
    const array alertsBefore = workspace.alerts;
    Run run {workspace, std::move(tabId), {}};
    for (const value &operation : operations) {
        if (!operation.is_object() || !run.apply(operation.as_object())) {
            if (!operation.is_object())
                run.fail(200, QStringLiteral("Every operation must be an object."));
            workspace.tabs = tabsBefore;
            workspace.activeTabId = activeBefore;
            workspace.alerts = alertsBefore;
            return run.result;
        }
    }
    // An empty list gets here as well and counts as applied. After several operations the message
    // is that of the last one.
    run.result.applied = true;
    return run.result;
}

} // namespace orvex::sample
