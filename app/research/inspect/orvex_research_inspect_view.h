#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class OrvexResearchInspectController;

// The Inspect layer of a run: where it stands, what went wrong, its stages, spend, input sizes,
// attempts and the ledger of its model calls. Loads by itself the first time it is shown (and
// when handed another controller); later run changes offer the load button instead. The ledger
// is built once per controller and kept across rebuilds.
class ORVEX_APP_EXPORT OrvexResearchInspectView : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchInspectView(
        OrvexResearchInspectController *controller, QWidget *parent = nullptr);

    void setController(OrvexResearchInspectController *controller);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleAutomaticLoad();
    void load();

    QPointer<OrvexResearchInspectController> _controller;
    QMetaObject::Connection _changed;
    QVBoxLayout *_layout;
    // The state without a report: the load button, a progress ring or the failure notice.
    QWidget *_placeholder = nullptr;
    // The report's sections over the calls card, which stays.
    QWidget *_report;
    QVBoxLayout *_sections;
    QWidget *_callsCard = nullptr;
    bool _shownBefore = false;
};

} // namespace orvex
