/*
 * Builds a modal sheet around a NewPanelDraft and hands the chosen operations to the coroutine
 * that waits for it. Clicks and typing go to the draft, the draft answers with changed(), and
 * refresh() redraws from its state, so the widgets decide nothing themselves. create() stores the
 * operations in a shared result before it emits finished(), which ends the overlay. The end of the
 * overlay in turn closes the draft, so that no search goes on behind a closed sheet.
 */
#include "app/panels/templates/new_panel_sheet.h"

#include "app/panels/templates/sheet_parts.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kSheetGlyph = 0xE8F1;
constexpr char32_t kRemoveGlyph = 0xE5CD;

struct KindCard {
    PanelTemplateKind kind;
    const char *label;
    const char *description;
    char32_t glyph;
};

// The cards appear in this order. refresh() finds their buttons by the kind's name, so the order
// can change freely.
constexpr KindCard kKindCards[] {
    {PanelTemplateKind::screen, "Screen", "Find companies that fit an idea", 0xE152},
    {PanelTemplateKind::compare, "Compare", "Put companies side by side", 0xE8D4},
    {PanelTemplateKind::blank, "Blank", "Start empty", 0xE89C},
};

StyledText *sectionLabel(const QString &text)
{
    return new StyledText(text.toUpper(), {11, 700, 0.6}, &muted);
}

// StyledText is given its colour as a function, so this wrapper lets the compare note choose
// between it and muted.
QColor cautionText()
{
    return warningAmber();
}

// A chosen company with its remove button.
QWidget *companyChip(const QString &ticker, const std::function<void()> &remove)
{
    auto *chip = new QWidget;
    chip->setObjectName(QStringLiteral("new-panel-chip-") + ticker);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(new StyledText(ticker, {12, 600}, &ink));
    auto *button = new KitIconButton(kRemoveGlyph, &muted);
    button->setToolTip(QStringLiteral("Remove ") + ticker);
    button->setAccessibleName(QStringLiteral("Remove ") + ticker);
    // The chip is the connection's context, so the callback ends with the chip.
    QObject::connect(button, &QAbstractButton::clicked, chip, remove);
    row->addWidget(button);
    chip->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(chip->objectName(), line().name()));
    return chip;
}

} // namespace

