#pragma once

#include "app/app_export.h"

#include <QAbstractButton>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class StyledText;

// `content` scrolling up and down on the sheet's own background.
ORVEX_APP_EXPORT QScrollArea *sheetScrollArea(QWidget *content, bool resizable = true);

// A sheet's right-aligned "Cancel" and confirm buttons.
struct SheetFooter {
    QWidget *row;
    KitButton *cancel;
    KitButton *confirm;
};
ORVEX_APP_EXPORT SheetFooter sheetFooter(
    const QString &cancelKey, const QString &confirmLabel, const QString &confirmKey);

// One choice of a sheet: a checkable box with a title, an optional line below it and an
// optional glyph or radio mark in front; the checked one is tinted and bordered in the accent.
class ORVEX_APP_EXPORT PanelChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        char32_t glyph = 0;
        bool radio = false;
        // The glyph stands above the title instead of beside it.
        bool stacked = false;
    };

    PanelChoiceButton(const QString &title, const QString &description, const Look &look,
        QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look _look;
    QVBoxLayout *_column;
};

} // namespace orvex
