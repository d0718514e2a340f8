/*
 * Shows one widget's evidence and rebuilds the view when it changes. The constructor gives a
 * PanelEvidenceFeed a loader for this tab and widget, and the feed's changed signal runs redraw,
 * which builds the content anew from the feed's error, evidence and loading state. Nothing is
 * patched in place, so redraw depends on no earlier drawing. The padding and failure row helpers
 * return widgets without a parent, which the caller must place.
 */
#include "app/panels/widgets/panel_generic_widget.h"

#include "app/panels/panels_api.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panel_evidence_feed.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QVBoxLayout>

namespace orvex {

QCoro::Task<boost::json::object> loadPanelWidgetEvidence(
    OrvexApi &api, QString tabId, QString widgetId)
{
    PanelsApi panels(api);
    QCoro::Task<boost::json::object> reading
        = panels.panelsWidgetData(std::move(tabId), std::move(widgetId));
    // Awaiting here keeps panels alive in the coroutine frame until the answer comes; handing the
    // task back would destroy it first.
    co_return co_await std::move(reading);
}

QWidget *panelPadded(QWidget *inner, const QMargins &margins)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    // The layout makes inner a child of the box, so deleting the box deletes both.
    column->addWidget(inner);
    return box;
}

QWidget *panelFailureRow(const QString &key, const QString &text, std::function<void()> retry)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *flow = new FlowLayout(row, 8, 4);
    flow->setContentsMargins(12, 12, 12, 12);
    auto *message = new StyledText(text, {13}, muted);
    message->setMaxLines(4);
    flow->addWidget(message);
    auto *button = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
    button->setObjectName(key + QStringLiteral("-retry"));
    // With row as the context, the connection and its retry end when the row is deleted.
    QObject::connect(button, &QAbstractButton::clicked, row, std::move(retry));
    flow->addWidget(button);
    return row;
}

PanelGenericWidget::PanelGenericWidget(
    PanelsScope scope, PanelTabRef tab, PanelWidget widget, Builder builder, QWidget *parent)
    : QWidget(parent),
      _scope(std::move(scope)),
      _widget(std::move(widget)),
      _builder(std::move(builder))
{
    setObjectName(QStringLiteral("panels-generic-") + _widget.id());
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setAlignment(Qt::AlignTop);
    // The loader copies the two ids and does not use this widget, but it holds the client by
    // reference, so the client must outlive the load.
    _feed = new PanelEvidenceFeed(
        _scope.visibility, _scope.clock,
        [&api = _scope.api, tabId = tab->id(), widgetId = _widget.id()] {
            return loadPanelWidgetEvidence(api, tabId, widgetId);
        },
        kInterval, this);
    connect(_feed, &PanelEvidenceFeed::changed, this, &PanelGenericWidget::redraw);
    // Draw and connect before attach: attach may start a load and emit changed at once, and that
    // signal would otherwise be missed.
    redraw();
    _feed->attach();
}

QString PanelGenericWidget::evidenceKind() const
{
    // A "quality" section gives "stock_section:quality"; other widgets use their plain type.
    if (_widget.isStockSection())
        return QStringLiteral("stock_section:") + _widget.section().value_or(QString());
    return _widget.type();
}

void PanelGenericWidget::redraw()
{
    // Deleting the old content also takes it out of _column; on the first call it is null, which
    // delete accepts.
    delete _content;
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Error and evidence can both be set, after a reload that failed; the row then stands above
    // the older evidence.
    if (const std::optional<QString> &error = _feed->error())
        column->addWidget(panelFailureRow(QStringLiteral("panels-evidence-error-") + _widget.id(),
            QStringLiteral("Evidence unavailable: ") + *error,
            [this] { spawn(this, _feed->refresh(), ignoreFailure); }));
    if (const std::optional<boost::json::object> &evidence = _feed->evidence()) {
        // The builder runs again on each redraw with evidence, so whatever the user did in its
        // view is lost.
        QWidget *view = _builder ? _builder(*evidence) : nullptr;
        column->addWidget(
            view ? view : new GenericEvidenceView(evidenceKind(), *evidence, _scope.clock));
    } else if (!_feed->error()) {
        auto *hint = new StyledText(_feed->loading()
                ? QStringLiteral("Loading evidence…")
                : QStringLiteral("Evidence loads when Panels is visible."),
            {13}, muted);
        hint->setObjectName(QStringLiteral("panels-evidence-hint-") + _widget.id());
        column->addWidget(panelPadded(hint, QMargins(16, 16, 16, 16)));
    }
    _column->addWidget(_content);
}

} // namespace orvex

#include "moc_panel_generic_widget.cpp"
