#include "app/research/inspect/orvex_research_call_tile.h"

#include "app/research/inspect/orvex_research_call_texts.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

OrvexResearchCallTile::OrvexResearchCallTile(const OrvexResearchCallRecord &call, QWidget *parent)
    : TintedBox({&surface, 1, &line, 1, 8}, parent)
{
    setObjectName(QStringLiteral("orvex-research-call-") + call.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(inspectText(orvexResearchCallTitle(call), &ink, {13, 700}));
    column->addWidget(inspectText(orvexResearchCallSummary(call), &muted));
    column->addWidget(new OrvexResearchFactRows(orvexResearchCallModelFacts(call)));
    if (isOrvexResearchCallRerouted(call)) {
        column->addWidget(inspectText(
            QStringLiteral("This call did not run on the model first requested."), &warningAmber));
    }
    column->addWidget(new OrvexResearchFactRows(orvexResearchCallUsageFacts(call)));
    if (call.accountingQuarantined) {
        column->addWidget(inspectText(QStringLiteral("Spending records for this call need review; "
                                                     "values shown are only those independently "
                                                     "known."),
            &warningAmber));
    }
    column->addWidget(new OrvexResearchFactRows({orvexResearchCallDurationFact(call)}));
    column->addWidget(new OrvexResearchDisclosure(QStringLiteral("Technical identifiers"),
        new OrvexResearchFactRows(orvexResearchCallIdentifierFacts(call)),
        QStringLiteral("orvex-research-call-ids-") + call.id));
}

} // namespace orvex

#include "moc_orvex_research_call_tile.cpp"
