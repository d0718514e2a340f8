#pragma once

#include "sample_backend/http_types.h"
#include "sample_backend/per_user.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <boost/json.hpp>

#include <vector>

namespace orvex::sample {

class SampleBackend;

// Texts between Qt and JSON: a JSON string of `text`, and the text under `key` ("" when there
// is none or it is not a string).
std::string panelJsonText(const QString &text);
QString panelTextAt(const boost::json::object &json, std::string_view key);

// One account's panels: the tabs with their documents, the revision the server raises with
// every change, the answers recorded per command id and the changes that can be undone.
struct PanelsWorkspace {
    // One applied change: what the tabs were before it.
    struct Change {
        QString commandId;
        boost::json::array tabsBefore;
        QString activeBefore;
    };

    QString userId;
    qint64 revision = 1;
    QString activeTabId;
    boost::json::array tabs;
    int nextNumber = 1;
    std::vector<Change> undoable;
    // Every answer given to a command id, so that a repeat is answered without applying twice.
    QHash<QString, HttpResponse> answers;
    QHash<QString, int> transmissions;
    // Prompt turns per tab.
    QHash<QString, boost::json::array> conversation;
    boost::json::array alerts;
    boost::json::array alertEvents;

    // A fresh id, the same for the same account and number on every run.
    QString newId(const char *kind);
    boost::json::object *tab(const QString &id);
    boost::json::object state() const;
    void touch(boost::json::object &tab) const;
};

// Seeds a workspace: a screen, a compare of four companies, a thesis, a panel of stock sections
// and an archived panel.
PanelsWorkspace seededPanelsWorkspace(const QString &userId);

// The panels of every account, and what tests switch on to see the client cope: answers lost
// after the command was applied (dropped or never sent).
class SamplePanels : public QObject {
    Q_OBJECT
public:
    static SamplePanels &of(SampleBackend &backend);

    PanelsWorkspace &workspace(const QString &userId) { return _workspaces[userId]; }
    // How often a command id reached the server.
    int transmissions(const QString &userId, const QString &commandId)
    {
        return workspace(userId).transmissions.value(commandId);
    }
    // Another device's change: the revision moves on, so a command sent on the old one is stale.
    void changeElsewhere(const QString &userId);

    // The next `count` commands are applied and their answers dropped (the connection is cut) or
    // never sent (the client times out).
    void dropAnswersAfterApplying(int count) { _droppedAnswers = count; }
    void withholdAnswersAfterApplying(int count) { _withheldAnswers = count; }
    enum class AnswerFate { Send, Drop, Withhold };
    AnswerFate takeAnswerFate();

private:
    explicit SamplePanels(QObject *parent);

    PerUser<PanelsWorkspace> _workspaces;
    int _droppedAnswers = 0;
    int _withheldAnswers = 0;
};

} // namespace orvex::sample
