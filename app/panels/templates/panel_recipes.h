#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_wire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>
#include <variant>

// The built-in recipes: pure functions that turn a few choices into the ordered operations of
// one panel command, so one Undo removes whatever a recipe made. Refusals are
// std::invalid_argument carrying the sentence a user may see.
namespace orvex {

// JSON text without blanks, keys in their order, decimals written as short as they read back.
ORVEX_APP_EXPORT std::string compactJson(const boost::json::value &value);

enum class PanelTemplateKind { screen, compare, blank };

ORVEX_APP_EXPORT QString panelTemplateKindName(PanelTemplateKind kind);

struct ScreenPreset {
    const char *id;
    const char *label;
    const char *description;
    // Filters in the order they are sent.
    boost::json::object filters;
    const char *sortColumn;
    const char *sortOrder;
    QStringList extraColumns;
};

// The seven screens, the default first.
ORVEX_APP_EXPORT const QList<ScreenPreset> &screenPresets();
ORVEX_APP_EXPORT const ScreenPreset &defaultScreenPreset();

// Trimmed, one leading "$" dropped, upper-cased; none when nothing is left. Characters are not
// checked.
ORVEX_APP_EXPORT std::optional<QString> panelTicker(const QString &text);
// Normalised, without empties and repeats, in input order.
ORVEX_APP_EXPORT QStringList recipeTickers(const QStringList &texts);
ORVEX_APP_EXPORT boost::json::array recipeColumns(const QStringList &metricIds);
ORVEX_APP_EXPORT QString compareTitle(
    const QStringList &companies, const std::optional<QString> &anchor);

ORVEX_APP_EXPORT boost::json::array screenTemplate(const ScreenPreset &preset);
ORVEX_APP_EXPORT boost::json::array compareTemplate(
    const QStringList &symbols, const std::optional<QString> &peersOf = std::nullopt);
// `section` is "chart", a stock-page section, or none for the company itself.
ORVEX_APP_EXPORT boost::json::array stockPanelRecipe(
    const QString &symbol, bool newTab, const std::optional<QString> &section);
ORVEX_APP_EXPORT boost::json::array thesisTemplate(const QString &symbol);
ORVEX_APP_EXPORT boost::json::array analysisRecipe(const QString &kind, const QStringList &symbols);

// A template kind or the text of an analysis kind.
using PanelRecipeKind = std::variant<PanelTemplateKind, QString>;
ORVEX_APP_EXPORT boost::json::array defaultRecipe(const PanelRecipeKind &kind,
    const QStringList &symbols, const std::optional<QString> &peersOf = std::nullopt,
    const ScreenPreset *preset = nullptr);

ORVEX_APP_EXPORT std::optional<PanelWorkflow> panelTemplateWorkflow(
    const boost::json::array &operations);

// One single-company analysis the Add analysis sheet offers.
struct AnalysisEntry {
    QString kind;
    QString label;
    bool operator==(const AnalysisEntry &) const = default;
};

// The analyses the capabilities enable, in catalogue order; working_capital stands in for
// earnings_quality when only it is enabled.
ORVEX_APP_EXPORT QList<AnalysisEntry> analysisEntries(const boost::json::object &capabilities);

} // namespace orvex
