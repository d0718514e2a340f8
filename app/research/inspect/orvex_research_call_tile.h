#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/inspect/orvex_research_call_record.h"

namespace orvex {

// One model call of the ledger in a bordered, rounded box: kind and model, status and spend,
// the models, tokens, costs and duration, and its identifiers behind a closed tile.
class ORVEX_APP_EXPORT OrvexResearchCallTile : public TintedBox {
    Q_OBJECT
public:
    explicit OrvexResearchCallTile(const OrvexResearchCallRecord &call, QWidget *parent = nullptr);
};

} // namespace orvex
