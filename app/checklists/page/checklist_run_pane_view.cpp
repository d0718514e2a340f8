/*
 * Turns run data into what the run pane shows: clause, date and label texts, the merged content of
 * a card, and the header actions. For links, checklistAnchorMap lists a card's citation targets,
 * and the blurb functions swap each link for a "source:L<n>" reference while keeping its text and
 * href aside. checklistBlurbLinkIndex reads such a reference back into an index, and
 * checklistLinkAction decides what a link leads to. Only ChecklistBlurbStream keeps state between
 * calls; the rest work from their arguments.
 */
#include "app/checklists/page/checklist_run_pane_view.h"

#include "app/checklists/checklist_run_controller.h"
#include "app/shared/safe_checklist_url.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace orvex {

QString formatChecklistClause(const ChecklistClause &clause)
{
    const double threshold = clause.threshold;
    // Whole numbers are printed as integers, so 10.0 reads "10" and large ones get no exponent.
    // The finite and 1e15 checks must come before the cast, because converting a double outside
    // the qint64 range is undefined. 2.5 takes the other branch.
    const QString number = std::isfinite(threshold) && threshold == std::trunc(threshold)
            && std::abs(threshold) < 1e15
        ? QString::number(qint64(threshold))
        : QString::number(threshold, 'g', QLocale::FloatingPointShortest);
    QString text = QString(clause.metric).replace(u'_', u' ') + u' ' + clause.op + u' ' + number;
    if (clause.window)
        text += QStringLiteral(" over %1 %2").arg(clause.window->periods).arg(clause.window->unit);
    return text;
}

QString formatChecklistDate(const std::optional<QDateTime> &time)
{
    if (!time)
        return QStringLiteral("Not started");
    return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString checklistAnchorId(const QString &runId, qint64 ordinal, int position)
{
    // Run "r1", ordinal 3, position 2 gives "r1-q3-c2".
    return QStringLiteral("%1-q%2-c%3").arg(runId).arg(ordinal).arg(position);
}

ChecklistAnchorMap checklistAnchorMap(
    const QString &runId, qint64 ordinal, const QList<ChecklistCell> &cells)
{
    ChecklistAnchorMap anchors;
    for (int index = 0; index < cells.size(); ++index) {
        const QString anchor = checklistAnchorId(runId, ordinal, index + 1);
        const QString address = cells[index].address.value_or(QString()).trimmed();
        if (!address.isEmpty())
            anchors.insert(address, anchor);
        // Every cell gets a positional key, so one without an address can still be cited.
        anchors.insert(QStringLiteral("#c%1").arg(index + 1), anchor);
    }
    return anchors;
}

// Tries the target as written first, then the "/panels#" form, then the target with a "#" put in
// front, so "c2" finds the key "#c2".
std::optional<QString> resolveChecklistCitation(
    const QString &target, const ChecklistAnchorMap &anchors)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const auto found = anchors.constFind(trimmed); found != anchors.constEnd())
        return *found;
    if (trimmed.startsWith(u"/panels#")) {
        // Eight characters is the length of "/panels#". "/panels#c2" leaves "c2", which is tried
        // as an anchor id, as "#c2" and as a cell address, in that order.
        const QString decoded = QUrl::fromPercentEncoding(trimmed.mid(8).toUtf8());
        // Anchor ids are the values of the map, not its keys, hence the scan.
        for (const QString &anchor : anchors)
            if (anchor == decoded)
                return anchor;
        if (const auto found = anchors.constFind(u'#' + decoded); found != anchors.constEnd())
            return *found;
        if (const auto found = anchors.constFind(decoded); found != anchors.constEnd())
            return *found;
        return std::nullopt;
    }
    if (!trimmed.startsWith(u'#')) {
        if (const auto found = anchors.constFind(u'#' + trimmed); found != anchors.constEnd())
            return *found;
    }
    return std::nullopt;
}

ChecklistLinkAction checklistLinkAction(
    const QString &href, const QString &text, const ChecklistAnchorMap &anchors)
{
    if (const auto anchor = resolveChecklistCitation(href, anchors))
        return {ChecklistLinkAction::Kind::anchor, *anchor};
    // The href may name nothing in this card while the visible text is a cell's address.
    if (const auto anchor = resolveChecklistCitation(text, anchors))
        return {ChecklistLinkAction::Kind::anchor, *anchor};
    const QUrl url(href.trimmed(), QUrl::StrictMode);
    if (url.isValid() && url.scheme().isEmpty()) {
        // "stock/KO" splits into two segments and matches; "/stock/KO" has an empty first segment,
        // so three, and does not.
        const QStringList segments = url.path().split(u'/');
        if (segments.size() == 2 && segments[0] == u"stock" && !segments[1].isEmpty())
            return {ChecklistLinkAction::Kind::stock, segments[1]};
    }
    if (const std::optional<QString> address = safeChecklistUrl(href))
        return {ChecklistLinkAction::Kind::web, *address};
    return {};
}

