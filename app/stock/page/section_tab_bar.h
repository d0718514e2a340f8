#pragma once

#include "app/app_export.h"
#include "app/stock/page/stock_sections.h"

#include <QWidget>

#include <functional>

class QMenu;

namespace orvex {

// The compact strip of section tabs under the stock header: the tabs that fit, a "More" tab
// with the rest, and the J / K hint when there is room for it.
class ORVEX_APP_EXPORT SectionTabBar : public QWidget {
    Q_OBJECT
public:
    SectionTabBar(std::function<void(const QString &id)> onSelect, QWidget *parent = nullptr);
    void setSections(const QList<StockSectionItem> &sections, const QString &activeId);
    // Ids of the tabs shown directly, in order.
    QStringList visibleTabIds() const;
    // Ids listed under "More".
    QStringList moreTabIds() const;
    bool hintShown() const;
    QSize sizeHint() const override { return {400, 28}; }
    QSize minimumSizeHint() const override { return {0, 28}; }

    static int tabWidth(const QString &label);
    static int moreTabWidth();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void openMore();

    std::function<void(const QString &)> _onSelect;
    QList<StockSectionItem> _sections;
    QString _activeId;
    QList<QWidget *> _tabs;
    QWidget *_more;
    QWidget *_hint;
    int _visible = 0;
};

} // namespace orvex
