/*
 * Turns a JSON evidence object into a column of Qt widgets without knowing its fields in advance.
 * The view's constructor puts a provenance line on top, sends each top-level value that is not
 * skipped through valueWidget, and ends with the notes and limitations. valueWidget asks
 * evidenceShape how to draw a value and calls itself for nested objects with a depth one higher,
 * so the recursion ends. Lists of maps go to recordTable, and section supplies the titled box
 * around groups, lists, tables and Markdown. Labels and formats come from genericField, looked up
 * by the view's kind and the value's key.
 */
#include "app/panels/widgets/generic_evidence_view.h"

#include "app/panels/widgets/generic_evidence_format.h"
#include "app/ui/compact_table.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kRecordCellWidth = 260;
constexpr int kRecordCellLines = 4;
// A cell text of 32 characters stays on one line; from 33 on it may wrap to kRecordCellLines.
constexpr qsizetype kRecordCellShortText = 32;

QString textOf(const boost::json::value &value)
{
    return formatGenericValue(&value, GenericFormat::text);
}

QLabel *selectableText(const QString &text)
{
    auto *label = new QLabel(text);
    // Plain text keeps QLabel from detecting markup, so a value such as "<b>x</b>" shows its tags
    // instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(textFont({13}));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink());
    label->setPalette(palette);
    return label;
}

// The layout is installed on the widget, which then owns it and becomes the parent of whatever is
// added to the column.
QVBoxLayout *startColumn(QWidget *widget, const QMargins &margins, int spacing = 0)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

// Top-level keys drawn elsewhere: the first four feed the provenance line, and notes and
// limitations become the closing lines. Nested objects are not filtered, so a "status" inside a
// group still gets its row.
const char *const kSkippedKeys[] {
    "kind", "evidence_kind", "as_of", "status", "notes", "limitations"};

} // namespace

EvidenceShape evidenceShape(const boost::json::value &value, int depth)
{
    // Top-level values have depth 0. With a limit of 6, a value at depth 6 still gets its normal
    // shape and one at depth 7 is deep. This test must come first, since it is what stops objects
    // from opening further groups.
    if (depth > kEvidenceMaxDepth)
        return EvidenceShape::deep;
    if (value.is_object())
        return EvidenceShape::group;
    if (value.is_array()) {
        const boost::json::array &items = value.get_array();
        // all_of is true for an empty array, so without the emptiness test [] would count as a
        // list of maps. As it stands, [] is a plain list.
        const bool allMaps = !items.empty()
            && std::ranges::all_of(
                items, [](const boost::json::value &item) { return item.is_object(); });
        if (!allMaps)
            return EvidenceShape::list;
        // A list such as [{}, {}] has no key to head a column, so it cannot become a table.
        // evidenceRecordColumns needs objects, which the allMaps test has just established.
        return evidenceRecordColumns(items).isEmpty() ? EvidenceShape::emptyRecords
                                                      : EvidenceShape::records;
    }
    if (value.is_string()) {
        const boost::json::string &text = value.get_string();
        // The byte count is a cheap first pass: UTF-8 never takes fewer bytes than QString takes
        // units, so 160 bytes or less cannot be too long. 100 Cyrillic letters take 200 bytes and
        // get past this test, but stay a row because the converted text has a size of 100.
        if (qsizetype(text.size()) > kEvidenceMaxRowText || text.find('\n') != text.npos) {
            // Counted in characters, not bytes.
            const QString whole = textOf(value);
            if (whole.size() > kEvidenceMaxRowText || whole.contains(u'\n'))
                return EvidenceShape::markdown;
        }
    }
    return EvidenceShape::row;
}

// Every record among the first kEvidenceMaxRecords must be an object, as as_object throws
// otherwise. For [{"a", "b"}, {"b", "c"}] as key sets the columns are a, b, c. A key that first
// appears in record 51 gets no column, which matches the rows recordTable draws.
QStringList evidenceRecordColumns(const boost::json::array &records)
{
    QStringList columns;
    const size_t shown = std::min<size_t>(records.size(), kEvidenceMaxRecords);
    for (size_t index = 0; index < shown; ++index)
        for (const auto &entry : records.at(index).as_object())
            if (const QString key
                = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
                !columns.contains(key))
                columns.append(key);
    return columns;
}

