#pragma once

#include "engine/engine.h"
#include "sample_backend/sample_backend.h"

#include <boost/json.hpp>

#include <QByteArray>

namespace orvex::test {

inline const QString kInbox = QStringLiteral("/api/v1/inbox");
inline const QString kCount = QStringLiteral("/api/v1/inbox/unread-count");
inline const QString kRead = QStringLiteral("/api/v1/inbox/read");

// Serves `items` as the only inbox page, `count` as the unread count and accepts read marks, on
// a backend without sample data.
inline void serveInbox(
    sample::SampleBackend &backend, const QByteArray &items, const QByteArray &count)
{
    using Method = sample::SampleBackend::Method;
    backend.route(
        Method::Get, QStringLiteral("/api/v1/inbox"), [items](const sample::HttpRequest &) {
            return sample::HttpResponse::json(boost::json::parse(
                ("{\"items\": " + items + ", \"next_before\": null}").toStdString())
                                                  .as_object());
        });
    backend.route(Method::Get, kCount, [count](const sample::HttpRequest &) {
        return sample::HttpResponse::json(boost::json::parse(count.toStdString()).as_object());
    });
    backend.route(
        Method::Post, QStringLiteral("/api/v1/inbox/read"), [](const sample::HttpRequest &) {
            return sample::HttpResponse::json(boost::json::object {{"updated", 1}});
        });
}

// Periodic and retry timers run while it lives, as they do outside the test binding.
struct PollingTimersOn {
    PollingTimersOn() { engine::Engine::setTestBinding(false); }
    ~PollingTimersOn() { engine::Engine::setTestBinding(true); }
};

} // namespace orvex::test
