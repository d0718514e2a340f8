/*
 * Shows a company's earnings calls as a card that is rebuilt whole from the controller's state.
 * When the controller emits `changed`, refresh() builds a new section card around whichever body
 * buildBody() picks (spinner, error, empty box or table) and swaps it in. Input goes the other
 * way: year chips and Retry call the controller, whose next `changed` redraws the card, while a
 * row or its Read button opens the reader directly. The list and the selected year live in the
 * controller, so a rebuild keeps them. The reader is an overlay of its own, tracked apart from the
 * swapped card.
 */
#include "app/stock/transcripts/transcripts_card.h"

#include "app/core/orvex_api.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_focus_feed.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/transcripts/transcript_chip.h"
#include "app/stock/transcripts/transcript_dialog.h"
#include "app/stock/transcripts/transcript_search_strip.h"
#include "app/stock/transcripts/transcript_text.h"
#include "app/stock/transcripts/transcripts_card_controller.h"
#include "app/ui/box_painting.h"
#include "app/ui/compact_table.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace orvex {

namespace {

// Speakers beyond this many are folded into one label: five speakers give three names and "+2
// more".
constexpr int kPreviewedSpeakers = 3;

// A box in `paper` with a hairline frame around `content`.
class PaperBox : public QWidget {
public:
    // Adding `content` to the layout makes it a child of this box, so it is deleted with the box.
    PaperBox(QWidget *content, QMargins padding)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), paper(), line(), 4);
    }
};

StyledText *previewText(const QString &text, ColorGetter color)
{
    auto *label = new StyledText(text, {12, 400}, color);
    // Maximum lets a label shrink below its size hint but not grow past it, so spare width goes to
    // the stretch at the end of the row and the names stay packed at the left.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

QWidget *speakerPreview(const QStringList &speakers)
{
    // One line: a table row is one line high.
    auto *preview = new QWidget;
    auto *flow = new QHBoxLayout(preview);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(4);
    // Without speakers the cell gets a fixed sentence, so the column is not left blank.
    if (speakers.isEmpty()) {
        flow->addWidget(previewText(QStringLiteral("Full conference call transcript"), &muted));
        flow->addStretch(1);
        return preview;
    }
    for (int i = 0; i < qMin(kPreviewedSpeakers, int(speakers.size())); ++i) {
        if (i > 0)
            flow->addWidget(previewText(QStringLiteral("·"), &muted));
        flow->addWidget(previewText(speakers.at(i), &ink));
    }
    if (speakers.size() > kPreviewedSpeakers) {
        flow->addWidget(previewText(
            QStringLiteral("+%1 more").arg(speakers.size() - kPreviewedSpeakers), &muted));
    }
    flow->addStretch(1);
    return preview;
}

// Year 2024 and quarter 3 give "2024-3", the shared ending of a row's key and its Read button's
// object name.
QString callKey(const TranscriptItem &item)
{
    return QStringLiteral("%1-%2").arg(item.year()).arg(item.quarter());
}

} // namespace

TranscriptsCard::TranscriptsCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent),
      _api(context.api),
      _transcripts(new TranscriptsCardController(context.api, symbol, this))
{
    setObjectName(QStringLiteral("transcripts-card"));
    connect(_transcripts, &TranscriptsCardController::changed, this, &TranscriptsCard::refresh);
    // The controller can emit this while a load is landing or from inside setFocusRequest(), so
    // the dialog waits for the event loop. `item` is captured by value because the signal's
    // reference need not last that long, and `this` as the timer's context drops the call if the
    // card is destroyed first.
    connect(_transcripts, &TranscriptsCardController::openRequested, this,
        [this](const TranscriptItem &item, bool analysis) {
            // After the frame that shows the list.
            QTimer::singleShot(
                0, this, [this, item, analysis] { openTranscriptReader(item, analysis); });
        });
    // The feed is optional; without one the card works but takes no deep links.
    if (StockFocusFeed *feed = context.focus) {
        connect(feed, &StockFocusFeed::requested, _transcripts,
            [this](const StockFocusRequest &request) { _transcripts->setFocusRequest(request); });
        // Picks up a request made before this card existed, which the connection above would not
        // deliver. The list is not loaded yet, so the controller holds the request until it is.
        _transcripts->setFocusRequest(feed->request());
    }
    // Gives the card a body before the fetch starts; later redraws come through `changed`.
    refresh();
    _transcripts->fetchTranscripts();
}

