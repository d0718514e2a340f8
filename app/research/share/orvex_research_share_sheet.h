#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace orvex {

class CheckRow;
class KitButton;
class OrvexResearchShareRecordRow;
class OrvexResearchSharesController;
class StyledText;
template<class W>
class KeyedChildren;

// The body of the share dialog: the optional layers, the server's preview of exactly what a link
// would show, publishing it, the link made (shown once), and the run's links with revocation.
// It shows the controller's state and rebuilds on its notifications; it loads the links once it
// has been drawn.
class ORVEX_APP_EXPORT OrvexResearchShareSheet : public QWidget {
    Q_OBJECT
public:
    using OpenLink = std::function<void(const QString &address)>;

    OrvexResearchShareSheet(OrvexResearchSharesController &controller, QString origin,
        bool canShare, const QString &disabledText, OpenLink onOpenLink, QWidget *parent = nullptr);
    ~OrvexResearchShareSheet() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildChoices(QVBoxLayout *column);
    void refresh();
    void refreshPreview();
    void refreshMessage();
    void refreshCreatedLink();
    void refreshRecords();
    QCoro::Task<> confirmRevoke(QString shareId);

    QPointer<OrvexResearchSharesController> _controller;
    QString _origin;
    bool _canShare;
    OpenLink _onOpenLink;
    bool _loadQueued = false;
    CheckRow *_analysts = nullptr;
    CheckRow *_debate = nullptr;
    KitButton *_previewButton = nullptr;
    QVBoxLayout *_previewSlot = nullptr;
    QPointer<QWidget> _previewPanel;
    QString _shownPreviewHash;
    KitButton *_publishButton = nullptr;
    StyledText *_message = nullptr;
    QVBoxLayout *_createdSlot = nullptr;
    QPointer<QWidget> _createdPanel;
    QString _shownCreatedId;
    StyledText *_recordsEmpty = nullptr;
    QVBoxLayout *_recordsColumn = nullptr;
    std::unique_ptr<KeyedChildren<OrvexResearchShareRecordRow>> _records;
};

// Shows the sheet in a modal dialog over `context`'s window until it is closed.
ORVEX_APP_EXPORT QCoro::Task<> showOrvexResearchShareSheet(QWidget *context,
    OrvexResearchSharesController &controller, QString origin, bool canShare, QString disabledText,
    OrvexResearchShareSheet::OpenLink onOpenLink);

} // namespace orvex
