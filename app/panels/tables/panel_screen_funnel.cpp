/*
 * Fetches how many companies a screen's filters leave and shows those counts in two forms: a strip
 * of steps with bars, and a row of chips with a caption. Both views read the funnel in their
 * constructors and keep nothing of it, so new counts need a new view. PanelScreenDefinition holds
 * the loaded funnel, the error and the loading flag; load() starts the coroutine loadFunnel(),
 * which changes them and calls rebuild() before and after the request. The tags, bars and chips
 * paint themselves from palette getters.
 */
#include "app/panels/tables/panel_screen_funnel.h"

#include "app/core/api_failure.h"
#include "app/panels/panels_api.h"
#include "app/panels/tables/table_format.h"
#include "app/panels/tables/table_glyphs.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The strip's empty states and the definition's loading text both come through here, which keeps
// their size and four-line limit alike.
StyledText *message(const QString &text, QWidget *parent)
{
    auto *label = new StyledText(text, {.size = 12.5, .lineHeight = 1.4}, muted, parent);
    label->setMaxLines(4);
    return label;
}

// Getters, not colours: paintEvent() calls them, so each paint takes the palette's values of that
// moment.
struct KindColors {
    ColorGetter text;
    ColorGetter background;
};

// The match is exact and case-sensitive; a kind other than these two, an empty one included, gets
// the accent pair.
KindColors kindColors(const QString &kind)
{
    if (kind == u"Estimate")
        return {warningAmber, warningSurface};
    if (kind == u"Judgment")
        return {muted, macSurface};
    return {accent, faintTeal};
}

class KindTag : public QWidget {
public:
    KindTag(const QString &kind, QWidget *parent) : QWidget(parent), _kind(kind)
    {
        setToolTip(screenKindTooltip(kind));
        // Must be the font paintEvent() sets, or the text no longer fits the fixed size. The 12
        // extra pixels leave 6 on each side, as the text is drawn centred.
        const QFontMetrics metrics(textFont({.size = 10.5, .weight = 600}));
        setFixedSize(metrics.horizontalAdvance(kind) + 12, metrics.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KindColors colors = kindColors(_kind);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.background());
        painter.drawRoundedRect(rect(), 5, 5);
        painter.setFont(textFont({.size = 10.5, .weight = 600}));
        painter.setPen(colors.text());
        painter.drawText(rect(), Qt::AlignCenter, _kind);
    }

private:
    QString _kind;
};

class StepBar : public QWidget {
public:
    StepBar(int percent, QWidget *parent) : QWidget(parent), _percent(percent)
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(macSurface());
        painter.drawRoundedRect(rect(), 3, 3);
        // With nothing left only the track shows, so zero stays distinct from a tiny share, which
        // still gets a visible fill.
        if (_percent <= 0)
            return;
        painter.setBrush(accent());
        // The floor of 6 equals the bar's height and twice the corner radius, so the ends stay
        // round. At a width of 200, 1 percent would be 2 pixels and is drawn as 6; 50 percent is
        // drawn as 100.
        painter.drawRoundedRect(QRectF(0, 0, std::max(6.0, width() * _percent / 100.0), 6), 3, 3);
    }

private:
    int _percent;
};

class Chip : public QWidget {
public:
    Chip(const QString &value, const QString &label, bool emphasised, const QString &tooltip,
        QWidget *parent)
        : QWidget(parent), _emphasised(emphasised)
    {
        setToolTip(tooltip);
        setMinimumWidth(72);
        setMaximumWidth(190);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(10, 6, 10, 6);
        stack->setSpacing(0);
        auto *number
            = new StyledText(value, {.size = 15, .weight = 700}, emphasised ? accent : ink, this);
        stack->addWidget(number);
        auto *caption = new StyledText(label, {.size = 11, .lineHeight = 1.25}, muted, this);
        caption->setMaxLines(2);
        stack->addWidget(caption);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = _emphasised ? accent() : line();
        if (_emphasised)
            border.setAlphaF(0.4);
        painter.setPen(QPen(border, 1));
        painter.setBrush(_emphasised ? faintTeal() : macSurface());
        // A one-pixel pen is centred on its path; the half-pixel inset keeps the whole stroke
        // inside the widget, where it would otherwise be cut at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    bool _emphasised;
};

// Whole numbers up to 2^53 pass through double unchanged, so the count loses nothing before it is
// formatted.
QString stepNumber(qint64 n)
{
    return formatCount(double(n));
}

} // namespace

// The ids are taken by value so that they live in the coroutine's frame across the wait. The api
// is only a reference and must outlive the task. A failed request or parse reaches the caller at
// its co_await.
QCoro::Task<ScreenFunnel> fetchScreenFunnel(OrvexApi &api, QString tabId, QString widgetId)
{
    PanelsApi panels(api);
    QCoro::Task<boost::json::object> call = panels.panelsWidgetData(tabId, widgetId);
    const boost::json::object answer = co_await std::move(call);
    co_return ScreenFunnel::fromJson(answer);
}

