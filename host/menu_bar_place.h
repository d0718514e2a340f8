#pragma once

#include <QWidget>

#include <optional>

class QSettings;

namespace orvex::host {

// The menu bar's height at the last launch with the same style, font and screen density, so the
// first frame can hold the bar's place without laying out any text. None when any of them
// changed, or on the first launch.
std::optional<int> rememberedMenuBarHeight(const QSettings &settings);
void rememberMenuBarHeight(QSettings &settings, int height);

// Holds the menu bar's place until the bar is built, drawn as the bar's empty area.
class MenuBarPlace : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPlace(int height, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex::host
