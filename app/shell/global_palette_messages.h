#pragma once

#include <QString>

#include <optional>

// The palette's own messages, shared by the files of its commands.
namespace orvex::palette_messages {

inline const QString kStale
    = QStringLiteral("This command is no longer current. Open the palette again.");
inline const QString kPanelsUnavailable = QStringLiteral("Panels is unavailable for this account.");
inline const QString kResearchUnavailable
    = QStringLiteral("OrvexResearch is unavailable for this account.");
inline const QString kChangeOnlyOnPanels
    = QStringLiteral("Change this panel is available only on Panels.");
inline const QString kPanelSheetUnavailable
    = QStringLiteral("This command is not in this version yet.");

// No message when allowed.
inline std::optional<QString> unless(bool allowed, const QString &message)
{
    return allowed ? std::nullopt : std::optional<QString>(message);
}

} // namespace orvex::palette_messages
