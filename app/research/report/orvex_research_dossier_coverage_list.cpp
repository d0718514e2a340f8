/*
 * Shows coverage entries as rows, with a coloured status badge on the left and the entry's label
 * and reason on the right. The widgets are built once from the given list, and nothing refers to
 * the entries afterwards.
 */
#include "app/research/report/orvex_research_dossier_coverage_list.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/report/orvex_research_dossier_citations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

OrvexResearchCoverageList::OrvexResearchCoverageList(
    const QList<OrvexResearchNormalizedCoverageEntry> &entries, QWidget *parent)
    : QWidget(parent)
{
    auto *column = builderColumn(this, 6);
    if (entries.isEmpty()) {
        hide();
        return;
    }
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const auto &entry = entries[index];
        // The colour is chosen from the status as sent, not from its display label.
        const bool available = entry.status == u"available";
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *chip = new OrvexResearchBadge(entry.statusLabel, textFont({11, 600}),
            available ? CardTone {&positive, &positiveSurface, &positive}
                      : CardTone {&warningAmber, &warningSurface, &warningBorder});
        chip->setObjectName(
            QStringLiteral("orvex-research-coverage-status-") + QString::number(index));
        // Top alignment keeps the badge level with the start of the text when that text is taller.
        row->addWidget(chip, 0, Qt::AlignTop);
        // Label "News" with reason "feed offline" reads "News: feed offline"; without a reason the
        // label stands alone.
        row->addWidget(
            selectableBuilderText(
                entry.reason ? entry.label + QStringLiteral(": ") + *entry.reason : entry.label,
                {13, 400}, &ink),
            1);
        column->addLayout(row);
    }
}

} // namespace orvex

#include "moc_orvex_research_dossier_coverage_list.cpp"
