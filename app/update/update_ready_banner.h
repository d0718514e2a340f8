#pragma once

#include "app/app_export.h"

#include <QWidget>

#include <functional>

namespace orvex {

class KitButton;
class StyledText;
class UpdateController;

// "Update <version> ready — Restart to update": the strip across the shell while a staged build
// waits and the user has not put it off. Takes no space otherwise.
class ORVEX_APP_EXPORT UpdateReadyBanner : public QWidget {
    Q_OBJECT
public:
    UpdateReadyBanner(
        UpdateController &controller, std::function<void()> restart, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    UpdateController &_controller;
    StyledText *_text;
    KitButton *_later;
};

} // namespace orvex