// The layouts are built on the body widgets, and members are initialised in the order the class
// declares them. The bodies must therefore stay declared before _presets and _compareLayout.
NewPanelSheet::NewPanelSheet(
    Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind, QWidget *parent)
    : QWidget(parent),
      _draft(new NewPanelDraft(clock, std::move(search), initialKind, this)),
      _screenBody(new QWidget),
      _compareBody(new QWidget),
      _blankBody(new QWidget),
      _presets(new QVBoxLayout(_screenBody)),
      _compareLayout(new QVBoxLayout(_compareBody)),
      _input(new QLineEdit),
      _searchRing(new ProgressRing(14, 2, &accent))
{
    setObjectName(QStringLiteral("new-panel-sheet"));
    setAccessibleName(QStringLiteral("panels-new-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    column->addWidget(buildKinds());

    _presets->setContentsMargins(0, 0, 0, 0);
    _presets->setSpacing(6);
    _presets->addWidget(sectionLabel(QStringLiteral("Investing idea")));
    auto *presetList = new QWidget;
    presetList->setObjectName(QStringLiteral("new-panel-presets"));
    auto *presetRows = new QVBoxLayout(presetList);
    presetRows->setContentsMargins(0, 0, 0, 0);
    presetRows->setSpacing(6);
    // The click handler keeps a reference to the preset and the draft keeps its address. Both hold
    // because screenPresets() returns a static list; a loop over a temporary copy would leave them
    // dangling.
    for (const ScreenPreset &preset : screenPresets()) {
        auto *row = new PanelChoiceButton(QString::fromUtf8(preset.label),
            QString::fromUtf8(preset.description), {.radio = true});
        // refreshScreen() looks the row up by this same name, so the two must change together.
        const QString key = QStringLiteral("new-panel-preset-") + QLatin1String(preset.id);
        row->setObjectName(key);
        row->setAccessibleDescription(key);
        connect(
            row, &QAbstractButton::clicked, this, [this, &preset] { _draft->setPreset(preset); });
        presetRows->addWidget(row);
    }
    _presets->addWidget(presetList);

    _compareLayout->setContentsMargins(0, 0, 0, 0);
    _compareLayout->setSpacing(8);
    _compareLayout->addWidget(sectionLabel(QStringLiteral("Companies")));
    auto *inputRow = new QHBoxLayout;
    _input->setObjectName(QStringLiteral("new-panel-tickers"));
    _input->setAccessibleName(QStringLiteral("New panel tickers"));
    _input->setPlaceholderText(QStringLiteral("Type a ticker or $ to search"));
    _input->setStyleSheet(kitLineEditStyle(false));
    _input->setMinimumHeight(30);
    _searchRing->setObjectName(QStringLiteral("new-panel-searching"));
    inputRow->addWidget(_input, 1);
    inputRow->addWidget(_searchRing);
    _compareLayout->addLayout(inputRow);
    // textEdited fires for the user's edits only. With textChanged, the setText() in
    // refreshCompare() would feed back into type() and start a search again.
    connect(_input, &QLineEdit::textEdited, _draft, &NewPanelDraft::type);
    connect(_input, &QLineEdit::returnPressed, _draft, &NewPanelDraft::submitInput);

    auto *blankLayout = new QVBoxLayout(_blankBody);
    blankLayout->setContentsMargins(0, 0, 0, 0);
    auto *blankNote = new StyledText(QStringLiteral("An empty panel. Add companies, tables and "
                                                    "charts afterwards, or ask for them in plain "
                                                    "words."),
        {13, 400, 0, 1.4}, &muted);
    blankNote->setObjectName(QStringLiteral("new-panel-blank-note"));
    blankNote->setMaxLines(4);
    blankLayout->addWidget(blankNote);

    auto *bodies = new QWidget;
    auto *bodyColumn = new QVBoxLayout(bodies);
    bodyColumn->setContentsMargins(0, 0, 4, 0);
    // All three bodies share one column and refresh() shows one of them; the stretch below keeps
    // it at the top.
    for (QWidget *body : {_screenBody, _compareBody, _blankBody})
        bodyColumn->addWidget(body);
    bodyColumn->addStretch(1);
    column->addWidget(sheetScrollArea(bodies), 1);
    column->addWidget(buildFooter());

    // Covers Ctrl+Return while the focus is on the sheet or a widget inside it, such as the ticker
    // input. Key_Enter of the keypad is a different key and is left to keyPressEvent().
    auto *createShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    createShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(createShortcut, &QShortcut::activated, this, &NewPanelSheet::create);
    connect(_draft, &NewPanelDraft::changed, this, &NewPanelSheet::refresh);
    // The draft emits nothing for its initial state, so the first drawing is done by hand. It has
    // to come last, because refresh() uses the button that buildFooter() stores and the widgets
    // built above.
    refresh();
}

QWidget *NewPanelSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new IconGlyph(kSheetGlyph, 22, &accent), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledText(QStringLiteral("New panel"), {16, 700}, &ink));
    auto *line = new StyledText(
        QStringLiteral("Templates are built in. One Undo removes the whole panel."), {12, 400},
        &muted);
    line->setMaxLines(2);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    return header;
}

QWidget *NewPanelSheet::buildKinds()
{
    auto *cards = new QWidget;
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const KindCard &card : kKindCards) {
        auto *button = new PanelChoiceButton(QString::fromUtf8(card.label),
            QString::fromUtf8(card.description), {.glyph = card.glyph, .stacked = true});
        // refresh() builds the same name to find the button it should check.
        const QString key = QStringLiteral("new-panel-kind-") + panelTemplateKindName(card.kind);
        button->setObjectName(key);
        button->setAccessibleDescription(key);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // setKind() redraws at once and makes the compare body visible; the focus follows on the
        // next turn of the event loop. With _input as the timer's context, nothing runs if the
        // input is gone by then.
        connect(button, &QAbstractButton::clicked, this, [this, kind = card.kind] {
            _draft->setKind(kind);
            if (kind == PanelTemplateKind::compare)
                QTimer::singleShot(0, _input, [input = _input] { input->setFocus(); });
        });
        row->addWidget(button, 1);
    }
    return cards;
}

