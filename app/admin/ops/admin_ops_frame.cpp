/*
 * Supplies the page frame and the small self-painted widgets of the operations pages. A page keeps
 * its heading and swaps the body below it; attach() ties it to a controller, whose change signal
 * runs the page's refresh, which can then set a new body. adminLoadedBody picks between failure,
 * spinner and content for such a body. Notices, badges and cells fetch their painted colours anew
 * on each paint.
 */
#include "app/admin/ops/admin_ops_frame.h"

#include "app/admin/admin_scope.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/ui/material_icons.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kCellText {12.5, 400};
const TextStyle kBadgeText {12, 600};

QFont cellFont(bool mono)
{
    if (!mono)
        return textFont(kCellText);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system font brings its own size, which would otherwise decide how large fixed-pitch
    // cells are.
    font.setPixelSize(12);
    return font;
}

// A rounded box filled with `tone` at 8 % and outlined with it at 35 %.
void paintToneBox(QPainter &painter, const QRectF &box, const QColor &tone, qreal radius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tone;
    fill.setAlphaF(0.08);
    QColor edge = tone;
    edge.setAlphaF(0.35);
    QPainterPath shape;
    // Half a pixel inwards puts the 1 px outline on whole pixels inside the box; on the edge
    // itself, half of it would be clipped.
    shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}

void paintGlyph(QPainter &painter, const QRectF &box, char32_t glyph, const QColor &color)
{
    // The box height sets the glyph size, so callers scale an icon through its box.
    painter.setFont(materialIconFont(box.height()));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, materialGlyph(glyph));
}

} // namespace

AdminOpsPage::AdminOpsPage(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(12, 12, 12, 12);
    _column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    _title = new StyledText(title, {15, 600, -0.4}, &ink);
    _title->setObjectName(QStringLiteral("admin-page-title"));
    _subtitle = new StyledText(subtitle, {13, 400}, &muted);
    _subtitle->setObjectName(QStringLiteral("admin-page-subtitle"));
    words->addWidget(_title);
    words->addWidget(_subtitle);
    head->addLayout(words, 1);
    _actions = new QHBoxLayout;
    _actions->setSpacing(0);
    head->addLayout(_actions);
    head->setAlignment(_actions, Qt::AlignTop);
    _column->addLayout(head);
    _column->addSpacing(16);
    // An empty widget holds the place, and its stretch, until setBody() brings the real body.
    _body = new QWidget;
    _column->addWidget(_body, 1);
}

void AdminOpsPage::setTitle(const QString &title)
{
    _title->setText(title);
}

void AdminOpsPage::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
}

void AdminOpsPage::addAction(QWidget *action)
{
    _actions->addWidget(action, 0, Qt::AlignTop);
}

// The old body is deleted at once, so pointers into it are dead after this call, and `body` has to
// be a different widget from the one held.
void AdminOpsPage::setBody(QWidget *body)
{
    if (_body) {
        // replaceWidget keeps the position and stretch but hands back the old layout item, which
        // the caller owns; the old widget has to be deleted separately.
        delete _column->replaceWidget(_body, body);
        delete _body;
    } else {
        // `_body` turns null by itself when the body was destroyed elsewhere. There is then
        // nothing to replace, and the new one goes to the end of the column.
        _column->addWidget(body, 1);
    }
    _body = body;
}

AdminRefreshButton *AdminOpsPage::attach(
    AdminOpsController *controller, std::function<void()> refresh)
{
    auto *button = new AdminRefreshButton;
    addAction(button);
    // clicked() carries a checked flag. reloadLoudly() takes no argument, so the flag can't end up
    // as `quiet`.
    connect(button, &QAbstractButton::clicked, controller, &AdminOpsController::reloadLoudly);
    // Set before the first load, so that a load failing at once is reported too. A controller has
    // one such hook, and attaching another page replaces it. The hook holds the page's bare
    // pointer, so the controller must not report failures after the page is gone.
    controller->onLoadFailure
        = [this](std::exception_ptr failure) { AdminScope::reportFrom(this, failure); };
    // A change emitted inside this call does not reach `refresh`, which is connected only
    // afterwards; later changes do.
    controller->reload();
    // The page refreshes itself once the button is in its hands.
    connect(controller, &AdminOpsController::changed, this, std::move(refresh));
    return button;
}

QWidget *adminScrollColumn(const QString &key, QVBoxLayout **column)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    *column = new QVBoxLayout(list);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(16);
    // setWidget turns on background filling for the widget, so switching it off has to come after
    // this call.
    scroll->setWidget(list);
    // The page's canvas shows through, as on the other admin pages.
    list->setAutoFillBackground(false);
    return scroll;
}