ModalOverlay *TranscriptsCard::openTranscriptReader(const TranscriptItem &item, bool analysis)
{
    auto *dialog = new TranscriptDetailDialog(_api, _transcripts->symbol(), item, analysis);
    auto *overlay = new ModalOverlay(this, dialog, TranscriptDetailDialog::kMaxWidth);
    overlay->setPlacement(&TranscriptDetailDialog::placement);
    // The dialog only asks to be closed; the overlay ends itself. With the overlay as context, the
    // connection goes when the overlay does.
    connect(dialog, &TranscriptDetailDialog::closeRequested, overlay,
        [overlay] { overlay->finish(ModalOverlay::dismissed); });
    // A QPointer, so it turns null by itself once the overlay is destroyed and openDialog() then
    // reports none.
    _dialog = overlay;
    overlay->show();
    // Puts the keyboard in the search field, so a reader can type a term without clicking first.
    dialog->searchStrip()->edit()->setFocus();
    return overlay;
}

ModalOverlay *TranscriptsCard::openDialog() const
{
    return _dialog;
}

void TranscriptsCard::refresh()
{
    const TranscriptsCardController &c = *_transcripts;
    SectionCardOptions options {
        .subtitle = QStringLiteral("Quarterly earnings calls and executive remarks"),
        .icon = stockIcon(kTranscriptIcon),
        .padding = {10, 10, 10, 10},
    };
    // The badge counts the whole list, not the filtered year, and is left out while there is no
    // list or an empty one. One call reads "1 call", four read "4 calls".
    if (c.data() && !c.data()->transcripts().isEmpty()) {
        const qsizetype count = c.data()->transcripts().size();
        auto *badge
            = new FramedChip(QStringLiteral("%1 %2").arg(count).arg(
                                 count == 1 ? QLatin1String("call") : QLatin1String("calls")),
                11, {8, 3, 8, 3}, 4,
                {.fill = &faintTeal,
                    .border = &accent,
                    .borderOpacity = 0.25,
                    .text = &accent,
                    .weight = 600});
        badge->setObjectName(QStringLiteral("transcripts-count-badge"));
        // The same chip class serves as a clickable button in the year filter; here it is only a
        // label, so mouse events pass through it.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        options.badge = badge;
    }
    swapCard(
        this, _card, new SectionCard(QStringLiteral("Call Transcripts"), buildBody(), options));
}

// The order of the checks sets which state wins: while loading, the ring shows even if an error or
// a list is also held, and an error hides a list. Past the empty check the data is known to be
// present, which buildYearChips() relies on when it dereferences it.
QWidget *TranscriptsCard::buildBody()
{
    const TranscriptsCardController &c = *_transcripts;
    if (c.loading()) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(new ProgressRing(28, 2.5, &accent), 0, Qt::AlignCenter);
        return box;
    }
    if (c.error()) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(new IconGlyph(stockIcon(0xF712), 16, &negative));
        auto *message = new StyledText(
            QStringLiteral("Failed to load call transcripts for %1.").arg(c.symbol()), {13, 400},
            &ink);
        message->setObjectName(QStringLiteral("transcripts-error"));
        layout->addWidget(message, 1);
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("transcripts-retry"));
        // The click goes straight to the controller; the card follows through `changed`.
        connect(retry, &QAbstractButton::clicked, _transcripts,
            &TranscriptsCardController::fetchTranscripts);
        layout->addWidget(retry);
        return new PaperBox(row, {10, 10, 10, 10});
    }
    // No data at all and a list without calls look the same to the user.
    if (!c.data() || c.data()->transcripts().isEmpty()) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(
            new IconGlyph(stockIcon(kTranscriptIcon), 28, &muted), 0, Qt::AlignCenter);
        auto *message = new StyledText(
            QStringLiteral("No call transcripts available for %1.").arg(c.symbol()), {13, 500},
            &muted);
        message->setObjectName(QStringLiteral("transcripts-empty"));
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        return new PaperBox(column, {10, 24, 10, 24});
    }
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With a single year, its chip and "All Years" would show the same rows, so the filter appears
    // from two years up.
    if (c.data()->availableYears().size() > 1) {
        layout->addWidget(buildYearChips());
        layout->addSpacing(10);
    }
    layout->addWidget(buildTable());
    return column;
}

