#pragma once

#include "app/app_export.h"
#include "app/panels/rail/panel_mentions.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace orvex {

class KitButton;
class PanelConversationController;
class PanelsWorkspaceController;
class StyledText;

using PanelTickerSearch = std::function<QCoro::Task<QList<PanelTickerMatch>>(QString query)>;

// The field at the foot of the Panels page that changes the active panel in plain language,
// with "$" ticker and "#" widget mentions, and above it the panel's latest unfinished answer.
class ORVEX_APP_EXPORT PanelPromptBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 4000;
    static constexpr int kCounterFrom = 3000;
    static constexpr Millis kSearchDelay {180};
    inline static const QString kUnsavedLabel = QStringLiteral("Text typed in the Panels prompt");

    PanelPromptBar(PanelsWorkspaceController &workspace, PanelConversationController &conversation,
        PanelTickerSearch search, Clock &clock, QWidget *parent = nullptr);
    ~PanelPromptBar() override;

    QPlainTextEdit *field() const { return _field; }
    void focusField();
    // Whether typed text would be lost.
    bool holdsText() const;
    // The mention being completed, as the list shows it.
    std::optional<ActiveMention> currentMention() const;
    QList<MentionSuggestion> suggestions() const;
    // The note shown when the list has no rows.
    QString suggestionNote() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTextChanged();
    void refresh();
    void refreshReply();
    void refreshSuggestions();
    void placeSuggestions();
    void searchStep();
    QCoro::Task<> runSearch(QString query);
    bool handleKey(QKeyEvent *event);
    void choose(int index);
    void send();
    void submitChoice(const QString &prompt);
    void fitHeight();

    QPointer<PanelsWorkspaceController> _workspace;
    QPointer<PanelConversationController> _conversation;
    PanelTickerSearch _search;
    Clock &_clock;
    QVBoxLayout *_column;
    QWidget *_reply = nullptr;
    std::optional<std::pair<QString, QString>> _replyShown;
    QWidget *_row;
    QPlainTextEdit *_field;
    KitButton *_send;
    QWidget *_working;
    StyledText *_hints;
    StyledText *_counter;
    QWidget *_list = nullptr;
    QString _lastText;
    int _lastCaret = 0;
    bool _dismissed = false;
    int _selected = 0;
    std::unique_ptr<ClockTimer> _searchTimer;
    std::optional<QString> _searchedQuery;
    quint64 _searchSerial = 0;
    QList<PanelTickerMatch> _tickerResults;
    std::optional<QString> _tickerAnswers;
    std::optional<QString> _searchError;
    std::optional<QString> _closedReplyId;
    bool _wasBusy = false;
    bool _focusedWhenBusy = false;
};

} // namespace orvex
