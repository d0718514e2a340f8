#pragma once

#include "app/shared/app_page.h"
#include "app/shared/page_context.h"

#include <QStackedWidget>

#include <functional>
#include <optional>

namespace orvex {

class PageHost;

// The signed-in account's pages, one slot per row of the page table. A page is made by its row
// on first show and kept until the account signs out, when the whole stack goes.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

    // Shows `page`, made first if need be through `context`; a page whose gate is closed when it
    // is made stays blank for this account. Returns the page, or none for a blank or unbuilt one.
    PageHost *show(AppPage page, bool gateOpen, const std::function<PageContext()> &context);
    PageHost *host(AppPage page) const;
    // The page on screen of a settled shell is active; every other made page is not.
    void setActive(std::optional<AppPage> active);
    QStringList workInFlight() const;

private:
    QWidget *slot(AppPage page) const;
};

} // namespace orvex
