/*
 * Builds a call's dialog once and then keeps it in step with its controller. Taps, typed text and
 * the reader's hit counts go into the controller, whose changed signal brings them back through
 * refresh(), which reads the whole state again. A new query takes a path of its own, queryChanged,
 * straight to the reader. The reader exists only after text has arrived, so code that uses it
 * checks for it first. The widgets must be built before the load starts, because the load can
 * report back at once.
 */
#include "app/stock/transcripts/transcript_dialog.h"

#include "app/core/orvex_api.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/transcripts/research/transcript_analysis_pane.h"
#include "app/stock/transcripts/transcript_chip.h"
#include "app/stock/transcripts/transcript_dialog_controller.h"
#include "app/stock/transcripts/transcript_reader.h"
#include "app/stock/transcripts/transcript_search_strip.h"
#include "app/stock/transcripts/transcript_text.h"
#include "app/ui/box_painting.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>

namespace orvex {

namespace {

// Stacks the widgets in the middle of a new box, with equal stretches above and below. Each number
// is the gap under its widget, so the last one is normally 0. The layout makes the widgets
// children of the box, so deleting the box deletes them too.
QWidget *centred(std::initializer_list<std::pair<QWidget *, int>> parts)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    for (const auto &[widget, gapAfter] : parts) {
        column->addWidget(widget, 0, Qt::AlignHCenter);
        column->addSpacing(gapAfter);
    }
    column->addStretch(1);
    return box;
}

StyledText *centredText(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *label = new StyledText(text, style, color);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Sets up in a fixed order: the widgets, then the connections, then the load, then a first
// refresh.
TranscriptDetailDialog::TranscriptDetailDialog(OrvexApi &api, const QString &symbol,
    const TranscriptItem &item, bool openOnAnalysis, QWidget *parent)
    : QWidget(parent),
      _controller(new TranscriptDialogController(api, symbol, item, openOnAnalysis, this)),
      _api(api)
{
    setObjectName(QStringLiteral("transcript-dialog"));
    auto *column = new QVBoxLayout(this);
    // Leaves a one-pixel rim free of children, so that the frame drawn in paintEvent stays
    // visible.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildTabs());
    _stack = new QStackedWidget;
    _stack->addWidget(buildTranscriptTab());
    // An empty page that refresh() fills when the analysis is first opened. It has to be added
    // second, since refresh() picks index 0 for the transcript and 1 for the analysis.
    _analysisPane = new QWidget;
    _stack->addWidget(_analysisPane);
    column->addWidget(_stack, 1);

    // Connected before loadContent(), which emits changed before it returns when the item carries
    // its own text.
    connect(
        _controller, &TranscriptDialogController::changed, this, &TranscriptDetailDialog::refresh);
    // refresh() does not pass the query to a reader that already exists, so this connection does.
    // Without a reader nothing is lost: refreshBody() gives the current query to the reader it
    // makes.
    connect(
        _controller, &TranscriptDialogController::queryChanged, this, [this](const QString &query) {
            if (_reader)
                _reader->setQuery(query);
        });
    _controller->loadContent();
    // Shows the starting state whether or not the load has already emitted changed. A repeated
    // refresh does no harm, as an existing reader is kept.
    refresh();
}

// Keeps 48 off each dimension, caps the result and centres it. A 1000 × 700 window gives 952 × 652
// at (24, 24); a 2000 × 1200 one gives 1400 × 860 at (300, 170). A window under 48 wide or high
// gives 0 there, not a negative size.
QRect TranscriptDetailDialog::placement(QSize size)
{
    const int width = qBound(0, size.width() - 48, kMaxWidth);
    const int height = qBound(0, size.height() - 48, kMaxHeight);
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

// Lays out the icon, the titles and the two buttons. Only the copy button is kept in a member,
// because refresh() changes it; the rest stays as built.
QWidget *TranscriptDetailDialog::buildHeader()
{
    const TranscriptDialogController &c = *_controller;
    auto *header = new FilledBox(&surface, &line);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 16, 16, 14);
    row->setSpacing(0);
    // A chip without a caption serves as the tinted square behind the icon. Its fixed side of 32
    // is the 16 glyph plus 8 on either side.
    auto *iconBox = new FramedChip(QString(), 16, {8, 8, 8, 8}, 4,
        {.fill = &faintTeal, .border = &faintTeal, .text = &accent});
    auto *icon = new IconGlyph(stockIcon(kTranscriptIcon), 16, &accent);
    auto *iconRow = new QHBoxLayout(iconBox);
    iconRow->setContentsMargins(8, 8, 8, 8);
    iconRow->addWidget(icon);
    iconBox->setFixedSize(32, 32);
    row->addWidget(iconBox, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new StyledText(
        QStringLiteral("%1 · %2 Earnings Call").arg(c.symbol(), c.item().quarterLabel()), {15, 700},
        &ink));
    // The date comes from the list item, as the header is built before the load and is not rebuilt
    // after it. An empty formatted date leaves the line out.
    const QString date = formatTranscriptDate(c.item().date());
    if (!date.isEmpty()) {
        auto *held = new StyledText(QStringLiteral("Held on ") + date, {12, 400}, &muted);
        held->setObjectName(QStringLiteral("transcript-held-on"));
        titles->addWidget(held);
    }
    row->addLayout(titles, 1);
    row->addSpacing(12);
    _copy = new KitButton(KitButton::Kind::outlined, QStringLiteral("Copy Text"));
    _copy->setObjectName(QStringLiteral("transcript-copy-button"));
    connect(
        _copy, &QAbstractButton::clicked, _controller, &TranscriptDialogController::copyTranscript);
    row->addWidget(_copy, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto *close = new KitIconButton(stockIcon(0xF647), &muted);
    close->setObjectName(QStringLiteral("transcript-close-button"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    connect(close, &QAbstractButton::clicked, this, &TranscriptDetailDialog::closeRequested);
    row->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

QWidget *TranscriptDetailDialog::buildTabs()
{
    auto *tabs = new QWidget;
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    // Both looks use weight 600, so a tab keeps its width when it turns active and its neighbour
    // does not shift.
    const auto tab = [](const QString &label, const QString &key) {
        auto *button = new FramedChip(label, 12, {12, 5, 12, 5}, 4,
            {.fill = &surface, .border = &surface, .text = &muted, .weight = 600},
            {.fill = &faintTeal, .border = &faintTeal, .text = &accent, .weight = 600});
        button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    _transcriptTab = tab(QStringLiteral("Transcript"), QStringLiteral("transcript-tab-transcript"));
    _analysisTab = tab(QStringLiteral("Analysis"), QStringLiteral("transcript-tab-analysis"));
    // A click only tells the controller. The chip changes its look when refresh() calls setActive,
    // so the tabs cannot disagree with the page shown.
    connect(_transcriptTab, &QAbstractButton::clicked, this,
        [this] { _controller->showAnalysis(false); });
    connect(
        _analysisTab, &QAbstractButton::clicked, this, [this] { _controller->showAnalysis(true); });
    row->addWidget(_transcriptTab);
    row->addWidget(_analysisTab);
    row->addStretch(1);
    return tabs;
}

// Stacks the search strip, the speakers strip and the body. The last two start empty and are
// filled by refreshSpeakers() and refreshBody().
QWidget *TranscriptDetailDialog::buildTranscriptTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new FilledBox(&paper);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    _search = new TranscriptSearchStrip;
    stripLayout->addWidget(_search);
    column->addWidget(strip);
    // Typed text goes to the controller, which trims it and decides whether it is a new query. The
    // step buttons come to the dialog instead, since stepping needs the reader.
    connect(_search, &TranscriptSearchStrip::textChanged, _controller,
        &TranscriptDialogController::setSearchText);
    connect(_search, &TranscriptSearchStrip::nextRequested, this,
        &TranscriptDetailDialog::goToNextMatch);
    connect(_search, &TranscriptSearchStrip::previousRequested, this,
        &TranscriptDetailDialog::goToPreviousMatch);

    _speakersStrip = new FilledBox(&surface, &line);
    _speakersFlow = new FlowLayout(_speakersStrip, 6, 6);
    _speakersFlow->setContentsMargins(10, 10, 10, 10);
    _speakersStrip->setObjectName(QStringLiteral("speakers-wrap"));
    column->addWidget(_speakersStrip);

    // Holds the current body, be it the progress ring, a message or the reader; its stretch of 1
    // gives it the height the strips leave.
    _bodyLayout = new QVBoxLayout;
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyLayout, 1);
    return tab;
}

// Runs on each changed signal and copies the controller's state into the widgets. It can be
// entered again from within refreshBody(), when a new reader's match position differs from the
// stored one. That ends by itself, because the controller stays silent on equal values.
void TranscriptDetailDialog::refresh()
{
    const TranscriptDialogController &c = *_controller;
    const bool copied = c.copied();
    _copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy Text"));
    _copy->setGlyph(stockIcon(copied ? 0xF636 : 0xF66C), 14);
    _copy->setForeground(copied ? &positive : &ink);
    // "Copied" and "Copy Text" differ in width, so the header row has to ask for the button's size
    // again.
    _copy->updateGeometry();

    _transcriptTab->setActive(!c.analysisSelected());
    _analysisTab->setActive(c.analysisSelected());
    // The pane is made on the first opening, so a dialog that stays on the transcript does not
    // create it. Once added it is a child of the page, so this test fails from then on and the
    // same pane survives tab switches.
    if (c.analysisOpened() && !_analysisPane->findChild<QWidget *>()) {
        auto *layout = new QVBoxLayout(_analysisPane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TranscriptAnalysisPane(
            _api, c.symbol(), int(c.item().year()), int(c.item().quarter())));
    }
    _stack->setCurrentIndex(c.analysisSelected() ? 1 : 0);

    _search->showCount(c.query(), c.matchPosition(), c.matchCount());
    refreshSpeakers();
    refreshBody();
}

// Works in two steps: the pills are rebuilt if the list of names differs, and then each one gets
// its state and caption. A tap changes only the second part.
void TranscriptDetailDialog::refreshSpeakers()
{
    const TranscriptDialogController &c = *_controller;
    const QStringList speakers = c.speakers();
    _speakersStrip->setVisible(!speakers.isEmpty());
    if (speakers != _pillNames) {
        // Pills are made again only when the names change, never from a pill's own tap.
        while (QLayoutItem *item = _speakersFlow->takeAt(0)) {
            // takeAt() hands over just the layout item. The pill itself is still a child of the
            // strip and needs its own delete.
            delete item->widget();
            delete item;
        }
        // The pointers in the list refer to the pills just deleted, so it is emptied before
        // anything walks it.
        _pills.clear();
        _pillNames = speakers;
        if (!speakers.isEmpty()) {
            auto *title = new StyledText(QStringLiteral("SPEAKERS: "), {10, 700, 0.5}, &muted);
            title->setContentsMargins(0, 0, 2, 0);
            _speakersFlow->addWidget(title);
        }
        for (const QString &name : speakers) {
            auto *pill = new FramedChip(name, 11, {8, 3, 8, 3}, 4, {.weight = 500},
                {.fill = &faintTeal,
                    .border = &accent,
                    .borderWidth = 1.5,
                    .text = &accent,
                    .weight = 700});
            pill->setObjectName(QStringLiteral("speaker-pill-") + name);
            pill->setCursor(Qt::PointingHandCursor);
            // Captures the name by value, because the loop's reference is gone by the time the
            // pill is clicked.
            connect(
                pill, &QAbstractButton::clicked, this, [this, name] { onSpeakerPillTapped(name); });
            _speakersFlow->addWidget(pill);
            _pills.append(pill);
        }
    }
    const std::optional<ActiveSpeaker> &active = c.activeSpeaker();
    for (FramedChip *pill : std::as_const(_pills)) {
        // Takes the name from the object name, not the caption, since the caption may carry a
        // counter.
        const QString name = pill->objectName().mid(QStringLiteral("speaker-pill-").size());
        const bool isActive = active && active->name == name;
        pill->setActive(isActive);
        // A speaker with one turn shows the bare name. With three turns, the second one shown
        // reads "name (2/3)".
        pill->setCaption(isActive && active->total > 1
                ? QStringLiteral("%1 (%2/%3)").arg(name).arg(active->position).arg(active->total)
                : name);
    }
    // A counter makes a pill wider or narrower, which can move later pills to another row.
    _speakersFlow->invalidate();
}

// Chooses one body: the ring while loading, then the error with its retry button, then the notice
// for blank text, else the reader. A reader already there is kept and given the text again; the
// other bodies are made anew on each call.
void TranscriptDetailDialog::refreshBody()
{
    const TranscriptDialogController &c = *_controller;
    // The text is trimmed for this test only, so content made of spaces counts as unavailable
    // while the reader gets the text untrimmed.
    const bool showReader
        = !c.loading() && !c.error() && c.detail() && !c.detail()->content.trimmed().isEmpty();
    if (showReader && _reader) {
        _reader->setContent(c.detail()->content);
        return;
    }
    QWidget *next = nullptr;
    if (c.loading()) {
        next = centred({{new ProgressRing(32, 2.5, &accent), 14},
            {centredText(QStringLiteral("Loading full transcript..."), {13, 400}, &muted), 0}});
    } else if (c.error()) {
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Try Again"));
        retry->setObjectName(QStringLiteral("transcript-retry-button"));
        connect(retry, &QAbstractButton::clicked, _controller,
            &TranscriptDialogController::loadContent);
        next = centred({{new IconGlyph(stockIcon(0xF712), 28, &negative), 12},
            {centredText(QStringLiteral("Failed to load transcript text."), {14, 600}, &ink), 14},
            {retry, 0}});
    } else if (!showReader) {
        next = centred(
            {{centredText(QStringLiteral("Transcript content is unavailable for this quarter."),
                  {13, 400}, &muted),
                0}});
    } else {
        // Starts with the current query, so a search typed while the text was loading applies as
        // soon as it arrives.
        _reader = new TranscriptMarkdownReader(_api.clock(), c.detail()->content, c.query());
        connect(_reader, &TranscriptMarkdownReader::matchPositionChanged, _controller,
            [this](int position, int total) {
                _controller->setMatchPosition({position, total});
            });
        connect(_reader, &TranscriptMarkdownReader::matchCountChanged, _controller,
            &TranscriptDialogController::setMatchCount);
        next = _reader;
    }
    // Deletion waits for the event loop. The retry button sits inside the body being replaced, and
    // its click can lead here through loadContent(), so an immediate delete could destroy the
    // button during its own signal.
    if (_body)
        _body->deleteLater();
    _body = next;
    _bodyLayout->addWidget(next);
    // The signals were connected after the reader was constructed, so counts found during
    // construction went unheard and are fetched here. This has to come last: it may emit changed
    // and enter refresh() again, which then finds the reader in place and returns early.
    if (_reader == next)
        _controller->setMatchPosition(_reader->matchPosition());
}

// Asks the reader to move and stores the position it returns, which brings the strip's counter up
// to date through changed. An empty result leaves the stored position alone.
void TranscriptDetailDialog::goToNextMatch()
{
    if (_controller->matchCount() == 0 || !_reader)
        return;
    if (const auto at = _reader->nextMatch())
        _controller->setMatchPosition(*at);
}

void TranscriptDetailDialog::goToPreviousMatch()
{
    if (_controller->matchCount() == 0 || !_reader)
        return;
    if (const auto at = _reader->previousMatch())
        _controller->setMatchPosition(*at);
}

// The reader scrolls and reports which turn it reached; that turn then shows as the counter on the
// pill. If it finds no turn, the active speaker stays as it was.
void TranscriptDetailDialog::onSpeakerPillTapped(const QString &name)
{
    if (!_reader)
        return;
    if (const auto turn = _reader->scrollToSpeaker(name))
        _controller->setActiveSpeaker(name, *turn);
}

void TranscriptDetailDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), surface(), line(), 4);
}

} // namespace orvex

#include "moc_transcript_dialog.cpp"
