#pragma once

#include "app/app_export.h"
#include "app/ui/filled_box.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class ResearchMarkdown;
class StyledText;
class TranscriptResearchController;

// Within this distance of its end the list counts as showing the latest message.
inline constexpr int kNearLatestPx = 72;
// Whether a list scrolled to `offset` of `maximum` is near its latest message.
ORVEX_APP_EXPORT bool nearLatest(int maximum, int offset);

// Follow-up questions about a finished run and the replies the server writes while the user
// watches: suggested questions, the question field with Send or Stop, and "Jump to latest".
class ORVEX_APP_EXPORT ResearchDiscussion : public FilledBox {
    Q_OBJECT
public:
    ResearchDiscussion(TranscriptResearchController &controller, bool drawer,
        std::function<void(const QString &sourceId)> openSource, std::function<void()> close,
        QWidget *parent = nullptr);

    void refresh();
    bool isNearLatest() const;
    bool showsJump() const { return _showJump; }
    // Keeps to the latest message on the next frames when `stick`; refreshes the jump button.
    void afterMessage(bool stick, int attempts = 4);
    QScrollArea *list() const { return _scroll; }
    QPlainTextEdit *field() const { return _field; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollChanged();
    QWidget *messageBox(const QString &id);
    void placeJump();
    void fitField();

    TranscriptResearchController &_controller;
    bool _drawer;
    std::function<void(const QString &)> _openSource;
    QScrollArea *_scroll;
    QVBoxLayout *_messages;
    QWidget *_suggestions = nullptr;
    QHash<QString, QPointer<QWidget>> _boxes;
    StyledText *_error;
    QPlainTextEdit *_field;
    KitButton *_send;
    KitButton *_stop;
    KitButton *_jump;
    bool _showJump = false;
    bool _syncingField = false;
    QString _suggestionKey;
};

} // namespace orvex
