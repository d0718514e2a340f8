#pragma once

#include "app/app_export.h"
#include "app/research/dossier/orvex_research_dossier_view.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace orvex {

class OrvexResearchController;
class ProgressRing;
class StyledText;

// The dossier of the run the run controller follows, rebuilt on each of its notifications; a
// progress ring while the first read is under way, else the controller's notice or a hint to
// pick a run while it has none. It owns the run's inspect controller.
class ORVEX_APP_EXPORT OrvexResearchControllerDossierView : public QWidget {
    Q_OBJECT
public:
    // `services.inspect` and `services.onRefresh` are filled in here.
    OrvexResearchControllerDossierView(OrvexResearchController &run,
        OrvexResearchDossierServices services, QWidget *parent = nullptr);
    ~OrvexResearchControllerDossierView() override;

    void setSelectedLayer(OrvexResearchLayerSlug layer);
    OrvexResearchDossierView *dossier() const { return _dossier; }
    OrvexResearchInspectController &inspect() const { return *_inspect; }

private:
    void refresh();

    QPointer<OrvexResearchController> _run;
    std::unique_ptr<OrvexResearchInspectController> _inspect;
    OrvexResearchLayerSlug _selected = OrvexResearchLayerSlug::overview;
    QStackedLayout *_faces;
    ProgressRing *_loading;
    StyledText *_message;
    QWidget *_messageFace;
    OrvexResearchDossierView *_dossier;
};

} // namespace orvex