QWidget *NewPanelSheet::buildFooter()
{
    const SheetFooter footer = sheetFooter(QStringLiteral("new-panel-cancel"),
        QStringLiteral("Create panel"), QStringLiteral("new-panel-create"));
    connect(footer.cancel, &QAbstractButton::clicked, this, [this] { emit finished(false); });
    connect(footer.confirm, &QAbstractButton::clicked, this, &NewPanelSheet::create);
    // Kept so that refresh() can enable it only while the draft can be created.
    _createButton = footer.confirm;
    return footer.row;
}

void NewPanelSheet::create()
{
    // The first success is final, so a second click or key press neither replaces the operations
    // nor emits finished() again.
    if (*_result)
        return;
    *_result = _draft->create();
    // The keyboard can get here while the button is disabled. The draft then returns nothing, the
    // sheet stays open and a later attempt may still succeed.
    if (*_result)
        emit finished(true);
}

void NewPanelSheet::keyPressEvent(QKeyEvent *event)
{
    // testFlag() allows further modifiers beside Ctrl, which matters because keypad Enter brings a
    // modifier of its own.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers().testFlag(Qt::ControlModifier)) {
        create();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewPanelSheet::refresh()
{
    const PanelTemplateKind kind = _draft->kind();
    for (const KindCard &card : kKindCards)
        if (auto *button = findChild<PanelChoiceButton *>(
                QStringLiteral("new-panel-kind-") + panelTemplateKindName(card.kind)))
            button->setChecked(card.kind == kind);
    _screenBody->setVisible(kind == PanelTemplateKind::screen);
    _compareBody->setVisible(kind == PanelTemplateKind::compare);
    _blankBody->setVisible(kind == PanelTemplateKind::blank);
    refreshScreen();
    refreshCompare();
    _createButton->setEnabled(_draft->canCreate());
}

void NewPanelSheet::refreshScreen()
{
    for (const ScreenPreset &preset : screenPresets())
        if (auto *row = _screenBody->findChild<PanelChoiceButton *>(
                QStringLiteral("new-panel-preset-") + QLatin1String(preset.id)))
            row->setChecked(&preset == &_draft->preset());
}

void NewPanelSheet::refreshCompare()
{
    // The texts differ after a list was split or the input was cleared: "AAPL, MS" leaves " MS".
    // Setting equal text again would move the cursor to the end while the user edits in the
    // middle.
    if (_input->text() != _draft->input())
        _input->setText(_draft->input());
    _searchRing->setVisible(_draft->searching());
    // The details are rebuilt on every change, often from a click on a button inside them.
    // deleteLater() lets that button finish its signal, and hiding keeps the old details from
    // showing beside the new ones until then.
    if (_compareDetails) {
        _compareDetails->hide();
        _compareDetails->deleteLater();
    }
    _compareDetails = new QWidget;
    auto *column = new QVBoxLayout(_compareDetails);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (const std::optional<QString> &error = _draft->searchError()) {
        auto *text = new StyledText(*error, {12, 400}, &negative);
        text->setObjectName(QStringLiteral("new-panel-search-error"));
        text->setMaxLines(2);
        column->addWidget(text);
    }
    if (const QList<PanelTickerMatch> matches = _draft->shownMatches(); !matches.isEmpty()) {
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("new-panel-matches"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const PanelTickerMatch &match : matches) {
            QString name = match.name;
            // A fund whose type is "etf" gets "  ·  ETF" after its name, which tells it from a
            // company.
            if (match.isFund())
                name += QStringLiteral("  ·  ") + match.type.toUpper();
            auto *row = new PanelChoiceButton(match.symbol, name, {});
            // A match acts once on a click and then disappears with the rebuild, so it has no
            // checked state.
            row->setCheckable(false);
            row->setObjectName(QStringLiteral("new-panel-match-") + match.symbol);
            // The match is captured by value, because the local list ends with this block and
            // choosing clears the draft's own matches.
            connect(row, &QAbstractButton::clicked, this, [this, match] {
                _draft->chooseMatch(match);
                // The clicked row is hidden by the rebuild, so the focus goes back to the input
                // for the next ticker.
                _input->setFocus();
            });
            rows->addWidget(row);
        }
        column->addWidget(list);
    }
    if (!_draft->companies().isEmpty()) {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6, 6);
        // The handler owns a copy of the ticker, since removeCompany() changes the very list this
        // loop reads.
        for (const QString &ticker : _draft->companies())
            flow->addWidget(companyChip(ticker, [this, ticker] { _draft->removeCompany(ticker); }));
        column->addWidget(chips);
    }
    auto *peers = new SwitchRow(
        _draft->peersTitle(), QStringLiteral("Filled in when the panel is created."));
    peers->setObjectName(QStringLiteral("new-panel-peers"));
    peers->setCheckable(true);
    peers->setChecked(_draft->includePeers());
    // Matches setIncludePeers(), which ignores the call while there is no company.
    peers->setEnabled(!_draft->companies().isEmpty());
    // The new value comes from the draft and not from the button, whose own state has already
    // flipped with the click. The rebuild then shows what the draft holds.
    connect(peers, &QAbstractButton::clicked, this,
        [this] { _draft->setIncludePeers(!_draft->includePeers()); });
    column->addWidget(peers);
    auto *note = new StyledText(
        _draft->compareNote(), {12, 400}, _draft->limitReached() ? &cautionText : &muted);
    note->setObjectName(QStringLiteral("new-panel-compare-note"));
    note->setMaxLines(2);
    column->addWidget(note);
    _compareLayout->addWidget(_compareDetails);
}

