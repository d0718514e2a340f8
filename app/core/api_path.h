#pragma once

#include "app/app_export.h"

#include <QString>
#include <QStringView>

#include <concepts>
#include <initializer_list>

namespace orvex {

// A caller's text as one path segment: letters, digits and - _ . ! ~ * ' ( ) stay, every other
// character becomes the percent-encoded bytes of its UTF-8 form (a space is %20).
ORVEX_APP_EXPORT QString segment(const QString &text);

// One argument of a path: a text, or a whole number in decimal.
class PathArgument {
public:
    PathArgument(const QString &text) : _text(text) { }
    template<std::integral Number>
    PathArgument(Number number) : _text(QString::number(number))
    {
    }
    const QString &text() const { return _text; }

private:
    QString _text;
};

// `pattern` with each "{}" replaced by the next argument as one path segment, so that no
// argument can add a slash, a query or a dot segment of its own:
// apiPath(u"/api/v1/stocks/{}/quote", {symbol}). Throws std::logic_error when the holes and the
// arguments do not match.
ORVEX_APP_EXPORT QString apiPath(
    QStringView pattern, std::initializer_list<PathArgument> arguments = {});

} // namespace orvex
