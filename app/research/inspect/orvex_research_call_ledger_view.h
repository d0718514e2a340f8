#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace orvex {

class KitButton;
class OrvexResearchCallLedgerController;
class OrvexResearchCallTile;
class OrvexResearchCallTileStack;

// The ledger of a run's model calls: one tile per call, kept by call id as pages arrive (a new
// page adds its tiles and never rebuilds the others), with the load, Stop, Try again and Load
// more controls and the line that says the page limit was reached.
class ORVEX_APP_EXPORT OrvexResearchCallLedgerView : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchCallLedgerView(
        OrvexResearchCallLedgerController &controller, QWidget *parent = nullptr);

    void refresh();
    // The tile of a call, while it is shown.
    OrvexResearchCallTile *tileOf(const QString &callId) const { return _tiles.value(callId); }

private:
    void syncTiles();
    void clearTiles();
    void retry();

    QPointer<OrvexResearchCallLedgerController> _controller;
    QVBoxLayout *_column;
    KitButton *_load;
    QLabel *_empty;
    OrvexResearchCallTileStack *_stack;
    QHash<QString, OrvexResearchCallTile *> _tiles;
    QStringList _shownIds;
    QWidget *_loading;
    QWidget *_failure;
    QLabel *_error;
    KitButton *_more;
    QLabel *_limit;
};

} // namespace orvex
