#pragma once

#include "app/app_export.h"
#include "app/markets/wire/orvex_wire_cards.h"

#include <optional>

namespace orvex {

class Clock;

// What the reader is drawn from: it is rebuilt only when this changes, so a poll elsewhere on
// the page keeps its selection and scroll.
struct OrvexWireReaderState {
    OrvexWireArticleDetail detail;
    bool loading = false;
    std::optional<QString> error;
    bool archiving = false;
    bool generationLocked = false;
    bool operator==(const OrvexWireReaderState &) const = default;
};

// One briefing in full: back and archive actions, its header, its body and its companies.
ORVEX_APP_EXPORT QWidget *orvexWireReader(const OrvexWireReaderState &state,
    const OrvexWireActions &actions, const std::function<void()> &close, Clock &clock);

} // namespace orvex
