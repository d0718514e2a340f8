/*
 * Shows a report's source traces in a disclosure whose rows are created lazily. The constructor
 * keeps its own copy of the traces and builds an empty list; the first show event of the body sets
 * _built and calls fill(), which makes one view per trace. After that, setShowAll() refills the
 * list to switch between the first few traces and all of them. Texts come from
 * orvexResearchTraceTexts(), and opening a source goes through the evidence handler passed in.
 */
#include "app/research/dossier/layers/orvex_research_source_traces.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_layer_parts.h"
#include "app/research/dossier/layers/orvex_research_provenance_rules.h"
#include "app/research/evidence/orvex_research_evidence_view.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace orvex {

namespace {

// The opened list asks for the width of report text: the disclosure that holds it gives each
// child only the width it asks for, and wrapped hashes would be cut. The traces are built the
// first time the list opens; most readers never open it.
class TraceListBody : public QWidget {
public:
    explicit TraceListBody(std::function<void()> onFirstShow) : _onFirstShow(std::move(onFirstShow))
    {
    }

    // Only the width is replaced; the height still follows the layout, so it grows once the rows
    // exist.
    QSize sizeHint() const override
    {
        return {kOrvexResearchTextWidth, QWidget::sizeHint().height()};
    }

protected:
    // The callback is swapped out before it runs, so closing and reopening the list, or a show
    // event during the call, does not build it again. The rows are added before the base class
    // handles the event.
    void showEvent(QShowEvent *event) override
    {
        if (_onFirstShow)
            std::exchange(_onFirstShow, nullptr)();
        QWidget::showEvent(event);
    }

private:
    std::function<void()> _onFirstShow;
};

} // namespace

OrvexResearchSourceTraces::OrvexResearchSourceTraces(
    const json::Array &traces, OrvexResearchEvidenceHandler openEvidence, QWidget *parent)
    : QWidget(parent), _openEvidence(std::move(openEvidence)), _list(new QWidget)
{
    setObjectName(QStringLiteral("orvex-research-source-traces"));
    // Entries that are not objects are dropped here, so the count in the title, the button's text
    // and the row indexes all refer to the kept traces only.
    for (const json::Value &trace : traces) {
        if (trace.is_object())
            _traces.push_back(trace.get_object());
    }
    _listColumn = orvexResearchEvidenceColumn(_list, 0);
    _listColumn->setContentsMargins(0, 8, 0, 0);
    auto *body = new TraceListBody([this] {
        _built = true;
        fill();
    });
    QVBoxLayout *bodyColumn = orvexResearchEvidenceColumn(body, 4);
    auto *subtitle = builderText(QStringLiteral("Exact exposure and numeric input lineage; not "
                                                "independent narrative truth"),
        {12, 400}, &muted);
    bodyColumn->addWidget(subtitle);
    bodyColumn->addWidget(_list);
    // With kShownFirst traces or fewer there is nothing to expand and no button is made, which is
    // why updateMoreButton() tests _more.
    if (qsizetype(_traces.size()) > kShownFirst) {
        _more = new KitButton(KitButton::Kind::text, QString());
        _more->setObjectName(QStringLiteral("orvex-research-traces-more"));
        connect(_more, &QAbstractButton::clicked, this, [this] { setShowAll(!_showAll); });
        bodyColumn->addWidget(_more, 0, Qt::AlignLeft);
    }
    _disclosure = new OrvexResearchDisclosure(
        QStringLiteral("Claim and source traces (%1)").arg(_traces.size()), body,
        QStringLiteral("orvex-research-traces-toggle"));
    QVBoxLayout *column = orvexResearchEvidenceColumn(this, 0);
    column->addWidget(_disclosure);
    updateMoreButton();
}

// Before the list has been opened only the flag and the button change; the first fill() then reads
// the flag. Refilling earlier would defeat the lazy build.
void OrvexResearchSourceTraces::setShowAll(bool showAll)
{
    if (_showAll == showAll)
        return;
    _showAll = showAll;
    if (_built)
        fill();
    updateMoreButton();
}

void OrvexResearchSourceTraces::fill()
{
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. Without
    // the first delete the old rows would remain as children of _list.
    while (QLayoutItem *item = _listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The smaller of the two counts keeps the loop within _traces when there are fewer than
    // kShownFirst.
    const qsizetype shown
        = _showAll ? qsizetype(_traces.size()) : std::min(qsizetype(_traces.size()), kShownFirst);
    for (qsizetype i = 0; i < shown; ++i)
        _listColumn->addWidget(traceView(_traces[size_t(i)], i));
}

void OrvexResearchSourceTraces::updateMoreButton()
{
    if (_more) {
        _more->setText(_showAll ? QStringLiteral("Show fewer traces")
                                : QStringLiteral("Show all %1 traces").arg(_traces.size()));
    }
}

// Lays out one trace from top to bottom: header, optional figure, support, sources, lineage.
// `index` is the position in _traces and makes the object names distinct.
QWidget *OrvexResearchSourceTraces::traceView(const json::Object &trace, qsizetype index) const
{
    const OrvexResearchTraceTexts texts = orvexResearchTraceTexts(trace);
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("orvex-research-trace-%1").arg(index));
    QVBoxLayout *column = orvexResearchEvidenceColumn(view, 4);
    column->setContentsMargins(0, 0, 0, 14);
    column->addWidget(selectableBuilderText(texts.header, {13, 600}, &ink));
    if (!texts.figure.isEmpty())
        column->addWidget(selectableBuilderText(texts.figure, {12.5, 400}, &ink));
    column->addWidget(builderText(texts.support, {12, 400}, &muted));
    for (qsizetype i = 0; i < texts.sources.size(); ++i) {
        const OrvexResearchTraceSource &source = texts.sources.at(i);
        column->addWidget(selectableBuilderText(source.details, {12, 400}, &muted));
        // A source without an id keeps its details but gets no button, since there is nothing to
        // open.
        if (source.evidenceId.isEmpty())
            continue;
        auto *inspect
            = new KitButton(KitButton::Kind::text, QStringLiteral("Inspect frozen evidence"));
        inspect->setObjectName(
            QStringLiteral("orvex-research-trace-%1-evidence-%2").arg(index).arg(i));
        // The handler and id are captured by value because `source` refers into the local `texts`,
        // which is gone by the time of a click. An empty handler makes the click do nothing.
        connect(inspect, &QAbstractButton::clicked, inspect,
            [open = _openEvidence, id = source.evidenceId] {
                if (open)
                    open(id);
            });
        column->addWidget(inspect, 0, Qt::AlignLeft);
    }
    // A trace with no lineage leaves out the count line too, so "Carried through 0 prior claims"
    // never appears.
    if (!texts.lineage.isEmpty()) {
        column->addWidget(
            builderText(QStringLiteral("Carried through %1 prior claims").arg(texts.lineage.size()),
                {11, 400}, &muted));
        for (const QString &step : texts.lineage)
            column->addWidget(selectableBuilderText(step, {12, 400}, &muted));
    }
    return view;
}

} // namespace orvex

#include "moc_orvex_research_source_traces.cpp"