QString provenanceText(const boost::json::object &evidence)
{
    // Treats a JSON null like an absent key, so a null "kind" falls through to "evidence_kind".
    const auto present = [&evidence](const char *key) -> const boost::json::value * {
        const boost::json::value *found = evidence.if_contains(key);
        return found && !found->is_null() ? found : nullptr;
    };
    QStringList parts;
    if (const boost::json::value *kind = present("kind"))
        parts.append(textOf(*kind));
    else if (const boost::json::value *other = present("evidence_kind"))
        parts.append(textOf(*other));
    else
        parts.append(QStringLiteral("Evidence type unspecified"));
    if (const boost::json::value *asOf = present("as_of"))
        parts.append(QStringLiteral("As of ") + textOf(*asOf));
    // The status value is itself written like a key, so it is humanized too: "notAvailable" reads
    // "Not available".
    if (const boost::json::value *status = present("status"))
        parts.append(humanizeKey(textOf(*status)));
    return parts.join(QStringLiteral(" · "));
}

ProvenanceHeader::ProvenanceHeader(const boost::json::object &evidence, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new StyledText(provenanceText(evidence), {11}, muted);
    text->setObjectName(QStringLiteral("evidence-provenance"));
    text->setMaxLines(2);
    row->addWidget(text);
}

GenericEvidenceView::GenericEvidenceView(
    QString kind, const boost::json::object &evidence, Clock &clock, QWidget *parent)
    : QWidget(parent), _kind(std::move(kind)), _clock(clock)
{
    setObjectName(QStringLiteral("evidence-view"));
    QVBoxLayout *column = startColumn(this, QMargins(16, 16, 16, 16));
    column->addWidget(new ProvenanceHeader(evidence));
    column->addSpacing(10);
    for (const auto &entry : evidence) {
        const QString key = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
        if (std::ranges::any_of(kSkippedKeys,
                [&key](const char *skipped) { return key == QLatin1String(skipped); }))
            continue;
        column->addWidget(valueWidget(key, entry.value(), 0));
    }
    // The fixed order puts notes before limitations wherever the evidence holds them. An array is
    // joined into one line, so ["a", "b"] under notes reads "Notes: a; b".
    for (const char *key : {"notes", "limitations"}) {
        const boost::json::value *found = evidence.if_contains(key);
        if (!found || found->is_null())
            continue;
        QString text;
        if (found->is_array()) {
            QStringList items;
            for (const boost::json::value &item : found->get_array())
                items.append(textOf(item));
            text = items.join(QStringLiteral("; "));
        } else {
            text = textOf(*found);
        }
        auto *note = new StyledText(
            humanizeKey(QLatin1String(key)) + QStringLiteral(": ") + text, {11}, muted);
        note->setObjectName(QStringLiteral("evidence-") + QLatin1String(key));
        note->setMaxLines(12);
        column->addSpacing(8);
        column->addWidget(note);
    }
}

// Returns a widget without a parent; the caller has to add it to a layout, which gives it an
// owner.
QWidget *GenericEvidenceView::valueWidget(
    const QString &key, const boost::json::value &value, int depth)
{
    // The lookup uses the bare key and not its path, so the same key gets the same label and
    // format at different nesting levels.
    const GenericField field = genericField(_kind, key);
    switch (evidenceShape(value, depth)) {
    case EvidenceShape::deep:
        return new StyledText(textOf(value), {13}, ink);
    case EvidenceShape::group: {
        auto *body = new QWidget;
        QVBoxLayout *column = startColumn(body, {});
        // Raising the depth here is what lets evidenceShape end the recursion. The group's members
        // keep the object's own order.
        for (const auto &entry : value.get_object())
            column->addWidget(
                valueWidget(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())),
                    entry.value(), depth + 1));
        return section(key, body);
    }
    case EvidenceShape::records:
        return recordTable(key, value.get_array());
    case EvidenceShape::emptyRecords: {
        auto *count = new StyledText(
            field.label + QStringLiteral(": %1 empty records").arg(value.get_array().size()), {13},
            ink);
        count->setObjectName(QStringLiteral("evidence-empty-") + key);
        return count;
    }
    case EvidenceShape::list: {
        auto *body = new QWidget;
        QVBoxLayout *column = startColumn(body, {}, 2);
        for (const boost::json::value &item : value.get_array()) {
            // An object in a mixed list, as in [1, {"a": 2}], becomes a group titled with the
            // label of "item". Other items, inner arrays included, take one text each in the
            // format of the list's key and are not walked further.
            if (item.is_object())
                column->addWidget(valueWidget(QStringLiteral("item"), item, depth + 1));
            else
                column->addWidget(selectableText(formatGenericValue(&item, field.format)));
        }
        return section(key, body);
    }
    case EvidenceShape::markdown: {
        // The two handlers do nothing, so whatever the Markdown widget reports through them has no
        // effect here.
        auto *text = new ResearchMarkdown(
            textOf(value), [](QString) {}, [](QString) {}, false, {}, _clock);
        text->setObjectName(QStringLiteral("evidence-markdown-") + key);
        return section(key, text);
    }
    case EvidenceShape::row:
        break;
    }
    // The row case is the one that leaves the switch; the other shapes have returned by now.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("evidence-row-") + key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    auto *label = new StyledText(field.label, {13}, muted);
    label->setMaxLines(3);
    // Label and value have the same stretch, so the width is shared evenly and values line up from
    // row to row.
    line->addWidget(label, 1, Qt::AlignTop);
    QLabel *shown = selectableText(formatGenericValue(&value, field.format));
    shown->setObjectName(QStringLiteral("evidence-value-") + key);
    line->addWidget(shown, 1, Qt::AlignTop);
    return row;
}

