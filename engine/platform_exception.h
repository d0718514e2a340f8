#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <exception>

namespace orvex::engine {

// An error answered by the other side of a channel: code, one-sentence message, details.
class ORVEX_ENGINE_EXPORT PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message = {}, QVariant details = {});

    const QString &code() const { return _code; }
    const QString &message() const { return _message; }
    const QVariant &details() const { return _details; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _code;
    QString _message;
    QVariant _details;
    QByteArray _what;
};

// The other side has no handler for the channel, or its handler does not know the method.
class ORVEX_ENGINE_EXPORT MethodNotImplemented : public std::exception {
public:
    const char *what() const noexcept override { return "method not implemented"; }
};

// A value the codec cannot carry was handed to a channel; refused before anything is sent.
class ORVEX_ENGINE_EXPORT CodecError : public std::exception {
public:
    explicit CodecError(QByteArray reason) : _reason(std::move(reason)) { }
    const char *what() const noexcept override { return _reason.constData(); }

private:
    QByteArray _reason;
};

} // namespace orvex::engine
