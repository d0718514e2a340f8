/*
 * Turns panel widgets and their saved evidence into one Markdown memo. readMemoEvidence() flattens
 * the boards with MemoWalk and reads one evidence object for each widget that has no authored
 * text, stored by widget id. buildMemoMarkdown() then walks the same boards with MemoWriter and
 * looks the evidence up by that id, so both walks must keep the same depth and duplicate rules.
 * Limits on widgets, board cells, table rows and nesting bound the output however large the input
 * is.
 */
#include "app/panels/memo/memo_export.h"

#include "app/models/decimal_text.h"
#include "app/panels/ask/panel_ask_view.h"
#include "app/panels/widgets/panel_widget_naming.h"

#include <QSet>

#include <string>
#include <string_view>

namespace orvex {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// A JSON null counts as missing. The pointer leads into `json` and is valid only while that object
// lives unchanged.
const value *memoAt(const object &json, std::string_view key)
{
    const value *found = json.if_contains(key);
    return found && !found->is_null() ? found : nullptr;
}

QString memoString(const boost::json::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A text of the value, or "Unspecified" when there is none.
QString memoText(const value *item)
{
    if (!item || item->is_null())
        return QStringLiteral("Unspecified");
    switch (item->kind()) {
    case boost::json::kind::string:
        return memoString(item->get_string());
    case boost::json::kind::bool_:
        return item->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case boost::json::kind::int64:
        return QString::number(item->get_int64());
    case boost::json::kind::uint64:
        return QString::number(item->get_uint64());
    case boost::json::kind::double_:
        return shortestNumber(item->get_double());
    default:
        // Arrays and objects come out as their JSON text; null was handled above.
        return QString::fromStdString(boost::json::serialize(*item));
    }
}

// A table cell of UTF-8 text: its pipes escaped and its line breaks made HTML breaks.
void appendCell(std::string &out, std::string_view text)
{
    // `copied` is the first byte not yet written, so plain stretches are appended in one piece:
    // "a|b", a line break and "c" become "a\|b<br>c". Scanning bytes is sound because UTF-8 never
    // uses these two values inside a longer character.
    size_t copied = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '|' && c != '\n')
            continue;
        out.append(text, copied, at - copied);
        out += c == '|' ? "\\|" : "<br>";
        copied = at + 1;
    }
    out.append(text, copied);
}

