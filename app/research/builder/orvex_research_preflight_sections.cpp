/*
 * Builds the parts of a preflight result view: an error notice, a status banner, cards for cost,
 * role bounds and source coverage, and a footer string. The functions share no state. Each widget
 * builder reads its arguments once and returns a new widget without a parent, so the caller has to
 * put it in a layout or own it some other way. The widgets don't follow later changes to the
 * preview, which means a changed preview needs newly built ones. Helpers in the unnamed namespace
 * supply the common card frame, wrapping rows, tiles and chips.
 */
#include "app/research/builder/orvex_research_preflight_sections.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/builder/orvex_research_costs.h"
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/research/orvex_research_json.h"
#include "app/ui/flow_layout.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

// These code points lie in Unicode's private use area, so they only mean something in the icon
// font that draws them.
constexpr char32_t kWarningIcon = 0xe002;
constexpr char32_t kReadyIcon = 0xe86c;
constexpr char32_t kBlockedIcon = 0xe000;

// Holds a colour getter rather than a colour value, so the banner can hand the same getter to its
// box, icon and headline.
struct PreflightStatus {
    QString text;
    ColorGetter color;
    char32_t icon;
};

// The order of the checks is the rule: a preview with ready and stale both true gets the amber
// re-run text, not the green one. The messages supply the text only when none of the three flags
// is set.
PreflightStatus preflightStatus(bool ready, bool stale, bool expired, const QStringList &messages)
{
    if (expired) {
        return {QStringLiteral("Preflight revision expired — re-run preflight to refresh quote"),
            &warningAmber, kWarningIcon};
    }
    if (stale) {
        return {
            QStringLiteral("Configuration changed — re-run preflight to validate current settings"),
            &warningAmber, kWarningIcon};
    }
    if (ready)
        return {QStringLiteral("Ready for explicit paid run confirmation"), &positive, kReadyIcon};
    // first() must not be called on an empty list, so a blocked preview without messages falls
    // back to a fixed sentence.
    return {messages.isEmpty()
            ? QStringLiteral("Preflight blocked — run cannot start with current configuration")
            : messages.first(),
        &negative, kBlockedIcon};
}

// A padded card on the plain surface holding a column.
std::pair<TintedBox *, QVBoxLayout *> sectionCard(const QString &key, int spacing)
{
    // The card is returned for the caller to place, and the column for it to fill. The margins are
    // set after builderColumn, so they hold whatever margins that helper chose.
    auto *card = new TintedBox({});
    card->setObjectName(key);
    QVBoxLayout *column = builderColumn(card, spacing);
    column->setContentsMargins(12, 12, 12, 12);
    return {card, column};
}

// Keeps the items in list order. Callers pass freshly made widgets and hold no pointer to them
// afterwards.
QWidget *wrapOf(const QList<QWidget *> &items, int spacing, int runSpacing)
{
    auto *wrap = new QWidget;
    auto *flow = new FlowLayout(wrap, spacing, runSpacing);
    for (QWidget *item : items)
        flow->addWidget(item);
    return wrap;
}

QWidget *costTile(
    const QString &key, const QString &title, const QString &value, const QString &caption)
{
    MetricTileOptions options;
    options.upperCaseLabel = false;
    options.caption = caption;
    options.captionLines = 2;
    auto *tile = new MetricTile(title, value, options);
    tile->setObjectName(key);
    // The width may vary between these limits. With the 16 px spacing the cost card uses, three
    // tiles need at least 3 × 165 + 2 × 16 = 527 px to share a line; below that they wrap.
    tile->setMinimumWidth(165);
    tile->setMaximumWidth(240);
    return tile;
}

// A rounded chip with an optional status dot in front of its text.
QWidget *builderChip(const QString &text, const TintedBox::Look &look, ColorGetter dot = nullptr)
{
    auto *chip = new TintedBox(look);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    // A null getter means no dot, and the row then holds only the text. The 6 px square with a
    // corner radius of 3, half its side, comes out as a circle.
    if (dot) {
        auto *mark = new TintedBox({dot, 1, dot, 0, 3});
        mark->setFixedSize(6, 6);
        row->addWidget(mark);
    }
    row->addWidget(new StyledText(text, {11}, &ink));
    return chip;
}

