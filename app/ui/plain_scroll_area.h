#pragma once

#include "app/app_export.h"

class QScrollArea;
class QWidget;

namespace orvex {

// A scroll area without a frame or a background of its own, so that the surface it lies on
// shows through it and through `content`; a resizable one sizes the content to its width.
ORVEX_APP_EXPORT QScrollArea *plainScrollArea(QWidget *content, bool resizable = true);

} // namespace orvex