namespace {

// Adds `markdown` to a prepared blurb, its links numbered on from the blurb's.
void appendChecklistBlurb(
    ChecklistBlurb &blurb, QStringView markdown, const ChecklistAnchorMap &anchors)
{
    static const QRegularExpression citation(QStringLiteral("^(#c[1-5]|/panels#[^\\s)]+)$"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\(\\s*([^\\s)]+)\\s*\\)"));
    // End of the input already written out. A skipped image leaves it alone, so the image's text
    // goes out unchanged with the next slice.
    qsizetype copied = 0;
    auto matches = link.globalMatch(markdown);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // An image is left to the Markdown view.
        if (match.capturedStart() > 0 && markdown.at(match.capturedStart() - 1) == u'!')
            continue;
        blurb.markdown += markdown.sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        const QString text = match.captured(1);
        const QString href = match.captured(2);
        const bool isCitation = citation.match(href).hasMatch();
        if (isCitation && !resolveChecklistCitation(href, anchors)) {
            blurb.markdown += text;
            continue;
        }
        // The number is the size of `links` before the append below, so the first link becomes L0.
        // Swapping the two steps would shift every reference by one.
        blurb.markdown += QStringLiteral("[%1](source:L%2)").arg(text).arg(blurb.links.size());
        blurb.links.append({text, href, isCitation});
    }
    blurb.markdown += markdown.sliced(copied);
}

} // namespace

ChecklistBlurb prepareChecklistBlurb(const QString &markdown, const ChecklistAnchorMap &anchors)
{
    ChecklistBlurb blurb;
    appendChecklistBlurb(blurb, markdown, anchors);
    return blurb;
}

ChecklistBlurb ChecklistBlurbStream::prepare(
    const QString &answer, const ChecklistAnchorMap &anchors, bool live)
{
    // Settled text is reusable only if the new answer extends the old one and the anchors are the
    // same, since anchors decide which citations stay links.
    if (!live || anchors != _anchors || !answer.startsWith(_answer)) {
        _settled = {};
        _settledLength = 0;
    }
    _answer = answer;
    _anchors = anchors;
    if (!live)
        return prepareChecklistBlurb(answer, anchors);
    // In "ab\n\ncd" the break is at 2, so the first 4 characters settle and "cd" stays open.
    const qsizetype lastBreak = answer.lastIndexOf(u"\n\n");
    const qsizetype settledEnd = lastBreak < 0 ? 0 : lastBreak + 2;
    if (settledEnd > _settledLength) {
        appendChecklistBlurb(_settled,
            QStringView(answer).sliced(_settledLength, settledEnd - _settledLength), anchors);
        _settledLength = settledEnd;
    }
    // The open tail is added to a copy. A link still half written there is read afresh on the next
    // call, and numbering continues from the settled links.
    ChecklistBlurb blurb = _settled;
    appendChecklistBlurb(blurb, QStringView(answer).sliced(_settledLength), anchors);
    return blurb;
}

std::optional<qsizetype> checklistBlurbLinkIndex(const QString &reference)
{
    if (!reference.startsWith(u'L'))
        return std::nullopt;
    bool ok = false;
    // "L12" gives 12, while "L", "Lx" and "L-1" give none. The index is not checked against any
    // blurb, so the caller must check the range.
    const qsizetype index = reference.mid(1).toLongLong(&ok);
    return ok && index >= 0 ? std::optional(index) : std::nullopt;
}

ChecklistCardContent checklistCardContent(
    const ChecklistItem &item, const std::optional<ChecklistLiveItem> &live)
{
    // A live item for another question is ignored. For this one, empty live cells or text fall
    // back to the stored ones, but the status is "running" regardless.
    const bool counts = live && live->ordinal == item.ordinal;
    ChecklistCardContent content;
    content.cells = counts && !live->cells.isEmpty() ? live->cells : item.cells;
    if (content.cells.size() > ChecklistRunController::kLiveCellLimit)
        content.cells = content.cells.first(ChecklistRunController::kLiveCellLimit);
    content.answer = counts && !live->text.isEmpty() ? live->text : item.blurb;
    content.status = counts ? QStringLiteral("running") : item.status;
    content.activity = counts ? live->activity : QString();
    return content;
}

ChecklistPaneActions checklistPaneActions(const ChecklistRunController &run)
{
    // A history run offers neither start, rerun, delete nor item actions; editing its list stays
    // possible.
    ChecklistPaneActions actions;
    const bool hasView = run.view().has_value();
    actions.start = !run.isHistory() && run.canRun();
    actions.startLabel
        = run.hasStarted() ? QStringLiteral("Resume checklist") : QStringLiteral("Start checklist");
    actions.pause = run.running();
    actions.rerun = hasView && !run.isHistory();
    actions.editList = hasView;
    actions.deleteRun = hasView && !run.isHistory();
    actions.itemActions = !run.isHistory();
    actions.enabled = !run.working();
    return actions;
}

QString checklistDeleteMessage(const ChecklistRunView &run)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the symbol is not
    // taken for a placeholder.
    return QStringLiteral("Delete this %1 run of \"%2\"? This cannot be undone.")
        .arg(run.symbol, run.title);
}

QString checklistHistoryLabel(const ChecklistRunSummary &summary)
{
    return QStringLiteral("%1 — %2 (%3)")
        .arg(summary.symbol, formatChecklistDate(summary.startedAt), summary.status);
}

} // namespace orvex
