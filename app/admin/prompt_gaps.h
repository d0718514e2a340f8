#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace orvex {

// A capability that users asked for and the assistant could not provide, with its demand.
struct ORVEX_APP_EXPORT PromptGapGroup {
    std::optional<QString> capability;
    std::optional<QString> category;
    qint64 requests = 0;
    qint64 users = 0;
    std::optional<QString> lastSeen;
    std::optional<QString> doneAt;

    static PromptGapGroup fromJson(const json::Object &object);
    // Checked off, and no request has arrived since.
    bool isDone() const;
};

// One request that could not be fulfilled.
struct ORVEX_APP_EXPORT PromptGapRequest {
    std::optional<QString> id;
    std::optional<QString> createdAt;
    std::optional<QString> userId;
    std::optional<QString> tabId;
    QString prompt;
    std::optional<QString> message;
    std::optional<QString> source;
    std::optional<QString> category;
    std::optional<QString> capability;
    std::optional<QString> detail;
    bool done = false;

    // Throws json::JsonTypeError when "prompt" is not text.
    static PromptGapRequest fromJson(const json::Object &object);
    bool isVoice() const { return source == QLatin1String("voice"); }
};

// The prompt-gaps report of a selection.
struct ORVEX_APP_EXPORT PromptGapsReport {
    qint64 total = 0;
    qint64 users = 0;
    QList<PromptGapGroup> groups;
    QList<PromptGapRequest> requests;
    QList<QPair<QString, QString>> categories; // reason code -> label, in the order sent

    // Reads the answer's "report"; throws json::JsonTypeError when "groups" or "requests" is
    // not a list.
    static PromptGapsReport fromJson(const json::Object &answer);
};

} // namespace orvex
