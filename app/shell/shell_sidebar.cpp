/*
 * Builds and paints the shell's left column from the page table. The constructor creates the rows
 * once; refresh then applies the gates, the selected page and the account state, and has to run
 * again whenever one of these or the unread count changes. Clicks on rows leave as signals, and a
 * row is marked selected only when refresh says so. Rows and column draw themselves, with geometry
 * worked out from fixed paddings.
 */
#include "app/shell/shell_sidebar.h"

#include "app/core/backend_origin.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/settings/user_avatar.h"
#include "app/shell/display_mode_switch.h"
#include "app/shell/shell_shortcuts.h"
#include "app/ui/brand_mark.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

struct GroupHeading {
    SidebarGroup group;
    const char *heading;
};

// The order here is the order of the groups on screen. The administration entry must stay, since
// the constructor sets _adminHeading from it alone and refresh dereferences that pointer.
constexpr GroupHeading kGroupHeadings[] {
    {SidebarGroup::research, "Your research"},
    {SidebarGroup::markets, "Markets"},
    {SidebarGroup::administration, "Administration"},
};

constexpr int kBadgeHeight = 14;
const TextStyle kBadgeStyle {10, 700, 0, 1.1};

// The logo at 20 by 20 in front of the product name.
class BrandRow : public QWidget {
public:
    BrandRow()
    {
        setObjectName(QStringLiteral("sidebar-brand"));
        setFixedHeight(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // In the 40-pixel row the top is (40 - 20) / 2 = 10, so the logo square spans 10 to 30
        // both ways.
        const QRectF logo(10, (height() - 20) / 2.0, 20, 20);
        const QImage &image = brandMark();
        if (!image.isNull()) {
            // Fits the image into the square without distortion and centres it: an image of 200 by
            // 100 becomes 20 by 10 and is drawn at (10, 15).
            const QSizeF fitted = QSizeF(image.size()).scaled(logo.size(), Qt::KeepAspectRatio);
            painter.drawImage(
                QRectF(logo.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted),
                image);
        }
        painter.setFont(textFont({13, 600, -0.2}));
        painter.setPen(ink());
        // Starts 6 pixels after the logo and ends 10 before the row's right edge: at a width of
        // 183 that is 36 to 173, since 183 - 30 - 16 = 137.
        const QRectF name(logo.right() + 6, 0, width() - logo.right() - 16, height());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(
                QStringLiteral("OrvexTolvin"), Qt::ElideRight, int(name.width())));
    }
};

// `content` inside padding of its own.
QWidget *padded(QWidget *content, const QMargins &padding)
{
    // The box has no parent yet; the layout it is added to gives it one, and until then the caller
    // holds it.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding);
    layout->addWidget(content);
    return box;
}

QWidget *groupHeading(const char *text)
{
    return padded(new StyledText(QString::fromUtf8(text).toUpper(), {10, 600, 0.6}, &muted),
        QMargins(10, 8, 0, 4));
}

} // namespace

