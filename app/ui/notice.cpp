/*
 * Builds inline message boxes and centred placeholder panels out of icons, styled text and
 * buttons. The layout is set up once in the constructors; afterwards Notice paints its own box and
 * asks the palette for the colours each time. FailurePanel is an EmptyState with a fixed icon and
 * title, whose action comes from retryButton(). Text and icon colours are passed as getter
 * functions and not as values, so that they can follow a palette switch.
 */
#include "app/ui/notice.h"

#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/plain_scroll_area.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {
QColor defaultText()
{
    return ink();
}
} // namespace

Notice::Notice(const QString &message, NoticeTone tone, char32_t icon,
    std::optional<NoticeAction> action, QWidget *parent)
    : QWidget(parent), _tone(tone)
{
    const bool error = tone == NoticeTone::error;
    // The box is at least 24 px high, and the Minimum policy keeps a layout from pressing it below
    // the height its content asks for.
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(0);
    // An icon of 0 means none was given, and the tone then chooses the glyph.
    row->addWidget(new IconGlyph(icon ? icon : (error ? 0xF712 : 0xF815), 14,
                       error ? &negative : &warningAmber),
        0, Qt::AlignVCenter);
    row->addSpacing(6);
    auto *text = new StyledText(message, {11.5, 400}, error ? &negative : &defaultText);
    text->setObjectName(QStringLiteral("notice-message"));
    text->setMaxLines(6);
    text->setContentsMargins(0, 2, 0, 2);
    row->addWidget(text, 1, Qt::AlignVCenter);
    if (action) {
        row->addSpacing(4);
        auto *button = new KitButton(KitButton::Kind::text, action->label);
        button->setObjectName(action->key);
        button->setFixedButtonHeight(20);
        if (error)
            button->setForeground(&negative);
        button->setEnabled(action->enabled);
        // The handler is copied into the connection. An empty one is not connected, because
        // calling an empty std::function throws.
        if (action->enabled && action->onPressed)
            connect(button, &QAbstractButton::clicked, this, action->onPressed);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
}

void Notice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool error = _tone == NoticeTone::error;
    paintBox(painter, QRectF(rect()), error ? errorSurface() : warningSurface(),
        error ? errorBorder() : warningBorder(), 3);
}

EmptyState::EmptyState(
    char32_t icon, const QString &title, const QString &message, QWidget *action, QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("empty-state-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which centres the block; when
    // there is none to spare they take no room.
    column->addStretch(1);
    column->addWidget(new IconGlyph(icon, 28, &accent), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *titleText = new StyledText(title, {15, 600}, &ink);
    titleText->setObjectName(QStringLiteral("empty-state-title"));
    titleText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(titleText);
    column->addSpacing(4);
    auto *messageText = new StyledText(message, {12, 400, 0, 1.5}, &muted);
    messageText->setObjectName(QStringLiteral("empty-state-message"));
    messageText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageText->setMaxLines(12);
    // With the 24 px margins on both sides, the message can reach this limit only from a width of
    // 408 px.
    messageText->setMaximumWidth(360);
    // Centred between stretches rather than by alignment: an aligned item is not given the
    // height its wrapped lines need.
    auto *messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(messageText);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    if (action) {
        column->addSpacing(12);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainScrollArea(content));
}

namespace {

// Wraps the callback, so a click with an empty `retry` does nothing instead of throwing. The
// callback lives in the connection and goes with the button.
QWidget *retryButton(std::function<void()> retry)
{
    auto *button = new KitButton(KitButton::Kind::outlined, QStringLiteral("Try again"));
    button->setObjectName(QStringLiteral("failure-retry-btn"));
    button->setGlyph(0xE514, 14);
    QObject::connect(button, &QAbstractButton::clicked, button, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    return button;
}

} // namespace

// retryButton() runs before the base constructor, which takes the button over as its action. A
// click only calls `retry`; the panel does not change itself.
FailurePanel::FailurePanel(const QString &errorText, std::function<void()> retry, QWidget *parent)
    : EmptyState(0xEF61, QStringLiteral("Unable to load data"), errorText,
        retryButton(std::move(retry)), parent)
{
}

} // namespace orvex

#include "moc_notice.cpp"
