/*
 * Lets a test play the UI program towards the update bridge: calls go out through a method
 * channel, and events come back into a list that the test queries. Events are collected from
 * listen() on, so it has to come before whatever should raise them. The installation's settings
 * are written separately, as a JSON file.
 */
#pragma once

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/updates/update_bridge.h"
#include "tests/host/posted_events.h"
#include "tests/support/await.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// The update bridge on a test engine, the UI program's end of its two channels, and the settings
// file of a test installation.
namespace orvex::test {

// Truncating drops what an earlier write left, so values are replaced and not merged.
inline void writeInstallSettings(const QString &path, const QVariantMap &values)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson());
}

struct UpdateChannels {
    // The engine stands first because both channels take its messenger while they are built.
    engine::Engine engine;
    engine::MethodChannel ui {
        engine.messenger(), engine::BinaryMessenger::Side::App, "orvextolvin/updates"};
    engine::EventChannel uiEvents {
        engine.messenger(), engine::BinaryMessenger::Side::App, "orvextolvin/updates/events"};
    QVariantList events;
    engine::EventSubscription *subscription = nullptr;

    void listen()
    {
        subscription = uiEvents.listen({}, &engine);
        QObject::connect(subscription, &engine::EventSubscription::eventArrived,
            [this](const QVariant &event) { events << event; });
    }
    engine::MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(ui.invoke(method, arguments));
    }
    QStringList types() const
    {
        QStringList found;
        for (const QVariant &event : events)
            found << event.toMap().value("type").toString();
        return found;
    }
    // Searches from the newest event back and gives an empty map when none has this type.
    QVariantMap last(const QString &type) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it)
            if (it->toMap().value("type") == type)
                return it->toMap();
        return {};
    }
};

} // namespace orvex::test
