#pragma once

#include "app/app_export.h"
#include "app/ui/text_style.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace orvex {

// How big a search field is drawn.
struct SearchFieldLook {
    int height = 40;
    qreal iconSize = 18;
    qreal radius = 4;
    TextStyle text {14, 400};
};

// The kit's search field: a frameless line edit led by the search icon, in a filled box whose
// outline thickens while the edit has focus.
class ORVEX_APP_EXPORT SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const SearchFieldLook &look = {}, QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }
    // Shows `widget` after the edit, at the field's right end.
    void addTrailing(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTextColours();

    SearchFieldLook _look;
    QLineEdit *_edit;
    QHBoxLayout *_row;
};

} // namespace orvex
