#include "app/stock/page/detail_screen.h"
#include "app/stock/page/stock_icons.h"

#include "app/core/orvex_api.h"
#include "app/stock/page/detail_screen_view.h"
#include "app/stock/page/section_navigation.h"
#include "app/stock/page/section_tab_bar.h"
#include "app/stock/page/stock_card_registry.h"
#include "app/stock/page/stock_focus_feed.h"
#include "app/stock/page/stock_header.h"
#include "app/ui/filled_box.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/quote_strip.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVariantAnimation>

#include <cmath>

namespace orvex {

namespace {

bool isEditable(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            return !field->isReadOnly();
        if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
            return !edit->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
            return !plain->isReadOnly();
    }
    return false;
}

// A section whose card comes with a later version of the page.
QWidget *laterSection(const StockCardInfo &card)
{
    const QString title = QString::fromUtf8(card.title);
    const char32_t icon = card.section->icon;
    auto *body = new EmptyState(
        stockIcon(icon), title, QStringLiteral("This section is not in this version yet."));
    body->setMinimumHeight(160);
    return new SectionCard(title, body, {.icon = stockIcon(icon)});
}

} // namespace

DetailScreen::DetailScreen(StockCardContext cards, DetailScreenInputs inputs,
    DetailScreenActions actions, std::optional<StockFocusRequest> focus, QWidget *parent)
    : QWidget(parent),
      _controller(new DetailScreenController(cards.api, std::move(inputs), this)),
      _cardContext(std::move(cards)),
      _actions(std::move(actions)),
      _focusFeed(new StockFocusFeed(this))
{
    _cardContext.overview = _controller;
    _cardContext.focus = _focusFeed;
    _cardContext.showSection = [this](const QString &id) { scrollToSection(id); };
    setObjectName(QStringLiteral("detail-screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildPinnedBlock());

    auto *viewport = new FilledBox(canvas);
    viewport->setObjectName(QStringLiteral("detail-viewport"));
    auto *viewportLayout = new QVBoxLayout(viewport);
    viewportLayout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("detail-scroll-view"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setWidget(buildGrid());
    _scroll->widget()->setAutoFillBackground(false);
    viewportLayout->addWidget(_scroll);
    column->addWidget(viewport, 1);

    QScrollBar *bar = _scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &DetailScreen::onScroll);
    connect(bar, &QScrollBar::actionTriggered, this, [this] { userTookOver(); });
    connect(bar, &QScrollBar::rangeChanged, this, &DetailScreen::realign);
    _scroll->viewport()->installEventFilter(this);
    _grid->installEventFilter(this);
    qApp->installEventFilter(this);

    connect(_controller, &DetailScreenController::changed, this, &DetailScreen::refresh);
    connect(_controller, &DetailScreenController::message, this, &DetailScreen::showMessage);
    _controller->start();
    refresh();
    if (focus)
        applyFocus(*focus);
}

DetailScreen::~DetailScreen()
{
    qApp->removeEventFilter(this);
}

QList<StockSectionItem> DetailScreen::sections() const
{
    return stockSections(_controller->stock(), _controller->overviewData());
}

QList<PagePaletteRow> DetailScreen::paletteRows()
{
    QList<PagePaletteRow> rows;
    for (const StockSectionItem &section : sections()) {
        const QString subtitle = section.id == _activeSectionId
            ? QStringLiteral("Current section · ") + section.description
            : section.description;
        rows.append({section.id, section.title, subtitle, section.searchText(),
            [screen = QPointer(this), id = section.id] {
                if (screen)
                    screen->scrollToSection(id);
            }});
    }
    return rows;
}

QWidget *DetailScreen::buildPinnedBlock()
{
    auto *block = new FilledBox(surface, line);
    block->setObjectName(QStringLiteral("stock-pinned-header"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(0);
    _header = new StockHeaderBar(
        [this] { _controller->load(); }, [this] { _controller->toggleFavorite(); });
    column->addWidget(_header);
    const QList<StockAction> actions = actionButtons();
    if (!actions.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(new StockActionRow(actions));
    }
    column->addSpacing(10);
    _quoteStrip = new QuoteStrip;
    _quoteStrip->setObjectName(QStringLiteral("stock-quote-strip"));
    column->addWidget(_quoteStrip);
    column->addSpacing(6);
    _tabBar = new SectionTabBar([this](const QString &id) { scrollToSection(id); });
    column->addWidget(_tabBar);
    return block;
}

QList<StockAction> DetailScreen::actionButtons() const
{
    QList<StockAction> actions;
    const OrvexApi &api = _controller->api();
    const QString symbol = _controller->inputs().stock.symbol();
    if (api.canUseCompass() && _actions.onAsk)
        actions.append({QStringLiteral("Ask about ") + symbol, 0xE155, _actions.onAsk});
    if (api.canUseOrvexResearch() && _actions.onRunResearch)
        actions.append({QStringLiteral("Run OrvexResearch…"), 0xEECF, _actions.onRunResearch,
            QStringLiteral("stock-run-orvexresearch")});
    if (api.canUseChecklists())
        actions.append({QStringLiteral("Run checklist…"), 0xF045, _actions.onRunChecklist,
            QStringLiteral("stock-run-checklist")});
    return actions;
}

QWidget *DetailScreen::buildGrid()
{
    _grid = new QWidget;
    _grid->setObjectName(QStringLiteral("stock-card-grid"));
    auto *column = new QVBoxLayout(_grid);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    for (const QStringList &row : stockGridRows()) {
        auto *line = new QBoxLayout(QBoxLayout::LeftToRight);
        line->setSpacing(8);
        for (const QString &id : row) {
            QWidget *card = makeCard(*stockCard(id));
            // Side by side the cards take equal halves, whatever width their content asks for.
            card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            _cards.insert(id, card);
            line->addWidget(card, 1, Qt::AlignTop);
        }
        _rows.append(line);
        column->addLayout(line);
    }
    _footer = new StyledText({}, {10.5, 400}, &muted);
    _footer->setObjectName(QStringLiteral("stock-footer"));
    _footer->setAlignment(Qt::AlignCenter);
    column->addSpacing(8);
    column->addWidget(_footer);
    column->addStretch(1);
    return _grid;
}

QWidget *DetailScreen::makeCard(const StockCardInfo &card)
{
    const QString id = QString::fromUtf8(card.id);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("stock-section-") + id);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // In place before the card, which may look for it while it is made.
    if (card.make && card.window && _actions.onOpenWindow) {
        new SectionWindowAction(
            detailCardKindId(*card.window), detailCardKindTitle(*card.window),
            [open = _actions.onOpenWindow, kind = *card.window] { open(kind); }, holder);
    }
    layout->addWidget(card.make
            ? card.make(_cardContext, _controller->inputs().stock.symbol(), holder)
            : laterSection(card));
    if (const std::optional<QString> panelId = panelSectionId(id)) {
        if (auto add = _controller->sectionAction(*panelId))
            new SectionPanelAction(std::move(add), holder);
    }
    return holder;
}

void DetailScreen::refresh()
{
    const DetailScreenController &c = *_controller;
    _header->setState({c.stock(), c.overviewData(), c.quoteWarning(), c.feedNotice(), c.favorite(),
        c.favoriteSaving()});
    _quoteStrip->setCells(stockQuoteCells(c.stock(), c.overviewData()));
    _tabBar->setSections(sections(), _activeSectionId);
    _footer->setText(
        updatedTime(c.asOf()) + QStringLiteral(" · Market data sourced from financial reporting"));
}

void DetailScreen::showMessage(const QString &text, int milliseconds)
{
    if (!_message) {
        _message = new StyledText({}, {12, 600}, &onAccent, this);
        _message->setObjectName(QStringLiteral("stock-message"));
        _message->setAlignment(Qt::AlignCenter);
        _message->setAutoFillBackground(true);
    }
    QPalette palette = _message->palette();
    palette.setColor(QPalette::Window, ink());
    _message->setPalette(palette);
    _message->setText(text);
    const int width = std::min(this->width() - 40, _message->naturalWidth() + 32);
    _message->setGeometry((this->width() - width) / 2, height() - 52, width, 32);
    _message->show();
    _message->raise();
    _messageTimer = _controller->api().clock().singleShot(
        std::chrono::milliseconds(milliseconds), this, [this] { _message->hide(); });
}

void DetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeGrid();
}

void DetailScreen::arrangeGrid()
{
    // The grid area as a whole decides; its padding and scroll bar are inside it.
    const bool two = _scroll->width() >= kTwoColumnGridWidth;
    if (two == _twoColumns)
        return;
    _twoColumns = two;
    for (QBoxLayout *row : _rows)
        row->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DetailScreen::onScroll()
{
    if (_programmaticTarget)
        return;
    const QList<StockSectionItem> all = sections();
    QList<sections::MeasuredSection> measured;
    for (const StockSectionItem &section : all) {
        const QWidget *card = _cards.value(section.id);
        std::optional<double> top;
        if (card && card->isVisible())
            top = card->mapTo(_scroll->viewport(), QPoint(0, 0)).y();
        measured.append({section.id, top});
    }
    const QScrollBar *bar = _scroll->verticalScrollBar();
    const std::optional<QString> spied = sections::spiedSection(
        {double(bar->value()), double(bar->maximum()), double(_scroll->viewport()->height())},
        measured);
    if (spied)
        setActiveSectionId(*spied);
}

void DetailScreen::setActiveSectionId(const QString &id)
{
    if (id == _activeSectionId)
        return;
    // The tab follows once per frame.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (id == _activeSectionId)
                return;
            _activeSectionId = id;
            _tabBar->setSections(sections(), _activeSectionId);
        },
        Qt::QueuedConnection);
}

void DetailScreen::scrollToSection(const QString &id)
{
    QWidget *card = id == QLatin1String("scores") ? nullptr : _cards.value(id);
    if (!card || !card->isVisible())
        return;
    _programmaticTarget = id;
    _programmaticScroll = true;
    _activeSectionId = id;
    _tabBar->setSections(sections(), _activeSectionId);
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int target = std::clamp(
        bar->value() + card->mapTo(_scroll->viewport(), QPoint(0, 0)).y(), 0, bar->maximum());
    QPointer<DetailScreen> self(this);
    animateTo(target, _actions.jumpMs, [self] {
        if (!self)
            return;
        self->_programmaticScroll = false;
        self->realign();
    });
}

void DetailScreen::animateTo(int value, int ms, std::function<void()> done)
{
    if (_animation)
        _animation->stop();
    QScrollBar *bar = _scroll->verticalScrollBar();
    if (ms <= 0) {
        bar->setValue(value);
        done();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (ms == _actions.jumpMs)
        curve.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1), QPointF(1, 1));
    else
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(ms);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &at) { bar->setValue(at.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, std::move(done));
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DetailScreen::realign()
{
    if (!_programmaticTarget || _programmaticScroll)
        return;
    QWidget *card = _cards.value(*_programmaticTarget);
    if (!card || !card->isVisible())
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int dy = card->mapTo(_scroll->viewport(), QPoint(0, 0)).y();
    if (std::abs(dy) <= 1 || (dy > 0 && bar->value() >= bar->maximum() - 1))
        return;
    _realigning = true;
    bar->setValue(std::clamp(bar->value() + dy, 0, bar->maximum()));
    _realigning = false;
}

void DetailScreen::userTookOver()
{
    if (_programmaticScroll || _realigning)
        return;
    _programmaticTarget.reset();
}

void DetailScreen::applyFocus(const StockFocusRequest &focus)
{
    if (focus.serial == _appliedFocusSerial)
        return;
    _appliedFocusSerial = focus.serial;
    _focusFeed->setRequest(focus);
    if (focus.section.isEmpty())
        return;
    _focusAttempts = 0;
    tryScrollToFocus(focus.serial, focus.section);
}

void DetailScreen::tryScrollToFocus(int serial, const QString &section)
{
    if (serial != _appliedFocusSerial)
        return;
    const QWidget *card = section == QLatin1String("scores") ? nullptr : _cards.value(section);
    if (card && card->isVisible()) {
        scrollToSection(section);
        return;
    }
    if (++_focusAttempts > kFocusAttempts)
        return;
    _focusRetry = _controller->api().clock().singleShot(std::chrono::milliseconds(kFocusRetryMs),
        this, [this, serial, section] { tryScrollToFocus(serial, section); });
}

bool DetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel)
        userTookOver();
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        arrangeGrid();
    if (watched == _grid && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &DetailScreen::realign, Qt::QueuedConnection);
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()
        && static_cast<QWidget *>(watched)->window() == window()
        && static_cast<QWidget *>(watched) == QApplication::focusWidget())
        return handleKey(static_cast<QKeyEvent *>(event));
    return false;
}

