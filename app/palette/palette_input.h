#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

enum class PaletteInputKind { ticker, panel, text };

// The palette field's text told apart by its first character: "$" a ticker, "#" a panel,
// anything else a command, a stock section or a question.
struct ORVEX_APP_EXPORT PaletteInput {
    PaletteInputKind kind = PaletteInputKind::text;
    QString query;

    static PaletteInput parse(const QString &raw);
    bool operator==(const PaletteInput &) const = default;
};

// What a chosen row does once the palette has closed; the text, when any, is shown afterwards.
using PaletteAction = std::function<QCoro::Task<std::optional<QString>>()>;

// One row of the palette's list, keyed "palette-item-<id>".
struct ORVEX_APP_EXPORT PaletteResult {
    QString id;
    QString title;
    // Only a named command becomes the default row on an exact title match.
    bool isCommand = false;
    std::optional<QString> subtitle;
    // Shown instead of running the row; the row is dimmed.
    std::optional<QString> unavailableMessage;
    PaletteAction action;
};

using PaletteProvider = std::function<QList<PaletteResult>(const PaletteInput &)>;

// 0 when the lower-cased title equals the lower-cased query, 1 when it starts with it, 2 else.
ORVEX_APP_EXPORT int paletteRank(QStringView lowerTitle, QStringView lowerQuery);

// Whether the highlighted row is the one Enter runs; without one Enter asks the question.
ORVEX_APP_EXPORT bool paletteHasResultDefault(
    const PaletteInput &input, const QList<PaletteResult> &results, bool moved);

} // namespace orvex
