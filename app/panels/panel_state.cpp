/*
 * Turns the JSON of a panels answer into shared records and lets a refreshed state take over tab
 * objects from the one before it. Reading a state builds tabs that point into the answer's tree; a
 * tab's document, with its layout and widgets, is parsed only when first asked for. The document
 * in turn works out its display rows and its widget index on first use, each behind its own once
 * flag. sharingStructureWith compares the raw tab objects, so an unchanged tab keeps the document
 * it has already parsed.
 */
#include "app/panels/panel_state.h"

#include <mutex>

namespace orvex {

using namespace panel_json;

// A width that is missing or no number becomes 1.0; any number, zero and negatives included, is
// taken as it is.
LayoutItem LayoutItem::fromJson(const Object &json)
{
    return {text(json, "id"), _doubleOrNull(at(json, "width")).value_or(1.0)};
}

LayoutRow LayoutRow::fromJson(const Object &json)
{
    LayoutRow row;
    for (const Object *item : _jsonList(at(json, "widgets")))
        row.items.append(LayoutItem::fromJson(*item));
    row.height = _doubleOrNull(at(json, "height"));
    return row;
}

PanelWidgetPlacement PanelWidgetPlacement::fromJson(const Object &json)
{
    return {text(json, "label")};
}

PanelLayout PanelLayout::fromJson(const Object &json)
{
    PanelLayout layout;
    if (const Value *rows = at(json, "rows"); rows && rows->is_array()) {
        // Engaged before the loop so that "rows": [] stays an empty list and displays nothing,
        // while a missing, null or non-array "rows" stays none and gets one row per widget.
        layout.rows.emplace();
        for (const Object *row : _jsonList(rows))
            layout.rows->append(LayoutRow::fromJson(*row));
    }
    // Keyed by widget id. An entry that is no object still gets a placement, with an empty label.
    for (const auto &entry : _json(at(json, "widgets")))
        layout.placements.insert(
            toQString(entry.key()), PanelWidgetPlacement::fromJson(_json(&entry.value())));
    return layout;
}

// Held through a shared pointer, so copies of a document share one set of results and the once
// flags, which cannot be copied, do not stop the document from being copied.
struct PanelDocument::Derived {
    std::once_flag rowsOnce;
    QList<LayoutRow> displayRows;
    std::once_flag indexOnce;
    // Children of answer boards live here; the index points at them and at the widgets.
    std::vector<PanelWidget> children;
    QHash<QString, const PanelWidget *> index;
};

PanelDocument::PanelDocument(
    PanelLayout layout, QList<PanelWidget> widgets, ObjectRef defaults, bool archived)
    : _layout(std::move(layout)),
      _widgets(std::move(widgets)),
      _defaults(orEmpty(std::move(defaults))),
      _archived(archived),
      _derived(std::make_shared<Derived>())
{
}

PanelDocument PanelDocument::fromJson(const ObjectRef &given)
{
    const ObjectRef json = orEmpty(given);
    PanelLayout layout = PanelLayout::fromJson(_json(at(*json, "layout")));
    QList<PanelWidget> widgets;
    for (const Object *widget : _jsonList(at(*json, "widgets"))) {
        const QString id = text(*widget, "id");
        // The label is kept in the layout, not in the widget object, so it is joined by id here; a
        // widget without a placement gets an empty one. This has to happen before the layout is
        // moved into the document.
        const auto placement = layout.placements.constFind(id);
        widgets.append(PanelWidget::fromJson(alias(json, *widget),
            placement == layout.placements.cend() ? QString() : placement->label));
    }
    return PanelDocument(std::move(layout), std::move(widgets), objectRefAt(json, "defaults"),
        flag(*json, "archived"));
}

const QList<LayoutRow> &PanelDocument::displayRows() const
{
    // Concurrent first callers wait for one computation, and the list does not change afterwards,
    // so the returned reference stays valid while a copy of the document lives.
    std::call_once(_derived->rowsOnce, [this] {
        if (_layout.rows) {
            _derived->displayRows = *_layout.rows;
            return;
        }
        for (const PanelWidget &widget : _widgets)
            _derived->displayRows.append(LayoutRow {{LayoutItem {widget.id(), 1.0}}, std::nullopt});
    });
    return _derived->displayRows;
}

// When ids collide, a top-level widget wins over a child whatever their order: insert replaces an
// earlier entry, while a child is added only if its id is still free. Among top-level widgets the
// last one wins, among children the first. The pointer is owned by the document; an unknown id
// gives nullptr.
const PanelWidget *PanelDocument::widgetById(const QString &id) const
{
    std::call_once(_derived->indexOnce, [this] {
        Derived &derived = *_derived;
        // Children first, in one go, so that the vector never moves under the index.
        std::vector<std::vector<PanelWidget>> childrenOf;
        std::size_t count = 0;
        for (const PanelWidget &widget : _widgets) {
            // Widgets without children add an empty vector too, so that positions here match those
            // in the widget list.
            childrenOf.push_back(widget.children());
            count += childrenOf.back().size();
        }
        // The index stores addresses of elements, so push_back must not reallocate. Two boards
        // with 2 and 3 children reserve 5 places, exactly what the loop fills.
        derived.children.reserve(count);
        for (qsizetype position = 0; position < _widgets.size(); ++position) {
            const PanelWidget &widget = _widgets[position];
            derived.index.insert(widget.id(), &widget);
            for (PanelWidget &child : childrenOf[static_cast<std::size_t>(position)]) {
                derived.children.push_back(std::move(child));
                const PanelWidget &kept = derived.children.back();
                if (!derived.index.contains(kept.id()))
                    derived.index.insert(kept.id(), &kept);
            }
        }
    });
    return _derived->index.value(id, nullptr);
}

// Shared by copies of a tab, so the document is parsed once for all of them.
struct PanelTab::Lazy {
    std::once_flag once;
    std::optional<PanelDocument> document;
};

PanelTab::PanelTab(
    QString id, QString title, qint64 revision, std::optional<QDateTime> updatedAt, ObjectRef json)
    : _id(std::move(id)),
      _title(std::move(title)),
      _revision(revision),
      _updatedAt(std::move(updatedAt)),
      _json(orEmpty(std::move(json))),
      _lazy(std::make_shared<Lazy>())
{
}

PanelTabRef PanelTab::fromJson(ObjectRef json)
{
    json = orEmpty(std::move(json));
    const Object &fields = *json;
    // The order in which these arguments are evaluated does not matter: std::move only casts here,
    // and the pointer is moved out when the constructor runs, after every field has been read
    // through it.
    return std::make_shared<const PanelTab>(text(fields, "id"), text(fields, "title"),
        _int(at(fields, "revision")), _time(at(fields, "updated_at")), std::move(json));
}

const PanelDocument &PanelTab::document() const
{
    std::call_once(_lazy->once, [this] {
        // The document shares ownership of the tab's tree, so its widgets can point into it
        // without copies. If parsing throws, the once flag stays unset and the next call tries
        // again.
        _lazy->document.emplace(PanelDocument::fromJson(objectRefAt(_json, "document")));
    });
    return *_lazy->document;
}

PanelState::PanelState(qint64 revision, std::optional<QString> activeTabId, QList<PanelTabRef> tabs)
    : _revision(revision), _activeTabId(std::move(activeTabId)), _tabs(std::move(tabs))
{
}

std::shared_ptr<const PanelState> PanelState::fromJson(const ObjectRef &given)
{
    const ObjectRef json = orEmpty(given);
    QList<PanelTabRef> tabs;
    // Each tab made here co-owns the whole answer, so a single surviving tab keeps the complete
    // tree in memory.
    for (const Object *tab : _jsonList(at(*json, "tabs")))
        tabs.append(PanelTab::fromJson(alias(json, *tab)));
    return std::make_shared<const PanelState>(
        _int(at(*json, "revision")), textOrNull(*json, "active_tab_id"), std::move(tabs));
}

std::shared_ptr<const PanelState> PanelState::fromJson(const Object &json)
{
    return fromJson(std::make_shared<const Object>(json));
}

PanelTabRef PanelState::tabById(const QString &id) const
{
    for (const PanelTabRef &tab : _tabs)
        if (tab->id() == id)
            return tab;
    return nullptr;
}

// An active id that names no tab falls back to the first tab just as a missing id does.
PanelTabRef PanelState::activeTab() const
{
    if (_activeTabId)
        if (PanelTabRef active = tabById(*_activeTabId))
            return active;
    return _tabs.isEmpty() ? nullptr : _tabs.first();
}

// Tabs are compared by position, so the same tabs in another order count as different content. A
// tab object shared by both states is equal without a look at its JSON.
bool PanelState::sameContentAs(const PanelState &other) const
{
    if (_revision != other._revision || _activeTabId != other._activeTabId
        || _tabs.size() != other._tabs.size())
        return false;
    for (qsizetype position = 0; position < _tabs.size(); ++position) {
        const PanelTabRef &mine = _tabs[position];
        const PanelTabRef &theirs = other._tabs[position];
        if (mine != theirs && !jsonEquals(mine->json(), theirs->json()))
            return false;
    }
    return true;
}

std::shared_ptr<const PanelState> PanelState::sharingStructureWith(
    const std::shared_ptr<const PanelState> &previous) const
{
    // Requires that this state is already held by a shared_ptr, as the fromJson functions return
    // it; shared_from_this throws otherwise.
    if (!previous)
        return shared_from_this();
    QHash<QString, PanelTabRef> before;
    before.reserve(previous->_tabs.size());
    for (const PanelTabRef &tab : previous->_tabs)
        before.insert(tab->id(), tab);
    QList<PanelTabRef> tabs;
    tabs.reserve(_tabs.size());
    for (const PanelTabRef &tab : _tabs) {
        // Null for a tab the previous state did not have. With previous tabs A and B and a new
        // answer holding A, a changed B and C, the result is the old A object and new objects for
        // B and C, in the new answer's order.
        const PanelTabRef kept = before.value(tab->id());
        if (kept && jsonEquals(kept->json(), tab->json())) {
            tabs.append(kept);
            continue;
        }
        // A changed tab takes a copy of its own object: pointing into this answer would keep the
        // whole answer alive for as long as the tab outlives its neighbours.
        tabs.append(PanelTab::fromJson(std::make_shared<const Object>(tab->json())));
    }
    // Revision and active tab come from this state. The state object is a new one even if every
    // tab was kept.
    return std::make_shared<const PanelState>(_revision, _activeTabId, std::move(tabs));
}

} // namespace orvex
