#pragma once

#include "app/app_export.h"
#include "app/voice/vaun_session.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class IconGlyph;
class KitButton;
class KitIconButton;
class StyledText;
class VaunController;

// The countdown as minutes and two-digit seconds: 95 shows as "1:35".
ORVEX_APP_EXPORT QString formatRemaining(int seconds);
// The line under the title: what was heard, else how to speak.
ORVEX_APP_EXPORT QString hudHint(VaunInputMode mode, const QString &heard, const QString &keyLabel);
// Shown while live, or while an error or a notice is held.
ORVEX_APP_EXPORT bool hudVisible(const VaunSnapshot &snapshot);

// The toolbar's start button: shown only while the assistant is available.
class ORVEX_APP_EXPORT VaunStartButton : public QWidget {
    Q_OBJECT
public:
    explicit VaunStartButton(VaunController &controller, QWidget *parent = nullptr);
    void refresh();

private:
    QPointer<VaunController> _controller;
    KitButton *_button;
};

// The card over the Panels page: status, time left, what was heard, the output level, the
// headphones advice, and the error or notice.
class ORVEX_APP_EXPORT VaunHud : public QWidget {
    Q_OBJECT
public:
    VaunHud(VaunController &controller, QWidget *parent = nullptr);
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void bindSession();

    QPointer<VaunController> _controller;
    QPointer<VaunSession> _session;
    StyledText *_title;
    StyledText *_remaining;
    QWidget *_heldMic;
    KitIconButton *_stop;
    StyledText *_heard;
    QWidget *_level;
    StyledText *_headphones;
    StyledText *_message;
};

// Places the HUD in the bottom-right corner of `page`, 16 from its edges, at most 620 wide.
class ORVEX_APP_EXPORT VaunHudOverlay : public QObject {
    Q_OBJECT
public:
    VaunHudOverlay(VaunController &controller, QWidget *page);
    ~VaunHudOverlay() override;
    VaunHud *hud() const { return _hud; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> _page;
    QPointer<VaunHud> _hud;
    const QObject *_hudObject;
};

} // namespace orvex
