/*
 * Lays out a clickable list of runs inside a card, built once from the runs it is given. The tint
 * and the click callback of a row are fixed when the row is made, so showing a changed run or
 * another open run takes a new widget. A click goes from the row through its stored callback to
 * onOpen with the run's id.
 */
#include "app/strategylab/page/strategy_lab_recent_runs.h"

#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/strategylab/page/strategy_lab_parts.h"
#include "app/ui/metric_tile.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

// A whole row that opens its run; tinted while that run is open.
class RecentRunRow : public QWidget {
public:
    RecentRunRow(const StrategyLabRun &run, bool open, std::function<void()> onOpen)
        : _open(open), _onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("strategy-lab-recent-") + run.id);
        setCursor(Qt::PointingHandCursor);
        QVBoxLayout *column = strategyLabColumn(this);
        column->setContentsMargins(10, 8, 10, 8);
        auto *prompt = new StyledText(
            run.prompt.isEmpty() ? QStringLiteral("Untitled run") : run.prompt, {12}, &ink);
        prompt->setMaxLines(2);
        column->addWidget(prompt);
        column->addSpacing(2);
        column->addWidget(label(run.statusLabel()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The temporary painter ends with this statement, and the texts are child widgets, so they
        // paint over the tint.
        if (_open)
            QPainter(this).fillRect(rect(), faintTeal());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the row drops the click, so a press can be abandoned by dragging
        // away.
        if (rect().contains(event->position().toPoint()))
            _onOpen();
    }

private:
    bool _open;
    std::function<void()> _onOpen;
};

} // namespace

StrategyLabRecentRuns::StrategyLabRecentRuns(const QList<StrategyLabRun> &runs,
    const std::optional<QString> &openId, std::function<void(const QString &)> onOpen,
    QWidget *parent)
    : QWidget(parent)
{
    auto *body = new QWidget;
    QVBoxLayout *rows = strategyLabColumn(body);
    if (runs.isEmpty()) {
        auto *empty
            = new StyledText(QStringLiteral("Your confirmed runs will appear here."), {12}, &muted);
        empty->setContentsMargins(10, 10, 10, 10);
        empty->setMaxLines(2);
        rows->addWidget(empty);
    }
    for (const StrategyLabRun &run : runs) {
        // The row's callback outlives this loop, so it captures copies of the id and of onOpen; a
        // captured reference to run would dangle. With no openId the comparison is false for every
        // run and no row is tinted.
        const QString id = run.id;
        rows->addWidget(new RecentRunRow(run, openId == id, [onOpen, id] { onOpen(id); }));
    }
    QVBoxLayout *column = strategyLabColumn(this);
    auto *card = new SectionCard(QStringLiteral("Recent runs"), body,
        {.icon = strategylabicons::kHistoryIcon, .padding = {0, 0, 0, 0}});
    card->setObjectName(QStringLiteral("strategy-lab-recent-runs"));
    column->addWidget(card);
}

} // namespace orvex

#include "moc_strategy_lab_recent_runs.cpp"
