#pragma once

#include "app/models/stock.h"
#include "app/shared/deep_link_targets.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvex {

// What the navigation shows on a page each time the shell shows it: the stock open over the
// page stack with the identity of its opening, and a section it was asked to bring forward.
struct PageVisit {
    std::shared_ptr<const Stock> stock;
    int openCount = 0;
    bool fromFavorites = false;
    std::optional<StockFocusRequest> focus;
};

// A command a page offers in the command palette while it is on screen.
struct PagePaletteRow {
    QString id;
    QString title;
    QString subtitle;
    QString searchText;
    std::function<void()> run;
};

// A page as the shell holds it. Pages are made by their row of the page table and kept while
// the account is signed in.
class PageHost {
public:
    virtual ~PageHost() = default;

    virtual QWidget *widget() = 0;
    // The page is the one on screen of a signed-in, settled shell; live work runs only then.
    virtual void setActive(bool active) { (void)active; }
    // Each time the shell shows the page.
    virtual void visit(const PageVisit &visit) { (void)visit; }
    // After a navigation to the page: true when the page took the keyboard focus itself.
    virtual bool takeFocus() { return false; }
    // Lines naming what a sign-out would lose.
    virtual QStringList workInFlight() const { return {}; }
    virtual QList<PagePaletteRow> paletteRows() const { return {}; }
};

} // namespace orvex
