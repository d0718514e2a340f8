/*
 * Turns a share preview into one tinted panel of labelled texts, and supplies the marginless
 * column layout that the other share widgets build on. The panel is filled once from the preview
 * and nothing updates it afterwards, so a changed preview needs a new panel. It runs from the
 * headline through the dossier's theses and the quality results to the hash of the reviewed view.
 * Sections whose text is blank are left out, so the panel's length follows the content.
 */
#include "app/research/share/orvex_research_share_preview_panel.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/share/orvex_research_share_quality.h"
#include "app/research/share/orvex_research_share_view.h"
#include "app/ui/styled_text.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

QLabel *selectableLine(const QString &text, const TextStyle &style = {12, 400})
{
    return selectableBuilderText(text, style, &ink);
}

// A small label above a selectable paragraph; nothing for a blank text.
void addSection(QVBoxLayout *column, const QString &label, const QString &text)
{
    // Trimming only decides whether the section appears; the text itself is shown as it came, with
    // its outer spaces.
    if (text.trimmed().isEmpty())
        return;
    auto *section = new QWidget;
    auto *inner = orvexResearchShareColumn(section, 2);
    inner->addWidget(new StyledText(label, {11, 700}, &muted));
    inner->addWidget(selectableLine(text, {12, 400, 0, 1.4}));
    column->addWidget(section);
}

} // namespace

QVBoxLayout *orvexResearchShareColumn(QWidget *widget, int spacing)
{
    // Constructing the layout on the widget installs it there, so the widget owns it and a caller
    // holding just the column can reach the widget through parentWidget().
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget *buildOrvexResearchSharePreviewPanel(const OrvexResearchSharePreview &preview)
{
    const OrvexResearchSharedProjection &projection = preview.projection;
    const OrvexResearchFinalDossierPayload &dossier = projection.dossier;
    auto *panel = new TintedBox({.fill = &canvas, .border = &line});
    panel->setObjectName(QStringLiteral("orvex-research-share-preview-panel"));
    auto *column = orvexResearchShareColumn(panel, 10);
    // The helper has just zeroed the margins, so the box's padding must be set after it.
    column->setContentsMargins(12, 10, 12, 12);
    column->addWidget(
        new StyledText(QStringLiteral("Exactly what will be shared"), {13, 700}, &ink));
    column->addWidget(selectableLine(orvexResearchShareHeadline(projection), {12, 600}));
    addSection(column, QStringLiteral("Executive summary"), dossier.executiveSummary);
    addSection(column, QStringLiteral("Disclosure"), dossier.disclosure);
    addSection(
        column, QStringLiteral("Evidence quality"), orvexResearchShareQualityText(projection));
    addOrvexResearchShareReasons(column, projection.evidenceQuality);
    if (const auto assessment = orvexResearchShareAssessmentLine(projection.evidenceQuality))
        addSection(column, QStringLiteral("Assessment"), *assessment);
    addSection(column, QStringLiteral("Base thesis"), dossier.baseThesis);
    addSection(column, QStringLiteral("Bull case"), dossier.bullThesis);
    addSection(column, QStringLiteral("Bear case"), dossier.bearThesis);
    // A projection without layers joins to an empty text and loses this section; the hash line
    // below reads the preview's own layer list and says "summary only" when that is empty.
    addSection(
        column, QStringLiteral("Included layers"), projection.layers.join(QStringLiteral(", ")));
    column->addWidget(builderText(orvexResearchShareEvidenceLine(projection), {12, 400}, &muted));
    QLabel *hash = selectableLine(orvexResearchShareHashLine(preview));
    hash->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    hash->setObjectName(QStringLiteral("orvex-research-share-preview-hash"));
    column->addWidget(hash);
    return panel;
}

} // namespace orvex
