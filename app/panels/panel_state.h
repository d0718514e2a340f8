#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"
#include "app/panels/panel_widget.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvex {

struct LayoutItem {
    QString id;
    // The item's share of the row width.
    double width = 1.0;

    static LayoutItem fromJson(const panel_json::Object &json);
};

struct LayoutRow {
    QList<LayoutItem> items;
    // None: the row takes its natural height.
    std::optional<double> height;

    static LayoutRow fromJson(const panel_json::Object &json);
};

struct PanelWidgetPlacement {
    QString label;

    static PanelWidgetPlacement fromJson(const panel_json::Object &json);
};

struct PanelLayout {
    // None when the layout has no "rows" array (one widget per row); an empty list is no rows.
    std::optional<QList<LayoutRow>> rows;
    QHash<QString, PanelWidgetPlacement> placements;

    static PanelLayout fromJson(const panel_json::Object &json);
};

// The content of a tab: never changes once built, so its widget index and display rows are
// worked out once, on first use.
class ORVEX_APP_EXPORT PanelDocument {
public:
    PanelDocument(PanelLayout layout, QList<PanelWidget> widgets, panel_json::ObjectRef defaults,
        bool archived);
    // `json` is the document object, kept alive by whoever owns it.
    static PanelDocument fromJson(const panel_json::ObjectRef &json);

    const PanelLayout &layout() const { return _layout; }
    const QList<PanelWidget> &widgets() const { return _widgets; }
    const panel_json::Object &defaults() const { return *_defaults; }
    bool archived() const { return _archived; }

    const QList<LayoutRow> &displayRows() const;
    // The widget with `id` among the widgets and the first-level children of answer boards.
    const PanelWidget *widgetById(const QString &id) const;

private:
    struct Derived;

    PanelLayout _layout;
    QList<PanelWidget> _widgets;
    panel_json::ObjectRef _defaults;
    bool _archived = false;
    std::shared_ptr<Derived> _derived;
};

// One panel.
class ORVEX_APP_EXPORT PanelTab {
public:
    PanelTab(QString id, QString title, qint64 revision, std::optional<QDateTime> updatedAt,
        panel_json::ObjectRef json);
    static std::shared_ptr<const PanelTab> fromJson(panel_json::ObjectRef json);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    qint64 revision() const { return _revision; }
    const std::optional<QDateTime> &updatedAt() const { return _updatedAt; }
    // The tab's raw object, kept to compare refreshes.
    const panel_json::Object &json() const { return *_json; }
    const panel_json::ObjectRef &jsonRef() const { return _json; }
    // Read from the raw object on first use: a tab a refresh replaces by its unchanged
    // predecessor is never read.
    const PanelDocument &document() const;

private:
    QString _id;
    QString _title;
    qint64 _revision = 0;
    std::optional<QDateTime> _updatedAt;
    panel_json::ObjectRef _json;
    struct Lazy;
    std::shared_ptr<Lazy> _lazy;
};

using PanelTabRef = std::shared_ptr<const PanelTab>;

// The workspace: every tab of the signed-in account. Held shared, so that views can tell an
// unchanged state or tab by its identity.
class ORVEX_APP_EXPORT PanelState : public std::enable_shared_from_this<PanelState> {
public:
    PanelState(qint64 revision, std::optional<QString> activeTabId, QList<PanelTabRef> tabs);
    static std::shared_ptr<const PanelState> fromJson(const panel_json::ObjectRef &json);
    // Copies `json`.
    static std::shared_ptr<const PanelState> fromJson(const panel_json::Object &json);

    qint64 revision() const { return _revision; }
    const std::optional<QString> &activeTabId() const { return _activeTabId; }
    const QList<PanelTabRef> &tabs() const { return _tabs; }

    PanelTabRef tabById(const QString &id) const;
    // The active tab, else the first one, else none.
    PanelTabRef activeTab() const;
    bool sameContentAs(const PanelState &other) const;
    // This state with every tab whose JSON did not change replaced by `previous`'s tab object.
    std::shared_ptr<const PanelState> sharingStructureWith(
        const std::shared_ptr<const PanelState> &previous) const;

private:
    qint64 _revision = 0;
    std::optional<QString> _activeTabId;
    QList<PanelTabRef> _tabs;
};

using PanelStateRef = std::shared_ptr<const PanelState>;

} // namespace orvex