// Shows an amount only when a delta is present and above zero. A missing, zero or negative delta
// gives the prompt to run preflight, so a delta of 0 never reads as a free analyst. The presence
// test has to come first, because it guards the dereference after it.
QWidget *optionalAnalystDeltaChip(
    const QString &analyst, std::optional<qint64> deltaMicroUsd, bool selected)
{
    const QString value = deltaMicroUsd && *deltaMicroUsd > 0
        ? u'+' + formatOrvexResearchMicroUsd(deltaMicroUsd) + QStringLiteral(" primary bound")
        : QStringLiteral("Run preflight for primary bound");
    const QString text = orvexResearchRoleLabel(analyst) + QStringLiteral(" (")
        + (selected ? QStringLiteral("included") : QStringLiteral("optional"))
        + QStringLiteral("): ") + value;
    // Selection shows twice, as the word in the text and as the tinted look, so it doesn't depend
    // on colour alone.
    const TintedBox::Look look = selected ? TintedBox::Look {&faintTeal, 1, &accent, 0.4, 4}
                                          : TintedBox::Look {&surface, 1, &line, 1, 4};
    QWidget *chip = builderChip(text, look);
    chip->setObjectName(QStringLiteral("orvex-research-optional-delta-") + analyst);
    return chip;
}

QWidget *coverageChip(const QString &source, const json::Object &entry)
{
    // A boolean flag or the status text is enough to set either state, and degraded wins over
    // available: an entry with available true and status "stale" gets an amber dot. With neither
    // state the dot is grey.
    const QString status = research::textForm(research::at(entry, "status"));
    const bool available = json::isTrue(entry, "available") || status == u"available";
    const bool degraded
        = json::isTrue(entry, "degraded") || status == u"stale" || status == u"degraded";
    // The status stands in when there is no freshness text. If both are empty, the chip shows the
    // source name alone, without brackets.
    const QString label = research::textForm(research::at(entry, "freshness"), status);
    const ColorGetter dot = degraded ? &warningAmber : available ? &positive : &neutralGrey;
    return builderChip(label.isEmpty() ? source : source + QStringLiteral(" (") + label + u')',
        {&surface, 1, &line, 1, 4}, dot);
}

// One line in the fixed-pitch face, cut with an ellipsis.
class MonospaceLine : public QWidget {
public:
    explicit MonospaceLine(const QString &text) : _text(text)
    {
        QFont face = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        face.setPixelSize(11);
        setFont(face);
        // The painted text may be cut, so the tooltip carries the whole of it.
        setToolTip(text);
        // Ignored makes the layout disregard the hinted width, so a long text can't force the row
        // wider; the line takes whatever space is left. The height stays fixed at one text line.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumHeight(fontMetrics().height());
    }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ink());
        // The cut is worked out at each paint from the current width, so a resize shows more or
        // less of the text without any stored state.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
};

QString lifetimeNote(const OrvexResearchBudgetEstimate &budget)
{
    // The shared text ends without a full stop because both endings continue its last sentence and
    // close it. The cap is read only when the budget is limited.
    return QStringLiteral("The initial-pass upper bound covers only first-pass primary role "
                          "invocations. It excludes tool_continuation, retries, fallback, repair, "
                          "recovery. Total lifetime run cost is unknown ahead of execution and is "
                          "not bounded by the initial-pass estimate")
        + (budget.budgetUnlimited
                ? QStringLiteral(" (run budget is Unlimited under server policy).")
                : QStringLiteral(" (bounded by the ")
                    + formatOrvexResearchMicroUsd(budget.effectiveCapMicroUsd)
                    + QStringLiteral(" effective run cap)."));
}

} // namespace

