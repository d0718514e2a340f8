#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_detail.h"
#include "app/ui/window_layer.h"

class QScrollArea;
class QVariantAnimation;

namespace orvex {

class UiPreferences;

// One frozen source over the window: a side drawer 520 wide behind a dimmed barrier, or, in a
// window narrower than 760, a page over the whole window. The close button, Escape and a tap on
// the barrier close it; closing leaves the loader as it is.
class ORVEX_APP_EXPORT OrvexResearchEvidenceSheet : public WindowLayer {
    Q_OBJECT
public:
    static constexpr int kPageBelowWidth = 760;
    static constexpr int kDrawerWidth = 520;

    OrvexResearchEvidenceSheet(QWidget *context, OrvexResearchEvidenceDetail *detail);

    bool isPage() const { return _page; }
    OrvexResearchEvidenceDetail *detail() const { return _detail; }
    QScrollArea *scrollArea() const { return _scroll; }
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSheet();
    // Scrolls the cited row into view once it is first shown.
    void revealCited();

    OrvexResearchEvidenceDetail *_detail;
    bool _page;
    QWidget *_sheet;
    QScrollArea *_scroll;
    QVariantAnimation *_entrance;
    qreal _shown = 1;
    bool _citedRevealed = false;
};

// Opens one evidence item of `loader` over `host`'s window, at `pointer` when given; its
// source button opens addresses through the confirmation.
ORVEX_APP_EXPORT OrvexResearchEvidenceSheet *showOrvexResearchEvidence(QWidget *host,
    const QString &evidenceId, OrvexResearchEvidenceLoader &loader, UiPreferences &preferences,
    OrvexResearchInputMode inputMode = OrvexResearchInputMode::refresh,
    std::optional<QString> pointer = std::nullopt);

} // namespace orvex
