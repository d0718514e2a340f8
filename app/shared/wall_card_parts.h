#pragma once

#include "app/app_export.h"

#include <QBoxLayout>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

// Pieces the wall cards share.
namespace orvex {

// The one child of a card, padded, on a surface that calls `onTap` when clicked. A clickable
// surface shows the pointing hand, and with an ink radius a tint of that corner radius while
// hovered or pressed; a decorated one sits in the kit's card decoration.
class ORVEX_APP_EXPORT WallTapSurface : public QWidget {
    Q_OBJECT
public:
    WallTapSurface(QWidget *child, QMargins padding, std::function<void()> onTap,
        std::optional<qreal> inkRadius, bool decorated, QWidget *parent = nullptr);

    bool tappable() const { return bool(_onTap); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::function<void()> _onTap;
    std::optional<qreal> _inkRadius;
    bool _decorated;
    bool _hovered = false;
    bool _pressed = false;
    // Focus reached by the keyboard shows like hover; a click's focus does not.
    bool _keyboardFocus = false;
};

// A row or column on `owner` without margins or spacing: the cards place every gap themselves.
ORVEX_APP_EXPORT QHBoxLayout *bareRow(QWidget *owner);
ORVEX_APP_EXPORT QVBoxLayout *bareColumn(QWidget *owner);

// Lays `inner` over the whole of `outer`, which shows nothing else.
ORVEX_APP_EXPORT void fillWith(QWidget *outer, QWidget *inner);

} // namespace orvex
