#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QWidget>

// The executive biography's own small converter: a few HTML tags and entities become
// Markdown-like lines, each line is classified into a block, and paragraphs and bullets carry
// inline emphasis, code, link labels and cashtags. Nothing in it reacts to the pointer.
namespace orvex {

enum class BioBlockType { h1, h2, h3, paragraph, bullet, quote, code, divider };

struct BioBlock {
    BioBlockType type;
    QString text;
    friend bool operator==(const BioBlock &, const BioBlock &) = default;
};

enum class BioSpanKind { plain, bold, italic, code, link, cashtag };

struct BioSpan {
    BioSpanKind kind;
    QString text;
    friend bool operator==(const BioSpan &, const BioSpan &) = default;
};

// The HTML rewriting of the first step alone.
ORVEX_APP_EXPORT QString rewriteBioHtml(const QString &content);
ORVEX_APP_EXPORT QList<BioBlock> parseBioContent(const QString &content);
// The spans of a paragraph or bullet after its inline tags became marks.
ORVEX_APP_EXPORT QList<BioSpan> bioInlineSpans(const QString &text);

// The rendered blocks of one biography, in a column.
class ORVEX_APP_EXPORT ExecutiveBioMarkdownView : public QWidget {
    Q_OBJECT
public:
    explicit ExecutiveBioMarkdownView(const QString &content, QWidget *parent = nullptr);

private:
    void build();

    QString _content;
};

} // namespace orvex
