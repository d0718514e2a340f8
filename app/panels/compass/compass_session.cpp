/*
 * Reads a stored conversation from JSON, works out which scope it belongs to from its opening
 * text, and writes it out as Markdown. It also builds the scope values, where a symbol takes
 * precedence over the panel flag in both key and label. Unusable JSON parts are replaced by
 * defaults or skipped rather than reported.
 */
#include "app/panels/compass/compass_session.h"

#include "app/ask/ask_models.h"
#include "app/core/json_read.h"

#include <QLocale>
#include <QRegularExpression>

namespace orvex {

CompassScope CompassScope::panel()
{
    CompassScope scope;
    scope._panel = true;
    return scope;
}

// Trims first, then drops one leading "$", then upper-cases: " $abc.d " gives "ABC.D". A blank
// text still makes a ticker scope, with an empty symbol.
CompassScope CompassScope::ticker(const QString &symbol)
{
    QString normal = symbol.trimmed();
    if (normal.startsWith(u'$'))
        normal.remove(0, 1);
    CompassScope scope;
    scope._symbol = normal.toUpper();
    return scope;
}

CompassScope CompassScope::forPage(bool panelsShown, const std::optional<QString> &symbol)
{
    if (symbol)
        return ticker(*symbol);
    return panelsShown ? panel() : general();
}

// The "ticker:" prefix keeps a symbol such as GENERAL apart from the general scope.
QString CompassScope::key() const
{
    if (_symbol)
        return QStringLiteral("ticker:") + *_symbol;
    return _panel ? QStringLiteral("panel") : QStringLiteral("general");
}

QString CompassScope::label() const
{
    if (_symbol)
        return u'$' + *_symbol;
    return _panel ? QStringLiteral("This panel") : QStringLiteral("General");
}

std::optional<QDateTime> compassSessionDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDateTime http
        = QLocale::c().toDateTime(trimmed, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (http.isValid()) {
        // "GMT" is matched as literal text, so the parsed value counts as local time. setTimeSpec
        // relabels it without moving the clock: 10:00 GMT stays 10:00 UTC, where toUTC() would
        // shift it by the local offset.
        http.setTimeSpec(Qt::UTC);
        return http;
    }
    // An offset is honoured, so 10:00+02:00 becomes 08:00 UTC. A text without one is read as local
    // time.
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (iso.isValid())
        return iso.toUTC();
    return std::nullopt;
}

QString compassSessionDateText(const std::optional<QDateTime> &created)
{
    return created ? created->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z'"))
                   : QString();
}

CompassSession CompassSession::fromJson(const boost::json::object &json)
{
    CompassSession session;
    session._id = askTextForm(json, "id");
    const boost::json::value *title = json.if_contains("title");
    // A missing or null title gets the default name. Below, a date that is not text or cannot be
    // parsed leaves _created empty, and messages that are not objects are dropped.
    session._title = title && !title->is_null() ? askTextForm(json, "title")
                                                : QStringLiteral("New conversation");
    const boost::json::value *created = json.if_contains("created_at");
    if (created && created->is_string())
        session._created = compassSessionDate(json::toQString(created->get_string()));
    const boost::json::value *messages = json.if_contains("messages");
    if (messages && messages->is_array()) {
        for (const boost::json::value &message : messages->get_array()) {
            if (message.is_object())
                session._messages.append(message.get_object());
        }
    }
    return session;
}

CompassScope CompassSession::scope() const
{
    // The title is used only when there is no user message. The first user message wins even if
    // its content is empty.
    QString opening = _title;
    for (const boost::json::object &message : _messages) {
        if (askTextForm(message, "role") == u"user") {
            opening = askTextForm(message, "content");
            break;
        }
    }
    // Accepts 1 to 15 characters in brackets at the very start, upper case only: "[ABC] why?"
    // gives ticker ABC, while "[abc] why?" gives the general scope. "." and "-" may not come
    // first.
    static const QRegularExpression prefix(QStringLiteral("^\\[([A-Z0-9^][A-Z0-9.^-]{0,14})\\]"));
    const QRegularExpressionMatch match = prefix.match(opening);
    return match.hasMatch() ? CompassScope::ticker(match.captured(1)) : CompassScope::general();
}

QString CompassSession::markdown() const
{
    QStringList parts;
    for (const boost::json::object &message : _messages) {
        // Any role other than "user" is put under the Compass heading.
        const QString who = askTextForm(message, "role") == u"user"
            ? QStringLiteral("You")
            : QStringLiteral("OrvexTolvin Compass");
        parts << QStringLiteral("## ") + who + QStringLiteral("\n\n")
                + askTextForm(message, "content");
    }
    return QStringLiteral("# ") + _title + QStringLiteral("\n\n")
        + parts.join(QStringLiteral("\n\n")) + u'\n';
}

} // namespace orvex
