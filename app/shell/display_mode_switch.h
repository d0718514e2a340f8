#pragma once

#include "app/app_export.h"
#include "app/ui/display_mode.h"

#include <QAbstractButton>
#include <QWidget>

namespace orvex {

class DisplayController;

// The compact auto / light / dark switch over the engine's display controller.
class ORVEX_APP_EXPORT DisplayModeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit DisplayModeSwitch(DisplayController &display, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    DisplayController &_display;
    QList<QAbstractButton *> _buttons;
};

} // namespace orvex
