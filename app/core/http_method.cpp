/*
 * Translates between HttpMethod and its verb through one table that both directions search.
 */
#include "app/core/http_method.h"

#include <QString>

#include <array>
#include <stdexcept>
#include <utility>

namespace orvex {

namespace {

// Each enum value needs a row; one without it makes verbOf throw.
constexpr std::array<std::pair<HttpMethod, const char *>, 5> kVerbs {{
    {HttpMethod::Get, "GET"},
    {HttpMethod::Post, "POST"},
    {HttpMethod::Put, "PUT"},
    {HttpMethod::Patch, "PATCH"},
    {HttpMethod::Delete, "DELETE"},
}};

} // namespace

QByteArray verbOf(HttpMethod method)
{
    for (const auto &[known, verb] : kVerbs) {
        if (known == method)
            return QByteArray(verb);
    }
    throw std::invalid_argument("unknown HTTP method");
}

HttpMethod httpMethod(QStringView verb)
{
    for (const auto &[method, text] : kVerbs) {
        // The comparison is exact, so "get" matches no row and ends in the exception.
        if (verb == QLatin1String(text))
            return method;
    }
    throw std::invalid_argument("unknown HTTP method: " + verb.toString().toStdString());
}

} // namespace orvex
