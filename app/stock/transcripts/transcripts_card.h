#pragma once

#include "app/app_export.h"
#include "app/models/transcripts.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class ModalOverlay;
class OrvexApi;
class StockFocusFeed;
class TranscriptsCardController;
struct StockCardContext;

// "Call Transcripts": a company's calls with a year filter; a row opens the call in a dialog.
class ORVEX_APP_EXPORT TranscriptsCard : public QWidget {
    Q_OBJECT
public:
    TranscriptsCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);

    TranscriptsCardController &controller() const { return *_transcripts; }
    // Opens one call over the window, on its Analysis tab when asked.
    ModalOverlay *openTranscriptReader(const TranscriptItem &item, bool analysis = false);
    // The dialog open now, or none.
    ModalOverlay *openDialog() const;

private:
    void refresh();
    QWidget *buildBody();
    QWidget *buildYearChips();
    QWidget *buildTable();

    OrvexApi &_api;
    TranscriptsCardController *_transcripts;
    QWidget *_card = nullptr;
    QPointer<ModalOverlay> _dialog;
};

} // namespace orvex
