#pragma once

#include <QString>

class QScrollArea;
class QWidget;

namespace orvex {

// A frameless vertical scroll over `content` that shows what lies under it, so it follows the
// display mode.
QScrollArea *panelsScrollArea(const QString &key, QWidget *content);

} // namespace orvex
