/*
 * Gives each page an empty slot widget up front and fills it on first show. Slots are added in
 * table order, so pageSlot() yields the stack index directly, and every lookup of a made page goes
 * through host().
 */
#include "app/shell/page_stack.h"

#include "app/shared/page_host.h"
#include "app/shared/unavailable_page.h"
#include "app/shell/page_table.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

QWidget *placeholder(const AppPageInfo &info)
{
    return new UnavailablePage(0xE869, QString::fromUtf8(info.label),
        QStringLiteral("This page is not in this version yet."));
}

} // namespace

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("page-stack"));
    for (size_t row = 0; row < appPages().size(); ++row) {
        auto *slot = new QWidget;
        auto *column = new QVBoxLayout(slot);
        column->setContentsMargins(0, 0, 0, 0);
        addWidget(slot);
    }
}

QWidget *PageStack::slot(AppPage page) const
{
    return widget(pageSlot(page));
}

PageHost *PageStack::host(AppPage page) const
{
    QLayoutItem *item = slot(page)->layout()->itemAt(0);
    // An empty slot has no item, and a plain blank widget fails the cast, so both give null.
    return item ? dynamic_cast<PageHost *>(item->widget()) : nullptr;
}

PageHost *PageStack::show(AppPage page, bool gateOpen, const std::function<PageContext()> &context)
{
    QWidget *shown = slot(page);
    // The gate counts only while the slot is empty. A page first shown with it closed keeps its
    // blank widget, even if a later call passes an open gate.
    if (shown->layout()->count() == 0) {
        const AppPageInfo &info = pageInfo(page);
        const PageContext services = context();
        QWidget *made = !gateOpen ? new QWidget
            : info.make           ? info.make(services)->widget()
                                  : placeholder(info);
        // Sidebar id "movers" in generation 2 gives "movers-2"; an empty id leaves the widget
        // unnamed.
        if (*info.sidebarId)
            made->setObjectName(QStringLiteral("%1-%2")
                                    .arg(QLatin1String(info.sidebarId))
                                    .arg(services.generation));
        shown->layout()->addWidget(made);
    }
    setCurrentWidget(shown);
    return host(page);
}

void PageStack::setActive(std::optional<AppPage> active)
{
    for (const AppPageInfo &info : appPages()) {
        if (PageHost *made = host(info.page))
            made->setActive(active == info.page);
    }
}

QStringList PageStack::workInFlight() const
{
    QStringList work;
    for (const AppPageInfo &info : appPages()) {
        if (const PageHost *made = host(info.page))
            work += made->workInFlight();
    }
    return work;
}

} // namespace orvex

#include "moc_page_stack.cpp"