ModalOverlay *openNewPanelSheet(
    QWidget *context, Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind)
{
    auto *card = new DialogCard(10);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *sheet = new NewPanelSheet(clock, std::move(search), initialKind);
    cardLayout->addWidget(sheet);
    auto *overlay = new ModalOverlay(context, card, 580);
    overlay->setEntryScale(0.96);
    // An area of 1000 by 700 gives a sheet 580 wide and 620 high at x 210, y 56. At a height of
    // 360 the clamp asks for 320, but only 360 - 56 - 12 = 292 fit, so the last min() wins over
    // the lower bound.
    overlay->setPlacement([](QSize area) {
        const int height = std::clamp(area.height() - 80, 320, 760);
        const int width = std::min(580, area.width() - 24);
        const int top = 56;
        return QRect((area.width() - width) / 2, top, width,
            std::min(height, std::max(0, area.height() - top - 12)));
    });
    // The overlay answers with a number: 1 means that operations are stored, 0 that the sheet was
    // cancelled.
    QObject::connect(sheet, &NewPanelSheet::finished, overlay,
        [overlay](bool created) { overlay->finish(created ? 1 : 0); });
    // Listens to the overlay and not to the sheet, so that an end which did not come from the
    // sheet's buttons closes the draft too. The sheet owns the draft and is the context, so the
    // pointer is not used after it.
    QObject::connect(overlay, &ModalOverlay::finished, sheet,
        [draft = &sheet->draft()](int) { draft->close(); });
    // The shortcut and keyPressEvent() need the focus on the sheet or inside it, so it is set
    // before the user clicks anything.
    sheet->setFocus();
    return overlay;
}

QCoro::Task<std::optional<boost::json::array>> showNewPanelSheet(
    QWidget *context, Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind)
{
    ModalOverlay *overlay = openNewPanelSheet(context, clock, std::move(search), initialKind);
    // Taken before the wait, as the sheet may be gone once the overlay has answered. The shared
    // pointer keeps the operations alive.
    const auto result = overlay->findChild<NewPanelSheet *>()->result();
    const int answer = co_await overlay->answer();
    if (answer != 1)
        co_return std::nullopt;
    // Holds a value whenever the answer is 1, because create() fills the result before it emits
    // finished(true).
    co_return *result;
}

} // namespace orvex

#include "moc_new_panel_sheet.cpp"
