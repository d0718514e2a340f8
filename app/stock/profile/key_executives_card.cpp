/*
 * Draws the roster as a table whose open rows carry a biography panel, and rebuilds the whole card
 * each time the controller reports a change. Widgets hold no state of their own: clicks call the
 * controller, its changed() signal runs refresh(), and refresh() reads everything back and swaps
 * the new card in. Row state therefore has to live in the controller, under the key from keyOf, or
 * it is lost at the next rebuild.
 */
#include "app/stock/page/stock_icons.h"
#include "app/stock/profile/key_executives.h"

#include "app/core/orvex_api.h"
#include "app/models/number_format.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/profile/executive_bio_markdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

namespace orvex {

// The controller is a child of this widget and shares its lifetime. The signal is connected before
// the fetch starts so that no change is missed, and the first refresh() puts a card in place
// before any answer arrives.
KeyExecutivesCard::KeyExecutivesCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent),
      _api(context.api),
      _executives(new KeyExecutivesController(context.api, symbol, this))
{
    setObjectName(QStringLiteral("key-executives-card"));
    connect(_executives, &KeyExecutivesController::changed, this, &KeyExecutivesCard::refresh);
    refresh();
    _executives->fetchExecutives();
}

// Builds a new panel from the controller's current state. The status chip and the body are chosen
// separately but test in the same order, kickoff, then loading, then status, so a change to one
// usually needs the same change in the other.
QWidget *KeyExecutivesCard::bioPanel(const KeyExecutive &executive)
{
    const KeyExecutivesController &c = *_executives;
    const QString key = KeyExecutivesController::keyOf(executive);
    const QString status = c.bioStatus(executive);
    const std::optional<QString> text = c.bioText(executive);
    const bool admin = _api.isAdmin();
    auto *panel = new QWidget;
    // The key in the object names keeps the widgets of several open panels apart.
    panel->setObjectName(QStringLiteral("exec-bio-card-") + key);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconGlyph(0xE7FD, 16, &accent));
    // The stretch of 1 gives the title the spare width and pushes the chip to the far end.
    header->addWidget(
        new StyledText(executive.name() + QStringLiteral(" — Biography"), {12, 700}, &ink), 1);
    QString label;
    ColorGetter labelColor = &muted;
    // A kickoff comes first because its request is still out and the stored status is the one from
    // before the click.
    if (c.kickoffInFlight(key)) {
        label = QStringLiteral("GENERATING");
        labelColor = &warningAmber;
    } else if (c.bioLoading(key)) {
        label = QStringLiteral("LOADING");
    } else if (bioInFlight(status)) {
        label = QStringLiteral("GENERATING");
        labelColor = &warningAmber;
    } else if (status == QLatin1String("unavailable")) {
        label = QStringLiteral("UNAVAILABLE");
    } else {
        // Reached for "completed" and for any other status that is neither in flight nor
        // "unavailable"; the label then depends on whether there is a biography at all.
        label = executive.hasBio() || text ? QStringLiteral("LEADERSHIP BIO")
                                           : QStringLiteral("UNAVAILABLE");
        labelColor = executive.hasBio() || text ? &accent : &muted;
    }
    auto *chip = new CompactTag(label, labelColor);
    chip->setObjectName(QStringLiteral("exec-bio-status-") + key);
    header->addWidget(chip);
    column->addLayout(header);

    // Makes the button for whichever branch needs it; the callers check for an administrator, not
    // this lambda. The officer is captured by value because the click comes after this method has
    // returned, when the roster may have been reloaded.
    const auto kickoffButton = [&](const QString &caption, KitButton::Kind kind) {
        auto *button = new KitButton(kind, caption);
        button->setObjectName(QStringLiteral("exec-bio-kickoff-") + key);
        connect(button, &QAbstractButton::clicked, this,
            [this, executive] { _executives->kickoffBio(executive); });
        return button;
    };
    if (c.kickoffInFlight(key)) {
        column->addWidget(new StyledText(QStringLiteral("Kicking off biography generation for ")
                + executive.name() + QStringLiteral("…"),
            {12, 400}, &muted));
    } else if (c.bioLoading(key)) {
        // Only non-quiet fetches set this state, so "Check Status" replaces the body for a moment
        // while background polls leave it readable.
        column->addWidget(
            new StyledText(QStringLiteral("Loading executive biography…"), {12, 400}, &muted));
    } else if (text && status != QLatin1String("unavailable")) {
        // With text and "stale_refreshing" the old biography stays visible and the bar below says
        // that an update is running. With text but "unavailable", as after a failed fetch, the
        // last branch is used instead so that the error can be seen.
        column->addWidget(new ExecutiveBioMarkdownView(*text));
        if (bioInFlight(status)) {
            auto *bar = new QWidget;
            auto *row = new QHBoxLayout(bar);
            row->setContentsMargins(10, 6, 10, 6);
            row->addWidget(new StyledText(QStringLiteral("A biography update is in progress."),
                               {11.5, 400}, &muted),
                1);
            if (admin)
                row->addWidget(kickoffButton(QStringLiteral("Re-trigger"), KitButton::Kind::text));
            column->addWidget(bar);
        }
    } else if (bioInFlight(status)) {
        // In flight with nothing to show yet. Anyone may check the status, but only administrators
        // are offered a kickoff.
        auto *message
            = new StyledText(QStringLiteral("Biography generation is pending or in progress for ")
                    + executive.name() + QStringLiteral(". Check back shortly."),
                {12.5, 400, 0, 1.5}, &ink);
        message->setMaxLines(4);
        column->addWidget(message);
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttons, 8, 8);
        if (admin)
            flow->addWidget(
                kickoffButton(QStringLiteral("Kick Off Generation"), KitButton::Kind::outlined));
        auto *check = new KitButton(KitButton::Kind::text, QStringLiteral("Check Status"));
        check->setGlyph(0xE5D5, 14);
        check->setObjectName(QStringLiteral("exec-bio-refresh-") + key);
        // Starts a non-quiet fetch, which also schedules polling again if something is in flight
        // and polls remain.
        connect(check, &QAbstractButton::clicked, this,
            [this, executive] { _executives->fetchBio(executive); });
        flow->addWidget(check);
        column->addWidget(buttons);
    } else {
        auto *message
            = new StyledText(QStringLiteral("Detailed executive biography is not available for ")
                    + executive.name() + QStringLiteral("."),
                {12.5, 400, 0, 1.6}, &muted);
        message->setMaxLines(4);
        column->addWidget(message);
        // The error line appears only in this branch; a stored error stays hidden while the row is
        // loading, in flight or showing its text.
        if (const auto error = c.bioError(key))
            column->addWidget(
                new StyledText(QStringLiteral("Error: ") + *error, {11.5, 400}, &negative));
        if (admin) {
            auto *generate
                = kickoffButton(QStringLiteral("Generate Biography"), KitButton::Kind::outlined);
            static_cast<KitButton *>(generate)->setGlyph(0xE65F, 14);
            column->addWidget(generate, 0, Qt::AlignLeft);
        }
    }
    return panel;
}

