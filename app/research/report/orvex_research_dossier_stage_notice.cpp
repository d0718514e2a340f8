/*
 * Chooses the message that stands in for a layer's report and draws it.
 * orvexResearchStageNoticeContent() makes the whole decision from the stage and the artifact
 * lookup, either of which may be null, and returns plain data. The widget asks for that data once,
 * in its constructor, and only maps each kind to its child widgets.
 */
#include "app/research/report/orvex_research_dossier_stage_notice.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {
namespace {

constexpr char32_t kDossierWarningGlyph = 0xE002;

// No lookup means nothing has been found unreadable; a status not listed here is left to the later
// cases.
bool dossierUnreadable(const OrvexResearchArtifactLookupResult *lookup)
{
    if (lookup == nullptr)
        return false;
    switch (lookup->status) {
    case OrvexResearchArtifactStatus::foreignRun:
    case OrvexResearchArtifactStatus::unsupportedSchema:
    case OrvexResearchArtifactStatus::malformed:
        return true;
    default:
        return false;
    }
}

// Takes the first name that is not empty: the stage's raw node key, the artifact's id, then
// "unknown".
QString dossierCorruptKey(
    const OrvexResearchStageView *stage, const OrvexResearchArtifactLookupResult &lookup)
{
    const QString suffix = stage != nullptr && !stage->rawNodeKey.isEmpty() ? stage->rawNodeKey
        : lookup.artifact != nullptr && !lookup.artifact->id.isEmpty()      ? lookup.artifact->id
                                                                       : QStringLiteral("unknown");
    return QStringLiteral("orvex-research-corrupt-artifact-") + suffix;
}

} // namespace

OrvexResearchStageNoticeContent orvexResearchStageNoticeContent(
    const OrvexResearchStageView *stage, const OrvexResearchArtifactLookupResult *lookup)
{
    using Kind = OrvexResearchStageNoticeContent::Kind;
    // Tested first, so an unreadable artifact is reported even when no stage was passed.
    // dossierUnreadable() is false for null, which is what allows `lookup` to be dereferenced in
    // this branch.
    if (dossierUnreadable(lookup)) {
        const QString message = lookup->message.isEmpty()
            ? QStringLiteral("Saved report could not be read. Other layers "
                             "remain available.")
            : lookup->message;
        // The key prefers the caller's stage and falls back to the one recorded in the lookup.
        return {Kind::unreadable, message, true,
            dossierCorruptKey(stage != nullptr ? stage : lookup->stage, *lookup)};
    }
    if (stage == nullptr)
        return {Kind::notInRun, QStringLiteral("This layer is not part of this run."), false, {}};
    // Covers a succeeded stage only while its artifact is not there yet; with any other lookup
    // status it goes on to the status text below.
    if (stage->status == OrvexResearchStageStatus::succeeded
        && (lookup == nullptr || lookup->status == OrvexResearchArtifactStatus::loading))
        return {
            Kind::loading, QStringLiteral("Committed. Loading the saved report\u2026"), false, {}};
    const QString label = orvexResearchStageStatusLabel(stage->status, stage->rawStatus);
    const QString explanation = explainOrvexResearchStage(*stage);
    // When label and explanation are the same text it is written once, so the notice does not
    // repeat itself. Only a failed stage asks for the warning colours.
    return {Kind::stageStatus,
        label == explanation ? label + u'.' : label + QStringLiteral(". ") + explanation,
        stage->status == OrvexResearchStageStatus::failed, {}};
}

// Neither pointer is kept after construction, so a changed stage or lookup needs a new widget.
OrvexResearchStageStatusNotice::OrvexResearchStageStatusNotice(const OrvexResearchStageView *stage,
    const OrvexResearchArtifactLookupResult *lookup, QWidget *parent)
    : QWidget(parent)
{
    using Kind = OrvexResearchStageNoticeContent::Kind;
    const auto content = orvexResearchStageNoticeContent(stage, lookup);
    auto *column = builderColumn(this, 0);
    switch (content.kind) {
    case Kind::unreadable: {
        auto *notice = new Notice(content.text, NoticeTone::caution, kDossierWarningGlyph);
        // The key becomes the object name, by which findChild() can locate this notice.
        notice->setObjectName(content.key);
        column->addWidget(notice);
        break;
    }
    case Kind::notInRun:
    case Kind::loading:
        column->addWidget(builderText(content.text, {13, 400}, &muted));
        break;
    case Kind::stageStatus: {
        // `warning` has an effect only in this case; the unreadable notice has its caution tone in
        // any event.
        auto *box = new TintedBox(content.warning
                ? TintedBox::Look {.fill = &warningSurface, .border = &warningBorder}
                : TintedBox::Look {.fill = &surface, .border = &line});
        auto *inside = builderColumn(box, 0);
        inside->setContentsMargins(12, 10, 12, 10);
        inside->addWidget(builderText(content.text, {13, 400}, &ink));
        column->addWidget(box);
        break;
    }
    }
}

} // namespace orvex

#include "moc_orvex_research_dossier_stage_notice.cpp"
