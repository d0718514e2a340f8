#include "app/panels/widgets/panel_widget_placeholder.h"

#include "app/panels/widgets/panel_widget_naming.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kWidgetGlyph = 0xE1BD; // widgets

// The 34 × 34 tinted square with the widget glyph.
class PlaceholderMark : public QWidget {
public:
    PlaceholderMark()
    {
        setFixedSize(34, 34);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new IconGlyph(kWidgetGlyph, 16, muted), 0, Qt::AlignCenter);
    }

protected:
    // Paints only the rounded background; the glyph is a child widget, which Qt draws on top
    // afterwards.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), faintTeal(), Qt::transparent, 6);
    }
};

// Both the reason text and the extra button ask this one test, so the sentence and the button stay
// in step.
bool isChecklist(const PanelWidget &widget)
{
    return widget.type() == u"checklist";
}

} // namespace

QString panelPlaceholderText(const PanelWidget &widget)
{
    if (isChecklist(widget))
        return QStringLiteral("Checklists moved out of Panels.");
    const QString summary = panelWidgetSummary(widget);
    if (summary.isEmpty())
        return QStringLiteral("Not shown in the Mac app yet.");
    return summary + QStringLiteral(". Not shown in the Mac app yet.");
}

// The scope is copied, so the caller's struct may go away, but its api, clock and visibility are
// references and must outlive this widget.
PanelWidgetPlaceholder::PanelWidgetPlaceholder(
    const PanelsScope *scope, PanelTabRef tab, PanelWidget widget, QWidget *parent)
    : QWidget(parent),
      _scope(scope ? std::optional<PanelsScope>(*scope) : std::nullopt),
      _tab(std::move(tab)),
      _widget(std::move(widget))
{
    // Read from the member, since the parameter has already been moved from.
    const QString id = _widget.id();
    setObjectName(QStringLiteral("panels-placeholder-") + id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new PlaceholderMark, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *kind = new StyledText(panelWidgetKindLabel(_widget.type()), {13, 600}, ink);
    kind->setObjectName(QStringLiteral("panels-placeholder-kind-") + id);
    column->addWidget(kind);
    auto *reason = new StyledText(panelPlaceholderText(_widget), {12.5, 400, 0, 1.4}, muted);
    reason->setObjectName(QStringLiteral("panels-placeholder-text-") + id);
    reason->setMaxLines(4);
    column->addWidget(reason);
    row->addLayout(column, 1);
    if (isChecklist(_widget)) {
        auto *open = new KitButton(KitButton::Kind::text, QStringLiteral("Open Checklists"));
        open->setObjectName(QStringLiteral("panels-open-checklists-") + id);
        // The button also appears without a scope or link hook, but then stays disabled.
        open->setEnabled(_scope && _scope->openLink);
        connect(open, &QAbstractButton::clicked, this, [this] {
            if (_scope && _scope->openLink)
                _scope->openLink(QStringLiteral("/checklists"));
        });
        row->addWidget(open, 0, Qt::AlignTop);
    }
    if (_scope) {
        auto *remove = new KitButton(KitButton::Kind::text, QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("panel-widget-remove-") + id);
        remove->setAccessibleName(QStringLiteral("panel-widget-remove-") + id);
        connect(remove, &QAbstractButton::clicked, this,
            [this] { spawn(this, this->remove(), ignoreFailure); });
        row->addWidget(remove, 0, Qt::AlignTop);
    }
}

// Asks the workspace to remove this widget, as a batch of one operation. Without a scope or hook
// it ends at once and shows nothing.
QCoro::Task<> PanelWidgetPlaceholder::remove()
{
    if (!_scope || !_scope->runOperations)
        co_return;
    boost::json::array operations {boost::json::object {{"op", "remove_widget"},
        {"tab_id", _tab->id().toStdString()}, {"widget_id", _widget.id().toStdString()}}};
    // The removal may destroy this widget while the coroutine is suspended, so the guard is taken
    // before the await and no member is read after it until the guard is checked.
    QPointer<PanelWidgetPlaceholder> alive(this);
    // Bound to the clock itself rather than to the scope copy held by this widget.
    Clock &clock = _scope->clock;
    QCoro::Task<PanelCommandOutcome> running
        = _scope->runOperations(_tab->id(), std::move(operations));
    const PanelCommandOutcome outcome = co_await std::move(running);
    // Shown only while the placeholder still is.
    if (alive && outcome.status != PanelOutcomeStatus::applied && alive->isVisible())
        SnackBar::show(alive->window(), outcome.message, clock);
}

} // namespace orvex

#include "moc_panel_widget_placeholder.cpp"