// Shows the text as given; trimming it and skipping an empty error are left to the caller.
QWidget *preflightErrorNotice(const QString &error)
{
    auto *notice = new Notice(error, NoticeTone::error);
    notice->setObjectName(QStringLiteral("orvex-research-preflight-error"));
    return notice;
}

QWidget *preflightStatusBanner(
    const OrvexResearchPreflightPreview &preview, bool stale, bool expired)
{
    const QStringList messages = orvexResearchPreflightMessages(preview);
    const PreflightStatus status = preflightStatus(preview.ready, stale, expired, messages);
    auto *banner = new TintedBox({status.color, 0.12, status.color, 0.4, 6});
    banner->setObjectName(QStringLiteral("orvex-research-preflight-status-banner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    // Top alignment keeps the icon beside the headline when bullet lines make the banner taller.
    row->addWidget(new IconGlyph(status.icon, 16, status.color), 0, Qt::AlignTop);
    auto *lines = new QWidget;
    QVBoxLayout *column = builderColumn(lines, 4);
    StyledText *statusLine = builderText(status.text, {12, 600}, status.color);
    statusLine->setObjectName(QStringLiteral("orvex-research-preflight-status-line"));
    column->addWidget(statusLine);
    // In the blocked case the first message is already the headline, so bullets start at the
    // second: three messages give one headline and two bullets.
    if (messages.size() >= 2) {
        for (const QString &message : messages.mid(1))
            column->addWidget(builderText(QStringLiteral("• ") + message, {11}, &ink));
    }
    row->addWidget(lines, 1);
    return banner;
}

QWidget *preflightCostCard(const OrvexResearchPreflightPreview &preview,
    const QMap<QString, std::optional<qint64>> &optionalAnalystDeltas,
    const QStringList &selectedAnalysts)
{
    // Drives two things that must agree: the unknown-cost form of the initial-pass tile and the
    // caution notice under the tiles.
    const bool priced = isOrvexResearchPreflightPriced(preview);
    const OrvexResearchBudgetEstimate &budget = preview.budget;
    const auto [card, column]
        = sectionCard(QStringLiteral("orvex-research-preflight-cost-card"), 10);
    // The third tile switches title, value and caption together on budgetUnlimited, so a limited
    // run shows its cap and an unlimited one shows the policy.
    column->addWidget(wrapOf(
        {costTile(QStringLiteral("orvex-research-initial-pass-bound"),
             QStringLiteral("Initial-Pass Primary Upper Bound"),
             formatOrvexResearchMicroUsd(budget.initialPassMicroUsd, {.costUnknown = !priced}),
             QStringLiteral("First-pass primary calls only (not a total run maximum)")),
            costTile(QStringLiteral("orvex-research-largest-single-call-bound"),
                QStringLiteral("Largest Single-Call Bound"),
                formatOrvexResearchMicroUsd(orvexResearchLargestSingleCallMicroUsd(preview)),
                QStringLiteral("Highest single-role primary invocation bound")),
            costTile(QStringLiteral("orvex-research-budget-policy-summary"),
                budget.budgetUnlimited ? QStringLiteral("Run Budget Policy")
                                       : QStringLiteral("Effective Run Cap"),
                formatOrvexResearchBudgetPolicy(
                    budget.budgetUnlimited, budget.effectiveCapMicroUsd),
                budget.budgetUnlimited
                    ? QStringLiteral("No effective cap enforced under server policy")
                    : QStringLiteral("Server-validated cap escrowed on admission"))},
        16, 10));
    if (!priced) {
        auto *warning = new Notice(QStringLiteral("Cost unknown — pricing unavailable for this "
                                                  "configuration. Unknown costs are never treated "
                                                  "as $0.00."),
            NoticeTone::caution);
        warning->setObjectName(QStringLiteral("orvex-research-cost-unknown-warning"));
        column->addWidget(warning);
    }
    column->addWidget(
        new StyledText(QStringLiteral("Lifetime Estimate & Exclusions"), {11, 600}, &ink));
    StyledText *note = builderText(lifetimeNote(budget), {11}, &muted);
    note->setObjectName(QStringLiteral("orvex-research-lifetime-exclusions-note"));
    column->addWidget(note);
    // Without deltas the heading is left out as well. QMap iterates in key order, so the chips
    // keep their places when the selection changes.
    if (!optionalAnalystDeltas.isEmpty()) {
        column->addWidget(
            new StyledText(QStringLiteral("Optional Analyst Primary Bounds"), {11, 600}, &ink));
        QList<QWidget *> chips;
        for (auto entry = optionalAnalystDeltas.cbegin(); entry != optionalAnalystDeltas.cend();
             ++entry) {
            // Selected names are resolved to role keys before comparing, so a differently written
            // name can still match. The map's own keys are compared as they are and must already
            // be in resolved form.
            const bool selected = std::any_of(
                selectedAnalysts.cbegin(), selectedAnalysts.cend(), [&](const QString &analyst) {
                    return resolveOrvexResearchRoleKey(analyst) == entry.key();
                });
            chips.append(optionalAnalystDeltaChip(entry.key(), entry.value(), selected));
        }
        column->addWidget(wrapOf(chips, 8, 6));
    }
    return card;
}

// Keeps the order of the list. An empty list would leave a card with only its heading, so callers
// check for that first.
QWidget *preflightRoleBoundsCard(const QList<OrvexResearchResolvedRole> &roles)
{
    const auto [card, column]
        = sectionCard(QStringLiteral("orvex-research-preflight-role-bounds-card"), 6);
    column->addWidget(new StyledText(QStringLiteral("Resolved Role Call Bounds"), {11, 600}, &ink));
    for (const OrvexResearchResolvedRole &role : roles) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StyledText(orvexResearchRoleLabel(role.roleText), {11}, &ink));
        // Only the model name has a stretch factor, so it absorbs the spare width and gives way
        // first when the card is narrow.
        row->addWidget(new MonospaceLine(role.primaryModel), 1);
        // A bound of 0 or less counts as unknown, so a role without a price doesn't look free.
        row->addWidget(new StyledText(formatOrvexResearchMicroUsd(role.firstAttemptMicroUsd,
                                          {.costUnknown = role.firstAttemptMicroUsd <= 0}),
            {11, 600}, &ink));
        // The row was made without a parent; adding it hands its ownership to the column.
        column->addLayout(row);
    }
    return card;
}