void appendUtf8(std::string &out, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

// A board cell's widget, made from its map.
PanelWidget cellWidget(const object &widget)
{
    const value *id = widget.if_contains("id");
    const value *type = widget.if_contains("type");
    // An id or type that is not a string becomes empty. The map is copied into shared ownership,
    // so the widget does not depend on the board it came from.
    return PanelWidget(id && id->is_string() ? memoString(id->get_string()) : QString(),
        type && type->is_string() ? memoString(type->get_string()) : QString(), QString(),
        std::make_shared<const object>(widget));
}

// The pointers lead into the board's own JSON, so the board must outlive the result. Entries
// without a widget object are passed over and do not count towards the limit.
std::vector<const object *> boardCells(const PanelWidget &board)
{
    std::vector<const object *> cells;
    const value *list = memoAt(board.json(), "cells");
    if (!list || !list->is_array())
        return cells;
    for (const value &cell : list->get_array()) {
        if (cells.size() == size_t(kMemoBoardCells))
            break;
        if (cell.is_object()) {
            const value *widget = cell.get_object().if_contains("widget");
            if (widget && widget->is_object())
                cells.push_back(&cell.get_object());
        }
    }
    return cells;
}

qsizetype boardCellCount(const PanelWidget &board)
{
    const value *list = memoAt(board.json(), "cells");
    // Counts the entries as stored, including those boardCells() passes over.
    return list && list->is_array() ? qsizetype(list->get_array().size()) : 0;
}

// Collects the widgets that need evidence, depth first. Boards use up budget as they are entered
// but are not put in `out`, since their content comes from their cells.
struct MemoWalk {
    int budget = kMemoWidgetBudget;
    QSet<QString> seen;
    QList<PanelWidget> out;

    void walk(const PanelWidget &widget, int depth)
    {
        if (budget <= 0)
            return;
        // A widget met again is skipped before it costs budget. Widgets without an id cannot be
        // told apart, so none of them is treated as a repeat.
        if (!widget.id().isEmpty()) {
            if (seen.contains(widget.id()))
                return;
            seen.insert(widget.id());
        }
        --budget;
        if (!widget.isAnswerBoard()) {
            out.append(widget);
            return;
        }
        // Top-level widgets have depth 0, so a board on the panel and a board inside it are
        // entered, while a board inside that one (depth 2) is not.
        if (depth >= 2)
            return;
        const value *narrative = memoAt(widget.json(), "narrative");
        // Only a narrative that is a widget is followed; a plain text narrative needs no evidence
        // and is written by MemoWriter directly.
        if (narrative && narrative->is_object())
            walk(PanelWidget::fromJson(narrative->get_object()), depth + 1);
        // at() and get_object() cannot fail here, because boardCells() returns only cells whose
        // "widget" is an object.
        for (const object *cell : boardCells(widget))
            walk(cellWidget(cell->at("widget").get_object()), depth + 1);
    }
};

// Appends the memo to `out` piece by piece. The widget budget and the ids already written span the
// whole memo, while the path and the row count start afresh with each table.
class MemoWriter {
public:
    explicit MemoWriter(const MemoEvidence &evidence) : _evidence(evidence) { }

    void line(QStringView text = {})
    {
        appendUtf8(out, text);
        out += '\n';
    }

    void section(const PanelWidget &widget, int depth, const object *provenance)
    {
        if (_budget <= 0) {
            // Set only when a widget is actually turned away, so a memo that just uses up the
            // budget is not reported as cut.
            _cut = true;
            return;
        }
        // Spent before the duplicate check, so a repeated widget counts as well.
        --_budget;
        if (!widget.id().isEmpty()) {
            if (_written.contains(widget.id()))
                return;
            _written.insert(widget.id());
        }
        line(QStringLiteral("## ") + panelWidgetTitle(widget));
        line();
        // Given only for board cells, whose map carries the source details; top-level widgets and
        // narratives pass null.
        if (provenance)
            writeProvenance(*provenance);
        writeBody(widget, depth);
    }

    void writeProvenance(const object &cell)
    {
        // Type, date and source are written even when missing, as "Unspecified"; an address or
        // summary appears only when the cell has one.
        line(QStringLiteral("Type: ") + memoText(memoAt(cell, "kind"))
            + QStringLiteral(" · As of: ") + memoText(memoAt(cell, "as_of")));
        line(QStringLiteral("Source: ") + memoText(memoAt(cell, "source")));
        if (const value *address = memoAt(cell, "address"))
            line(QStringLiteral("Address: ") + memoText(address));
        if (const value *summary = memoAt(cell, "summary"); summary && summary->is_string()) {
            line();
            line(memoString(summary->get_string()));
        }
        line();
    }

    void writeBody(const PanelWidget &widget, int depth)
    {
        // The order of the cases matters: boards first, then authored text, then Ask widgets, and
        // a table of saved fields for what is left.
        if (widget.isAnswerBoard()) {
            if (depth >= 2) {
                line(QStringLiteral("Nested board omitted: maximum depth 2."));
                line();
                return;
            }
            const value *narrative = memoAt(widget.json(), "narrative");
            if (narrative && narrative->is_string()) {
                line(memoString(narrative->get_string()));
                line();
            } else if (narrative && narrative->is_object())
                section(PanelWidget::fromJson(narrative->get_object()), depth + 1, nullptr);
            for (const object *cell : boardCells(widget))
                section(cellWidget(cell->at("widget").get_object()), depth + 1, cell);
            if (boardCellCount(widget) > kMemoBoardCells) {
                line(QStringLiteral("Showing the first 50 evidence cells."));
                line();
            }
            return;
        }
        // An authored widget with no text still ends here with an empty body, because its optional
        // is set; it does not fall through to the evidence table.
        if (const std::optional<QString> authored = authoredMemoText(widget)) {
            line(*authored);
            line();
            return;
        }
        const auto found = _evidence.constFind(widget.id());
        if (widget.isAsk()) {
            // A named empty object lets both branches below be references, so the evidence is not
            // copied. For a widget without evidence, savedAskMarkdown() then reports that there is
            // no saved answer.
            static const object none;
            line(QStringLiteral("Question: ") + widget.question());
            line();
            line(savedAskMarkdown(found == _evidence.cend() ? none : *found));
            line();
            return;
        }
        if (found == _evidence.cend()) {
            line(QStringLiteral("Saved evidence unavailable."));
            line();
            return;
        }
        table(*found);
    }

    void table(const object &evidence)
    {
        line(QStringLiteral("| Field | Saved value |"));
        line(QStringLiteral("| --- | --- |"));
        _rows = 0;
        _tableCut = false;
        _path.clear();
        fields(evidence, 0);
        if (_tableCut) {
            line();
            line(QStringLiteral("Table limited to 50 fields."));
        }
        line();
    }

    void fields(const object &item, int depth)
    {
        // `_path` is one shared buffer: each key is added, its value written, and the path cut
        // back to `mark`. For {"a": {"b": 1}} it grows to "a", then "a.b", and the row is named
        // "a.b".
        const size_t mark = _path.size();
        int entries = 0;
        for (const auto &entry : item) {
            if (entries++ == kMemoTableRows)
                break;
            if (mark > 0)
                _path += '.';
            _path += entry.key();
            row(entry.value(), depth + 1);
            _path.resize(mark);
        }
    }

    // Rows of the saved value's fields, each named by its path from the top.
    void row(const value &item, int depth)
    {
        if (_rows >= kMemoTableRows) {
            _tableCut = true;
            return;
        }
        // The fields of the evidence have depth 1, so in a chain of objects a.b.c.d.e the last
        // name has depth 5: a plain value there is written, but an object or array becomes "Nested
        // value omitted".
        if (item.is_object() && depth < 5) {
            fields(item.get_object(), depth);
            return;
        }
        const size_t mark = _path.size();
        if (item.is_array() && depth < 5) {
            const array &list = item.get_array();
            // An index is one level deeper, like a key. A list "items" of 13 numbers gives rows
            // items[0] to items[9], then "items.omitted" with "3 more records".
            for (size_t index = 0; index < list.size() && index < 10; ++index) {
                _path += '[';
                _path += std::to_string(index);
                _path += ']';
                row(list[index], depth + 1);
                _path.resize(mark);
            }
            if (list.size() > 10) {
                _path += ".omitted";
                leaf(std::to_string(list.size() - 10) + " more records");
                _path.resize(mark);
            }
            return;
        }
        if (item.is_object() || item.is_array())
            leaf("Nested value omitted");
        else if (item.is_string())
            leaf(item.get_string());
        else if (item.is_double()) {
            // The text may be a view into this buffer; leaf() copies it into `out` before
            // returning, so a local buffer is enough. The same holds for the temporary strings
            // below.
            ShortestNumberBuffer buffer;
            leaf(shortestNumberText(item.get_double(), buffer));
        } else if (item.is_int64())
            leaf(std::to_string(item.get_int64()));
        else if (item.is_uint64())
            leaf(std::to_string(item.get_uint64()));
        else
            leaf(memoText(&item).toStdString());
    }

    void leaf(std::string_view text)
    {
        // Checked again although row() has done so, because the ".omitted" row follows up to ten
        // others that may have filled the table.
        if (_rows >= kMemoTableRows) {
            _tableCut = true;
            return;
        }
        ++_rows;
        out += "| ";
        // The path is escaped like the value, as a key may itself contain a pipe or a line break.
        appendCell(out, _path);
        out += " | ";
        appendCell(out, text);
        out += " |\n";
    }

    bool cut() const { return _cut; }
    void markCut() { _cut = true; }

    // The memo in UTF-8, as the saved values are: no value is converted on its own.
    std::string out;

private:
    // Held by reference, so the evidence must outlive the writer.
    const MemoEvidence &_evidence;
    std::string _path;
    int _budget = kMemoWidgetBudget;
    QSet<QString> _written;
    bool _cut = false;
    int _rows = 0;
    bool _tableCut = false;
};

} // namespace

