#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/report/orvex_research_dossier_blocks.h"

#include <QWidget>

class QVBoxLayout;

namespace orvex {

class KitButton;
class OrvexResearchDisclosure;

// The claim and source traces of a final report, closed until opened: where each figure sits,
// how it was verified, its frozen sources and the claims it was carried through. The first 12
// show until the reader asks for all.
class ORVEX_APP_EXPORT OrvexResearchSourceTraces : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kShownFirst = 12;

    OrvexResearchSourceTraces(const json::Array &traces, OrvexResearchEvidenceHandler openEvidence,
        QWidget *parent = nullptr);

    bool showsAll() const { return _showAll; }
    void setShowAll(bool showAll);
    OrvexResearchDisclosure *disclosure() const { return _disclosure; }

private:
    QWidget *traceView(const json::Object &trace, qsizetype index) const;
    void fill();
    void updateMoreButton();

    // Copies: the run data they came from may be replaced while the list is open.
    std::vector<json::Object> _traces;
    OrvexResearchEvidenceHandler _openEvidence;
    bool _showAll = false;
    // Whether the list has been opened and its traces built.
    bool _built = false;
    OrvexResearchDisclosure *_disclosure;
    QWidget *_list;
    QVBoxLayout *_listColumn;
    KitButton *_more = nullptr;
};

} // namespace orvex
