/*
 * Shows the preflight state as one card: a header with a button, a checking line, a banner and a
 * body. New data enters through setInput, which compares it with the last input and rebuilds only
 * the parts it affects, deleting the old widget and making a new one. The rebuild methods read
 * _input alone, so it has to be replaced before they run. The card starts no run itself; a click
 * on the button only raises runPreflightRequested.
 */
#include "app/research/builder/orvex_research_preflight_summary.h"

#include "app/research/builder/orvex_research_preflight_sections.h"
#include "app/research/builder/orvex_research_qualification_preview.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kPreflightIcon = 0xe227;
constexpr char32_t kRefreshIcon = 0xe5d5;

// Made once by the constructor; afterwards the row is only shown or hidden.
QWidget *checkingRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("orvex-research-preflight-checking"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ProgressRing(12, 1.5, &accent));
    layout->addWidget(
        builderText(
            QStringLiteral("Running server preflight and computing call bounds…"), {12}, &muted),
        1);
    return row;
}

// Same inputs, same body: the button and the checking line are the only parts that follow the
// request state.
// The status line: readiness error, then whether the preview is ready, stale or expired.
bool sameBanner(
    const OrvexResearchPreflightSummaryInput &a, const OrvexResearchPreflightSummaryInput &b)
{
    // Has to compare each input that rebuildBanner reads. A field used there but missing here
    // would leave an outdated banner on screen.
    return a.preview == b.preview && a.readinessError == b.readinessError && a.stale == b.stale
        && a.expired == b.expired;
}

// Everything under the status line; it stays while the user edits and the preview goes stale.
bool sameBody(
    const OrvexResearchPreflightSummaryInput &a, const OrvexResearchPreflightSummaryInput &b)
{
    // The same rule holds for rebuildBody. It doesn't read stale, expired or readinessError, so a
    // change in those alone keeps the body's widgets.
    return a.preview == b.preview && a.expiresAt == b.expiresAt
        && a.optionalAnalystDeltas == b.optionalAnalystDeltas
        && a.selectedAnalysts == b.selectedAnalysts;
}

} // namespace

OrvexResearchPreflightSummary::OrvexResearchPreflightSummary(QWidget *parent)
    : TintedBox({}, parent),
      _column(new QVBoxLayout(this)),
      _header(new QWidget(this)),
      _checkingRow(checkingRow(this))
{
    setObjectName(QStringLiteral("orvex-research-preflight-summary"));
    _column->setContentsMargins(14, 14, 14, 14);
    _column->setSpacing(10);
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(new IconGlyph(kPreflightIcon, 16, &accent));
    header->addWidget(
        new StyledText(QStringLiteral("Preflight & Cost Bounds"), {13, 600}, &ink), 1);
    _column->addWidget(_header);
    _column->addWidget(_checkingRow);
    // setInput returns early for an input equal to the default one, so the constructor has to
    // leave the complete starting look, with this row hidden and the three parts built.
    _checkingRow->hide();
    rebuildButton();
    rebuildBody();
    rebuildBanner();
}

void OrvexResearchPreflightSummary::setInput(const OrvexResearchPreflightSummaryInput &input)
{
    if (input == _input)
        return;
    // Stores the new input before the rebuilds, which read _input, and keeps the old one for the
    // comparisons.
    const OrvexResearchPreflightSummaryInput previous = std::exchange(_input, input);
    // Only the presence of a preview matters to the button, since it picks the label; a changed
    // preview alone doesn't rebuild it.
    if (previous.canRunPreflight != input.canRunPreflight || previous.checking != input.checking
        || previous.preview.has_value() != input.preview.has_value())
        rebuildButton();
    // During a re-check the old preview stays visible, and the ring in the button is the only sign
    // of progress.
    _checkingRow->setVisible(input.checking && !input.preview);
    if (!sameBanner(previous, input))
        rebuildBanner();
    if (!sameBody(previous, input))
        rebuildBody();
}

void OrvexResearchPreflightSummary::rebuildButton()
{
    delete _button;
    // Cleared because the return below may leave without a new button, and the next call would
    // otherwise delete the old one twice.
    _button = nullptr;
    if (!_input.canRunPreflight)
        return;
    _button = new KitButton(KitButton::Kind::text,
        _input.preview ? QStringLiteral("Re-check Readiness") : QStringLiteral("Check Readiness"),
        _header);
    _button->setObjectName(QStringLiteral("orvex-research-refresh-preflight-button"));
    if (_input.checking)
        _button->setLeadingWidget(new ProgressRing(12, 1.5, &accent));
    else
        _button->setGlyph(kRefreshIcon, 14);
    // Disabled while a check runs, so a second click can't request another.
    _button->setEnabled(!_input.checking);
    connect(_button, &QAbstractButton::clicked, this,
        &OrvexResearchPreflightSummary::runPreflightRequested);
    _header->layout()->addWidget(_button);
}

void OrvexResearchPreflightSummary::rebuildBanner()
{
    delete _banner;
    _banner = new QWidget(this);
    QVBoxLayout *column = builderColumn(_banner, 10);
    // A missing error and one made only of spaces both end up empty and show no notice.
    const QString error = _input.readinessError.value_or(QString()).trimmed();
    if (!error.isEmpty())
        column->addWidget(preflightErrorNotice(error));
    if (_input.preview)
        column->addWidget(preflightStatusBanner(*_input.preview, _input.stale, _input.expired));
    // An empty banner is hidden, so the column doesn't spend its 10 px spacing on it.
    _banner->setVisible(column->count() > 0);
    // The status line stays above the body.
    _column->insertWidget(_body ? _column->indexOf(_body) : _column->count(), _banner);
}

void OrvexResearchPreflightSummary::rebuildBody()
{
    delete _body;
    _body = new QWidget(this);
    QVBoxLayout *column = builderColumn(_body, 10);
    if (!_input.preview) {
        column->addWidget(builderText(
            QStringLiteral("No paid work has started. Run server preflight to resolve the exact "
                           "model plan, initial-pass upper bounds, and cached source coverage "
                           "before confirming."),
            {12}, &muted));
    } else {
        const OrvexResearchPreflightPreview &preview = *_input.preview;
        column->addWidget(
            preflightCostCard(preview, _input.optionalAnalystDeltas, _input.selectedAnalysts));
        // Empty roles and empty coverage drop their cards, which would otherwise show only a
        // heading.
        if (!preview.roles.isEmpty())
            column->addWidget(preflightRoleBoundsCard(preview.roles));
        column->addWidget(new OrvexResearchQualificationPreview(preview.qualification));
        if (!preview.coverage.empty())
            column->addWidget(preflightCoverageCard(preview.coverage));
        // The revision decides only whether the footer appears; the footer's text doesn't contain
        // it.
        if (!preview.preflightRevision.value_or(QString()).isEmpty())
            column->addWidget(
                builderText(preflightFooter(preview, _input.expiresAt), {10}, &muted));
    }
    // The body goes in last, so it stays below the banner whichever of the two was rebuilt.
    _column->addWidget(_body);
}

} // namespace orvex

#include "moc_orvex_research_preflight_summary.cpp"
