/*
 * Fills in the guidance part of EarningsReviewSection. guidanceTable() gives GuidanceBox a build
 * function, which the box runs once when it is made and again whenever its width changes the
 * layout mode. The mode lives in the section's _guidanceWide, which the box updates through a
 * reference and guidanceRow() reads, so the flag must be right before rows are built. Each row
 * combines a state chip and the guidance text with resultCell() and evidenceCell(), which draw on
 * the section's shared references() and citationList().
 */
#include "app/stock/transcripts/research/earnings_review_section.h"

#include "app/stock/transcripts/research/earnings_review_blocks.h"
#include "app/stock/transcripts/research/earnings_review_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>

// The review's results-versus-guidance table: rows of commitments with their results, as columns
// once the table is wide enough.
namespace orvex {

namespace tr = transcript_research;
namespace er = earnings_review;
namespace blocks = earnings_review_blocks;

namespace {

// Rebuilds its rows when its width crosses the wide threshold.
class GuidanceBox : public FramedGroup {
public:
    // Rows are built at once in the mode the flag already holds, so the box has content before its
    // first resize. The flag is kept by reference and must outlive the box.
    GuidanceBox(std::function<void(QVBoxLayout *, bool)> build, bool &wide)
        : FramedGroup(nullptr, 4), _build(std::move(build)), _wide(wide)
    {
        _rows = new QVBoxLayout(this);
        _rows->setContentsMargins(1, 1, 1, 1);
        _rows->setSpacing(0);
        _build(_rows, _wide);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        FramedGroup::resizeEvent(event);
        const bool wide = er::guidanceIsWide(width());
        // Resizes within the same mode stop here, which spares the rows from being rebuilt at
        // every step of a drag. It also ends the chain when a rebuild itself leads to another
        // resize at the same width.
        if (wide == _wide)
            return;
        // The flag is stored before the build because guidanceRow() reads it instead of the
        // argument. Going from narrow to wide with the old value would put stacked rows under a
        // column header.
        _wide = wide;
        clearLayout(_rows);
        _build(_rows, wide);
    }

private:
    std::function<void(QVBoxLayout *, bool)> _build;
    bool &_wide;
    QVBoxLayout *_rows;
};

} // namespace

QWidget *EarningsReviewSection::guidanceTable()
{
    auto *block = new QWidget;
    auto *column = blocks::stretchedColumn(block);
    column->addWidget(blocks::heading(QStringLiteral("Results versus guidance"),
        QStringLiteral("What management committed to, and what the results show.")));
    const json::Array items = tr::objects(_review, "guidance_delivery");
    // Without guidance the heading stays and a boxed note replaces the table; no GuidanceBox is
    // made in that case.
    if (items.empty()) {
        column->addWidget(blocks::paperBox(
            new StyledText(QStringLiteral("No assessable guidance"), {12}, &muted), 0));
    } else {
        // The items are captured by value since the box calls this function again long after
        // guidanceTable() has returned. The section is captured by pointer, so it has to outlive
        // the box.
        _guidance = new GuidanceBox(
            [this, items](QVBoxLayout *rows, bool wide) {
                // The header belongs to the column layout alone; stacked rows have no columns to
                // name.
                if (wide) {
                    auto *header = new FilledBox(&paper);
                    auto *cells = new QHBoxLayout(header);
                    cells->setContentsMargins(0, 0, 0, 0);
                    cells->setSpacing(0);
                    const auto cell = [](const QString &text) {
                        auto *box = new QWidget;
                        blocks::stretchedColumn(box, {10, 10, 10, 10})
                            ->addWidget(new StyledText(text, {11, 600}, &ink));
                        return box;
                    };
                    QWidget *state = cell(QStringLiteral("State"));
                    // This width must equal the one guidanceRow() gives its chip cell, or the
                    // header drifts from the columns. The other three share the rest evenly: at
                    // 732 pixels, 600 remain and each gets 200, as far as their minimum sizes
                    // allow.
                    state->setFixedWidth(132);
                    cells->addWidget(state);
                    cells->addWidget(cell(QStringLiteral("Management guidance")), 1);
                    cells->addWidget(cell(QStringLiteral("Result")), 1);
                    cells->addWidget(cell(QStringLiteral("Quoted evidence")), 1);
                    rows->addWidget(header);
                }
                // The position in the list goes into the object names of the row and its chip, so
                // the first row is earnings-review-guidance-0 in both modes.
                for (std::size_t i = 0; i < items.size(); ++i)
                    rows->addWidget(guidanceRow(items[i].as_object(), int(i)));
            },
            _guidanceWide);
        column->addWidget(_guidance);
    }
    column->addSpacing(12);
    return block;
}

// The chip and the guidance text are made once up front and placed by whichever layout is chosen;
// the result and evidence cells are created inside the chosen branch.
QWidget *EarningsReviewSection::guidanceRow(const json::Object &item, int index)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("earnings-review-guidance-%1").arg(index));
    const er::Look look = er::stateFor(er::str(item, "status"));
    auto *chip = new blocks::ReviewChip(look.label, look.color, look.icon);
    chip->setObjectName(QStringLiteral("earnings-review-state-%1").arg(index));

    auto *guidance = new QWidget;
    auto *guidanceColumn = blocks::stretchedColumn(guidance);
    guidanceColumn->addWidget(
        new SelectableText(er::str(item, "guidance"), {12.5, 600, 0, 1.5}, &ink));
    guidanceColumn->addSpacing(4);
    guidanceColumn->addWidget(wrappedText(er::periodLine(item), {11}, &muted));
    const QString definition = er::str(item, "definition");
    // The literal "not stated" is treated like an empty definition, so no "Measure:" line appears
    // for it.
    if (!definition.isEmpty() && definition != u"not stated") {
        guidanceColumn->addSpacing(3);
        guidanceColumn->addWidget(
            wrappedText(QStringLiteral("Measure: ") + definition, {11, 400, 0, 1.4}, &muted));
    }
    auto *line = new QWidget; // the rule along the row's top
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    // The local variable hides the palette function of the same name, hence the qualified call.
    // The colour is read here, when the row is built.
    colors.setColor(QPalette::Window, orvex::line());
    line->setPalette(colors);

    auto *outer = blocks::stretchedColumn(row);
    outer->addWidget(line);
    if (_guidanceWide) {
        auto *cells = new QHBoxLayout;
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(0);
        // The content sits at the top with a stretch below, so short cells line up with taller
        // neighbours. A width of 0 leaves the cell free to share the remaining space; the chip
        // cell passes 132, which leaves 112 inside the padding.
        const auto padded = [](QWidget *content, int width = 0) {
            auto *cell = new QWidget;
            auto *column = blocks::stretchedColumn(cell, {10, 10, 10, 10});
            column->addWidget(content, 0, Qt::AlignTop);
            column->addStretch(1);
            if (width > 0)
                cell->setFixedWidth(width);
            return cell;
        };
        // The extra widget lets the chip keep its own width at the left edge instead of filling
        // the fixed column.
        auto *chipCell = new QWidget;
        auto *chipColumn = blocks::stretchedColumn(chipCell);
        chipColumn->addWidget(chip, 0, Qt::AlignLeft);
        cells->addWidget(padded(chipCell, 132));
        cells->addWidget(padded(guidance), 1);
        cells->addWidget(padded(resultCell(item)), 1);
        cells->addWidget(padded(evidenceCell(item)), 1);
        outer->addLayout(cells);
    } else {
        // The narrow form stacks the same four parts in the order of the columns, with fixed gaps
        // in place of cell padding.
        auto *stack = new QVBoxLayout;
        stack->setContentsMargins(12, 12, 12, 12);
        stack->setSpacing(0);
        stack->addWidget(chip, 0, Qt::AlignLeft);
        stack->addSpacing(8);
        stack->addWidget(guidance);
        stack->addSpacing(10);
        stack->addWidget(resultCell(item));
        stack->addSpacing(8);
        stack->addWidget(evidenceCell(item));
        outer->addLayout(stack);
    }
    return row;
}

