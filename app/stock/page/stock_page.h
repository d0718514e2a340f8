#pragma once

#include "app/app_export.h"

class QObject;
class QWidget;

namespace orvex {

class OrvexApi;
class PageHost;
class PageNavigator;
class UiPreferences;
struct PageContext;
struct PageVisit;

// What the screen of one opening of a stock is wired to.
struct StockScreenScope {
    OrvexApi &api;
    PageNavigator &navigator;
    UiPreferences &preferences;
    // Calls that replace the screen wait for the screen's own call to return, and openings run
    // detached, for as long as `owner` lives; the navigator lives at least as long.
    QObject &owner;
};

// The screen of the visit's opening: the stock page wired to the navigation and the local
// preferences, focused on the section the visit asks for, or a placeholder for a commodity.
ORVEX_APP_EXPORT QWidget *makeStockScreen(const StockScreenScope &scope, const PageVisit &visit);

// The stock page: a fresh screen for each opening of a stock, named and tagged "openKey"
// "stock-<opening>"; another visit of the same opening only brings a newly asked section
// forward. The shell shows it only with a stock open.
ORVEX_APP_EXPORT PageHost *makeStockPage(const PageContext &context);

} // namespace orvex
