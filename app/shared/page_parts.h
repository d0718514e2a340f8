#pragma once

#include "app/app_export.h"

#include <QMargins>
#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

namespace orvex {

// The `accent` progress ring of a page that waits for its first answer, centred with 16 px above
// and below.
ORVEX_APP_EXPORT QWidget *paddedProgressRing();

// Takes the widget out of view and deletes it once control is back in the event loop, so that a
// button may rebuild the view it sits in from its own click.
ORVEX_APP_EXPORT void discardLater(QWidget *widget);
// Removes every item of `layout`, widgets (discarded later) and nested layouts alike.
ORVEX_APP_EXPORT void clearLayout(QLayout *layout);

// A frameless vertical scroll area whose content takes its width.
ORVEX_APP_EXPORT QScrollArea *pageScrollArea(const QString &name);

// `content` centred across the width it is allowed, inside `margins`.
ORVEX_APP_EXPORT QWidget *centredColumn(QWidget *content, const QMargins &margins);

} // namespace orvex
