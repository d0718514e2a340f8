#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_model.h"
#include "app/ui/selection_copy.h"
#include "app/ui/text_heights.h"

#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace orvex {

// One paragraph of research text without links, chips or pictures, looking, selecting and
// copying as ResearchMarkdown shows it. A page holds many such short texts: this one paints its
// document itself instead of through a text view and its scroll area, and lays it out once per
// width.
class ORVEX_APP_EXPORT ResearchParagraph : public PaintedSelection {
    Q_OBJECT

public:
    // True when `blocks` are one such paragraph.
    static bool canShow(const QList<MarkdownBlock> &blocks);

    explicit ResearchParagraph(QList<MarkdownBlock> blocks, QWidget *parent = nullptr);
    // A plain text in one font and colour, selecting and copying as a selectable label does.
    ResearchParagraph(
        QString text, const QFont &font, ColorGetter color, QWidget *parent = nullptr);

    QString selectedText() const override;
    void selectAll() override;
    void clearSelection() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct PlainText {
        QString text;
        QFont font;
        ColorGetter color;
    };

    ResearchParagraph(QString separator, QWidget *parent);
    void ensureBuilt() const;
    void build();
    void layOutAt(int width) const;
    int positionAt(QPointF point) const;
    void select(const QTextCursor &selection);
    void copy() const;

    QList<MarkdownBlock> _blocks;
    std::optional<PlainText> _plain;
    bool _built = false;
    mutable QTextDocument _document;
    QTextCursor _selection;
    // Where and when the last double click was: a third click there selects the paragraph.
    QPointF _doubleClickAt;
    qint64 _doubleClickTime = -1;
    mutable TextHeights _heights;
};

} // namespace orvex