bool DetailScreen::handleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods
        = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (isEditable(QApplication::focusWidget()))
        return false;
    if (event->key() == Qt::Key_J || event->key() == Qt::Key_K) {
        QStringList order;
        for (const StockSectionItem &section : sections())
            order.append(section.id);
        if (const auto next
            = sections::steppedSection(order, _activeSectionId, event->key() == Qt::Key_J))
            scrollToSection(*next);
        return true;
    }
    return keyboardScroll(event);
}

bool DetailScreen::keyboardScroll(QKeyEvent *event)
{
    const int key = event->key();
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
    if (!page && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // A focused inner list that scrolls up and down takes the keys itself.
    for (QWidget *widget = QApplication::focusWidget(); widget && widget != this;
         widget = widget->parentWidget()) {
        const auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (area && area != _scroll && area->verticalScrollBar()->maximum() > 0)
            return false;
    }
    if (!isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this)
        return false;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int target = int(std::lround(sections::keyboardScrollTarget(
        bar->value(), 0, bar->maximum(), _scroll->viewport()->height(), page, down)));
    if (target == bar->value())
        return true;
    _programmaticTarget.reset();
    animateTo(target, _actions.keyScrollMs, [] {});
    return true;
}

} // namespace orvex

#include "moc_detail_screen.cpp"
