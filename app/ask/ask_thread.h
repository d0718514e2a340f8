#pragma once

#include "app/app_export.h"
#include "app/ask/ask_thread_controller.h"
#include "app/ask/compass_evidence_view.h"
#include "app/ui/research_markdown.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace orvex {

class KitButton;
class StyledText;

// What one thread view shows besides the controller's live answer.
struct AskThreadInputs {
    QString heading;
    // Stored messages: "role", "content", "id", "turn_status", "evidence", "tool_calls".
    QList<boost::json::object> messages;
    // Shown instead of the controller's error.
    std::exception_ptr failure;
    // The server's last turn record: "status", "partial_text".
    std::optional<boost::json::object> lastTurn;
    QString scopeLabel;
    QString appendLabel;
    std::function<void(const QString &content)> append;
    std::function<void()> stop;
    std::function<void()> retry;
    std::function<void(QString symbol)> openStock;
    EvidenceChipServices evidence;
};

// The text of the live answer: the snapshot's, else the last turn's partial text unless a
// stored message already holds exactly that.
ORVEX_APP_EXPORT QString askLiveText(const AskThreadSnapshot &snapshot,
    const QList<boost::json::object> &messages, const std::optional<boost::json::object> &lastTurn);
// Whether a stored message repeats the just-finished live answer.
ORVEX_APP_EXPORT bool askRepeatsLiveAnswer(
    const boost::json::object &message, const AskThreadSnapshot &snapshot);
// "Saved", the stop texts of each engine, or "Server status: …"; empty while streaming or idle.
ORVEX_APP_EXPORT QString askThreadStatusLine(const AskThreadSnapshot &snapshot);
// The failure's sentence followed by its busy line, when it has one.
ORVEX_APP_EXPORT QStringList askFailureLines(std::exception_ptr failure);
// The tool chip's caption: tool · status · symbols.
ORVEX_APP_EXPORT QString askToolCaption(const AskToolUse &tool);

// One conversation: stored messages, then the live answer with Stop, Retry and its outcome.
// Ctrl+. stops a streaming answer while the view has the focus. A new answer starts below what was
// read so far: the view follows it, with Stop, until its turn fills the view or the reader scrolls.
class ORVEX_APP_EXPORT AskThread : public QScrollArea {
    Q_OBJECT
public:
    AskThread(AskThreadController &controller, AskThreadInputs inputs,
        ResearchMarkdownServices markdown, Clock &clock, QWidget *parent = nullptr);

    void setInputs(AskThreadInputs inputs);
    // Brings the live part in line with the controller.
    void refresh();

private:
    void rebuildMessages();
    void rebuildTools();
    void rebuildEvidence();
    void rebuildFailure();
    QWidget *messageBlock(const boost::json::object &message);
    void followNewAnswer(bool streaming);
    int liveTurnTop() const;

    QPointer<AskThreadController> _controller;
    AskThreadInputs _inputs;
    ResearchMarkdownServices _markdownServices;
    Clock &_clock;
    StyledText *_scope;
    StyledText *_heading;
    QWidget *_messages;
    QVBoxLayout *_messagesLayout;
    QWidget *_tools;
    StyledText *_thinking;
    QWidget *_evidenceBox;
    QVBoxLayout *_evidenceLayout;
    ResearchMarkdown *_live;
    QProgressBar *_progress;
    KitButton *_stop;
    StyledText *_status;
    StyledText *_turnStatus;
    QWidget *_failureBox;
    QVBoxLayout *_failureLayout;
    // What the parts were last built from, so that a token only touches the live text.
    QStringList _builtTools;
    qsizetype _builtEvidence = -1;
    QStringList _builtFailure;
    bool _builtRetry = false;
    bool _builtMessages = false;
    QString _hiddenRepeat;
    bool _wasStreaming = false;
    bool _followingAnswer = false;
};

} // namespace orvex
