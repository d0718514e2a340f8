#include "app/stock/page/stock_icons.h"

#include <QHash>

namespace orvex {

char32_t stockIcon(char32_t codePoint)
{
    // Outlined variants of the framework's font, as the installed font's plain icons.
    static const QHash<char32_t, char32_t> map {
        {0xF00E9, 0xE5D5}, // refresh
        {0xF01D4, 0xE838}, // star
        {0xF01D1, 0xE83A}, // star_border
        {0xF0236, 0xE6E1}, // show_chart
        {0xF00CE, 0xE24B}, // insert_chart
        {0xF6D0, 0xE0AF}, // business
        {0xF7C8, 0xE7FB}, // people
        {0xF045, 0xE065}, // fact_check
        {0xEEB8, 0xE7FD}, // person
        {0xF00E1, 0xE873}, // description
        {0xF59B, 0xE889}, // history
        {0xF0099, 0xE6C4}, // pie_chart
        {0xF379, 0xE32A}, // security
        {0xF47C, 0xE8E8}, // verified
        {0xEF10, 0xE227}, // attach_money
        {0xF06A1, 0xE263}, // monetization_on
        {0xF2F3, 0xE0B7}, // chat
        {0xEECF, 0xE8B6}, // search
        {0xE155, 0xE0B7}, // chat
        {0xEEAF, 0xE65F}, // auto_awesome
        {0xF02A0, 0xE002}, // warning
        {0xEFDB, 0xE88E}, // info
        {0xF7FE, 0xE85C}, // assessment
        {0xF02D, 0xE25C}, // money_off
        {0xF5A9, 0xE24B}, // insert_chart
        {0xF0248, 0xE6E1}, // show_chart
        {0xEF61, 0xE000}, // error
        {0xF7EF, 0xE889}, // history
        {0xF71F, 0xE5CE}, // expand_less
        {0xF720, 0xE5CF}, // expand_more
        {0xF800, 0xE863}, // autorenew
        {0xF815, 0xE88E}, // info
        {0xF66C, 0xE14D}, // content_copy
        {0xF636, 0xE5CA}, // check
        {0xF82E, 0xE316}, // keyboard_arrow_up
        {0xF82B, 0xE313}, // keyboard_arrow_down
        {0xF645, 0xE5CD}, // clear
    };
    return map.value(codePoint, codePoint);
}

} // namespace orvex
