/*
 * Keeps one card at a time in a host's layout, which is created on first use, and builds the muted
 * text shown during loading.
 */
#include "app/stock/page/card_slot.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

namespace orvex {

void swapCard(QWidget *host, QWidget *&current, QWidget *next)
{
    if (!host->layout()) {
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
    }
    if (current) {
        host->layout()->removeWidget(current);
        // Deletion waits for the event loop, so a card may be replaced from within its own signal
        // handler.
        current->deleteLater();
    }
    current = next;
    host->layout()->addWidget(next);
}

StyledText *cardLoadingText(const QString &text)
{
    auto *wait = new StyledText(text, {12, 400}, &muted);
    wait->setAlignment(Qt::AlignCenter);
    wait->setMinimumHeight(70);
    return wait;
}

} // namespace orvex
