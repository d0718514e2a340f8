#include "sample_backend/http_types.h"

namespace orvex::sample {

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : raw.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<boost::json::value> HttpRequest::jsonBody() const
{
    const QByteArray body = raw.body();
    boost::system::error_code ec;
    boost::json::value v
        = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), ec);
    if (ec)
        return std::nullopt;
    return v;
}

HttpResponse HttpResponse::json(const boost::json::value &value, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(boost::json::serialize(value));
    return r;
}

HttpResponse HttpResponse::error(int status, const QString &sentence, const QString &code)
{
    return json(
        boost::json::object {{"error", sentence.toStdString()}, {"code", code.toStdString()}},
        status);
}

HttpResponse HttpResponse::noContent()
{
    HttpResponse r;
    r.status = 204;
    r.contentType.clear();
    return r;
}

} // namespace orvex::sample
