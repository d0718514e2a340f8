#pragma once

#include "sample_backend/http_types.h"
#include "sample_backend/per_user.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace orvex::sample {

class SampleBackend;

struct SampleChecklistItem {
    qint64 ordinal = 1;
    boost::json::object question;
    QString status = QStringLiteral("pending");
    std::optional<QString> turnId;
    QString blurb;
    boost::json::array cells;
    QString grade = QStringLiteral("no_evidence");
    QString verdict = QStringLiteral("unknown");
    QString proposedVerdict = QStringLiteral("unknown");
    QString gradeReason;
    QString verdictReason;
    std::optional<QDateTime> verifiedAt;
    std::optional<QDateTime> overriddenAt;
    std::optional<QString> error;
    // Streamed answers the item has taken since it was last reset.
    int answers = 0;
    // Reads that still find the item running after its turn ended.
    int finishingReads = 0;
};

struct SampleChecklistRun {
    QString id;
    QString listId;
    QString templateId;
    QString title;
    QString symbol;
    QString status = QStringLiteral("pending");
    QDateTime createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    QList<SampleChecklistItem> items;
};

struct SampleChecklistList {
    QString id;
    QString title;
    boost::json::array questions;
    QDateTime updatedAt;
};

// Each user's checklist lists and runs over three fixed templates, and how their research
// turns go: answered items settle once their turn ends.
class SampleChecklists : public QObject {
    Q_OBJECT
public:
    struct Faults {
        // Answered items stay pending, so the client keeps asking.
        bool stuck = false;
        // Items stay running for this many reads after their turn.
        int finishingReads = 0;
        // Every route answers 404 "unavailable".
        bool unavailable = false;
        // Reads of the run list after the first fail with 500.
        bool refreshFails = false;
        // Reads of one symbol's runs fail with 500.
        bool symbolRunsFail = false;
        // The first update after each create fails with 500.
        bool updateFailsAfterCreate = false;
        bool updateFailsOnce = false;
    };

    static SampleChecklists &of(SampleBackend &backend);

    Faults &faults() { return _faults; }
    QDateTime now() const;

    const boost::json::array &templates() const { return _templates; }
    const boost::json::object *findTemplate(const QString &id) const;
    QList<SampleChecklistList> &lists(const QString &userId) { return _state[userId].lists; }
    QList<SampleChecklistRun> &runs(const QString &userId) { return _state[userId].runs; }
    SampleChecklistRun *run(const QString &userId, const QString &runId);
    int runListReads(const QString &userId) { return ++_state[userId].runListReads; }

    // A new pending run of a template's or list's questions for `symbol`.
    SampleChecklistRun &createRun(const QString &userId, const QString &symbol,
        const QString &title, const boost::json::array &questions, const QString &listId,
        const QString &templateId);
    boost::json::object runJson(const QString &userId, const SampleChecklistRun &run);
    boost::json::object summaryJson(const SampleChecklistRun &run, bool latest) const;
    boost::json::object listJson(const SampleChecklistList &list) const;

    // Settles an item when its turn ends: answered (or left pending when stuck), failed after a
    // server error, pending again after a cut.
    void finishTurn(const QString &userId, const QString &runId, qint64 ordinal,
        const QString &status, const QString &answer);

    // The items of the run whose turn this is, or nothing.
    SampleChecklistItem *itemOfTurn(
        const QString &userId, const QString &runId, const QString &turnId);

    QString nextId();

private:
    explicit SampleChecklists(QObject *parent);
    struct UserState {
        QList<SampleChecklistList> lists;
        QList<SampleChecklistRun> runs;
        int runListReads = 0;
    };
    UserState seeded(const QString &userId);
    void updateRunStatus(SampleChecklistRun &run) const;

    boost::json::array _templates;
    PerUser<UserState> _state;
    Faults _faults;
    int _lastId = 0;
};

// Applies "--checklist-faults stuck,finishing,unavailable,refresh-fail,slow-start,catalog-fail,
// runs-fail,update-fail"; false for an unknown
// name.
bool injectChecklistFaults(SampleBackend &backend, const QString &names);

using ChecklistHandler = std::function<HttpResponse(const HttpRequest &, const QString &userId)>;
// A route under "/api/v1/checklists": 404 "unavailable" while the service is off.
void checklistRoute(
    SampleBackend &backend, HttpMethod method, const QString &below, ChecklistHandler handler);

// Every route under "/api/v1/checklists", the streamed turns included.
void installChecklistRoutes(SampleBackend &backend);
// Creating, reading, changing and deleting the user's own lists.
void installChecklistListRoutes(SampleBackend &backend);

} // namespace orvex::sample