QWidget *GenericEvidenceView::section(const QString &key, QWidget *body)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("evidence-section-") + key);
    QVBoxLayout *column = startColumn(box, QMargins(0, 6, 0, 6), 4);
    column->addWidget(new StyledText(genericField(_kind, key).label, {13, 600}, ink));
    column->addWidget(body);
    return box;
}

// Expects a list that evidenceShape has classed as records: objects throughout, with at least one
// column.
QWidget *GenericEvidenceView::recordTable(const QString &key, const boost::json::array &records)
{
    const QStringList keys = evidenceRecordColumns(records);
    QList<CompactColumn> columns;
    QList<GenericField> fields;
    for (const QString &column : keys) {
        // keys, fields and columns are filled in step and share one index, which the cell loop
        // below relies on.
        fields.append(genericField(_kind, column));
        columns.append({.label = fields.last().label, .width = std::nullopt});
    }
    QList<CompactTableRow> rows;
    const size_t shown = std::min<size_t>(records.size(), kEvidenceMaxRecords);
    for (size_t index = 0; index < shown; ++index) {
        const boost::json::object &record = records.at(index).as_object();
        CompactTableRow row;
        for (qsizetype column = 0; column < keys.size(); ++column) {
            // A record that lacks this key gives a null pointer, which formatGenericValue shows as
            // "—", so cells stay under their own column.
            const boost::json::value *cell = record.if_contains(keys.at(column).toStdString());
            const QString shown = formatGenericValue(cell, fields.at(column).format);
            // Only a long value wraps, so that short rows keep the table's row height.
            StyledText *text = CompactTable::text(
                shown, {.maxLines = shown.size() > kRecordCellShortText ? kRecordCellLines : 1});
            text->setMaximumWidth(kRecordCellWidth);
            row.cells.append(text);
        }
        rows.append(row);
    }
    auto *body = new QWidget;
    QVBoxLayout *column = startColumn(body, {}, 4);
    auto *table = new CompactTable(columns, rows, int(keys.size()) * 120);
    table->setObjectName(QStringLiteral("evidence-table-") + key);
    // The sideways scroller shows the card beneath, in either palette.
    if (auto *scroll = table->findChild<QScrollArea *>(QStringLiteral("compact-table-scroll"))) {
        // QScrollArea makes the widget it holds fill its background, so clearing the viewport
        // alone would still leave an opaque area.
        scroll->viewport()->setAutoFillBackground(false);
        scroll->widget()->setAutoFillBackground(false);
    }
    column->addWidget(table);
    // Appears from 51 records on. The 50 is written out in the text and has to change together
    // with kEvidenceMaxRecords.
    if (records.size() > kEvidenceMaxRecords) {
        auto *more = new StyledText(
            QStringLiteral("Showing 50 of %1 rows.").arg(records.size()), {11}, muted);
        more->setObjectName(QStringLiteral("evidence-more-") + key);
        column->addWidget(more);
    }
    return section(key, body);
}

} // namespace orvex

#include "moc_generic_evidence_view.cpp"
