#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_questions.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace orvex {

// A source an evidence cell cites.
struct ORVEX_APP_EXPORT ChecklistCitation {
    QString url;
    std::optional<QString> title;
    std::optional<QString> domain;
    std::optional<QString> quote;

    static ChecklistCitation fromJson(const boost::json::object &object);
    boost::json::object toJson() const;
    // The address that may be opened, or none.
    std::optional<QString> safeUrl() const;
    bool operator==(const ChecklistCitation &) const = default;
};

// Raw JSON a cell keeps without drawing it; compared by value.
using ChecklistRawJson = std::shared_ptr<const boost::json::value>;

// One item of evidence.
struct ORVEX_APP_EXPORT ChecklistCell {
    QString kind = QStringLiteral("Fact");
    QString title;
    QString summary;
    std::optional<QString> state;
    std::optional<QString> source;
    QStringList tools;
    std::optional<QString> address;
    std::optional<QString> asOf;
    ChecklistRawJson widget;
    ChecklistRawJson snapshot;
    QList<ChecklistCitation> citations;

    static ChecklistCell fromJson(const boost::json::object &object);
    // A cell of a streamed turn: title and summary strings and an exact kind, else none.
    static std::optional<ChecklistCell> tryParseStreamed(const boost::json::value *value);
    bool isPlaceholder() const { return state == u"placeholder"; }
    bool isUnavailable() const { return state == u"unavailable"; }
    bool operator==(const ChecklistCell &other) const;
};

// Tallies by key: the known keys first in their order, unknown ones after in the server's order.
using ChecklistTally = QList<std::pair<QString, qint64>>;

struct ORVEX_APP_EXPORT ChecklistCounts {
    qint64 answered = 0;
    qint64 total = 0;
    ChecklistTally grades;
    ChecklistTally verdicts;

    static ChecklistCounts fromJson(const boost::json::object &object);
    qint64 grade(const QString &key) const;
    qint64 verdict(const QString &key) const;
    bool operator==(const ChecklistCounts &) const = default;
};

// One question of a run with its answer.
struct ORVEX_APP_EXPORT ChecklistItem {
    qint64 ordinal = 1;
    ChecklistQuestion question;
    QString resolvedText;
    QString runId;
    QString status = QStringLiteral("pending");
    std::optional<QString> turnId;
    QString blurb;
    QList<ChecklistCell> cells;
    QString proposedGrade = QStringLiteral("no_evidence");
    QString proposedVerdict = QStringLiteral("unknown");
    QString grade = QStringLiteral("no_evidence");
    QString verdict = QStringLiteral("unknown");
    QString gradeReason;
    QString verdictReason;
    std::optional<QString> modelVerdict;
    std::optional<QString> verifiedBy;
    std::optional<QDateTime> verifiedAt;
    std::optional<QString> verdictOverriddenBy;
    std::optional<QDateTime> verdictOverriddenAt;
    std::optional<QString> error;

    static std::optional<ChecklistItem> tryParse(const boost::json::value *value);
    // Research is still to come.
    bool isOpen() const { return status == u"pending" || status == u"running"; }
    bool operator==(const ChecklistItem &) const = default;
};

// A row of a run list, and an earlier run inside a run.
struct ORVEX_APP_EXPORT ChecklistRunSummary {
    QString id;
    QString listId;
    std::optional<QString> sourceTemplateId;
    QString title;
    QString symbol;
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> createdAt;
    qint64 answered = 0;
    qint64 total = 0;
    bool latest = false;

    static ChecklistRunSummary fromJson(const boost::json::object &object);
    static QList<ChecklistRunSummary> listFrom(const boost::json::value *value);
    bool operator==(const ChecklistRunSummary &) const = default;
};

// One whole run: the answer of every run read and mutation.
struct ORVEX_APP_EXPORT ChecklistRunView {
    QString id;
    QString listId;
    QString title;
    QString symbol;
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> createdAt;
    QList<ChecklistItem> items;
    ChecklistCounts counts;
    QList<ChecklistRunSummary> priorRuns;
    bool editable = false;
    bool listAvailable = false;

    // Throws ChecklistFormatFailure when "items" or "prior_runs" is not a list.
    static ChecklistRunView fromJson(const boost::json::object &object);
    // Not cancelled, and some item still to research.
    bool canRun() const;
    // The answer of a server without checklists.
    bool isUnavailableAnswer() const { return status == u"unavailable" && id.isEmpty(); }
    const ChecklistItem *item(qint64 ordinal) const;
    bool operator==(const ChecklistRunView &) const = default;
};

// The answer of "next": the item to research with its turn, or no item.
struct ORVEX_APP_EXPORT ChecklistNext {
    std::optional<ChecklistItem> item;
    std::optional<QString> turnId;
    std::optional<QString> question;

    static ChecklistNext fromJson(const boost::json::object &object);
};

} // namespace orvex
