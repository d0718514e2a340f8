#pragma once

#include "app/app_export.h"
#include "app/stock/page/stock_sections.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QScrollArea;
class QVariantAnimation;

namespace orvex {

// How a sectioned page moves between its cards: the scroll spy that follows the scroll, the jump
// to a section that stays aligned while cards above it grow until the user scrolls, J and K, and
// scrolling by the arrow and page keys. The page owns the scroll view and the cards.
class ORVEX_APP_EXPORT SectionScroller : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The sections in tab order, as shown now.
        std::function<QList<StockSectionItem>()> sections;
        // The card of a section; null when it has none.
        std::function<QWidget *(const QString &id)> card;
        // The highlighted section changed.
        std::function<void()> activeChanged;
        int jumpMs = 320;
        int keyScrollMs = 100;
    };

    // Follows `scroll`, whose content is `content`; keys count while focus is inside `page`. The
    // page owns the scroller and ends it before its children.
    SectionScroller(QScrollArea *scroll, QWidget *content, QWidget *page, Hooks hooks);
    ~SectionScroller() override;

    const QString &activeSectionId() const { return _activeSectionId; }
    const std::optional<QString> &programmaticTarget() const { return _programmaticTarget; }
    // Brings a section's card to the top and makes it active; nothing without a shown card.
    void scrollToSection(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onScroll();
    void setActiveSectionId(const QString &id);
    void realign();
    void animateTo(int value, int ms, std::function<void()> done);
    bool handleKey(QKeyEvent *event);
    bool keyboardScroll(QKeyEvent *event);
    void userTookOver();

    QScrollArea *_scroll;
    QWidget *_content;
    QWidget *_page;
    Hooks _hooks;
    QString _activeSectionId = QStringLiteral("chart");
    std::optional<QString> _programmaticTarget;
    bool _programmaticScroll = false;
    bool _realigning = false;
    QPointer<QVariantAnimation> _animation;
};

// The page body of a sectioned page: `content` in a vertical scroll view named `scrollName`,
// inside a canvas box named `viewportName`.
struct SectionBody {
    QWidget *viewport;
    QScrollArea *scroll;
};
ORVEX_APP_EXPORT SectionBody makeSectionBody(
    QWidget *content, const QString &scrollName, const QString &viewportName);

} // namespace orvex
