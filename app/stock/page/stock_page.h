#pragma once

#include "app/app_export.h"

class QObject;
class QWidget;

namespace orvex {

class OrvexApi;
class PageNavigator;
class UiPreferences;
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

} // namespace orvex
