#pragma once

#include "app/app_export.h"
#include "app/models/transcripts.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace orvex {

class FlowLayout;
class FramedChip;
class KitButton;
class OrvexApi;
class TranscriptDialogController;
class TranscriptMarkdownReader;
class TranscriptSearchStrip;

// The icon of calls, on the card and in the dialog.
inline constexpr char32_t kTranscriptIcon = 0xF2F3;

// One call in a large dialog: the header with copy and close, the "Transcript" tab with search,
// speaker pills and the reader, and the "Analysis" tab.
class ORVEX_APP_EXPORT TranscriptDetailDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1400;
    static constexpr int kMaxHeight = 860;

    TranscriptDetailDialog(OrvexApi &api, const QString &symbol, const TranscriptItem &item,
        bool openOnAnalysis = false, QWidget *parent = nullptr);

    TranscriptDialogController &controller() const { return *_controller; }
    // The reader once the text is in, else none.
    TranscriptMarkdownReader *reader() const { return _reader; }
    TranscriptSearchStrip *searchStrip() const { return _search; }

    void goToNextMatch();
    void goToPreviousMatch();
    void onSpeakerPillTapped(const QString &name);

    // Where the dialog sits in a window of `size`: 24 in from each side, at most 1400 × 860.
    static QRect placement(QSize size);

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildTabs();
    QWidget *buildTranscriptTab();
    void refresh();
    void refreshBody();
    void refreshSpeakers();

    TranscriptDialogController *_controller;
    OrvexApi &_api;
    KitButton *_copy = nullptr;
    FramedChip *_transcriptTab = nullptr;
    FramedChip *_analysisTab = nullptr;
    QStackedWidget *_stack = nullptr;
    QWidget *_analysisPane = nullptr;
    TranscriptSearchStrip *_search = nullptr;
    QWidget *_speakersStrip = nullptr;
    FlowLayout *_speakersFlow = nullptr;
    QStringList _pillNames;
    QList<FramedChip *> _pills;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_body = nullptr;
    QPointer<TranscriptMarkdownReader> _reader;
};

} // namespace orvex
