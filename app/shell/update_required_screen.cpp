/*
 * Builds its whole content in the constructor, a title, an explanation and a version line in one
 * centred column, and paints the canvas colour behind them.
 */
#include "app/shell/update_required_screen.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

QString updateRequiredVersionsText(const QString &clientVersion, const QString &minimumVersion)
{
    if (minimumVersion.isEmpty())
        return QStringLiteral("You have %1.").arg(clientVersion);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first version
    // would not be taken for a placeholder.
    return QStringLiteral("You have %1; %2 or newer is required.")
        .arg(clientVersion, minimumVersion);
}

UpdateRequiredScreen::UpdateRequiredScreen(
    const QString &clientVersion, const QString &minimumVersion, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("update-required-screen"));
    auto *column = new QWidget;
    column->setMaximumWidth(420);
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(0);
    auto *title = new StyledText(QStringLiteral("Update required"), {15, 600}, &ink);
    title->setObjectName(QStringLiteral("update-required-title"));
    auto *message = new StyledText(
        QStringLiteral("This version of OrvexTolvin is out of date and can no longer connect. "
                       "Install the latest build to continue."),
        {14, 400, 0, 1.4}, &ink);
    message->setMaxLines(6);
    auto *versions
        = new StyledText(updateRequiredVersionsText(clientVersion, minimumVersion), {13}, &muted);
    versions->setObjectName(QStringLiteral("update-required-versions"));
    versions->setMaxLines(3);
    lines->addWidget(title);
    lines->addSpacing(12);
    lines->addWidget(message);
    lines->addSpacing(16);
    lines->addWidget(versions);

    auto *rows = new QVBoxLayout(this);
    rows->addStretch(1);
    auto *row = new QHBoxLayout;
    // The column takes its full 420 before the sides get any room.
    row->addStretch(1);
    // Stretch 100 against 1 and 1 gives the column nearly all of a narrow window; at 1000 wide it
    // stops at 420 and leaves about 290 on each side.
    row->addWidget(column, 100);
    row->addStretch(1);
    // The column was created without a parent; joining the screen's layout here makes the screen
    // its parent, which then deletes it.
    rows->addLayout(row);
    rows->addStretch(1);
}

void UpdateRequiredScreen::paintEvent(QPaintEvent *)
{
    // The temporary painter ends with this statement, before the child widgets draw their text
    // over the fill.
    QPainter(this).fillRect(rect(), canvas());
}

} // namespace orvex

#include "moc_update_required_screen.cpp"
