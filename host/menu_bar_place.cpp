/*
 * Saves the menu bar's height along with a text of what it was measured with, and draws an empty
 * bar of that height until the real one is there. A saved height counts only while that text still
 * matches the present style, font and screen density.
 */
#include "host/menu_bar_place.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace orvex::host {

namespace {

const QString kHeightKey = QStringLiteral("mainWindow/menuBarHeight");
const QString kMeasuredWithKey = QStringLiteral("mainWindow/menuBarMeasuredWith");

// What the bar's height follows; reading it lays out no text.
QString measuredWith()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return QStringLiteral("%1|%2|%3")
        .arg(QApplication::style()->name(), QApplication::font().toString())
        .arg(screen ? screen->logicalDotsPerInch() : 0.0);
}

} // namespace

std::optional<int> rememberedMenuBarHeight(const QSettings &settings)
{
    // On a first launch the saved text is empty and cannot match, as the measured one has at least
    // its two bars.
    if (settings.value(kMeasuredWithKey).toString() != measuredWith())
        return std::nullopt;
    bool valid = false;
    const int height = settings.value(kHeightKey).toInt(&valid);
    if (!valid || height <= 0)
        return std::nullopt;
    return height;
}

void rememberMenuBarHeight(QSettings &settings, int height)
{
    // After a change of font the remembered height is none, which equals no number, so both keys
    // are written even if the height stayed the same.
    if (rememberedMenuBarHeight(settings) == height)
        return;
    settings.setValue(kMeasuredWithKey, measuredWith());
    settings.setValue(kHeightKey, height);
}

MenuBarPlace::MenuBarPlace(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
}

QSize MenuBarPlace::sizeHint() const
{
    // The width is left to the window's layout; the height is the fixed one.
    return {0, height()};
}

void MenuBarPlace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionMenuItem option;
    option.palette = palette();
    option.state = QStyle::State_None;
    option.menuItemType = QStyleOptionMenuItem::EmptyArea;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.rect = rect();
    option.menuRect = rect();
    style()->drawControl(QStyle::CE_MenuBarEmptyArea, &option, &painter, this);
}

} // namespace orvex::host

#include "moc_menu_bar_place.cpp"
