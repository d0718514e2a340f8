#pragma once

#include "app/app_export.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

class QObject;

class QPainter;

namespace orvex {

class SplashRandom;

// The market widgets that line the splash tunnels, in this order.
enum class SplashPanelKind { candles, line, volume, tape, depth, heat };

inline constexpr int kSplashPanelKindCount = 6;
inline constexpr QSize kSplashPanelSize {640, 320};

// The seed of the i-th panel picture of a tunnel.
constexpr quint64 splashPanelSeed(int index)
{
    return quint64(1907 + 31 * index);
}

// Draws one 640 × 320 panel of `kind` onto `painter`; every made-up symbol, number and curve comes
// from `random`, in a fixed order of draws.
ORVEX_APP_EXPORT void paintSplashPanelOn(
    QPainter &painter, SplashPanelKind kind, SplashRandom &random);

// Rasterises one panel on a worker thread. `mirrored` flips the whole picture, text included,
// left to right. A picture that could not be made arrives as a null image.
ORVEX_APP_EXPORT QFuture<QImage> paintSplashPanel(
    SplashPanelKind kind, quint64 seed, bool mirrored = false);

// The first `count` panel pictures of a tunnel: kinds in turn, seeds by position.
ORVEX_APP_EXPORT QList<QFuture<QImage>> paintSplashPanels(int count, bool mirrored);

// Paints the first `count` panel pictures of a tunnel and hands them to `arrived` on
// `receiver`'s thread once all are done: all of them, or none when one could not be made.
// Nothing is called once `receiver` is gone; the pictures are then freed.
ORVEX_APP_EXPORT void deliverSplashPanels(int count, bool mirrored, QObject *receiver,
    std::function<void(const QList<QImage> &)> arrived);

} // namespace orvex
