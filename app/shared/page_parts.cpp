/*
 * Builds small layout pieces for pages and takes widgets apart again, with clearLayout sending
 * each widget it meets through discardLater.
 */
#include "app/shared/page_parts.h"

#include "app/ui/progress_ring.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace orvex {

QWidget *paddedProgressRing()
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("page-progress"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 16, 0, 16);
    row->addStretch();
    row->addWidget(new ProgressRing(28, 3, &accent));
    row->addStretch();
    return holder;
}

void discardLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    // Detached at once, so that a search through the old parent's children no longer finds a
    // widget awaiting deletion.
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            discardLater(widget);
        else if (QLayout *nested = item->layout())
            clearLayout(nested);
        // takeAt gave up ownership of the item. A nested layout is its own item, so this deletes
        // it too, by now emptied.
        delete item;
    }
}

QScrollArea *pageScrollArea(const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    return scroll;
}

QWidget *centredColumn(QWidget *content, const QMargins &margins)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(margins);
    row->addStretch();
    // Stretch 100 against 0 at the sides: the content widens first, and the sides share what its
    // maximum width leaves over.
    row->addWidget(content, 100);
    row->addStretch();
    return holder;
}

} // namespace orvex
