/*
 * Supplies the shared pieces of the report layers: one lookup that yields an artifact or its
 * replacement notice, and small builders for text, headings, panes and columns. The widgets are
 * created without a parent, so whoever receives one has to put it into a layout or delete it.
 * Nothing is kept between calls.
 */
#include "app/research/dossier/layers/orvex_research_layer_parts.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/orvex_research_mark.h"
#include "app/research/evidence/orvex_research_evidence_view.h"
#include "app/research/report/orvex_research_dossier_stage_notice.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>

namespace orvex {

namespace {

constexpr int kDotSize = 8;

} // namespace

QLabel *orvexResearchMonoText(const QString &text, int pixelSize, ColorGetter color)
{
    QLabel *label = selectableBuilderText(text, {qreal(pixelSize)}, color);
    // The system's fixed font comes with its own size, and `setFont` replaces the label's font as
    // a whole, so the pixel size has to be set again.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(pixelSize);
    label->setFont(mono);
    return label;
}

OrvexResearchLayerArtifact orvexResearchLayerArtifact(const OrvexResearchLayerInputs &inputs,
    OrvexResearchArtifactKind kind, const QString &nodeKey, const OrvexResearchStageView *stage)
{
    const OrvexResearchArtifactLookupResult lookup = lookupOrvexResearchStageArtifact(
        inputs.artifacts, kind, nodeKey, inputs.run.id, inputs.stages);
    // A lookup can count as loaded and still carry no artifact, so both are tested.
    if (lookup.isLoaded() && lookup.artifact)
        return {lookup.artifact, nullptr};
    // `lookup` ends with this function, so the notice has to take what it needs from it while
    // being constructed. `stage` may be null.
    return {nullptr, new OrvexResearchStageStatusNotice(stage, &lookup)};
}

QWidget *orvexResearchPaneRow(const QList<QWidget *> &panes, bool narrow)
{
    auto *row = new QWidget;
    // The casts give both branches of the conditional one type.
    QBoxLayout *box = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(row))
                             : static_cast<QBoxLayout *>(new QHBoxLayout(row));
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    // Side by side, equal stretch shares the width and top alignment keeps a short pane from being
    // drawn out to the height of its neighbour. Stacked panes need neither and fill the row's
    // width.
    for (QWidget *pane : panes)
        box->addWidget(pane, narrow ? 0 : 1, narrow ? Qt::Alignment() : Qt::AlignTop);
    return row;
}

QWidget *orvexResearchTurnPane(
    const QString &title, QWidget *body, ColorGetter accent, const QString &key)
{
    auto *pane = new TintedBox({.fill = &surface, .border = &line, .radius = 8});
    if (!key.isEmpty())
        pane->setObjectName(key);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout *column = orvexResearchEvidenceColumn(pane, 8);
    column->setContentsMargins(12, 12, 12, 12);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    // Without an accent no mark is added and the title starts at the left edge. The radius is half
    // the size, 4 of 8, which makes the mark round.
    if (accent)
        header->addWidget(
            new OrvexResearchMark(accent, kDotSize, kDotSize / 2.0), 0, Qt::AlignVCenter);
    header->addWidget(builderText(title, {13, 700}, &ink), 1);
    column->addLayout(header);
    column->addWidget(body);
    return pane;
}

QWidget *orvexResearchLayerNote(const QString &text)
{
    return builderText(text, {13, 400}, &muted);
}

QWidget *orvexResearchSubheading(const QString &text)
{
    auto *box = new QWidget;
    QVBoxLayout *column = orvexResearchEvidenceColumn(box, 0);
    column->setContentsMargins(0, 12, 0, 6);
    column->addWidget(builderText(text, {13, 700}, &ink));
    return box;
}

QWidget *orvexResearchLayerColumn(const QList<QWidget *> &children, int spacing, const QString &key)
{
    auto *box = new QWidget;
    if (!key.isEmpty())
        box->setObjectName(key);
    QVBoxLayout *column = orvexResearchEvidenceColumn(box, spacing);
    for (QWidget *child : children) {
        // Null children are skipped and take up no spacing, so callers can append optional parts
        // without testing them.
        if (child)
            column->addWidget(child);
    }
    return box;
}

} // namespace orvex
