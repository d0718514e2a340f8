#pragma once

#include "app/app_export.h"
#include "app/ui/modal_overlay.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class CompassSessions;
class KitButton;
class StyledText;

// The list of the account's conversations with its actions: open, delete (confirmed), New,
// Email transcript and Export Markdown. It redraws on every change of the sessions.
class ORVEX_APP_EXPORT CompassSessionsList : public QWidget {
    Q_OBJECT
public:
    CompassSessionsList(
        CompassSessions &sessions, QWidget *rail, Clock &clock, QWidget *parent = nullptr);

    void setOverlay(ModalOverlay *overlay) { _overlay = overlay; }
    void openSession(const QString &id);
    void confirmDelete(const QString &id);
    void startNew();
    void exportMarkdown();

private:
    void refresh();
    void close();

    QPointer<CompassSessions> _sessions;
    QPointer<QWidget> _rail;
    Clock &_clock;
    QPointer<ModalOverlay> _overlay;
    StyledText *_error;
    QVBoxLayout *_rows;
    KitButton *_email;
    KitButton *_export;
};

// "OrvexTolvin Compass sessions" over `rail`'s window; reads the list as it opens.
ORVEX_APP_EXPORT ModalOverlay *openCompassSessionsDialog(
    QWidget *rail, CompassSessions &sessions, Clock &clock);

} // namespace orvex