ScreenFunnelStrip::ScreenFunnelStrip(const ScreenFunnel &funnel, QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Tested before the universe, so a screen without filters asks for one even when there are no
    // companies either.
    if (funnel.steps.isEmpty()) {
        stack->addWidget(message(QStringLiteral("This screen has no filters yet. Ask Vaun to "
                                                "define one, such as FCF yield above 6%."),
            this));
        return;
    }
    // Returning here means that screenStepPercent() below gets a universe count other than zero.
    if (funnel.universeCount == 0) {
        stack->addWidget(
            message(QStringLiteral("The screener has no companies to screen yet."), this));
        return;
    }
    // Both values go into one arg() call, which replaces the markers in a single pass: a label
    // that itself holds "%2" stays as it is.
    stack->addWidget(
        new StyledText(QStringLiteral("Universe: %1 · %2 companies")
                           .arg(funnel.universeLabel, formatCount(double(funnel.universeCount))),
            {.size = 12.5}, muted, this));
    stack->addSpacing(10);
    for (qsizetype i = 0; i < funnel.steps.size(); ++i) {
        const ScreenStep &step = funnel.steps[i];
        auto *block = new QWidget(this);
        // Object names count from 0 and the visible number from 1: "panel-screen-step-0" shows
        // "1".
        block->setObjectName(QStringLiteral("panel-screen-step-%1").arg(i));
        auto *rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 10);
        rows->setSpacing(5);
        auto *head = new QHBoxLayout;
        head->setSpacing(0);
        auto *number = new StyledText(QString::number(i + 1), {.size = 12.5}, muted, block);
        // The same 22 pixels as the left margin of the bar row below, so the bar starts right
        // under the tag.
        number->setFixedWidth(22);
        head->addWidget(number);
        head->addWidget(new KindTag(step.kind, block));
        head->addSpacing(8);
        auto *words = new StyledText(step.words, {.size = 13, .weight = 500}, ink, block);
        words->setMaxLines(3);
        head->addWidget(words, 1);
        rows->addLayout(head);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(22, 0, 0, 0);
        bar->setSpacing(10);
        // The bar measures what is left after this step against the whole universe. With 500
        // companies, 40 remaining and 120 passing alone, it stands for 40 of 500 and the text
        // reads "40 remain · 120 pass this alone".
        bar->addWidget(
            new StepBar(screenStepPercent(step.cumulative, funnel.universeCount), block), 1);
        bar->addWidget(
            new StyledText(QStringLiteral("%1 remain · %2 pass this alone")
                               .arg(stepNumber(step.cumulative), stepNumber(step.passing)),
                {.size = 12}, muted, block),
            1);
        rows->addLayout(bar);
        stack->addWidget(block);
    }
    stack->addSpacing(2);
    auto *result = new StyledText(screenResultLine(funnel), {.size = 13, .weight = 600}, ink, this);
    result->setObjectName(QStringLiteral("panel-screen-result"));
    stack->addWidget(result);
    for (const QString &note : funnel.notes) {
        stack->addSpacing(6);
        auto *text = new StyledText(note, {.size = 11.5, .lineHeight = 1.4}, muted, this);
        text->setMaxLines(4);
        stack->addWidget(text);
    }
}

// The two optional counts go to the caption alone; the chips come from the funnel.
ScreenFunnelHeader::ScreenFunnelHeader(const ScreenFunnel &funnel, std::optional<qint64> shown,
    std::optional<qint64> total, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(screenFunnelAccessibleName(funnel));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 4, 16, 8);
    stack->setSpacing(4);
    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("panel-table-funnel"));
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // Makes a new glyph per call, since a widget can take only one place in a layout.
    const auto arrow
        = [chips] { return new IconGlyph(table_glyphs::arrowForward, 14, muted, chips); };
    // Without steps the universe is itself the result, so its chip takes the emphasis.
    flow->addWidget(new Chip(formatCount(double(funnel.universeCount)), QStringLiteral("Universe"),
        funnel.steps.isEmpty(),
        funnel.universeLabel + u'\n' + formatCount(double(funnel.universeWithFigures))
            + QStringLiteral(" have figures"),
        chips));
    for (qsizetype i = 0; i < funnel.steps.size(); ++i) {
        const ScreenStep &step = funnel.steps[i];
        flow->addWidget(arrow());
        const bool last = i == funnel.steps.size() - 1;
        // The last step is emphasised only if it ends at the match count: with 12 left and 12
        // matches it is, with 15 left and 12 matches it is not.
        flow->addWidget(new Chip(formatCount(double(step.cumulative)), step.words,
            last && step.cumulative == funnel.matches,
            step.words + u'\n' + formatCount(double(step.passing))
                + QStringLiteral(" pass this alone"),
            chips));
    }
    if (funnel.showsMatchChip()) {
        flow->addWidget(arrow());
        flow->addWidget(new Chip(
            formatCount(double(funnel.matches)), QStringLiteral("Match"), true, QString(), chips));
    }
    stack->addWidget(chips);
    auto *caption
        = new StyledText(screenFunnelCaption(funnel, shown, total), {.size = 11.5}, muted, this);
    caption->setObjectName(QStringLiteral("panel-table-funnel-caption"));
    stack->addWidget(caption);
}

