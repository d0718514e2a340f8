/*
 * Lays out a strip of clickable tabs 28 pixels high and moves those that do not fit into a popup
 * menu. setSections stores the sections and the active id, rebuilds the tab widgets when needed
 * and ends in relayout, which also runs on resize and takes the split from sections::fitTabs.
 * _tabs and _sections run in parallel by index, and _visible is the boundary that the id lists and
 * the menu read. A click on a section only calls onSelect; the highlight moves when setSections
 * gets the new active id.
 */
#include "app/stock/page/section_tab_bar.h"

#include "app/stock/page/section_navigation.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvex {

namespace {

// Widths are measured at the active weight of 600, though idle tabs paint at 400, so a tab keeps
// its width when it becomes active.
const TextStyle kTabStyle {12, 600, 0, 1.333};

int measured(const QString &label)
{
    // Rounded up so a fractional advance is not cut: 30.2 becomes 31.
    return int(std::ceil(QFontMetricsF(textFont(kTabStyle)).horizontalAdvance(label)));
}

// One tab face: its label, the accent underline while active, paper on hover.
class TabFace : public QWidget {
public:
    TabFace(
        QString label, QString tooltip, bool more, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), _label(std::move(label)), _more(more), _onClick(std::move(onClick))
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint on enter and leave, which the underMouse test in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }
    void setActive(bool active)
    {
        _active = active;
        update();
    }
    bool active() const { return _active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (underMouse())
            painter.fillRect(rect(), paper());
        if (_active)
            painter.fillRect(QRect(0, height() - 2, width(), 2), accent());
        QFont font = textFont({12, _active ? 600 : 400, 0, 1.333});
        painter.setFont(font);
        painter.setPen(_active ? accent() : ink());
        QRect text = rect().adjusted(8, 0, -8, 0);
        if (_more) {
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, _label);
            painter.setFont(materialIconFont(14));
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, materialGlyph(0xE246));
        } else {
            painter.drawText(text, Qt::AlignCenter, _label);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the tab and released outside it does nothing.
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    QString _label;
    bool _more;
    bool _active = false;
    std::function<void()> _onClick;
};

} // namespace

// onSelect must hold a callable, since it is called without a test.
SectionTabBar::SectionTabBar(std::function<void(const QString &id)> onSelect, QWidget *parent)
    : QWidget(parent), _onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("section-tab-bar"));
    setFixedHeight(28);
    _more = new TabFace(
        QStringLiteral("More"), QStringLiteral("More sections"), true, [this] { openMore(); },
        this);
    _more->setObjectName(QStringLiteral("section-tab-more"));
    auto *hint
        = new StyledText(QStringLiteral("J / K to move between sections"), {10, 500}, &muted, this);
    hint->setObjectName(QStringLiteral("section-tab-hint"));
    _hint = hint;
}

// Label width plus 8 pixels on each side, matching the inset in paintEvent: a label of 31 gives
// 47.
int SectionTabBar::tabWidth(const QString &label)
{
    return measured(label) + 16;
}

// The extra 14 is room for the icon, which paintEvent draws at size 14 against the right inset.
int SectionTabBar::moreTabWidth()
{
    return measured(QStringLiteral("More")) + 14 + 16;
}

void SectionTabBar::setSections(const QList<StockSectionItem> &sections, const QString &activeId)
{
    // Tabs are rebuilt only if an id, a short label or the order differs; a change of the active
    // id alone keeps the widgets.
    bool sameIds = sections.size() == _sections.size();
    for (qsizetype i = 0; sameIds && i < sections.size(); ++i)
        sameIds = sections[i].id == _sections[i].id
            && sections[i].shortLabel == _sections[i].shortLabel;
    _sections = sections;
    _activeId = activeId;
    if (!sameIds) {
        qDeleteAll(_tabs);
        _tabs.clear();
        for (const StockSectionItem &section : _sections) {
            auto *tab = new TabFace(
                section.shortLabel, section.title, false,
                [this, id = section.id] { _onSelect(id); }, this);
            tab->setObjectName(QStringLiteral("section-tab-") + section.id);
            _tabs.append(tab);
        }
    }
    // Also shows the new tabs, which start hidden when added to a bar already on screen.
    relayout();
}

void SectionTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SectionTabBar::relayout()
{
    QList<double> widths;
    for (const StockSectionItem &section : _sections)
        widths.append(tabWidth(section.shortLabel));
    const auto *hint = static_cast<StyledText *>(_hint);
    const sections::TabBarFit fit
        = sections::fitTabs(widths, moreTabWidth(), hint->naturalWidth(), width());
    _visible = fit.visibleTabs;
    int x = 0;
    bool moreActive = false;
    for (int i = 0; i < _tabs.size(); ++i) {
        auto *tab = static_cast<TabFace *>(_tabs[i]);
        const bool active = _sections[i].id == _activeId;
        tab->setActive(active);
        if (i < _visible) {
            tab->setGeometry(x, 0, int(widths[i]), 28);
            tab->show();
            x += int(widths[i]) + int(sections::kTabGap);
        } else {
            // A hidden active tab passes its highlight to More, so the current section stays
            // marked.
            tab->hide();
            moreActive = moreActive || active;
        }
    }
    auto *more = static_cast<TabFace *>(_more);
    more->setVisible(fit.more);
    more->setActive(moreActive);
    if (fit.more)
        more->setGeometry(x, 0, moreTabWidth(), 28);
    _hint->setVisible(fit.hint);
    if (fit.hint) {
        const int hintWidth = hint->naturalWidth();
        _hint->setGeometry(width() - hintWidth, 0, hintWidth, 28);
    }
}

QStringList SectionTabBar::visibleTabIds() const
{
    QStringList ids;
    for (int i = 0; i < _visible && i < _sections.size(); ++i)
        ids.append(_sections[i].id);
    return ids;
}

QStringList SectionTabBar::moreTabIds() const
{
    QStringList ids;
    for (qsizetype i = _visible; i < _sections.size(); ++i)
        ids.append(_sections[i].id);
    return ids;
}

bool SectionTabBar::hintShown() const
{
    // isHidden reads the hint's own flag; isVisible would also be false while the bar's window is
    // not shown.
    return !_hint->isHidden();
}

void SectionTabBar::openMore()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("section-tab-more-menu"));
    for (const QString &id : moreTabIds()) {
        // The search cannot miss, as the ids were just taken from _sections.
        const auto found = std::find_if(_sections.cbegin(), _sections.cend(),
            [&](const StockSectionItem &section) { return section.id == id; });
        QAction *entry = menu.addAction(found->title);
        entry->setObjectName(QStringLiteral("section-tab-more-") + id);
        entry->setData(id);
        if (id == _activeId) {
            QFont font = entry->font();
            font.setWeight(QFont::DemiBold);
            entry->setFont(font);
            entry->setCheckable(true);
            entry->setChecked(true);
        }
    }
    // exec blocks until the menu closes and returns null if it is dismissed. The chosen entry
    // belongs to the menu, so its id is read before the menu goes.
    const QAction *chosen = menu.exec(_more->mapToGlobal(QPoint(0, _more->height())));
    if (chosen)
        _onSelect(chosen->data().toString());
}

} // namespace orvex

#include "moc_section_tab_bar.cpp"
