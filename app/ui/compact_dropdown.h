#pragma once

#include "app/app_export.h"
#include "app/ui/text_style.h"

#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

struct CompactDropdownItem {
    QString key;
    QString text;
    QVariant value;
    bool enabled = true;
};

struct CompactDropdownOptions {
    std::optional<TextStyle> style; // merged over 12/400
    bool expanded = false;
    // With a hint the field is drawn as an outlined input with that hint.
    std::optional<QString> decorationHint;
};

// The small selector used instead of a combo box: shows the selected item's text and an arrow,
// and opens a menu of the items under itself (Space, Enter or a click). Choosing an entry calls
// onChanged, also for the entry already selected; dismissing the menu calls nothing.
class ORVEX_APP_EXPORT CompactDropdown : public QWidget {
    Q_OBJECT
public:
    CompactDropdown(QList<CompactDropdownItem> items, std::optional<QVariant> value,
        std::function<void(const QVariant &)> onChanged, const CompactDropdownOptions &options = {},
        QWidget *parent = nullptr);

    bool isActive() const { return _onChanged && !_items.isEmpty(); }
    // The first item whose value equals the selected value; -1 when none.
    int selectedIndex() const;
    QMenu *menu() const { return _menu; }
    void openMenu();

    // Menu width limits for a field of `fieldWidth`: at least fieldWidth − 16 (never below 0),
    // at most the larger of that and 280.
    static std::pair<int, int> menuWidthRange(int fieldWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString shownText() const;

    QList<CompactDropdownItem> _items;
    std::optional<QVariant> _value;
    std::function<void(const QVariant &)> _onChanged;
    CompactDropdownOptions _options;
    QFont _font;
    QPointer<QMenu> _menu;
};

} // namespace orvex