QList<PanelWidget> memoWidgets(const QList<PanelWidget> &widgets)
{
    // One walk serves all top-level widgets, so the budget and the ids seen are shared: a widget
    // on the panel and again in a board is listed once.
    MemoWalk walk;
    for (const PanelWidget &widget : widgets.mid(0, kMemoWidgetBudget))
        walk.walk(widget, 0);
    return walk.out;
}

QCoro::Task<MemoEvidence> readMemoEvidence(QList<PanelWidget> widgets, ReadMemoEvidence read)
{
    // Widgets are read one after another, each awaited before the next begins. The parameters are
    // taken by value because the coroutine still uses them after its caller has moved on.
    MemoEvidence evidence;
    for (const PanelWidget &widget : memoWidgets(widgets)) {
        if (const std::optional<QString> authored = authoredMemoText(widget)) {
            // The text is already in the widget, so it is recorded without calling `read`.
            evidence.insert(widget.id(), object {{"authored_text", authored->toStdString()}});
            continue;
        }
        object entry;
        try {
            QCoro::Task<object> reading = read(widget);
            entry = co_await std::move(reading);
        } catch (...) {
            // One failed read does not end the memo. savedAskMarkdown() recognises this status and
            // writes a sentence for it; other widgets show both fields in their table.
            entry = {{"status", "unavailable"}, {"note", "Saved evidence could not be read."}};
        }
        evidence.insert(widget.id(), std::move(entry));
    }
    co_return evidence;
}