QString sidebarBadgeText(qint64 count)
{
    // A count of 0 or less gives an empty string, which the row's painting takes as no badge: 99
    // shows as "99" and 100 as "99+".
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

SidebarItem::SidebarItem(const AppPageInfo &info, QWidget *parent)
    : QAbstractButton(parent),
      _page(info.page),
      _icon(info.icon),
      _shortcut(
          info.shortcut ? shortcutText(info.shortcut->key, info.shortcut->modifiers) : QString())
{
    setObjectName(QStringLiteral("nav-") + info.sidebarId);
    setAccessibleName(objectName());
    setText(QString::fromUtf8(info.label));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
}

void SidebarItem::setSelected(bool selected)
{
    if (_selected != selected) {
        _selected = selected;
        update();
    }
}

void SidebarItem::setBadge(qint64 count)
{
    const QString text = sidebarBadgeText(count);
    // Compares the shown text and not the count, so going from 120 to 130 unread causes no
    // repaint, as both read "99+".
    if (_badge != text) {
        _badge = text;
        update();
    }
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lays out from the left: icon, label, badge, with the shortcut at the right. In a row 183
    // wide the box runs from 6 to 177, the icon from 12 to 28 and the text area from 34 to 173.
    const QRectF box = QRectF(rect()).adjusted(6, 1, -6, -1);
    if (_selected || underMouse()) {
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        painter.fillPath(path, _selected ? faintTeal() : canvas());
    }
    painter.setPen(_selected ? accent() : muted());
    painter.setFont(materialIconFont(16));
    const QRectF iconBox(box.left() + 6, box.top(), 16, box.height());
    painter.drawText(iconBox, Qt::AlignCenter, materialGlyph(_icon));
    QRectF textBox(
        iconBox.right() + 6, box.top(), box.right() - iconBox.right() - 10, box.height());
    if (!_shortcut.isEmpty()) {
        painter.setFont(textFont({10, 500}));
        painter.setPen(muted());
        painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, _shortcut);
        // Takes the shortcut and a gap of 6 off the text area while the shortcut's font is still
        // set for measuring. A shortcut 30 wide moves the right edge from 173 to 137.
        textBox.setRight(textBox.right() - painter.fontMetrics().horizontalAdvance(_shortcut) - 6);
    }
    const QFont badgeFont = textFont(kBadgeStyle);
    // The extra 10 is the pill's padding, 5 on either side of the centred count.
    const qreal badgeWidth
        = _badge.isEmpty() ? 0 : QFontMetricsF(badgeFont).horizontalAdvance(_badge) + 10;
    painter.setFont(textFont({12, _selected ? 600 : 400}));
    painter.setPen(_selected ? accent() : ink());
    // Keeps room for the badge and its gap before the label is cut. With 103 left and a badge 22
    // wide, the label gets 103 - 28 = 75. The floor of 0 covers a text area too narrow for the
    // badge.
    const qreal labelRoom = std::max(0.0, textBox.width() - (badgeWidth ? badgeWidth + 6 : 0));
    const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(labelRoom));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, label);
    if (_badge.isEmpty())
        return;
    // The badge follows the end of the label as drawn, so this must be measured before the badge
    // font is set. A label filling its 75 from 34 puts the badge at 115 to 137, right at the edge
    // of the text area.
    const qreal left = textBox.left() + painter.fontMetrics().horizontalAdvance(label) + 6;
    const QRectF badge(left, box.center().y() - kBadgeHeight / 2.0, badgeWidth, kBadgeHeight);
    QPainterPath pill;
    pill.addRoundedRect(badge, 3, 3);
    painter.fillPath(pill, accent());
    painter.setFont(badgeFont);
    painter.setPen(onAccent());
    painter.drawText(badge, Qt::AlignCenter, _badge);
}

ShellSidebar::ShellSidebar(OrvexApi &api, QWidget *parent) : QWidget(parent), _api(api)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(184);
    auto *column = new QVBoxLayout(this);
    // The right margin of 1 keeps the children off the last pixel column, where paintEvent draws
    // the border line.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    column->addWidget(new BrandRow);

    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    // Items are created without a parent and get one from the layout they are added to. The page
    // is captured by value, so the click handler does not depend on the table entry. _items keeps
    // the order of creation, which showDisplayRow relies on.
    const auto add = [&](const AppPageInfo &info) {
        auto *item = new SidebarItem(info);
        connect(item, &QAbstractButton::clicked, this,
            [this, page = info.page] { Q_EMIT pageChosen(page); });
        _items.append(item);
        return item;
    };
    for (const GroupHeading &group : kGroupHeadings) {
        QWidget *heading = groupHeading(group.heading);
        items->addWidget(heading);
        if (group.group == SidebarGroup::administration)
            _adminHeading = heading;
        for (const AppPageInfo &info : appPages()) {
            if (info.group == group.group)
                items->addWidget(add(info));
        }
    }
    // Takes up the spare height so that a short list stays at the top instead of spreading its
    // rows.
    items->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // These rows go into the outer column, below the scroll area, so they stay in view while the
    // groups scroll. They are added last, which makes the final one _items.back().
    for (const AppPageInfo &info : appPages()) {
        if (info.group == SidebarGroup::foot)
            column->addWidget(add(info));
    }

    if (!isProductionOrigin(api.origin())) {
        auto *host
            = padded(new StyledText(QStringLiteral("● ") + api.origin().host(), {11}, &muted),
                QMargins(10, 6, 10, 6));
        host->setObjectName(QStringLiteral("sidebar-dev-host"));
        column->addWidget(host);
    }

    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // The widget merely reserves the pixel row: paintEvent finds it by this name and draws the
    // line at its position.
    divider->setObjectName(QStringLiteral("sidebar-divider"));
    column->addWidget(divider);
    auto *account = new QWidget;
    _account = account;
    account->setObjectName(QStringLiteral("sidebar-account"));
    auto *row = new QHBoxLayout(account);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    // The account row is a plain widget without a clicked signal, so eventFilter turns a mouse
    // release on it into one.
    account->installEventFilter(this);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Both texts are empty, and there is no avatar, until the first refresh.
    _accountName = new StyledText({}, {12, 500}, &ink);
    _accountHint = new StyledText({}, {11}, &muted);
    texts->addWidget(_accountName);
    texts->addWidget(_accountHint);
    row->addLayout(texts, 1);
    _signOut = new KitIconButton(0xE879, &muted);
    _signOut->setObjectName(QStringLiteral("sidebar-sign-out"));
    _signOut->setToolTip(QStringLiteral("Sign out"));
    connect(_signOut, &QAbstractButton::clicked, this, &ShellSidebar::signOutRequested);
    row->addWidget(_signOut);
    column->addWidget(account);
}