QWidget *TranscriptsCard::buildYearChips()
{
    const TranscriptsCardController &c = *_transcripts;
    auto *row = new QWidget;
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    // Makes one chip; an empty `year` stands for all years. The click handler captures `year` by
    // value because it runs long after this function has returned.
    const auto chip = [&](const QString &text, const QString &key, std::optional<qint64> year) {
        auto *button = new FramedChip(text, 11, {10, 4, 10, 4}, 6,
            {.fill = &paper, .border = &line, .text = &muted, .weight = 500},
            {.fill = &accent, .border = &accent, .text = &onAccent, .weight = 600});
        button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        // Two empty optionals compare equal, so "All Years" is the active chip when no year is
        // selected.
        button->setActive(c.selectedYear() == year);
        // selectYear() emits `changed` before it returns, so on a new choice the card holding this
        // chip has already been swapped when the handler ends. Code added after the call should
        // not count on the chip still being shown.
        connect(button, &QAbstractButton::clicked, _transcripts,
            [this, year] { _transcripts->selectYear(year); });
        chips->addWidget(button);
    };
    chip(QStringLiteral("All Years (%1)").arg(c.data()->transcripts().size()),
        QStringLiteral("transcripts-year-all"), std::nullopt);
    for (const qint64 year : c.data()->availableYears()) {
        // Four calls in 2024 give "2024 (4)". The counts come from the full list and so stay the
        // same whichever year is selected.
        chip(QStringLiteral("%1 (%2)").arg(year).arg(c.countOfYear(year)),
            QStringLiteral("transcripts-year-%1").arg(year), year);
    }
    chips->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("transcripts-year-filter"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(row);
    // Lets the row fill the viewport when the chips are few; when they need more width than there
    // is, the row keeps its minimum and scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns background filling on for the widget it is given. With
    // both fills off the card shows through behind the chips.
    row->setAutoFillBackground(false);
    // Read after the chips are added, since the hint depends on them. It holds the scroll area to
    // one row of chips instead of its own taller default.
    scroll->setFixedHeight(row->sizeHint().height());
    return scroll;
}

QWidget *TranscriptsCard::buildTable()
{
    // The cells of each row below follow this order. The last column has no heading because it
    // holds the Read button.
    const QList<CompactColumn> columns {{QStringLiteral("Call"), 64}, {QStringLiteral("Date"), 92},
        {QStringLiteral("Speakers"), std::nullopt, 1}, {QString(), 56, 1, true}};
    QList<CompactTableRow> rows;
    for (const TranscriptItem &item : _transcripts->shownItems()) {
        // One handler serves both the row and its Read button. It copies `item`, as the list from
        // shownItems() is a temporary that is gone before any click, and it leaves `analysis` at
        // false.
        const auto open = [this, item] { openTranscriptReader(item); };
        auto *read = new KitButton(KitButton::Kind::text, QStringLiteral("Read"));
        read->setObjectName(QStringLiteral("read-transcript-") + callKey(item));
        read->setForeground(&accent);
        read->setFixedButtonHeight(20);
        connect(read, &QAbstractButton::clicked, this, open);
        rows.append({{CompactTable::text(item.quarterLabel(), {.color = &accent, .strong = true}),
                         CompactTable::text(formatTranscriptDate(item.date()), {.color = &muted}),
                         speakerPreview(item.speakers()), read},
            QStringLiteral("transcript-item-") + callKey(item), open});
    }
    return new CompactTable(columns, rows, 420);
}

} // namespace orvex

#include "moc_transcripts_card.cpp"
