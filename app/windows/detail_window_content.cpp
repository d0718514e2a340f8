/*
 * Lays out one detail window as a column of title bar, hairline, body, hairline and footer, and
 * swaps the bars and the body in place when the spec or the summary changes. Data loaded by the
 * card returns through a hook to setSummary, which rebuilds the bars alone, so the card that
 * reported it stays alive. With no services the body is a centred message.
 */
#include "app/windows/detail_window_content.h"

#include "app/ui/hairline.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/windows/detail_window_cards.h"
#include "app/windows/detail_window_title_bar.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Layout positions; 1 and 3 are the hairlines, so the constructor must add its five widgets in
// this order.
enum Slot { titleSlot = 0, bodySlot = 2, footerSlot = 4 };

// replaceWidget hands back the old layout item but leaves the old widget a child of the window, so
// both are deleted. The slot must already hold a widget.
void replaceAt(QVBoxLayout *layout, int index, QWidget *next)
{
    QWidget *old = layout->itemAt(index)->widget();
    delete layout->replaceWidget(old, next);
    delete old;
}

} // namespace

DetailWindowContent::DetailWindowContent(DetailWindowSpec spec,
    std::optional<StockCardContext> services, std::optional<QString> message,
    DetailWindowActions actions, QWidget *parent)
    : QWidget(parent),
      _spec(std::move(spec)),
      _services(std::move(services)),
      _message(std::move(message)),
      _actions(std::move(actions)),
      _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Empty placeholders, so that replaceAt finds something to replace in the first rebuilds.
    _layout->addWidget(new QWidget);
    _layout->addWidget(new Hairline);
    _layout->addWidget(new QWidget, 1);
    _layout->addWidget(new Hairline);
    _layout->addWidget(new QWidget);
    rebuildBars();
    rebuildBody();
}

void DetailWindowContent::setSpec(const DetailWindowSpec &spec)
{
    // A change of lock or frame alone keeps the card and its loaded data; just the bars are built
    // again.
    const bool newCard = spec.card() != _spec.card() || spec.ticker() != _spec.ticker();
    _spec = spec;
    if (newCard) {
        // The summary belongs to the old card. It is dropped before the rebuild, so one reported
        // while the new card is being built is kept.
        _summary.reset();
        rebuildBody();
    }
    rebuildBars();
}

void DetailWindowContent::setSummary(const DetailCardSummary &summary)
{
    _summary = summary;
    rebuildBars();
}

void DetailWindowContent::rebuildBars()
{
    replaceAt(_layout, titleSlot,
        new DetailTitleBar(_spec, _summary, _actions.toggleLock, _actions.startDrag));
    replaceAt(_layout, footerSlot, new DetailFooter(_spec, _summary));
}

void DetailWindowContent::rebuildBody()
{
    QWidget *body = nullptr;
    if (!_services) {
        auto *text
            = new StyledText(_message.value_or(QStringLiteral("Loading…")), {12, 400}, &muted);
        text->setObjectName(QStringLiteral("detail-window-message"));
        text->setAlignment(Qt::AlignCenter);
        text->setMaxLines(6);
        body = new QWidget;
        auto *padding = new QVBoxLayout(body);
        padding->setContentsMargins(16, 16, 16, 16);
        padding->addWidget(text, 0, Qt::AlignCenter);
    } else {
        const QPointer<DetailWindowContent> self(this);
        DetailCardHooks hooks;
        // The card's load may finish after this content is gone, so the hook checks a guarded
        // pointer.
        hooks.onSummary = [self](const DetailCardSummary &summary) {
            if (self)
                self->setSummary(summary);
        };
        hooks.onSelectStock = _actions.selectStock;
        auto *content = new QWidget;
        auto *padding = new QVBoxLayout(content);
        padding->setContentsMargins(16, 16, 16, 16);
        padding->addWidget(buildDetailCard(_spec, *_services, hooks));
        padding->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("detail-window-body"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(content);
        // setWidget turns background filling on for the content, so it is turned off afterwards;
        // otherwise it would cover the surface colour from paintEvent.
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        body = scroll;
    }
    replaceAt(_layout, bodySlot, body);
}

void DetailWindowContent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), surface());
}

} // namespace orvex

#include "moc_detail_window_content.cpp"