PanelScreenDefinition::PanelScreenDefinition(
    const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent)
    : QWidget(parent), _scope(scope), _tab(std::move(tab)), _widget(std::move(widget))
{
    setObjectName(QStringLiteral("panel-screen-") + _widget.id());
    // The layout must exist before load(): a QCoro task runs at once up to its first wait, and the
    // rebuild() in it adds the body to layout().
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&_scope.visibility, &PanelsVisibility::changed, this,
        &PanelScreenDefinition::visibilityChanged);
    if (_scope.visibility.shown())
        load();
    // Needed while the page is hidden, when no load has built a body yet.
    rebuild();
}

// Coming back into view loads only if there are no counts or the last load failed; good counts are
// kept without a new request.
void PanelScreenDefinition::visibilityChanged()
{
    if (_scope.visibility.shown() && (!_funnel || _error))
        load();
}

void PanelScreenDefinition::setWidget(PanelWidget widget)
{
    // Compared before the move below, while the old and the new filters are both at hand. A change
    // elsewhere in the widget, such as its title, asks for no new counts.
    const bool filtersChanged
        = !panel_json::jsonEquals(panel_json::_json(panel_json::at(_widget.json(), "filters")),
            panel_json::_json(panel_json::at(widget.json(), "filters")));
    _widget = std::move(widget);
    if (filtersChanged && _scope.visibility.shown())
        load();
}

void PanelScreenDefinition::load()
{
    // loadFunnel() sets the flag before its first wait, so a second call during a request ends
    // here.
    if (_loading)
        return;
    spawn(this, loadFunnel(), ignoreFailure);
}

QCoro::Task<> PanelScreenDefinition::loadFunnel()
{
    const quint64 generation = ++_generation;
    _loading = true;
    // Only the error is cleared. The old funnel stays, so its counts remain visible during a
    // refresh and also below the error if that refresh fails.
    _error.reset();
    rebuild();
    // Turns null if the widget is destroyed during the request.
    QPointer<PanelScreenDefinition> alive(this);
    std::optional<ScreenFunnel> answer;
    // Outcomes go into locals first, because the members may no longer exist when the wait ends.
    std::optional<QString> failure;
    try {
        QCoro::Task<ScreenFunnel> call = fetchScreenFunnel(_scope.api, _tab->id(), _widget.id());
        answer = co_await std::move(call);
    } catch (const ApiFailure &apiFailure) {
        // A blank message from the service would leave an empty error line, so the general
        // sentence replaces it.
        failure = apiFailure.message().trimmed().isEmpty()
            ? QStringLiteral("Unable to load the screen definition.")
            : apiFailure.message();
    } catch (...) {
        failure = QStringLiteral("Unable to load the screen definition.");
    }
    // The pointer must be tested first: _generation is a member and can't be read once the widget
    // is gone.
    if (!alive || _generation != generation)
        co_return;
    if (answer)
        _funnel = std::move(answer);
    else
        _error = failure;
    // Cleared before rebuild(), which takes the refresh button's enabled state from it.
    _loading = false;
    rebuild();
}

// Builds the whole body anew from _funnel, _error and _loading, so callers must set these first.
void PanelScreenDefinition::rebuild()
{
    // The old body may be sending the click that led here: it goes once that returns.
    if (_body) {
        // Deletion waits for the event loop; hiding at once keeps the old body from showing beside
        // the new one.
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget(this);
    layout()->addWidget(_body);
    _body->setObjectName(QStringLiteral("panel-screen-definition-") + _widget.id());
    auto *stack = new QVBoxLayout(_body);
    stack->setContentsMargins(16, 10, 16, 16);
    stack->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->addWidget(
        new StyledText(screenDefinitionHeader(_funnel), {.size = 11.5}, muted, _body), 1);
    auto *refresh = new KitIconButton(table_glyphs::refresh, muted, _body);
    refresh->setObjectName(QStringLiteral("panel-screen-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh counts"));
    refresh->setEnabled(!_loading);
    connect(refresh, &QAbstractButton::clicked, this, &PanelScreenDefinition::load);
    header->addWidget(refresh);
    stack->addLayout(header);
    if (_error) {
        auto *error = new StyledText(*_error, {.size = 12.5}, negative, _body);
        error->setObjectName(QStringLiteral("panel-screen-error"));
        error->setMaxLines(3);
        stack->addWidget(error);
        stack->addSpacing(8);
    }
    // Error and funnel are independent: a failed refresh shows both, a failed first load only the
    // error, and the counting text appears only when there is neither.
    if (_funnel)
        stack->addWidget(new ScreenFunnelStrip(*_funnel, _body));
    else if (!_error)
        stack->addWidget(
            message(QStringLiteral("Counting how each filter narrows the universe…"), _body));
}

} // namespace orvex

#include "moc_panel_screen_funnel.cpp"
