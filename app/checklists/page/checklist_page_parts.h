#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace orvex {

class StyledText;

// A rounded box in palette colours read when it paints; a clicked() for the tappable ones.
class ORVEX_APP_EXPORT ChecklistBox : public QWidget {
    Q_OBJECT
public:
    struct Look {
        ColorGetter fill = &surface;
        ColorGetter border = &line;
        qreal radius = 4;
        qreal borderWidth = 1;
    };
    explicit ChecklistBox(Look look, QWidget *parent = nullptr);
    void setLook(Look look);
    // The box takes clicks and shows a pointing hand.
    void setTappable(bool tappable);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Look _look;
    bool _tappable = false;
};

// Text in one style that wraps over as many lines as it needs.
StyledText *checklistText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent = nullptr);
// A caption on a rounded fill: the kind, symbol and status chips.
ChecklistBox *checklistChip(const QString &text, const TextStyle &style, ColorGetter foreground,
    ChecklistBox::Look look, QMargins padding);
// A column without margins or spacing; gaps are added where the layout asks for them.
QVBoxLayout *checklistColumn(QWidget *widget, QMargins margins = {});
// A column of a scroll area's content, which grows and shrinks with its widgets. It lays them out
// at the height the scroll area gives it a moment later (what they need; the scroll area's own
// widget its viewport's height at least) instead of first at its old height: widgets beside one
// that grows are not squeezed, nor stretched beside one that shrinks, and are laid out once.
ORVEX_APP_EXPORT QVBoxLayout *checklistGrowingColumn(QWidget *widget, QMargins margins = {});
// `content` scrolling inside a dialog, over the dialog's own background.
QWidget *checklistScrolled(QWidget *content);
template<typename W>
W *checklistKeyed(W *widget, const QString &key)
{
    widget->setObjectName(key);
    return widget;
}
// Removes and deletes every item of `layout` (widgets and nested layouts).
void clearChecklistLayout(QBoxLayout *layout);
// Shows at once the widgets just added to `layout`. A layout shows what it is given a turn later,
// after it has been laid out without them: a rebuilt card would shrink for a moment, and the run
// pane's scroll place with it.
void showChecklistLayout(QBoxLayout *layout);

} // namespace orvex
