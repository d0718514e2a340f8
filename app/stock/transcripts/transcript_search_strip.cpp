/*
 * Builds a search field with a trailing group of counter, step buttons and clear button, and turns
 * typing, clicks and Enter into signals. It does no searching and holds no query of its own: the
 * owner listens to the signals and reports the result through showCount. That call alone decides
 * whether the trailing group is visible, what the counter says and whether the step buttons can be
 * pressed.
 */
#include "app/stock/transcripts/transcript_search_strip.h"

#include "app/stock/page/stock_icons.h"
#include "app/stock/transcripts/transcript_chip.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/search_field.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace orvex {

namespace {

// A bare glyph button; disabled it fades to muted at 30 %.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(char32_t glyph, qreal glyphSize, ColorGetter color)
        : _glyph(glyph), _glyphSize(glyphSize), _color(color)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is a function asked at each paint, so a repaint after a change of display
        // mode picks up the new colour.
        QColor color = isEnabled() ? _color() : muted();
        if (!isEnabled())
            color.setAlphaF(0.3f);
        painter.setPen(color);
        painter.setFont(materialIconFont(_glyphSize));
        painter.drawText(rect(), Qt::AlignCenter, materialGlyph(stockIcon(_glyph)));
    }

private:
    char32_t _glyph;
    qreal _glyphSize;
    ColorGetter _color;
};

QAbstractButton *stripButton(const QString &key, char32_t icon, qreal glyphSize, ColorGetter color,
    const QString &tooltip, int size)
{
    // Created without a parent; adding the button to the row's layout makes the widget that
    // carries the layout its parent and owner.
    auto *button = new GlyphButton(icon, glyphSize, color);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setFixedSize(size, size);
    return button;
}

} // namespace

TranscriptSearchStrip::TranscriptSearchStrip(QWidget *parent)
    : QWidget(parent),
      _trail(new QWidget),
      _counter(new FramedChip(QString(), 10, {6, 2, 6, 2}, 4,
          {.fill = &paper, .border = &line, .text = &muted, .weight = 600},
          {.fill = &faintTeal,
              .border = &accent,
              .borderOpacity = 0.2,
              .text = &accent,
              .weight = 600}))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *field = new SearchField({.height = 34, .iconSize = 16, .radius = 6, .text = {12, 400}});
    outer->addWidget(field);
    _edit = field->edit();
    _edit->setObjectName(QStringLiteral("transcript-search-input"));
    _edit->setPlaceholderText(
        QStringLiteral("Search transcript text (e.g. revenue, margins, guidance)..."));
    // The filter sees key presses before the field does, which lets eventFilter keep Enter to
    // itself.
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::textChanged, this, &TranscriptSearchStrip::textChanged);

    _counter->setObjectName(QStringLiteral("transcript-search-counter"));
    // The counter is for reading only, so mouse events pass through to what lies beneath it.
    _counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    _previous = stripButton(QStringLiteral("transcript-search-prev-button"), 0xF82E, 16, &ink,
        QStringLiteral("Previous match (Shift+Enter)"), 22);
    _next = stripButton(QStringLiteral("transcript-search-next-button"), 0xF82B, 16, &ink,
        QStringLiteral("Next match (Enter)"), 22);
    auto *clear = stripButton(QStringLiteral("transcript-search-clear-button"), 0xF645, 14, &muted,
        QStringLiteral("Clear search"), 20);
    connect(_previous, &QAbstractButton::clicked, this, &TranscriptSearchStrip::previousRequested);
    connect(_next, &QAbstractButton::clicked, this, &TranscriptSearchStrip::nextRequested);
    // Clearing the field emits textChanged with an empty text, just as deleting by hand does. The
    // trailing group stays until showCount is called with an empty query.
    connect(clear, &QAbstractButton::clicked, _edit, &QLineEdit::clear);

    auto *row = new QHBoxLayout(_trail);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_counter);
    row->addSpacing(4);
    row->addWidget(_previous);
    row->addWidget(_next);
    row->addSpacing(2);
    row->addWidget(clear);
    field->addTrailing(_trail);
    _trail->hide();
}

// A query without hits keeps the group visible with "0 of 0" and both step buttons disabled, so
// that it can still be cleared. Position 2 with count 7 reads "2 of 7"; the position is shown as
// given and counts from 1.
void TranscriptSearchStrip::showCount(const QString &query, int position, int count)
{
    _trail->setVisible(!query.isEmpty());
    _counter->setActive(count > 0);
    _counter->setCaption(
        count > 0 ? QStringLiteral("%1 of %2").arg(position).arg(count) : QStringLiteral("0 of 0"));
    _previous->setEnabled(count > 0);
    _next->setEnabled(count > 0);
}

bool TranscriptSearchStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. The signals are sent
        // even while the step buttons are disabled, so a receiver has to cope with a request when
        // there are no hits.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers().testFlag(Qt::ShiftModifier))
                emit previousRequested();
            else
                emit nextRequested();
            // The key press ends here and does not reach the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex

#include "moc_transcript_search_strip.cpp"