QWidget *adminPanel(const QString &title, QWidget *child)
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new StyledText(title, {14, 600}, &ink));
    column->addWidget(child, 1);
    return panel;
}

AdminNotice::AdminNotice(
    const QString &message, bool error, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), _message(message), _error(error)
{
    auto *row = new QHBoxLayout(this);
    // Leaves room for the icon that paintEvent draws: 14 px before it, 16 for it and 10 after, so
    // the text starts at 40.
    row->setContentsMargins(14 + 16 + 10, 10, 6, 10);
    row->setSpacing(6);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("admin-notice-text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(textFont({13, 400}));
    QPalette colors = text->palette();
    colors.setColor(QPalette::WindowText, ink());
    text->setPalette(colors);
    row->addWidget(text, 1, Qt::AlignTop);
    auto *dismiss = new KitIconButton(0xE5CD, &muted);
    dismiss->setObjectName(QStringLiteral("admin-notice-dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    // The notice does not remove itself; `onDismiss` has to do that. An empty callback is allowed
    // and makes the click do nothing.
    connect(dismiss, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        if (onDismiss)
            onDismiss();
    });
    row->addWidget(dismiss, 0, Qt::AlignTop);
}

void AdminNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor tone = _error ? negative() : positive();
    paintToneBox(painter, rect(), tone, 4);
    // Pinned to the top, so the icon stays beside the first line when the text wraps.
    paintGlyph(painter, QRectF(14, 12, 16, 16), _error ? 0xE000 : 0xE86C, tone);
}

AdminStaleBadge::AdminStaleBadge(const QString &text, QWidget *parent)
    : QWidget(parent), _text(text)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize AdminStaleBadge::sizeHint() const
{
    const QFontMetricsF metrics(textFont(kBadgeText));
    // Left to right: 9 px edge, 14 icon, 6 gap, the text, 9 edge. A text 100 px wide asks for 138.
    // paintEvent uses the same numbers, so change both together.
    return {int(std::ceil(9 + 14 + 6 + metrics.horizontalAdvance(_text) + 9)),
        int(std::ceil(std::max<qreal>(14, metrics.height()) + 10))};
}

void AdminStaleBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintToneBox(painter, rect(), negative(), 5);
    const qreal middle = height() / 2.0;
    paintGlyph(painter, QRectF(9, middle - 7, 14, 14), 0xE002, negative());
    // No pen is set for the text: it keeps the negative colour that paintGlyph left in the
    // painter.
    painter.setFont(textFont(kBadgeText));
    // The text starts at 29 = 9 + 14 + 6. In a badge narrower than 38 px the width stops at 0
    // instead of going negative.
    const QRectF textBox(29, 0, std::max(0, width() - 29 - 9), height());
    const QString shown
        = QFontMetricsF(painter.font()).elidedText(_text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

AdminRefreshButton::AdminRefreshButton(QWidget *parent)
    : KitButton(KitButton::Kind::outlined, QStringLiteral("Refresh"), parent)
{
    setObjectName(QStringLiteral("admin-refresh"));
    setGlyph(0xE5D5, 16);
}

void AdminRefreshButton::setBusyState(bool busy)
{
    setEnabled(!busy);
}

AdminCell::AdminCell(const QString &text, ColorGetter color, bool mono, QWidget *parent)
    : QWidget(parent), _text(text), _color(color)
{
    // Measuring and painting both read font(), so the hint matches what is drawn.
    setFont(cellFont(mono));
    // As wide as its text, so that the table places it by the column's alignment.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
}

QSize AdminCell::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, since a width of 41 for a text of 41.2 px would already cut it with an ellipsis.
    return {int(std::ceil(metrics.horizontalAdvance(_text))), int(std::ceil(metrics.height()))};
}

void AdminCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(_color());
    const QString shown = QFontMetricsF(font()).elidedText(_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QWidget *adminCell(const QString &text, ColorGetter color, bool mono)
{
    return new AdminCell(text, color, mono);
}

QWidget *adminSpinner(const QString &key)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new ProgressRing(20, 2, &accent), 0, Qt::AlignCenter);
    return box;
}

QWidget *adminLoadedBody(const std::optional<QString> &error, bool hasData,
    std::function<void()> retry, const QString &loadingKey,
    const std::function<QWidget *()> &content)
{
    // An error wins even when earlier data is still held. `content` runs only with data present,
    // so it may read the data without checking.
    if (error)
        return new FailurePanel(*error, std::move(retry));
    if (!hasData)
        return adminSpinner(loadingKey);
    return content();
}

} // namespace orvex

#include "moc_admin_ops_frame.cpp"
