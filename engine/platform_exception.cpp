/*
 * Joins code and message into UTF-8 once, so what() can return a pointer that lives as long as the
 * exception.
 */
#include "engine/platform_exception.h"

namespace orvex::engine {

// `_what` is built from the members, since the parameters have been moved from by then.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)),
      _what((_code + QStringLiteral(": ") + _message).toUtf8())
{
}

} // namespace orvex::engine
