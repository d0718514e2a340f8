#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_evidence_snapshot.h"

#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace orvex {

// The monospace font of ids and pointers.
ORVEX_APP_EXPORT QFont orvexResearchMonospaceFont(int pixelSize);

// The rows of a frozen snapshot, drawn by one widget: each row its pointer in a monospace font
// over its value, the cited row highlighted. Rows are shaped once per width and only the rows in
// view are painted, so a snapshot of the full row limit opens without a widget per value.
class ORVEX_APP_EXPORT OrvexResearchSnapshotList : public QWidget {
    Q_OBJECT
public:
    OrvexResearchSnapshotList(QList<OrvexResearchSnapshotRow> rows,
        std::optional<QString> citedPointer, QWidget *parent = nullptr);

    const QList<OrvexResearchSnapshotRow> &rows() const { return _rows; }
    // The row whose pointer is the cited one, or -1.
    int citedRow() const { return _cited; }
    // Where row `index` stands at the current width.
    QRect rowRect(int index) const;
    // The text a row shows under its pointer.
    static QString shownText(const OrvexResearchSnapshotRow &row);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A text shaped once on one line.
    struct OneLine {
        std::unique_ptr<QTextLayout> layout;
        qreal width = 0;
        qreal height = 0;
    };
    // A row at one width: wrapped layouts only for texts wider than that.
    struct LaidRow {
        int top = 0;
        int height = 0;
        std::unique_ptr<QTextLayout> pointer;
        std::unique_ptr<QTextLayout> value;
    };
    struct Laid {
        int width = -1;
        int height = 0;
        std::vector<LaidRow> rows;
    };

    void shapeOneLines() const;
    // The rows placed for `width`; a few widths are kept, as layouts ask at several while a
    // window settles.
    const Laid &laidFor(int width) const;

    QList<OrvexResearchSnapshotRow> _rows;
    int _cited = -1;
    mutable std::vector<std::pair<OneLine, OneLine>> _oneLines; // pointer, value
    mutable std::vector<Laid> _laid; // most recent last
};

} // namespace orvex
