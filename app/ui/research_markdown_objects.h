#pragma once

#include "app/ui/palette.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_table.h"

#include <QFontMetricsF>
#include <QObject>
#include <QTextObjectInterface>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

// The gutter that holds list markers.
inline constexpr qreal kResearchMarkerWidth = 22;

// The fonts of research texts: the interface family, or "monospace" for code and formulas.
QFont researchFont(int pixelSize, int weight = 400, bool monospace = false);

// Text of a research document in its font and colour.
QTextCharFormat researchTextFormat(int pixelSize, int weight = 400, const QColor &color = ink());

// Empties `document` for a fresh build: its fonts, margins and tables.
void prepareResearchDocument(QTextDocument &document);

// The inline object format at a document position, or none.
std::optional<QTextCharFormat> researchObjectAt(QTextDocument *document, int position);

// The character format of an inline object: what it is, its value, what it shows and what a copy
// of it reads.
QTextCharFormat researchObjectFormat(
    ResearchObject kind, const QString &value, const QString &label, const QString &copyAs);

// Draws a document's inline objects (chips, markers, image buttons and table rows), reading the
// palette as it paints. The document owns it; it holds the document's tables.
class ResearchObjectPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // The document's painter, registered on first use.
    static ResearchObjectPainter &of(QTextDocument &document);

    // Forgets the last build: its tables, and the fonts measured for it.
    void clear();
    // Its index, for the format of each of its rows.
    int addTable(std::unique_ptr<ResearchTable> table);
    ResearchTable *table(int index) const;
    int tableCount() const { return int(_tables.size()); }
    // Forgets the tables from this index on, when the text after them is built again.
    void dropTablesFrom(int index);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
        const QTextFormat &format) override;

private:
    using QObject::QObject;

    // Measured once a build: every chip and marker asks, and a font is dear to make and measure.
    const QFontMetricsF &metrics(int pixelSize, int weight = 400);

    std::vector<std::unique_ptr<ResearchTable>> _tables;
    std::map<int, QFontMetricsF> _metrics;
};

} // namespace orvex
