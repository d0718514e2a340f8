#pragma once

#include "engine/standard_method_codec.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace orvex::host {

// The work in flight that the UI program named when asked before quitting: its answer when that
// is a list of texts (empty ones left out), nothing for any other answer.
QStringList inFlightWorkLabels(const engine::MethodResult &answer);

// Asks over `window` whether to quit although the listed work would be lost. `onAnswer` gets
// true for "Quit", false for "Cancel" or Escape. The window stays usable meanwhile.
void confirmQuit(QWidget *window, const QStringList &work, std::function<void(bool quit)> onAnswer);

} // namespace orvex::host
