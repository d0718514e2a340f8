/*
 * Lets the user pick one analysis and one ticker and turns the pair into the operations that
 * create it. add() stores those operations in a shared result before it emits finished(true), and
 * the overlay turns that signal into answer 1. Closing or cancelling emits finished(false) and
 * leaves the result empty. The coroutine at the end waits for the answer and reads the result only
 * when it is 1, so the order of storing and emitting must stay.
 */
#include "app/panels/templates/add_analysis_sheet.h"

#include "app/panels/templates/sheet_parts.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCloseGlyph = 0xE5CD;
constexpr int kOptionGap = 8;

} // namespace

// One leading letter or digit plus up to 31 more characters makes the limit of 32, not counting
// the "$". "$BRK.B" passes; "-A", an empty text and one with inner spaces fail.
bool isAnalysisTicker(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\$?[A-Za-z0-9][A-Za-z0-9.\\-^=]{0,31}$"));
    return pattern.match(text).hasMatch();
}

AddAnalysisSheet::AddAnalysisSheet(QList<AnalysisEntry> entries, QWidget *parent)
    : QWidget(parent),
      _entries(std::move(entries)),
      _ticker(
          new KitTextField({.label = QStringLiteral("Ticker"), .hint = QStringLiteral("AAPL")})),
      _options(new QWidget)
{
    setObjectName(QStringLiteral("panel-add-analysis-sheet"));
    setAccessibleName(QStringLiteral("panel-add-analysis-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new StyledText(QStringLiteral("Add analysis"), {16, 700}, &ink), 1);
    auto *close = new KitIconButton(kCloseGlyph, &muted);
    close->setObjectName(QStringLiteral("analysis-close"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] { emit finished(false); });
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    auto *intro = new StyledText(QStringLiteral("Choose evidence for one company. You can change "
                                                "its assumptions in the panel."),
        {12, 400, 0, 1.35}, &muted);
    intro->setMaxLines(3);
    column->addWidget(intro);

    _ticker->setObjectName(QStringLiteral("analysis-ticker"));
    _ticker->editor()->setObjectName(QStringLiteral("panel-add-analysis-ticker"));
    connect(_ticker, &KitTextField::submitted, this, &AddAnalysisSheet::add);
    column->addWidget(_ticker);

    // Without entries _selected stays empty, which disables the confirm button below and makes
    // add() return at once when Enter is pressed in the ticker field.
    if (_entries.isEmpty()) {
        auto *none = new StyledText(
            QStringLiteral("No analyses are enabled for this account."), {13, 400}, &muted);
        none->setObjectName(QStringLiteral("analysis-none"));
        column->addWidget(none);
    } else {
        _selected = _entries.first().kind;
        for (const AnalysisEntry &entry : _entries) {
            auto *button = new PanelChoiceButton(entry.label, {}, {});
            // select() finds the button again by this name, so the prefix must be the same in both
            // places.
            button->setObjectName(QStringLiteral("analysis-option-") + entry.kind);
            button->setChecked(entry.kind == *_selected);
            connect(button, &QAbstractButton::clicked, this,
                [this, kind = entry.kind] { select(kind); });
            _buttons.append(button);
        }
        column->addWidget(sheetScrollArea(_options), 1);
        placeOptions();
    }

    const SheetFooter footer = sheetFooter(QStringLiteral("analysis-cancel"),
        QStringLiteral("Add analysis"), QStringLiteral("panel-add-analysis-confirm"));
    connect(footer.cancel, &QAbstractButton::clicked, this, [this] { emit finished(false); });
    footer.confirm->setEnabled(_selected.has_value());
    connect(footer.confirm, &QAbstractButton::clicked, this, &AddAnalysisSheet::add);
    column->addWidget(footer.row);
}

// Sets every button anew from its object name, so one choice replaces the other. A kind with no
// button would leave all of them unchecked but still be stored.
void AddAnalysisSheet::select(const QString &kind)
{
    _selected = kind;
    for (PanelChoiceButton *button : std::as_const(_buttons))
        button->setChecked(button->objectName() == QStringLiteral("analysis-option-") + kind);
}

void AddAnalysisSheet::add()
{
    // Enter and the confirm button both lead here, so a filled result blocks a second run and a
    // second finished(true).
    if (!_selected || *_result)
        return;
    const QString ticker = _ticker->text().trimmed();
    if (!isAnalysisTicker(ticker)) {
        _ticker->setError(QStringLiteral("Enter one ticker, such as AAPL."));
        return;
    }
    // A refused recipe leaves the result empty and the sheet open, with the reason shown at the
    // field, so the user can correct the ticker and try again.
    try {
        *_result = defaultRecipe(*_selected, {ticker});
    } catch (const std::invalid_argument &refusal) {
        _ticker->setError(QString::fromUtf8(refusal.what()));
        return;
    }
    emit finished(true);
}

void AddAnalysisSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOptions();
}

void AddAnalysisSheet::placeOptions()
{
    if (_buttons.isEmpty())
        return;
    // 36 is the left and right margin of 18 each, so two columns start at a sheet width of 506.
    // _columns starts at 0, which makes the first call build the grid; later calls return unless
    // the count changes.
    const int columns = width() - 36 >= kTwoColumnWidth ? 2 : 1;
    if (columns == _columns)
        return;
    _columns = columns;
    // A widget can hold only one layout, so the old grid must go before the new one is made.
    // Deleting a layout does not delete the buttons in it.
    delete _grid;
    _grid = new QGridLayout(_options);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kOptionGap);
    for (int index = 0; index < _buttons.size(); ++index)
        _grid->addWidget(_buttons.at(index), index / columns, index % columns);
    for (int column = 0; column < columns; ++column)
        _grid->setColumnStretch(column, 1);
    // The first unused row takes the spare height and keeps the buttons at the top: five buttons
    // in two columns fill rows 0 to 2, and row 3 stretches.
    _grid->setRowStretch(int((_buttons.size() + columns - 1) / columns), 1);
}

ModalOverlay *openAddAnalysisSheet(QWidget *context, const boost::json::object &capabilities)
{
    auto *card = new DialogCard(10);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *sheet = new AddAnalysisSheet(analysisEntries(capabilities));
    cardLayout->addWidget(sheet);
    auto *overlay = new ModalOverlay(context, card, 620);
    // Leaves at least 12 pixels at each side and 24 above and below: an area of 400 by 800 gives a
    // card of 376 by 700 at (12, 50).
    overlay->setPlacement([](QSize area) {
        const int width = std::min(620, area.width() - 24);
        const int height = std::min(700, area.height() - 48);
        return QRect((area.width() - width) / 2, (area.height() - height) / 2, width, height);
    });
    QObject::connect(sheet, &AddAnalysisSheet::finished, overlay,
        [overlay](bool added) { overlay->finish(added ? 1 : 0); });
    sheet->findChild<QWidget *>(QStringLiteral("panel-add-analysis-ticker"))->setFocus();
    return overlay;
}

QCoro::Task<std::optional<boost::json::array>> showAddAnalysisSheet(
    QWidget *context, boost::json::object capabilities)
{
    ModalOverlay *overlay = openAddAnalysisSheet(context, capabilities);
    // Taken before the wait, because the sheet may be gone once the overlay has answered; the
    // shared pointer keeps the result alive on its own.
    const auto result = overlay->findChild<AddAnalysisSheet *>()->result();
    if (co_await overlay->answer() != 1)
        co_return std::nullopt;
    co_return *result;
}

} // namespace orvex

#include "moc_add_analysis_sheet.cpp"
