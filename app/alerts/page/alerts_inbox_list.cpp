#include "app/alerts/page/alerts_inbox_list.h"

#include "app/alerts/alert_groups.h"
#include "app/alerts/alerts_controller.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The surface card of one day's rows: a strong hairline, corners of 4, rows clipped to it.
class GroupCard : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, rect(), surface(), lineStrong(), 4);
    }
};

const std::array<QString, 3> kGroupLabels {
    QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Earlier")};

} // namespace

AlertsInboxList::AlertsInboxList(AlertsController &controller, AlertOpen open, QWidget *parent)
    : QScrollArea(parent), _controller(controller), _open(std::move(open))
{
    setObjectName(QStringLiteral("alerts-list"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(0);
    for (std::size_t i = 0; i < kGroupLabels.size(); ++i)
        _groups[i] = makeGroup(kGroupLabels[i], column);

    _footer = new QWidget;
    auto *footer = new QVBoxLayout(_footer);
    footer->setContentsMargins(0, 16, 0, 0);
    footer->setSpacing(0);
    _loadingMore = new ProgressRing(18, 2, &accent);
    _loadingMore->setObjectName(QStringLiteral("alerts-loading-more"));
    footer->addWidget(_loadingMore, 0, Qt::AlignHCenter);
    _moreError = new StyledText(QStringLiteral("Could not load older alerts."), {12}, &negative);
    _moreError->setObjectName(QStringLiteral("alerts-more-error"));
    footer->addWidget(_moreError, 0, Qt::AlignHCenter);
    footer->addSpacing(6);
    _loadMore = new KitButton(KitButton::Kind::outlined, QStringLiteral("Load older alerts"));
    _loadMore->setObjectName(QStringLiteral("alerts-load-more"));
    footer->addWidget(_loadMore, 0, Qt::AlignHCenter);
    column->addWidget(_footer);
    column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);

    connect(_loadMore, &QAbstractButton::clicked, this,
        [this] { spawn(&_controller, _controller.loadMore(), [](std::exception_ptr) {}); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (verticalScrollBar()->maximum() - value < kLoadMoreMargin)
            Q_EMIT nearEnd();
    });
    refresh();
}

AlertsInboxList::GroupSlot AlertsInboxList::makeGroup(const QString &label, QVBoxLayout *column)
{
    auto *labelRow = new QWidget;
    auto *padding = new QVBoxLayout(labelRow);
    padding->setContentsMargins(2, 12, 0, 8);
    auto *text = new StyledText(label.toUpper(), {11, 700, 0.8}, &muted);
    text->setObjectName("alerts-group-" + label);
    padding->addWidget(text);
    column->addWidget(labelRow);
    auto *card = new GroupCard;
    auto *rows = new QVBoxLayout(card);
    // Inside the hairline, so rows never paint over the border.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    column->addWidget(card);
    return {labelRow, card, rows, {}};
}

void AlertsInboxList::refresh()
{
    const QDateTime now = _controller.clock().now();
    const QList<AlertGroup> groups = groupAlertsByDay(_controller.items(), now);
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        GroupSlot &slot = _groups[i];
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
            [&](const AlertGroup &shown) { return shown.label == kGroupLabels[i]; });
        const QList<InboxAlert> items = group == groups.cend() ? QList<InboxAlert>() : group->items;
        slot.label->setVisible(!items.isEmpty());
        slot.card->setVisible(!items.isEmpty());
        QList<qint64> ids;
        QList<AlertTile *> tiles;
        for (const InboxAlert &alert : items) {
            AlertTile *tile = _tiles.take("alert-row-" + QString::number(alert.id), [&] {
                return new AlertTile(alert, false, now, [this, id = alert.id] {
                    for (const InboxAlert &item : _controller.items()) {
                        if (item.id == id)
                            return openAlert(_controller, item, _open);
                    }
                });
            });
            tile->setAlert(alert, now);
            tile->setDivided(!ids.isEmpty());
            ids.append(alert.id);
            tiles.append(tile);
        }
        // Rows are moved only when the day's order changed.
        if (ids != slot.ids) {
            while (QLayoutItem *item = slot.rows->takeAt(0))
                delete item;
            for (AlertTile *tile : std::as_const(tiles))
                slot.rows->addWidget(tile);
            slot.ids = ids;
        }
    }
    _tiles.finish();
    refreshFooter();
}

void AlertsInboxList::refreshFooter()
{
    const bool loadingMore = _controller.loadingMore();
    _footer->setVisible(_controller.hasMore() || loadingMore);
    _loadingMore->setVisible(loadingMore);
    const bool failed = !loadingMore && _controller.loadMoreError().has_value();
    _moreError->setVisible(failed);
    _loadMore->setVisible(!loadingMore);
    _loadMore->setText(failed ? QStringLiteral("Try again") : QStringLiteral("Load older alerts"));
}

} // namespace orvex

#include "moc_alerts_inbox_list.cpp"
