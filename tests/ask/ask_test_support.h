/*
 * Stands in for the server and the system around Ask calls, so that tests decide when a stream
 * speaks, ends or is released. A call opens a ScriptedAskSource through its opener, and the test
 * then pushes events into the resulting channel. FakePanelActions creates one such source per
 * started widget and records what was asked of it. The openers and callbacks hold plain pointers
 * to these objects, which must therefore outlive the calls that use them.
 */
#pragma once

#include "app/ask/ask_transports.h"

#include <QStringList>

#include <QSet>

#include <map>
#include <memory>

namespace orvex::test {

// A server-sent event source that the test feeds by hand; counts its opens and releases.
struct ScriptedAskSource {
    // Null until the opener has run, so send() and end() need a call that is already being
    // listened to. It stays set after a release, which lets tests push late events.
    std::shared_ptr<StreamChannel<SseEvent>> channel;
    int opens = 0;
    int releases = 0;

    AskStart opener()
    {
        return [this] {
            ++opens;
            // A new channel is made at each opening. Cancel and abort both lead to released(), so
            // `releases` counts the two together.
            channel = std::make_shared<StreamChannel<SseEvent>>(StreamControl {
                .cancel = [this] { return released(); },
                .abort = [this] { return released(); },
            });
            return SseStream(channel);
        };
    }
    void send(const QString &name, const QString &data = {}) { channel->add(SseEvent(name, data)); }
    void end() { channel->close(); }

private:
    SharedResult<> released()
    {
        ++releases;
        // The returned result is already done, so whoever waits for the release is not held up.
        SharedResult<> done;
        done.setDone();
        return done;
    }
};

// Counts keep-awake holds and their releases.
struct KeepAwakeCounter {
    int holds = 0;
    int releases = 0;
    AskKeepAwake acquire()
    {
        // Taking the hold is put off until the returned function is called; acquire() alone counts
        // nothing. Each hold hands back its own release function.
        return [this] {
            ++holds;
            return std::function<void()>([this] { ++releases; });
        };
    }
};

// Panel actions whose pending questions the test sets and whose streams it feeds.
struct FakePanelActions : PanelAskActions {
    QSet<QString> pendingWidgets;
    QStringList reads;
    QStringList starts;
    QStringList cancels;
    std::map<QString, std::unique_ptr<test::ScriptedAskSource>> sources;

    QCoro::Task<std::optional<PanelAskRequest>> pending(
        QString tabId, QString widgetId, bool useCurrentPanel) override
    {
        // Recorded before the check, so `reads` also lists widgets that have no pending question.
        reads << widgetId;
        if (!pendingWidgets.contains(widgetId))
            co_return std::nullopt;
        // The turn id is new on every read, and the question can be foretold from the widget: "w1"
        // gives "Q w1".
        co_return PanelAskRequest {tabId, widgetId, newAskTurnId(), QStringLiteral("Q ") + widgetId,
            useCurrentPanel, std::nullopt};
    }
    AskCall start(const AskRequest &request) override
    {
        // Only panel requests fit here; std::get throws for a compass request.
        const auto &panel = std::get<PanelAskRequest>(request);
        starts << panel.widgetId;
        // Starting the same widget again replaces its source, so finish() feeds the latest start.
        auto &source = sources[panel.widgetId] = std::make_unique<test::ScriptedAskSource>();
        return createAskCall(source->opener(), request);
    }
    QCoro::Task<> cancel(PanelAskRequest request) override
    {
        // Only notes the request; the widget's stream is left open.
        cancels << request.widgetId;
        co_return;
    }
    void finish(const QString &widgetId, const QString &text)
    {
        // The text is put into the JSON without escaping, so it must not contain quotes or
        // backslashes. A widget that was not started makes at() throw.
        sources.at(widgetId)->send(
            QStringLiteral("token"), QStringLiteral(R"({"text": "%1"})").arg(text));
        sources.at(widgetId)->send(
            QStringLiteral("done"), QStringLiteral(R"({"status": "completed"})"));
    }
};

// A short description of an Ask event for comparisons.
inline QString describeAskEvent(const AskEvent &event)
{
    // A missing optional value is written as "-", which keeps it apart from an empty text. The
    // last branch takes what is left to be a replay, so a new event type without a `result` member
    // would not compile here.
    return std::visit(
        [](const auto &e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, AskStarted>)
                return QStringLiteral("start %1 %2")
                    .arg(e.turnId.value_or(QStringLiteral("-")),
                        e.attempt ? QString::number(*e.attempt) : QStringLiteral("-"));
            else if constexpr (std::is_same_v<E, AskToken>)
                return QStringLiteral("token '%1'").arg(e.text);
            else if constexpr (std::is_same_v<E, AskThinking>)
                return QStringLiteral("thinking %1").arg(e.message.value_or(QStringLiteral("-")));
            else if constexpr (std::is_same_v<E, AskToolUse>)
                return QStringLiteral("tool %1 %2")
                    .arg(e.tool, e.status.value_or(QStringLiteral("-")));
            else if constexpr (std::is_same_v<E, AskEvidence>)
                return QStringLiteral("evidence");
            else if constexpr (std::is_same_v<E, AskServerError>)
                return QStringLiteral("error %1 %2")
                    .arg(e.message, e.status ? askStatusWord(*e.status) : QStringLiteral("-"));
            else if constexpr (std::is_same_v<E, AskHeartbeat>)
                return QStringLiteral("heartbeat");
            else if constexpr (std::is_same_v<E, AskDone>)
                return QStringLiteral("done %1 %2")
                    .arg(askStatusWord(e.status), e.messageId.value_or(QStringLiteral("-")));
            else
                return QStringLiteral("replay %1 '%2' %3")
                    .arg(askStatusWord(e.result.status), e.result.text)
                    .arg(int(e.result.persistence));
        },
        event);
}

} // namespace orvex::test