// Picks one body out of loading, error, table and empty message. Loading and error count only
// while there is no data, so a roster already held stays on screen during a reload or after a
// failed one.
void KeyExecutivesCard::refresh()
{
    const KeyExecutivesController &c = *_executives;
    SectionCardOptions options {
        .subtitle = QStringLiteral(
            "Corporate leadership roster, executive roles, compensation, and backgrounds"),
        .icon = stockIcon(0xEEB8),
    };
    const auto &data = c.data();
    QWidget *body;
    if (c.loading() && !data) {
        auto *wait = new StyledText(
            QStringLiteral("Loading executive leadership roster…"), {12, 400}, &muted);
        wait->setAlignment(Qt::AlignCenter);
        wait->setMinimumHeight(70);
        body = wait;
    } else if (c.error() && !data) {
        body = new Notice(QStringLiteral("Failed to load executive roster: ") + *c.error(),
            NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry"), QStringLiteral("executives-retry"),
                [this] { _executives->fetchExecutives(); }});
    } else if (data && !data->executives().isEmpty()) {
        // The order must match the cells appended for each row below; the last column has no
        // heading and holds the "Bio" button.
        const QList<CompactColumn> columns {{QStringLiteral("Name"), std::nullopt, 5},
            {QStringLiteral("Title"), std::nullopt, 6}, {QStringLiteral("Age"), 32, 1, true},
            {QStringLiteral("Pay"), 84, 1, true}, {QString(), 52}};
        QList<CompactTableRow> rows;
        // Taken once from the API's clock, so the ages in one drawing all refer to the same day.
        const QDate today = _api.clock().now().date();
        for (const KeyExecutive &executive : data->executives()) {
            const QString key = KeyExecutivesController::keyOf(executive);
            const bool open = c.expanded(key);
            // Holds its own copy of the officer, since the loop variable is gone by the time of a
            // click. The button and the row both receive it.
            const auto toggle = [this, executive] { _executives->toggleExpand(executive); };
            // The dash remains only when neither an age nor a birth year is known.
            QString age = QStringLiteral("—");
            if (const auto years = executive.age(today))
                age = QString::number(*years);
            else if (executive.yearBorn())
                age = QString::number(*executive.yearBorn());
            const QString pay = executive.pay() ? QStringLiteral("$") + compact(executive.pay())
                    + QLatin1Char(' ') + executive.currency()
                                                : QStringLiteral("—");
            auto *bio = new KitButton(KitButton::Kind::text, QStringLiteral("Bio"));
            bio->setObjectName(QStringLiteral("exec-bio-btn-") + key);
            bio->setToolTip(
                open ? QStringLiteral("Collapse biography") : QStringLiteral("Expand biography"));
            bio->setGlyph(open ? 0xE5CE : 0xE5CF, 14);
            bio->setForeground(open ? &accent : &muted);
            connect(bio, &QAbstractButton::clicked, this, toggle);
            // The panel is built for open rows only; a closed row passes null and costs no
            // biography rendering.
            rows.append({{CompactTable::text(executive.name(), {.strong = true}),
                             CompactTable::text(executive.title().isEmpty() ? QStringLiteral("—")
                                                                            : executive.title(),
                                 {.color = &muted}),
                             CompactTable::text(age, {.numeric = true}),
                             CompactTable::text(pay, {.numeric = true, .strong = true}), bio},
                QStringLiteral("exec-row-") + key, toggle, open ? bioPanel(executive) : nullptr,
                open});
        }
        body = new CompactTable(columns, rows, 460);
        // Cleared for the table alone; the other bodies keep the card's default padding.
        options.padding = {};
        const qsizetype count = data->executives().size();
        // One entry reads "1 officer", three read "3 officers".
        options.trailing = new StyledText(
            QStringLiteral("%1 %2").arg(count).arg(
                count == 1 ? QStringLiteral("officer") : QStringLiteral("officers")),
            {11, 400}, &muted);
    } else {
        // Covers a roster that loaded empty as well as the state before any load has begun.
        auto *message
            = new StyledText(QStringLiteral("No executive roster is available for this company."),
                {13, 400}, &muted);
        message->setObjectName(QStringLiteral("executives-empty"));
        body = message;
    }
    // Every branch above has set body by now, and the finished card takes the place of the one
    // held in _card.
    swapCard(this, _card, new SectionCard(QStringLiteral("Key Executives"), body, options));
}

} // namespace orvex