// As with the role card, empty coverage would leave just the heading, so callers skip the card
// then.
QWidget *preflightCoverageCard(const json::Object &coverage)
{
    const auto [card, column]
        = sectionCard(QStringLiteral("orvex-research-preflight-coverage-card"), 8);
    column->addWidget(new StyledText(
        QStringLiteral("Cached Source Coverage Preview (worker revalidates at execution)"),
        {11, 600}, &ink));
    QList<QWidget *> chips;
    for (const auto &[source, entry] : coverage) {
        // The entry is bound by reference, so the pointer refers to the element inside coverage.
        // The chip turns what it needs into strings at once.
        chips.append(coverageChip(json::toQString(source), research::asObject(&entry)));
    }
    column->addWidget(wrapOf(chips, 6, 6));
    return card;
}

QString preflightFooter(
    const OrvexResearchPreflightPreview &preview, const std::optional<QDateTime> &expiresAt)
{
    QString footer = QStringLiteral("Catalog ") + preview.catalogRevision
        + QStringLiteral(" • Prices ") + preview.priceSnapshotRevision + QStringLiteral(" • Hash ")
        + preview.configHash;
    // The time is converted to UTC, so it reads the same in any time zone: 14:00 at UTC+2 appears
    // as 12:00 with a trailing Z. Without an expiry the part is left out.
    if (expiresAt)
        footer
            += QStringLiteral(" • Valid until ") + expiresAt->toUTC().toString(Qt::ISODateWithMs);
    return footer;
}

} // namespace orvex
