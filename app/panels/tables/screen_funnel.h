#pragma once

#include "app/app_export.h"
#include "app/panels/panel_json.h"
#include "app/panels/panel_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

struct ORVEX_APP_EXPORT ScreenStep {
    QString words;
    QString kind = QStringLiteral("Fact");
    qint64 passing = 0;
    qint64 cumulative = 0;
};

// How a screen narrows its universe filter by filter. Wrong types read as zeros and empties.
struct ORVEX_APP_EXPORT ScreenFunnel {
    QString kind = QStringLiteral("Fact");
    std::optional<QString> asOf;
    QString universeLabel;
    qint64 universeCount = 0;
    qint64 universeWithFigures = 0;
    QList<ScreenStep> steps;
    qint64 matches = 0;
    QStringList notes;

    static ScreenFunnel fromJson(const panel_json::Object &json);
    // The universe, each step's remainder, and the matches when they differ from the last.
    QList<qint64> counts() const;
    // The final chip appears only when the matches differ from the last step's remainder.
    bool showsMatchChip() const;
};

// Equal key sets whose values agree once text is trimmed and upper-cased (inside lists only
// trimmed).
ORVEX_APP_EXPORT bool screenFiltersMatch(const panel_json::Object &a, const panel_json::Object &b);
// The first screen definition of the tab whose filters match; none without a tab.
ORVEX_APP_EXPORT std::optional<PanelWidget> screenDefinitionFor(
    const PanelTabRef &tab, const panel_json::Object &filters);

// The bar of a step, 0 to 100: never 0 while some company remains.
ORVEX_APP_EXPORT int screenStepPercent(qint64 cumulative, qint64 universe);
ORVEX_APP_EXPORT QString screenResultLine(const ScreenFunnel &funnel);
// "Fact · as of …" over the strip; empty without a funnel.
ORVEX_APP_EXPORT QString screenDefinitionHeader(const std::optional<ScreenFunnel> &funnel);
// Kind, as-of and "showing <shown> of <total>" under the chips.
ORVEX_APP_EXPORT QString screenFunnelCaption(
    const ScreenFunnel &funnel, std::optional<qint64> shown, std::optional<qint64> total);
ORVEX_APP_EXPORT QString screenFunnelAccessibleName(const ScreenFunnel &funnel);
ORVEX_APP_EXPORT QString screenKindTooltip(const QString &kind);

} // namespace orvex
