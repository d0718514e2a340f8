#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/research/research_discussion.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_report_view.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class EarningsCoverageHeader;
class OrvexApi;
class TranscriptResearchController;

// From this body width the report and the discussion sit side by side.
inline constexpr int kResearchSplitWidth = 1060;
// The report's share of the width after dragging the divider by `dx` in a body `width` wide.
ORVEX_APP_EXPORT double draggedSplit(double split, double dx, int width);

// The "Analysis" tab of a call: the coverage header, the saved run or a button that starts one,
// the live progress graph while it works, and the report beside the discussion once complete.
class ORVEX_APP_EXPORT TranscriptAnalysisPane : public QWidget {
    Q_OBJECT
public:
    TranscriptAnalysisPane(
        OrvexApi &api, const QString &symbol, int year, int quarter, QWidget *parent = nullptr);

    TranscriptResearchController &controller() const { return *_controller; }
    double split() const { return _split; }
    void setSplit(double split);
    bool chatOpen() const { return _chatOpen; }
    void setChatOpen(bool open);
    ResearchReportView *reportView() const { return _report; }
    ResearchDiscussion *discussion() const { return _discussion; }
    ResearchProgressGraph *progressGraph() const { return _graph; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void rebuildBody();
    void layOutBody();
    QString bodyState() const;
    QWidget *buildHeaderStrip();

    TranscriptResearchController *_controller;
    QVBoxLayout *_column;
    QWidget *_frame = nullptr;
    QWidget *_headerStrip = nullptr;
    EarningsCoverageHeader *_coverage = nullptr;
    QWidget *_errorBanner = nullptr;
    QWidget *_body = nullptr;
    QString _bodyState;
    bool _wide = false;
    double _split = 0.66;
    bool _chatOpen = false;
    bool _nearBefore = true;
    QPointer<ResearchReportView> _report;
    QPointer<ResearchDiscussion> _discussion;
    QPointer<ResearchProgressGraph> _graph;
    QPointer<QWidget> _divider;
    QPointer<QWidget> _scrim;
    QPointer<QWidget> _drawer;
};

} // namespace orvex