QWidget *EarningsReviewSection::resultCell(const json::Object &item)
{
    auto *cell = new QWidget;
    auto *column = blocks::stretchedColumn(cell);
    const QString result = er::str(item, "result");
    const QString value = er::str(item, "result_value");
    const QStringList ids = er::refs(item);
    const QString reconciliation = er::str(item, "reconciliation");
    // The note needs all four kinds of evidence to be absent. An item that has result citations
    // and nothing else gets no note here, because evidenceCell() shows those quotations.
    if (result.isEmpty() && value.isEmpty() && ids.isEmpty()
        && tr::objects(item, "result_citations").empty())
        column->addWidget(new StyledText(QStringLiteral("No result evidence yet"), {12}, &muted));
    if (!result.isEmpty())
        column->addWidget(new SelectableText(result, {12.5, 400, 0, 1.5}, &ink));
    if (!value.isEmpty()) {
        column->addSpacing(3);
        column->addWidget(new StyledText(value, {12, 600}, &ink));
    }
    // references() returns null for an empty id list, so the cell gains no blank widget.
    if (QWidget *chips = references(ids))
        column->addWidget(chips);
    // The reconciliation is independent of the check above and can follow the note about missing
    // evidence.
    if (!reconciliation.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(wrappedText(reconciliation, {11, 400, 0, 1.4, true}, &muted));
    }
    return cell;
}

// Quotations for the promise and for the result are grouped under their own titles. If one side is
// missing its group is left out silently; the note appears when both are.
QWidget *EarningsReviewSection::evidenceCell(const json::Object &item)
{
    auto *cell = new QWidget;
    auto *column = blocks::stretchedColumn(cell);
    const json::Array promise = tr::objects(item, "promise_citations");
    const json::Array result = tr::objects(item, "result_citations");
    const auto group = [&](const QString &title, const json::Array &citations) {
        column->addSpacing(2);
        column->addWidget(new StyledText(title, {10.5, 600}, &muted));
        column->addWidget(citationList(citations));
    };
    if (!promise.empty())
        group(QStringLiteral("Promise"), promise);
    if (!result.empty())
        group(QStringLiteral("Result"), result);
    if (promise.empty() && result.empty())
        column->addWidget(new StyledText(QStringLiteral("No source quotation"), {11}, &muted));
    return cell;
}

} // namespace orvex