QString buildMemoMarkdown(const QString &asOf, const MemoEvidence &evidence, const QString &title,
    const QList<PanelWidget> &widgets)
{
    MemoWriter writer(evidence);
    writer.out.reserve(64 * 1024);
    writer.line(QStringLiteral("# ") + title);
    writer.line();
    writer.line(QStringLiteral("As of: ") + asOf);
    writer.line();
    for (const PanelWidget &widget : widgets.mid(0, kMemoWidgetBudget))
        writer.section(widget, 0, nullptr);
    // Top-level widgets past the limit are removed before section() could notice them, so the cut
    // is marked here.
    if (widgets.size() > kMemoWidgetBudget)
        writer.markCut();
    // Only when a widget was left out.
    if (writer.cut())
        writer.line(QStringLiteral("Memo limited to 100 widgets."));
    return QString::fromUtf8(writer.out.data(), qsizetype(writer.out.size()));
}

QString savedAskMarkdown(const object &evidence)
{
    const value *status = evidence.if_contains("status");
    if (status && status->is_string() && status->get_string() == "unavailable")
        return QStringLiteral("Saved Ask history could not be read.");
    QStringList answers;
    const value *messages = evidence.if_contains("messages");
    if (messages && messages->is_array())
        for (const value &message : messages->get_array())
            if (message.is_object() && isSavedAskMessage(message.get_object())) {
                // Relies on isSavedAskMessage() having accepted the message: at() and get_string()
                // expect "content" to be present and a string.
                const QString text = memoString(message.get_object().at("content").get_string());
                // Trimming only decides whether there is an answer; the text itself keeps its
                // spacing.
                if (!text.trimmed().isEmpty())
                    answers.append(text);
            }
    if (answers.isEmpty())
        return QStringLiteral("No saved Ask answer. Research may still be in progress.");
    return answers.join(QStringLiteral("\n\n---\n\n"));
}

std::optional<QString> authoredMemoText(const PanelWidget &widget)
{
    const QString &type = widget.type();
    // No value means the widget is not of an authored type, while an empty string means it is
    // authored but holds no text. Callers depend on the difference.
    if (type != u"note" && type != u"notes" && type != u"markdown" && type != u"text")
        return std::nullopt;
    // The first key with a string wins, even an empty one: {"content": "A", "body": "B"} gives
    // "A". A key with a value of another type is passed over.
    for (const char *key : {"markdown", "content", "text", "body"}) {
        const value *found = widget.json().if_contains(key);
        if (found && found->is_string())
            return memoString(found->get_string());
    }
    return QString();
}

QString memoFilename(const QString &title)
{
    QString name;
    bool inRun = false;
    for (const QChar c : title) {
        // Each run of other characters becomes one dash, so "Q3 review: A/B" gives
        // "Q3-review-A-B.md". Dashes in the title are kept as they are and end a run, so "a - b"
        // becomes "a---b".
        const bool kept = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'-';
        if (kept) {
            name += c;
            inRun = false;
        } else if (!inRun) {
            name += u'-';
            inRun = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name[start] == u'-')
        ++start;
    while (end > start && name[end - 1] == u'-')
        --end;
    name = name.mid(start, end - start);
    if (name.isEmpty())
        return QStringLiteral("research-memo.md");
    // Cut before the extension is added, so the name has at most 103 characters and keeps its
    // ".md".
    return name.left(100) + QStringLiteral(".md");
}

QCoro::Task<std::optional<QString>> savePanelMemo(
    QString filename, QString markdown, MemoFileSaver::CanWrite canWrite)
{
    // Static, so the saver outlives a save that is still suspended.
    static const MemoFileSaver saver;
    QCoro::Task<std::optional<QString>> saving
        = saver.save(std::move(filename), std::move(markdown), std::move(canWrite));
    co_return co_await std::move(saving);
}

} // namespace orvex
