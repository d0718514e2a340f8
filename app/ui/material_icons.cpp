#include "app/ui/material_icons.h"

#include <QFontDatabase>
#include <QHash>

namespace orvex {

namespace {

const QString kFamily = QStringLiteral("Material Icons");
const QString kFontFile = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// Framework code point -> code point of the same icon in the installed font.
const QHash<char32_t, char32_t> &codePointMap()
{
    static const QHash<char32_t, char32_t> map {
        {0xE092, 0xE5C4}, // arrow_back
        {0xE098, 0xE5C5}, // arrow_drop_down
        {0xE163, 0xE061}, // circle
        {0xE246, 0xE889}, // older news: history
        {0xE3B1, 0xE897}, // lock
        {0xE45C, 0xE89E}, // open_in_new
        {0xE514, 0xE5D5}, // refresh
        {0xEE53, 0xE8B8}, // blog admin: settings
        {0xEE82, 0xE149}, // archive
        {0xEE93, 0xE873}, // blog picture: description
        {0xEEA9, 0xE65F}, // generate: auto_awesome
        {0xEEAF, 0xE873}, // no blog articles: description
        {0xEF61, 0xE2C1}, // cloud_off
        {0xF02F, 0xE878}, // upcoming: event
        {0xF045, 0xE85C}, // analyst rating changes: assessment
        {0xF236, 0xE7F6}, // alerts not set up: notifications_off
        {0xF04E, 0xE86D}, // news: chrome_reader_mode
        {0xF134, 0xE149}, // archived: archive
        {0xF196, 0xE898}, // lock_open
        {0xF1B5, 0xE0BE}, // no briefings, subscribe: email
        {0xF353, 0xE54E}, // on sale: local_offer
        {0xF51F, 0xE90E}, // congress trades: gavel
        {0xF579, 0xE5CC}, // company detail: chevron_right
        {0xF57A, 0xE5C8}, // arrow_forward
        {0xF6D2, 0xE877}, // mark all read: done_all
        {0xF5FE, 0xE935}, // published: calendar_today
        {0xF634, 0xE86C}, // subscribed: check_circle
        {0xF63B, 0xE5CC}, // chevron_right
        {0xF647, 0xE5CD}, // dismiss: close
        {0xF712, 0xE001}, // error_outline
        {0xF737, 0xE87E}, // like: favorite_border
        {0xF738, 0xE87D}, // liked: favorite
        {0xF79E, 0xE056}, // forward: forward_10
        {0xF7DA, 0xE310}, // narration: headset
        {0xF815, 0xF083}, // warning_amber
        {0xF82B, 0xE5CC}, // next article: chevron_right
        {0xF82E, 0xE5CB}, // previous article: chevron_left
        {0xF859, 0xE157}, // no link: link
        {0xF85A, 0xE157}, // copy link: link
        {0xF887, 0xE898}, // http only: lock_open
        {0xF89B, 0xE0BE}, // newsletter: email
        {0xF8A7, 0xE0BE}, // newsletter active: email
        {0xF0019, 0xE5D8}, // 52-week high: arrow_upward
        {0xF0027, 0xE7F4}, // alerts: notifications
        {0xF002A, 0xE7F7}, // unread alerts: notifications_active
        {0xF0031, 0xE89E}, // open_in_new
        {0xF0034, 0xE89D}, // tear out: open_in_browser
        {0xF0052, 0xE035}, // pause narration: pause_circle_filled
        {0xF0067, 0xE8CC}, // insider purchases: shopping_cart
        {0xF00A1, 0xE038}, // play narration: play_circle_filled
        {0xF00E9, 0xE5D5}, // refresh
        {0xF00F8, 0xE059}, // rewind: replay_10
        {0xF012B, 0xE8B5}, // generated at: schedule
        {0xF013D, 0xE8B6}, // search
        {0xF01AA, 0xE5DB}, // 52-week low: arrow_downward
        {0xF01D1, 0xE83A}, // first favourites: star_border
        {0xF01D4, 0xE838}, // favourite: star
        {0xF01FC, 0xE6E1}, // price move: show_chart
        {0xF021A, 0xE86C}, // task done: check_circle
        {0xF0254, 0xE8E5}, // all-time high: trending_up
        {0xF0268, 0xE923}, // feed updated: update
        {0xF0639, 0xE3F4}, // no picture: image
        {0xF06A1, 0xE84F}, // fund manager moves: account_balance
    };
    return map;
}

} // namespace

QString materialGlyph(char32_t codePoint)
{
    const char32_t mapped = codePointMap().value(codePoint, codePoint);
    return QString::fromUcs4(&mapped, 1);
}

void registerMaterialIconFont()
{
    // Registered even when the family is installed: the installed family may resolve to its
    // compressed web-font copy, whose first use decompresses it for some 10 ms; this file takes
    // its place.
    static const int registered = QFontDatabase::addApplicationFont(kFontFile);
    Q_UNUSED(registered);
}

QFont materialIconFont(qreal size)
{
    registerMaterialIconFont();
    QFont font(kFamily);
    font.setPointSizeF(size * 0.75);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace orvex
