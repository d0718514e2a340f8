/*
 * Turns prompt-gap data into the texts the screen shows: reason labels, dropdown entries, flags,
 * notes, the request dialog's markup and a file name. The functions keep no state, so they can be
 * called in any order. Missing values have a fixed fallback in each case.
 */
#include "app/admin/prompt_gaps/prompt_gaps_view.h"

#include "app/admin/admin_users.h"

namespace orvex {

QString promptGapCategoryLabel(const PromptGapsReport &report, const std::optional<QString> &code)
{
    if (!code)
        return QString();
    for (const auto &[known, label] : report.categories) {
        if (known == *code)
            return label;
    }
    // A code the report does not list is shown as it is, rather than as a blank.
    return *code;
}

QList<QPair<QString, QString>> promptGapCategoryItems(
    const PromptGapsReport &report, const QString &chosen)
{
    QList<QPair<QString, QString>> items {{QString(), QStringLiteral("All reasons")}};
    // An empty choice counts as listed, since "All reasons" stands for it. With reasons a and b
    // and the choice x, the result is "All reasons", a, b, x.
    bool listed = chosen.isEmpty();
    for (const auto &[code, label] : report.categories) {
        items.append({code, label});
        listed = listed || code == chosen;
    }
    if (!listed)
        items.append({chosen, chosen});
    return items;
}

QString promptGapFlags(const PromptGapRequest &request)
{
    QStringList flags;
    if (request.isVoice())
        flags.append(QStringLiteral("Voice"));
    if (request.done)
        flags.append(QStringLiteral("Done"));
    return flags.join(QStringLiteral(" · "));
}

std::optional<QString> promptGapDoneNote(const PromptGapGroup &group)
{
    // A group that still counts as done needs no note.
    if (!group.doneAt || group.isDone())
        return std::nullopt;
    return QStringLiteral("Done ") + adminUtcDate(group.doneAt)
        + QStringLiteral(", new requests since");
}

QString promptGapRequestHtml(
    const PromptGapsReport &report, const PromptGapRequest &request, const QString &mutedColor)
{
    const QString dash = QStringLiteral("—");
    QString heading = promptGapCategoryLabel(report, request.category);
    if (request.isVoice())
        heading += QStringLiteral(" · Voice");
    if (request.done)
        heading += QStringLiteral(" · Done");
    QString where = adminUtcMinute(request.createdAt) + QStringLiteral(" UTC · User ")
        + request.userId.value_or(dash) + QStringLiteral(" · Command ") + request.id.value_or(dash);
    if (request.tabId)
        where += QStringLiteral(" · Panel ") + *request.tabId;
    // A single arg() call fills all five places in one pass, so "%4" inside a prompt stays plain
    // text. Line breaks are replaced after escaping, or the <br> tags would be escaped too.
    QString html = QStringLiteral(
        "<span style=\"font-size:12px; color:%5\">%1<br>%2</span><br><br>%3<br><br>"
        "<b>Why it could not run: </b>%4")
                       .arg(heading.toHtmlEscaped(), where.toHtmlEscaped(),
                           request.prompt.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
                           request.message.value_or(QStringLiteral("No explanation recorded."))
                               .toHtmlEscaped(),
                           mutedColor);
    if (request.detail)
        html
            += QStringLiteral("<br><br><b>Missing support: </b>") + request.detail->toHtmlEscaped();
    return html;
}

QString adminSaveFileName(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            continue;
        // ASCII ranges only, so "é" becomes "_".
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
            || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        safe.append(kept ? c : QChar(u'_'));
    }
    // Runs after the replacement: "../a b.csv" becomes ".._a_b.csv", then "_a_b.csv".
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("prompt-gaps.csv") : safe;
}

} // namespace orvex
