#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

class Clock;
class KitButton;
class ResearchMarkdown;
class StyledText;
class SwitchRow;
class UpdateController;
class UpdateProgressBar;

// The Settings page's "Software Update" card: the build's details, where updates stand, the
// buttons for the next step, the two update switches and the offered build's notes. Redrawn on
// every change of the controller.
class ORVEX_APP_EXPORT SoftwareUpdateSection : public QWidget {
    Q_OBJECT
public:
    SoftwareUpdateSection(UpdateController &controller, std::function<void()> restart, Clock &clock,
        QWidget *parent = nullptr);

    // After the next frame, scrolls the nearest scrolling area so that the section shows.
    void reveal();

private:
    void refresh();

    UpdateController &_controller;
    std::function<void()> _restart;
    Clock &_clock;
    QHash<QString, StyledText *> _values;
    StyledText *_status;
    QWidget *_progressBlock;
    UpdateProgressBar *_progress;
    KitButton *_check;
    KitButton *_download;
    KitButton *_restartButton;
    SwitchRow *_autoDownload;
    SwitchRow *_beta;
    QWidget *_notesBlock;
    StyledText *_notesHeading;
    ResearchMarkdown *_notes;
};

// The thin bar under the status: the fraction, or a running stripe while there is none.
class ORVEX_APP_EXPORT UpdateProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBar(QWidget *parent = nullptr);
    void setFraction(std::optional<double> fraction);
    const std::optional<double> &fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    std::optional<double> _fraction;
    int _phase = 0;
    int _timer = 0;
};

} // namespace orvex
