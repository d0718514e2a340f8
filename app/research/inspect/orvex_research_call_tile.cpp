#include "app/research/inspect/orvex_research_call_tile.h"

#include "app/research/inspect/orvex_research_call_texts.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"

#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {

OrvexResearchCallTile::OrvexResearchCallTile(const OrvexResearchCallRecord &call, QWidget *parent)
    : TintedBox({&surface, 1, &line, 1, 8}, parent)
{
    setObjectName(QStringLiteral("orvex-research-call-") + call.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    const auto line = [column](const QString &text, const TextStyle &style, ColorGetter color) {
        auto *shown = new StyledText(text, style, color);
        shown->setMaxLines(1);
        column->addWidget(shown);
    };
    const auto rows = [column](const QList<OrvexResearchFact> &facts) {
        column->addWidget(new OrvexResearchFactRows(facts, OrvexResearchFactRows::Values::oneLine));
    };
    line(orvexResearchCallTitle(call), {13, 700}, &ink);
    line(orvexResearchCallSummary(call), {12}, &muted);
    rows(orvexResearchCallModelFacts(call));
    if (isOrvexResearchCallRerouted(call))
        line(QStringLiteral("This call did not run on the model first requested."), {12},
            &warningAmber);
    rows(orvexResearchCallUsageFacts(call));
    if (call.accountingQuarantined) {
        line(QStringLiteral("Spending records for this call need review; values shown are only "
                            "those independently known."),
            {12}, &warningAmber);
    }
    rows({orvexResearchCallDurationFact(call)});
    column->addWidget(new OrvexResearchDisclosure(QStringLiteral("Technical identifiers"),
        new OrvexResearchFactRows(
            orvexResearchCallIdentifierFacts(call), OrvexResearchFactRows::Values::oneLine),
        QStringLiteral("orvex-research-call-ids-") + call.id));
}

} // namespace orvex

#include "moc_orvex_research_call_tile.cpp"
