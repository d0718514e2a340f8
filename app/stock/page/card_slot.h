#pragma once

#include <QString>
#include <QWidget>

namespace orvex {

class StyledText;

// Puts `next` in `host` in place of `current` (a card rebuilt from its controller's state).
void swapCard(QWidget *host, QWidget *&current, QWidget *next);
// The centred line a card shows while its first load runs.
StyledText *cardLoadingText(const QString &text);

} // namespace orvex
