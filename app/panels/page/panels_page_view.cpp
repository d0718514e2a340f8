/*
 * Turns panel data into what the page shows, without touching widgets or the workspace. A panel's
 * kind is worked out from its content, then groupPanels sorts the panels under headings by that
 * kind, with archived ones apart. The title, subtitle and toast helpers make the texts from the
 * same data. The current time is passed in, so the same input gives the same grouping and order.
 */
#include "app/panels/page/panels_page_view.h"

#include "app/shared/relative_news_time.h"

#include <algorithm>
#include <array>

namespace orvex {

namespace {

// Indexed by the value of PanelKind, so the rows must keep the enum's order: compare has value 2
// and reads the third row. The first text of a row becomes the group's id.
const std::array<PanelKindInfo, 4> kKinds {{
    {"thesis", "Theses", "Thesis", 0xE8E5},
    {"screen", "Screens", "Screen", 0xEF4F},
    {"compare", "Compares", "Compare", 0xE8D4},
    {"other", "Other", "Panel", 0xE871},
}};

// The order of headings, separate from the enum's order. groupPanels walks this array, so a kind
// left out here would drop its panels from the list.
constexpr std::array<PanelKind, 4> kGroupOrder {
    PanelKind::screen, PanelKind::compare, PanelKind::thesis, PanelKind::other};

bool hasTwoSymbols(const panel_json::Value *value)
{
    return panel_json::_strings(value).size() >= 2;
}

// A metric grid is judged by its own symbols and a table by the symbols of its row source. One
// symbol is not a comparison.
bool comparesSymbols(const PanelWidget &widget)
{
    if (widget.isMetricGrid())
        return widget.symbols().size() >= 2;
    return widget.isTable() && hasTwoSymbols(widget.rowSource().if_contains("symbols"));
}

bool isScreen(const PanelWidget &widget)
{
    if (widget.isScreenDefinition())
        return true;
    return widget.isTable()
        && panel_json::text(widget.rowSource(), "kind") == QLatin1String("screen");
}

} // namespace

const PanelKindInfo &panelKindInfo(PanelKind kind)
{
    return kKinds.at(std::size_t(kind));
}

// Tests the top widgets together with their direct children. The loop walks the document's widgets
// rather than the local vector, since inserting there would invalidate its iterators. The order of
// tests sets the priority: a panel with kill criteria and a table of two symbols is a thesis, not
// a compare.
PanelKind panelKindOf(const PanelDocument &document)
{
    std::vector<PanelWidget> widgets(document.widgets().begin(), document.widgets().end());
    for (const PanelWidget &widget : document.widgets()) {
        std::vector<PanelWidget> children = widget.children();
        widgets.insert(widgets.end(), children.begin(), children.end());
    }
    const auto any = [&widgets](auto &&test) { return std::ranges::any_of(widgets, test); };
    if (any([](const PanelWidget &widget) { return widget.isKillCriteria(); }))
        return PanelKind::thesis;
    if (any(isScreen))
        return PanelKind::screen;
    if (any(comparesSymbols))
        return PanelKind::compare;
    return PanelKind::other;
}

QList<PanelGroup> groupPanels(const QList<PanelTabRef> &tabs)
{
    std::array<QList<PanelTabRef>, 4> byKind;
    QList<PanelTabRef> archived;
    for (const PanelTabRef &tab : tabs) {
        // Archived panels are set apart before their kind is looked at, so each panel lands in
        // exactly one group.
        if (tab->document().archived())
            archived.append(tab);
        else
            byKind.at(std::size_t(panelKindOf(tab->document()))).append(tab);
    }
    // A stable sort keeps the workspace order among equal times.
    const auto newestFirst = [](QList<PanelTabRef> &list) {
        std::ranges::stable_sort(list, [](const PanelTabRef &a, const PanelTabRef &b) {
            // Panels with a time come before those without, and two without count as equal. Times
            // of none, 10:00, none, 12:00 become 12:00, 10:00, none, none.
            if (!a->updatedAt() || !b->updatedAt())
                return a->updatedAt().has_value() && !b->updatedAt();
            return *a->updatedAt() > *b->updatedAt();
        });
    };
    QList<PanelGroup> groups;
    for (PanelKind kind : kGroupOrder) {
        QList<PanelTabRef> &list = byKind.at(std::size_t(kind));
        // Empty kinds get no heading, so no panels at all gives an empty result.
        if (list.isEmpty())
            continue;
        newestFirst(list);
        const PanelKindInfo &info = panelKindInfo(kind);
        groups.append(
            {QString::fromLatin1(info.name), QString::fromUtf8(info.pluralLabel), kind, list});
    }
    if (!archived.isEmpty()) {
        newestFirst(archived);
        groups.append(
            {QStringLiteral("archive"), QStringLiteral("Archive"), std::nullopt, archived});
    }
    return groups;
}

QString panelTitle(const PanelTab &tab)
{
    return tab.title().isEmpty() ? QStringLiteral("Untitled panel") : tab.title();
}

QString panelWidgetCount(const PanelTab &tab)
{
    const qsizetype count = tab.document().widgets().size();
    return QStringLiteral("%1 %2").arg(count).arg(
        count == 1 ? QStringLiteral("widget") : QStringLiteral("widgets"));
}

// With no age to show, the separator goes too, leaving just "3 widgets".
QString panelListSubtitle(const PanelTab &tab, const QDateTime &now)
{
    const QString age = relativeNewsTime(tab.updatedAt(), now);
    return age.isEmpty() ? panelWidgetCount(tab)
                         : panelWidgetCount(tab) + QStringLiteral(" · ") + age;
}

QString panelCanvasSubtitle(const PanelTab &tab, const QDateTime &now)
{
    QStringList parts;
    // For an archived panel the word "Archived" takes the place of the kind.
    parts << (tab.document().archived()
            ? QStringLiteral("Archived")
            : QString::fromUtf8(panelKindInfo(panelKindOf(tab.document())).singularLabel));
    parts << panelWidgetCount(tab);
    const QString age = relativeNewsTime(tab.updatedAt(), now);
    if (!age.isEmpty())
        parts << QStringLiteral("Updated ") + age;
    return parts.join(QStringLiteral(" · "));
}

bool promptBarHandles(const PanelCommandOutcome &outcome)
{
    return outcome.source == PanelClientSource::prompt
        && (outcome.status == PanelOutcomeStatus::clarification
            || outcome.status == PanelOutcomeStatus::unsupported);
}

// A message of white space alone counts as empty and gets a default that depends on success. Undo
// is offered only for an applied command whose response is present and allows it; retry follows
// the outcome's own flag.
PanelToast panelToastFor(const PanelCommandOutcome &outcome, quint64 serial)
{
    const bool applied = outcome.status == PanelOutcomeStatus::applied;
    QString message = outcome.message.trimmed();
    if (message.isEmpty())
        message = applied ? QStringLiteral("Done.") : QStringLiteral("That could not be done.");
    return {
        .serial = serial,
        .message = message,
        .undoable = applied && outcome.response && outcome.response->canUndo,
        .retryable = outcome.retryable,
    };
}

QString cleanPanelTitle(const QString &text)
{
    // For example "  Two \t words " becomes "Two words", and white space alone becomes empty.
    return text.simplified();
}

} // namespace orvex
