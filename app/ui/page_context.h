#pragma once

#include "base/clock.h"

#include <QString>

#include <functional>

namespace orvex {

class DisplayController;
class MarketStatusSource;
class OrvexApi;
class QuoteSource;
class SearchHistoryStore;

// What the shell hands every page when it makes it: the engine's client and clock, the display
// controller, the local search history, the live sources and the outside opener. A page keeps
// its copy for its life and looks nothing up by walking widgets.
struct PageContext {
    OrvexApi &api;
    Clock &clock;
    DisplayController &display;
    SearchHistoryStore &searchHistory;
    QuoteSource &quotes;
    MarketStatusSource &marketStatus;
    // Opens an allowed outside address; tests record the calls.
    std::function<void(const QString &address)> openExternal;
};

} // namespace orvex
