/*
 * Paints single table values, opens a popover with their source details, and draws a notice of
 * data terms. PanelDataCell works out its look once, in its constructor, and both its size hint
 * and its painting read that look. A click passes the cell, its column and its screen rectangle to
 * showPanelCellDetails, which creates a PanelCellPopover. The popover builds its content, places
 * itself by the anchor and then shows; it places itself again on each resize and deletes itself
 * when it closes. PanelFinraNotice stands apart and shares only the link button helper.
 */
#include "app/panels/tables/panel_data_cell.h"

#include "app/core/external_opener.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/popover_shadow.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

QColor toneColor(PanelCellLook::Tone tone)
{
    // There is no default label, so a compiler can warn when a new tone is not handled. Ink falls
    // out to the final return.
    switch (tone) {
    case PanelCellLook::Tone::muted:
        return muted();
    case PanelCellLook::Tone::positive:
        return positive();
    case PanelCellLook::Tone::negative:
        return negative();
    case PanelCellLook::Tone::ink:
        break;
    }
    return ink();
}

// The UI font's digits are all one width, so numbers line up without a font feature.
QFont cellFont(const PanelCellLook &look, qreal size)
{
    // Measuring and painting both take their font from here; if they differed, text could be cut
    // although the size hint had made room for it.
    return textFont({.size = size, .italic = look.italic});
}

KitButton *linkButton(const QString &label, qreal size, QWidget *parent)
{
    auto *button = new KitButton(KitButton::Kind::text, label, parent);
    button->setForeground(accent);
    button->setFont(textFont({.size = size}));
    return button;
}

} // namespace

void paintPanelCell(
    QPainter &painter, const QRect &rect, const PanelCellLook &look, bool numeric, qreal textSize)
{
    // Ten pixels stay free on each side, so a cell 100 wide has 80 for its text, and longer text
    // ends in an ellipsis. The size hint counts on the same inset.
    const QRect inner = rect.adjusted(10, 0, -10, 0);
    const QFont font = cellFont(look, textSize);
    painter.setFont(font);
    painter.setPen(toneColor(look.tone));
    const QString text = QFontMetrics(font).elidedText(look.text, Qt::ElideRight, inner.width());
    painter.drawText(inner, Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft), text);
}

// The look is built from the members _cell and _column, since the parameters of those names have
// been moved from by then. This relies on the class declaring both before _look. The sign colours
// and recipe are used only here and not kept, so a changed value needs a new widget.
PanelDataCell::PanelDataCell(std::optional<PanelTableCell> cell, PanelTableColumn column,
    TableSignColors signColors, std::optional<TableColumnRecipe> recipe, bool numeric,
    qreal textSize, PanelExternalOpener openExternal, QWidget *parent)
    : QWidget(parent),
      _cell(std::move(cell)),
      _column(std::move(column)),
      _look(panelCellLook(
          _cell ? &*_cell : nullptr, _column, signColors, recipe ? &*recipe : nullptr)),
      _numeric(numeric),
      _textSize(textSize),
      _openExternal(std::move(openExternal))
{
    setToolTip(_look.tooltip);
    setAccessibleName(_look.accessibleName);
    setCursor(Qt::PointingHandCursor);
}

QSize PanelDataCell::sizeHint() const
{
    const QFontMetrics metrics(cellFont(_look, _textSize));
    // The 21 is the two 10-pixel insets of paintPanelCell plus one spare pixel: text 60 wide asks
    // for 81 and is then painted into 61, so it is not elided.
    return {metrics.horizontalAdvance(_look.text) + 21, 30};
}

void PanelDataCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPanelCell(painter, rect(), _look, _numeric, _textSize);
}

void PanelDataCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the cell cancels the click.
    if (rect().contains(event->position().toPoint()))
        showPanelCellDetails(this, QRect(mapToGlobal(QPoint(0, 0)), size()),
            _cell ? &*_cell : nullptr, _column, _openExternal);
}

// The cell and column are read only during construction, and what the link needs is copied, so the
// popover can outlive the widget data it was opened from. A null cell is accepted and gets no
// link.
PanelCellPopover::PanelCellPopover(QWidget *context, const QRect &anchor,
    const PanelTableCell *cell, const PanelTableColumn &column, PanelExternalOpener openExternal)
    : WindowLayer(context), _card(new QScrollArea(this)), _anchor(anchor)
{
    setAccessibleName(QStringLiteral("Close source details"));
    auto *scroll = static_cast<QScrollArea *>(_card);
    scroll->setObjectName(QStringLiteral("panel-cell-details"));
    scroll->setAccessibleName(QStringLiteral("panel-cell-details"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content has no parent until setWidget hands it to the scroll area.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(3);
    auto *title = new StyledText(panelCellDetailsTitle(cell), {.size = 13, .weight = 700}, ink);
    stack->addWidget(title);
    const QStringList lines = panelCellDetailLines(cell, column);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *line = new StyledText(
            lines[i], {.size = 12.5, .weight = i == 0 ? 600 : 400, .lineHeight = 1.35}, ink);
        line->setMaxLines(6);
        stack->addWidget(line);
    }
    // No button is made when the cell is null or its address is not one publicSourceUrl accepts.
    if (const std::optional<QUrl> url = publicSourceUrl(cell ? cell->url : std::nullopt)) {
        KitButton *open = linkButton(QStringLiteral("Open source ↗"), 12.5, content);
        open->setObjectName(QStringLiteral("panel-cell-open-source"));
        open->setFixedButtonHeight(28);
        const QString address = url->toString(QUrl::FullyEncoded);
        // The opener may be an empty function, in which case the click just closes the popover.
        // Deletion is deferred because the button sending this signal is a child of the popover.
        connect(open, &QAbstractButton::clicked, this, [this, openExternal, address] {
            if (openExternal)
                openExternal(address);
            deleteLater();
        });
        stack->addWidget(open, 0, Qt::AlignLeft);
    }
    scroll->setWidget(content);
    // In the last selector the first QWidget is the scroll area's viewport and the second is the
    // content; making the content transparent lets the card's background show through.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#panel-cell-details { background: %1; border: 1px solid %2; border-radius: "
        "4px; }"
        " QScrollArea#panel-cell-details > QWidget > QWidget { background: transparent; }")
                              .arg(surface().name(), lineStrong().name()));
    addPopoverShadow(scroll);
    // Placing needs the content already set in the scroll area, and comes before show so the card
    // does not appear elsewhere first. The focus at the end lets keyPressEvent see Escape.
    place();
    show();
    raise();
    setFocus();
}

