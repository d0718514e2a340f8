#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_model.h"

#include <QImage>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvex {

// Marks of the interactive and boxed parts of a rendered research text.
enum ResearchDocumentProperty {
    // int on a character format: which inline object the character is (ResearchObject).
    researchObjectProperty = QTextFormat::UserProperty + 0x5f0,
    // QString on a character format: the object's symbol, address or marker text.
    researchObjectValueProperty,
    // QString on a character format: the text the object shows.
    researchObjectLabelProperty,
    // bool on a character format: the stock chip has no action.
    researchObjectDisabledProperty,
    // int on a block format: consecutive blocks with one id share a painted box.
    researchBoxProperty,
    // int on a block format: ResearchBox, how that box is painted.
    researchBoxKindProperty,
    // int on a table row's character format: which table of the document, and which row of it.
    researchTableProperty,
    researchTableRowProperty,
};

enum class ResearchObject { stockChip = 1, listMarker, taskMarker, imageButton, tableRow };
enum class ResearchBox { quote = 1, math, code };

// What the reader has done about a safe picture.
struct ORVEX_APP_EXPORT ResearchImageState {
    enum class Stage { notRequested, loading, loaded, failed };
    Stage stage = Stage::notRequested;
    QImage image;
};

struct ORVEX_APP_EXPORT ResearchDocumentOptions {
    bool stockChipsEnabled = true;
    std::function<ResearchImageState(const QUrl &)> imageState;
    // The width pictures fit into, besides their own bound.
    int availableWidth = 700;
    // Lines keep their shaped glyphs after their layout, for a text painted again after every
    // few words instead of shaping its paragraphs anew at each paint.
    bool keepGlyphs = false;
};

// What a build put where: for each top-level block, the number of its first text block and how
// many tables and boxes came before it. A text that grew is built again from its first changed
// block.
struct ORVEX_APP_EXPORT ResearchDocumentBuild {
    QList<MarkdownBlock> blocks;
    QList<int> firstTextBlocks;
    QList<int> tablesBefore;
    QList<int> boxesBefore;
    int boxCount = 0;
    // Where the build changed the document from: its start, the end of the blocks an update kept,
    // or the break before the first word an update changed in the block after them.
    int editedFrom = 0;
};

// Fills `document` with the rendered blocks in the current palette. The document's inline
// objects are drawn by a handler that the document owns.
ORVEX_APP_EXPORT ResearchDocumentBuild buildResearchDocument(QTextDocument &document,
    const QList<MarkdownBlock> &blocks, const ResearchDocumentOptions &options);

// Brings a document that holds `previous` to `blocks` in one edit: the leading blocks both share
// stay as they are, and so does their layout. A streamed text changes only at its end.
ORVEX_APP_EXPORT ResearchDocumentBuild updateResearchDocument(QTextDocument &document,
    const ResearchDocumentBuild &previous, const QList<MarkdownBlock> &blocks,
    const ResearchDocumentOptions &options);

// Fills `document` with unparsed text, as shown while a long text is still arriving.
ORVEX_APP_EXPORT void buildPlainResearchDocument(QTextDocument &document, const QString &text);

// Adds text that arrived after the text of a plain document, each of its paragraphs a block of its
// own: the text added next lays out only the last paragraph again.
ORVEX_APP_EXPORT void appendPlainResearchText(QTextDocument &document, QString text);

// Where the inline object at `position` is drawn, in document coordinates.
ORVEX_APP_EXPORT QRectF researchObjectRect(QTextDocument &document, int position);

// The run of a table cell under `point` (document coordinates) when `position` holds a table row.
ORVEX_APP_EXPORT std::optional<MarkdownInline> researchTableRunAt(
    QTextDocument &document, int position, QPointF point);

// The largest size a picture is shown at.
inline constexpr QSize kResearchImageMaxSize {700, 360};

} // namespace orvex
