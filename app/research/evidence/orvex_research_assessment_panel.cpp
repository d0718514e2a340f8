/*
 * Shows a report's evidence quality and, when a controller is given, the state of its frozen-input
 * assessment. The controller's changed signal leads to refresh, which derives every visible part
 * again from the controller. User actions go the other way: the card and the button spawn
 * coroutines that call the controller, and their outcome returns through the same signal. The
 * checks dialog opens only after a load attempt has ended.
 */
#include "app/research/evidence/orvex_research_assessment_panel.h"

#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_frozen_checks_text.h"
#include "app/research/evidence/orvex_research_quality_card.h"
#include "app/research/evidence/orvex_research_source_opener.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kLongText = 8;
constexpr char32_t kChecklistGlyph = 0xE8B6; // search

} // namespace

OrvexResearchAssessmentPanel::OrvexResearchAssessmentPanel(OrvexResearchArtifact report,
    OrvexResearchAssessmentController *assessment, std::function<void()> onOpenInspect,
    UiPreferences &preferences, QWidget *parent)
    : QWidget(parent),
      _report(std::move(report)),
      _assessment(assessment),
      _onOpenInspect(std::move(onOpenInspect)),
      _preferences(&preferences)
{
    setObjectName(QStringLiteral("orvex-research-assessment-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    OrvexResearchQualityCardActions actions;
    actions.onInspect = _onOpenInspect;
    // Without a controller the card shows the quality in the report's own payload and is never
    // refreshed. The other widgets stay null, which is why refresh returns early when there is no
    // controller.
    if (!assessment) {
        _card = new OrvexResearchQualityCard(
            OrvexResearchEvidenceQuality::fromDossier(&_report.payload), actions);
        column->addWidget(_card);
        return;
    }

    _reassessed = new StyledText(QString(), {11.5}, &muted);
    _reassessed->setObjectName(QStringLiteral("orvex-research-assessment-reassessed"));
    _reassessed->setMaxLines(kLongText);
    column->addWidget(_reassessed);
    column->addSpacing(8);

    // A reason opens its frozen checks only while the record is this report's; otherwise the
    // card's own fallback, the Inspect layer, applies.
    actions.onInspectReason = [this](const OrvexResearchEvidenceReason &reason) {
        // The test runs at the time of the click, so it follows the record held then and not the
        // one present when the card was built.
        if (recordBindsReport())
            spawn(this, openFrozenChecks(reason.requirementId, reason.memberKey), ignoreFailure);
        else if (_onOpenInspect)
            _onOpenInspect();
    };
    actions.onReassess = [this] {
        // Failures are ignored here because the controller catches them and offers them as its
        // error text, which refresh displays.
        if (_assessment)
            spawn(_assessment, _assessment->reassess(), ignoreFailure);
    };
    // This quality is a placeholder; the refresh at the end of the constructor replaces it.
    _card = new OrvexResearchQualityCard(OrvexResearchEvidenceQuality::fromJson(nullptr), actions);
    column->addWidget(_card);

    _inspectChecks
        = new KitButton(KitButton::Kind::text, QStringLiteral("Inspect frozen source checks"));
    _inspectChecks->setObjectName(QStringLiteral("orvex-research-inspect-frozen-checks"));
    _inspectChecks->setGlyph(kChecklistGlyph, 13);
    connect(_inspectChecks, &QAbstractButton::clicked, this,
        [this] { spawn(this, openFrozenChecks(), ignoreFailure); });
    column->addSpacing(4);
    column->addWidget(_inspectChecks, 0, Qt::AlignLeft);

    _error = new StyledText(QString(), {12}, &negative);
    _error->setObjectName(QStringLiteral("orvex-research-assessment-error"));
    _error->setMaxLines(kLongText);
    column->addSpacing(6);
    column->addWidget(_error);

    connect(assessment, &OrvexResearchAssessmentController::changed, this,
        &OrvexResearchAssessmentPanel::refresh);
    // Must come last, since refresh uses each of the widgets created above. It also picks up a
    // record the controller already held before the signal was connected.
    refresh();
}

// Having a record is not enough: it must also bind to this very report, as the controller may hold
// one that belongs to another artifact.
bool OrvexResearchAssessmentPanel::recordBindsReport() const
{
    return _assessment && _assessment->record() && _assessment->record()->binds(_report);
}

void OrvexResearchAssessmentPanel::refresh()
{
    // The pointer is a QPointer, so this also covers a controller destroyed before the panel.
    if (!_assessment)
        return;
    const auto &record = _assessment->record();
    _reassessed->setVisible(record.has_value());
    if (record)
        _reassessed->setText(orvexResearchReassessedLine(*record));
    _card->setQuality(orvexResearchBoundQuality(_report, record), _assessment->busy());
    // The reassessed line above appears for any record, but the checks can be opened only for one
    // that binds this report.
    _inspectChecks->setVisible(recordBindsReport());
    // While busy the controller ignores new requests, so the button is disabled until the current
    // one settles.
    _inspectChecks->setEnabled(!_assessment->busy());
    _error->setVisible(_assessment->error().has_value());
    _error->setText(_assessment->error().value_or(QString()));
}

void OrvexResearchAssessmentPanel::openSource(const QString &address)
{
    spawn(this, openOrvexResearchSourceUrl(window(), *_preferences, address), ignoreFailure);
}

QCoro::Task<> OrvexResearchAssessmentPanel::openFrozenChecks(
    QString requirementId, QString memberKey)
{
    // The work goes to a static coroutine, which holds the panel by QPointer and not by a bare
    // this that could dangle across a wait.
    return showFrozenChecks(this, std::move(requirementId), std::move(memberKey));
}

QCoro::Task<> OrvexResearchAssessmentPanel::showFrozenChecks(
    QPointer<OrvexResearchAssessmentPanel> self, QString requirementId, QString memberKey)
{
    QPointer<OrvexResearchAssessmentController> assessment = self ? self->_assessment : nullptr;
    if (!assessment)
        co_return;
    // Asks for the first page again; while busy, the page already held is shown.
    co_await assessment->loadChecks();
    // Either object may have been destroyed during the wait. A failed load does not throw, so the
    // dialog opens in that case too.
    if (!self || !assessment)
        co_return;
    // The dialog's callback holds the panel weakly, so a source chosen after the panel is gone
    // does nothing.
    ModalOverlay *overlay = openOrvexResearchFrozenChecksDialog(
        self, *assessment, requirementId, memberKey, [self](const QString &address) {
            if (self)
                self->openSource(address);
        });
    // The coroutine ends only when the dialog is answered; the answer itself is not used.
    co_await overlay->answer();
}

} // namespace orvex

#include "moc_orvex_research_assessment_panel.cpp"
