#pragma once

#include "app/app_export.h"
#include "app/markets/gurus/guru_cards.h"

#include <QWidget>

namespace orvex {

class GurusController;

// One manager's latest portfolio: back, profile, key figures, top holdings and the quarter's
// trades. Built anew for each record the controller shows.
class ORVEX_APP_EXPORT GuruDetailView : public QWidget {
    Q_OBJECT
public:
    GuruDetailView(GurusController &controller, const Guru &guru, OpenGuruStock onStock,
        QWidget *parent = nullptr);
};

} // namespace orvex
