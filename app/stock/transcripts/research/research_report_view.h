#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/stock/transcripts/research/research_progress_graph.h"

#include <QPointer>
#include <QScrollArea>

class QDialog;
class QVariantAnimation;

namespace orvex {

class TranscriptResearchController;

// Width of one grade card when the report column is `width` wide: two a row from 560.
ORVEX_APP_EXPORT int gradeCardWidth(int width);
// The frozen source a citation names, in a dialog; none when the run has no such source.
ORVEX_APP_EXPORT QDialog *openSourceDialog(
    QWidget *parent, const json::Array &sources, const json::Object &citation);

// The finished report of a completed run: research history, earnings review, summary, grades,
// body, commitment ledger and frozen sources. Fades in when the run completes while shown.
class ORVEX_APP_EXPORT ResearchReportView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kRevealMs = 450;

    explicit ResearchReportView(
        TranscriptResearchController &controller, QWidget *parent = nullptr);

    // Brings the report in line with the run; rebuilt only when the report itself changed.
    void refresh();
    qreal opacity() const;
    void openSource(const json::Object &citation);
    ResearchProgressGraph *historyGraph() const { return _graph; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *gradeCards(const json::Array &grades);
    QWidget *ledger(const json::Array &commitments);
    QWidget *citations(const json::Array &list);
    QWidget *markdown(const QString &text);

    TranscriptResearchController &_controller;
    QString _shown;
    int _revealSeen = 0;
    QPointer<ResearchProgressGraph> _graph;
    QPointer<QWidget> _grades;
    QPointer<QWidget> _ledgerBox;
    QVariantAnimation *_fade = nullptr;
};

} // namespace orvex