void ShellSidebar::showDisplayRow(DisplayController &display)
{
    // The first call builds the row; later calls change nothing, even with another controller.
    if (_displayRow)
        return;
    _displayRow = new QWidget;
    _displayRow->setObjectName(QStringLiteral("sidebar-display"));
    _displayRow->setMinimumHeight(24);
    auto *row = new QHBoxLayout(_displayRow);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(new StyledText(QStringLiteral("Display"), {11}, &muted));
    row->addWidget(new DisplayModeSwitch(display), 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    // The cast relies on the constructor's QVBoxLayout. The last item must sit directly in this
    // column: for one inside the scroll list indexOf would return -1, and the row would land at
    // index 0, above the brand.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Right under the Settings item.
    column->insertWidget(column->indexOf(_items.back()) + 1, _displayRow);
}

void ShellSidebar::refresh(const PageGates &gates, AppPage selected, bool signingOut)
{
    for (SidebarItem *item : _items) {
        item->setVisible(allows(gates, item->page()));
        item->setSelected(item->page() == selected);
        // Pages without this badge kind are left alone, so their badge text stays empty.
        if (pageInfo(item->page()).badge == SidebarBadge::unreadNews)
            item->setBadge(_api.unreadNewsCount());
    }
    _adminHeading->setVisible(gates.admin);
    const auto user = _api.user();
    // The name may be absent or not a string, and as_string may be called only on a string. Such
    // an account shows an empty name, while no account at all shows "Not signed in".
    const json::Value *name = user ? json::find(*user, "name") : nullptr;
    _accountName->setText(!user         ? QStringLiteral("Not signed in")
            : name && name->is_string() ? json::toQString(name->as_string())
                                        : QString());
    _accountHint->setText(user ? QStringLiteral("Preferences") : QStringLiteral("Mac prototype"));
    _account->setToolTip(user ? QStringLiteral("Preferences") : QString());
    _account->setCursor(user ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const json::Value *picture = user ? json::find(*user, "picture") : nullptr;
    const QString pictureUrl
        = picture && picture->is_string() ? json::toQString(picture->as_string()) : QString();
    // The prefix separates a signed-in account without a picture ("in:") from the signed-out state
    // ("out:"), so signing out rebuilds the avatar although the address is empty both times.
    const QString avatarKey = (user ? QStringLiteral("in:") : QStringLiteral("out:")) + pictureUrl;
    if (!_avatar || avatarKey != _avatarKey) {
        // Deleting the widget also takes it out of the row's layout, so the new avatar goes in at
        // index 0, ahead of the texts. On the first refresh the pointer is null and the delete
        // does nothing.
        delete _avatar;
        _avatar = new UserAvatar(pictureUrl, user != nullptr, 14);
        _avatarKey = avatarKey;
        static_cast<QHBoxLayout *>(_account->layout())->insertWidget(0, _avatar);
    }
    _signOut->setVisible(user != nullptr);
    // Disabled while a sign-out is running, so that a second click cannot ask for another.
    _signOut->setEnabled(!signingOut);
}

bool ShellSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested first because the casts to QMouseEvent are valid only for mouse
    // events. A press that is dragged off the row and released outside does not count, and without
    // a user the event passes on as usual.
    if (watched == _account && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && _account->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())
        && _api.user()) {
        Q_EMIT preferencesRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShellSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), paper());
    // The border takes the last pixel column; the rule over the account row stops one pixel short
    // of it, so the two meet without overlapping.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), line());
    // The rule over the account row.
    if (const QWidget *divider = findChild<QWidget *>(QStringLiteral("sidebar-divider")))
        painter.fillRect(QRect(0, divider->y(), width() - 1, 1), line());
}

} // namespace orvex

#include "moc_shell_sidebar.cpp"
