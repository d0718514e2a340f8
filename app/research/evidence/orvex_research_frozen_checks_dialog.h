#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_assessment_record.h"
#include "app/ui/confirmation_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class ModalOverlay;
class OrvexResearchAssessmentController;

// Opens an outside address after the user confirmed it.
using OrvexResearchOpenSource = std::function<void(const QString &address)>;

// The sources, contexts and facts of one check page as small selectable texts; a source with a
// well-formed filing reference offers its original in the archive.
class ORVEX_APP_EXPORT OrvexResearchFrozenMetadata : public QWidget {
    Q_OBJECT
public:
    OrvexResearchFrozenMetadata(const OrvexResearchAssessmentCheckPage &page,
        OrvexResearchOpenSource openSource, QWidget *parent = nullptr);
};

// The frozen source checks of the controller's current page, one page at a time; "Next checks"
// replaces the list with the following page. Rebuilds whenever the controller changes.
class ORVEX_APP_EXPORT OrvexResearchFrozenChecksDialog : public DialogCard {
    Q_OBJECT
public:
    static constexpr QSize kSize {680, 560};

    OrvexResearchFrozenChecksDialog(OrvexResearchAssessmentController &controller,
        const QString &requirementId, const QString &memberKey, OrvexResearchOpenSource openSource,
        QWidget *parent = nullptr);

signals:
    void closeRequested();

private:
    void refresh();

    QPointer<OrvexResearchAssessmentController> _controller;
    OrvexResearchOpenSource _openSource;
    QScrollArea *_scroll;
    KitButton *_next;
};

// Shows the dialog over `context`'s window; the overlay ends when it is closed or dismissed.
ORVEX_APP_EXPORT ModalOverlay *openOrvexResearchFrozenChecksDialog(QWidget *context,
    OrvexResearchAssessmentController &controller, const QString &requirementId,
    const QString &memberKey, OrvexResearchOpenSource openSource);

} // namespace orvex
