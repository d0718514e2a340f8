/*
 * Draws a round avatar that shows a picture or falls back to a glyph. The constructor decides once
 * whether there is a picture to watch; painting then checks on each repaint whether that picture
 * has loaded.
 */
#include "app/settings/user_avatar.h"

#include "app/core/cached_network_image.h"
#include "app/ui/material_icons.h"
#include "app/ui/network_image.h"
#include "app/ui/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace orvex {

namespace {

constexpr char32_t kSignedInGlyph = 0xE7FD; // person
constexpr char32_t kSignedOutGlyph = 0xE853; // account_circle

} // namespace

// The widget is a fixed square of twice the radius, so 20 gives 40 × 40.
UserAvatar::UserAvatar(const QString &pictureUrl, bool signedIn, int radius, QWidget *parent)
    : QWidget(parent), _signedIn(signedIn), _radius(radius)
{
    setObjectName(QStringLiteral("user-avatar"));
    setFixedSize(radius * 2, radius * 2);
    // Without a sign-in or a usable address `_picture` stays null, which painting takes as glyph
    // only.
    if (signedIn && usable(pictureUrl)) {
        _picture = new NetworkImageWatch(this);
        // Connected before the watch starts, so a change signalled during that call still
        // repaints.
        connect(_picture, &NetworkImageWatch::changed, this, qOverload<>(&QWidget::update));
        _picture->watch(CachedNetworkImage(pictureUrl));
    }
}

bool UserAvatar::usable(const QString &address)
{
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void UserAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.fillPath(circle, faintTeal());
    // Until the picture has loaded, the glyph below stands in for it.
    if (_picture && _picture->stage() == NetworkImageWatch::Stage::loaded) {
        painter.setClipPath(circle);
        painter.drawImage(QRectF(rect()), _picture->picture());
        return;
    }
    painter.setFont(materialIconFont(1.1 * _radius));
    painter.setPen(accent());
    painter.drawText(
        rect(), Qt::AlignCenter, materialGlyph(_signedIn ? kSignedInGlyph : kSignedOutGlyph));
}

} // namespace orvex

#include "moc_user_avatar.cpp"