void PanelCellPopover::place()
{
    // The card takes the full width allowed, and its height follows from wrapping the content at
    // that width.
    const QSize limit = panelCellDetailsMaxSize(size());
    const int width = limit.width();
    QWidget *content = static_cast<QScrollArea *>(_card)->widget();
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    // The 2 covers the one-pixel border above and below: content 200 high gives a card of 202
    // unless the limit is lower, and then it scrolls.
    const int height = std::min(limit.height(), wanted + 2);
    // The anchor is kept in global coordinates and mapped afresh each time, as the popover's own
    // origin may have moved since.
    const QRect anchor(mapFromGlobal(_anchor.topLeft()), _anchor.size());
    const DisclosurePosition at
        = tableDisclosurePosition(QRectF(anchor), QSizeF(width, height), QSizeF(size()));
    _card->setGeometry(int(at.left), int(at.top), width, height);
}

void PanelCellPopover::resizeEvent(QResizeEvent *event)
{
    WindowLayer::resizeEvent(event);
    place();
}

void PanelCellPopover::mousePressEvent(QMouseEvent *event)
{
    // A press that the card's children ignore can travel up to this handler, so the card's area is
    // tested before closing.
    if (!_card->geometry().contains(event->position().toPoint()))
        deleteLater();
}

void PanelCellPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        deleteLater();
        return;
    }
    WindowLayer::keyPressEvent(event);
}

PanelCellPopover *showPanelCellDetails(QWidget *context, const QRect &anchor,
    const PanelTableCell *cell, const PanelTableColumn &column, PanelExternalOpener openExternal)
{
    // The caller need not delete the result. The popover may delete itself at any later turn of
    // the event loop, so a pointer that is kept should be a QPointer.
    return new PanelCellPopover(context, anchor, cell, column, std::move(openExternal));
}

PanelFinraNotice::PanelFinraNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panel-finra-notice"));
    setAccessibleName(QStringLiteral("FINRA data terms"));
    auto *outer = new QVBoxLayout(this);
    // These margins exceed the insets of the painted box by 9.5 on each side, such as 26 - 16.5
    // and 22 - 12.5, so the text stays inside the frame. Change them together with paintEvent.
    outer->setContentsMargins(26, 14, 26, 22);
    outer->setSpacing(4);
    for (const QString &paragraph :
        {QStringLiteral("Source: FINRA Equity Short Interest. No incremental fee for FINRA data. "
                        "Permitted non-commercial personal/professional end-user use; no further "
                        "redistribution."),
            QStringLiteral("By using these data, you agree to the FINRA API Terms and the FINRA "
                           "Equity Data Specific Terms. Positions are reported twice monthly and "
                           "generally published seven business days after settlement. Revised "
                           "facts are not point-in-time history. Daily short-sale volume is a "
                           "different measure.")}) {
        auto *text = new StyledText(paragraph, {.size = 11.5, .lineHeight = 1.4}, muted, this);
        text->setMaxLines(8);
        outer->addWidget(text);
    }
    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    // FINRA's own pages, fixed here: they open without a confirmation.
    const std::array<std::pair<const char *, const char *>, 4> pages {{
        {"FINRA Equity Short Interest",
            "https://www.finra.org/finra-data/browse-catalog/equity-short-interest"},
        {"FINRA API Terms", "https://developer.finra.org/finra-api-terms-service"},
        {"Equity Data Terms", "https://developer.finra.org/specific-terms-equity-data"},
        {"Release calendar",
            "https://www.finra.org/filing-reporting/regulatory-filing-systems/short-interest"},
    }};
    for (const auto &[label, address] : pages) {
        KitButton *link = linkButton(QString::fromUtf8(label) + QStringLiteral(" ↗"), 11.5, this);
        link->setFixedButtonHeight(24);
        // The capture builds its own QString, since the loop's names are gone by the time of a
        // click.
        connect(link, &QAbstractButton::clicked, this,
            [url = QString::fromLatin1(address)] { ExternalOpener::open(url); });
        links->addWidget(link);
    }
    // The stretch takes the spare width, keeping the links together at the left.
    links->addStretch();
    outer->addLayout(links);
}

void PanelFinraNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(16.5, 4.5, -16.5, -12.5);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(macSurface());
    painter.drawRoundedRect(box, 4, 4);
}

} // namespace orvex

#include "moc_panel_data_cell.cpp"
