/*
 * Turns an executive's biography, written in a mix of HTML and Markdown, into a column of widgets.
 * `rewriteBioHtml` first turns block tags into Markdown lines, `parseBioContent` cuts those lines
 * into typed blocks, and `renderBlock` makes a widget of each. Paragraphs and bullets take a
 * further step: `bioInlineSpans` splits their text into bold, italic, code, link and cashtag
 * spans, which `spanHtml` writes as escaped rich text. The steps depend on this order, since the
 * parser knows only Markdown markers.
 */
#include "app/stock/profile/executive_bio_markdown.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>

namespace orvex {

namespace {

struct Rewrite {
    const char *from;
    const char *to;
    // True when `from` is a regular expression, false when it is literal text.
    bool pattern;
};

// Applied from top to bottom. Opening tags put a line break before their marker, because the
// parser looks for markers at the start of a line: `<h2 class="x">Career</h2>` becomes "\n##
// Career\n". Inline tags such as `<b>` are not listed; `bioInlineSpans` handles them.
constexpr Rewrite kRewrites[] = {
    {"<h1[^>]*>", "\n# ", true},
    {"</h1>", "\n", false},
    {"<h2[^>]*>", "\n## ", true},
    {"</h2>", "\n", false},
    {"<h3[^>]*>", "\n### ", true},
    {"</h3>", "\n", false},
    {"<p[^>]*>", "\n", true},
    {"</p>", "\n\n", false},
    {"<li[^>]*>", "\n- ", true},
    {"</li>", "\n", false},
    {"<blockquote[^>]*>", "\n> ", true},
    {"</blockquote>", "\n\n", false},
    {"<hr\\s*/?>", "\n---\n", true},
    {"<br/>", "\n", false},
    {"<br>", "\n", false},
    {"&nbsp;", " ", false},
    {"&amp;", "&", false},
    {"&lt;", "<", false},
    {"&gt;", ">", false},
    {"&quot;", "\"", false},
    {"&#39;", "'", false},
    {"</?(?:ul|ol|div|span|section)[^>]*>", "", true},
};

const QList<QRegularExpression> &rewritePatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        // A row of literal text still gets an entry, an empty one, so that an index means the same
        // row here and in `kRewrites`. The list is compiled once, on first use.
        for (const Rewrite &rewrite : kRewrites)
            list.append(QRegularExpression(
                rewrite.pattern ? QString::fromLatin1(rewrite.from) : QString()));
        return list;
    }();
    return patterns;
}

// Each marker with the length it drops.
struct LineMarker {
    // The length dropped is the marker's own, with its trailing space.
    const char *marker;
    BioBlockType type;
};

// The trailing space keeps the headings apart: "## Career" does not start with "# ", so the order
// of the rows doesn't matter. "#Career" without a space is no heading.
constexpr LineMarker kMarkers[] = {
    {"# ", BioBlockType::h1},
    {"## ", BioBlockType::h2},
    {"### ", BioBlockType::h3},
    {"> ", BioBlockType::quote},
};

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString spanHtml(const BioSpan &span)
{
    // Escaped before any markup is added, because the label reads the result as rich text: "R&D
    // <x>" becomes "R&amp;D &lt;x&gt;" and is shown as written.
    const QString text = escaped(span.text);
    const QString accentName = accent().name();
    switch (span.kind) {
    case BioSpanKind::plain:
        return text;
    case BioSpanKind::bold:
        return QStringLiteral("<b>%1</b>").arg(text);
    case BioSpanKind::italic:
        return QStringLiteral("<i>%1</i>").arg(text);
    case BioSpanKind::code:
        // Both values go in through one `arg` call, which fills the places in a single pass. With
        // two chained calls, a "%2" inside the first value would be taken for a place to fill.
        return QStringLiteral("<span style=\"font-family:Courier; font-size:11px; "
                              "background-color:%1;\">&nbsp;%2&nbsp;</span>")
            .arg(paper().name(), text);
    case BioSpanKind::link:
        // Only looks like a link: there is no anchor, and the parser has already dropped the
        // target.
        return QStringLiteral(
            "<span style=\"color:%1; font-weight:600; text-decoration:underline;\">%2</span>")
            .arg(accentName, text);
    case BioSpanKind::cashtag:
        return QStringLiteral("<span style=\"color:%1; font-weight:600;\">%2</span>")
            .arg(accentName, text);
    }
    return text;
}

// Paragraph and bullet text: ink, 12.5, line height 1.6.
QLabel *richText(const QString &text)
{
    QString html;
    // The spans are joined in the order of the text, so their spacing is that of the source.
    for (const BioSpan &span : bioInlineSpans(text))
        html += spanHtml(span);
    auto *label = new QLabel(QStringLiteral("<div style=\"line-height:160%;\">%1</div>").arg(html));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(textFont({12.5, 400}));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink());
    label->setPalette(palette);
    return label;
}

// Shows text as it stands, without the inline step. Headings, quotes and code come through here,
// so a "**" inside them stays visible.
QWidget *plainBlock(const QString &text, const TextStyle &style, bool italic = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = textFont(style);
    font.setItalic(italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink());
    label->setPalette(palette);
    return label;
}

// The layout makes `child` a child of the box, so the caller hands over ownership and keeps just
// the box.
QWidget *padded(QWidget *child, QMargins margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

// A box with a fill, an optional left accent bar or a full border.
class BlockBox : public QWidget {
public:
    BlockBox(bool quote) : _quote(quote) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_quote) {
            painter.fillRect(rect(), faintTeal());
            // Drawn after the fill so that the bar, 3 pixels wide, stays on top; a quote has no
            // border and returns here.
            painter.fillRect(QRect(0, 0, 3, height()), accent());
            return;
        }
        painter.setPen(line());
        painter.setBrush(paper());
        // The inset of half a pixel puts the centre of the one-pixel pen on whole pixels, which
        // keeps the line sharp under antialiasing and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    bool _quote;
};

QWidget *boxed(QWidget *child, bool quote)
{
    auto *box = new BlockBox(quote);
    auto *layout = new QVBoxLayout(box);
    // These margins lie inside the fill; the ones passed to `padded` below keep the box apart from
    // its neighbours.
    layout->setContentsMargins(quote ? QMargins(12, 8, 12, 8) : QMargins(10, 10, 10, 10));
    layout->addWidget(child);
    return padded(box, QMargins(0, 8, 0, 8));
}

// Returns a widget without a parent; the layout it is added to takes it over.
QWidget *renderBlock(const BioBlock &block)
{
    switch (block.type) {
    case BioBlockType::h1:
        return padded(plainBlock(block.text, {15, 700, -0.3}), QMargins(0, 14, 0, 6));
    case BioBlockType::h2:
        return padded(plainBlock(block.text, {14.5, 700, -0.2}), QMargins(0, 12, 0, 5));
    case BioBlockType::h3:
        return padded(plainBlock(block.text, {13.5, 600}), QMargins(0, 10, 0, 4));
    case BioBlockType::paragraph:
        return padded(richText(block.text), QMargins(0, 0, 0, 10));
    case BioBlockType::bullet: {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 0, 0, 6);
        layout->setSpacing(8);
        auto *dot = new QWidget;
        dot->setFixedSize(5, 5);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:2px").arg(accent().name()));
        // The top padding of 7 and the top alignment hold the dot beside the first line when the
        // text wraps.
        auto *dotBox = padded(dot, QMargins(0, 7, 0, 0));
        layout->addWidget(dotBox, 0, Qt::AlignTop);
        layout->addWidget(richText(block.text), 1);
        return row;
    }
    case BioBlockType::quote:
        return boxed(plainBlock(block.text, {12.5, 400, 0, 1.5}, true), true);
    case BioBlockType::code: {
        auto *code = plainBlock(block.text, {11.5, 400, 0, 1.4});
        // Starts from the font that `plainBlock` set and changes only the family, so the size
        // stays.
        QFont font = code->font();
        font.setFamily(QStringLiteral("Courier"));
        code->setFont(font);
        // Code keeps its own line breaks, so the wrapping that `plainBlock` turned on goes off
        // again. The cast holds because `plainBlock` makes a QLabel.
        static_cast<QLabel *>(code)->setWordWrap(false);
        return boxed(code, false);
    }
    case BioBlockType::divider: {
        auto *rule = new QWidget;
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background:%1").arg(line().name()));
        return padded(rule, QMargins(0, 10, 0, 10));
    }
    }
    return new QWidget;
}

} // namespace

QString rewriteBioHtml(const QString &content)
{
    QString text = content;
    const QList<QRegularExpression> &patterns = rewritePatterns();
    // Goes by index because row i of the table belongs to entry i of the compiled patterns.
    for (qsizetype i = 0; i < qsizetype(std::size(kRewrites)); ++i) {
        const Rewrite &rewrite = kRewrites[i];
        if (rewrite.pattern)
            text.replace(patterns[i], QString::fromLatin1(rewrite.to));
        else
            text.replace(QString::fromLatin1(rewrite.from), QString::fromLatin1(rewrite.to));
    }
    return text;
}

// Reads line by line with two pieces of state: the paragraph collected so far and whether a code
// fence is open. The order of the tests matters, as each one ends the handling of its line.
QList<BioBlock> parseBioContent(const QString &content)
{
    QList<BioBlock> blocks;
    QString paragraph;
    QString code;
    bool inCode = false;
    // Ends the paragraph being collected, if it holds text. Each other kind of block calls this
    // before it is added; otherwise it would land ahead of the text that precedes it.
    const auto flush = [&] {
        const QString text = paragraph.trimmed();
        if (!text.isEmpty())
            blocks.append({BioBlockType::paragraph, text});
        paragraph.clear();
    };
    for (const QString &line : rewriteBioHtml(content).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // A line that starts with the fence opens or closes code, and whatever else is on it is
        // dropped, such as a language name.
        if (trimmed.startsWith(QLatin1String("```"))) {
            if (inCode) {
                blocks.append({BioBlockType::code, code.trimmed()});
                code.clear();
                inCode = false;
            } else {
                flush();
                inCode = true;
            }
            continue;
        }
        // Comes before the marker tests, so "# x" inside code stays code. The untrimmed line is
        // added to keep its indentation.
        if (inCode) {
            code += line + QLatin1Char('\n');
            continue;
        }
        // The whole line has to be the rule; "--- Career" counts as paragraph text.
        if (trimmed == QLatin1String("---") || trimmed == QLatin1String("***")) {
            flush();
            blocks.append({BioBlockType::divider, QString()});
            continue;
        }
        bool marked = false;
        for (const LineMarker &marker : kMarkers) {
            const QLatin1String prefix(marker.marker);
            if (trimmed.startsWith(prefix)) {
                flush();
                // For "## Career" the prefix is 3 long, which leaves "Career".
                blocks.append({marker.type, trimmed.mid(prefix.size()).trimmed()});
                marked = true;
                break;
            }
        }
        if (marked)
            continue;
        if (trimmed.startsWith(QLatin1String("- ")) || trimmed.startsWith(QLatin1String("* "))
            || trimmed.startsWith(QStringLiteral("• "))) {
            flush();
            // Each of the three bullet markers is two characters long, its space included, so 2
            // fits them all.
            blocks.append({BioBlockType::bullet, trimmed.mid(2).trimmed()});
            continue;
        }
        // A blank line separates paragraphs; several in a row add nothing, since `flush` skips
        // empty text.
        if (trimmed.isEmpty()) {
            flush();
            continue;
        }
        // Lines without a blank one between them form a single paragraph: "Joined in 2011" and "as
        // CFO" become "Joined in 2011 as CFO".
        if (!paragraph.isEmpty())
            paragraph += QLatin1Char(' ');
        paragraph += trimmed;
    }
    flush();
    // Text that ends with the fence still open keeps its code as a block instead of losing it.
    if (inCode && !code.isEmpty())
        blocks.append({BioBlockType::code, code.trimmed()});
    return blocks;
}

QList<BioSpan> bioInlineSpans(const QString &input)
{
    QString text = input;
    // Opening and closing tags turn into the same mark, so `<b>CFO</b>` becomes "**CFO**" and one
    // pattern serves both spellings.
    for (const char *tag : {"<strong>", "</strong>", "<b>", "</b>"})
        text.replace(QLatin1String(tag), QStringLiteral("**"));
    for (const char *tag : {"<em>", "</em>", "<i>", "</i>"})
        text.replace(QLatin1String(tag), QStringLiteral("*"));
    text.replace(QLatin1String("<code>"), QStringLiteral("`"));
    text.replace(QLatin1String("</code>"), QStringLiteral("`"));
    // Marked text can't contain its own mark and can't be empty. A cashtag is a dollar sign and
    // one to five capitals up to a word boundary: "$ABC" matches, "$ABCDEF" and "$12" do not.
    static const QRegularExpression token(
        QStringLiteral(R"((\*\*[^*]+\*\*|\*[^*]+\*|`[^`]+`|\[[^\]]+\]\([^)]+\)|\$[A-Z]{1,5}\b))"));
    QList<BioSpan> spans;
    qsizetype at = 0;
    auto matches = token.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Text between two matches becomes a plain span. In "Was **CFO** once" the match starts at
        // 4, so "Was " comes first; `at` then moves to 11, and " once" is added after the loop.
        if (match.capturedStart() > at)
            spans.append({BioSpanKind::plain, text.mid(at, match.capturedStart() - at)});
        const QString t = match.captured();
        // Bold is tested before italic because "**CFO**" starts and ends with a single star too.
        // Its 7 characters lose two at each end, leaving "CFO". For "[site](u)" the "](" is at 5,
        // so the 4 characters from 1 give "site".
        if (t.startsWith(QLatin1String("**")) && t.endsWith(QLatin1String("**")))
            spans.append({BioSpanKind::bold, t.mid(2, t.size() - 4)});
        else if (t.startsWith(QLatin1Char('*')) && t.endsWith(QLatin1Char('*')))
            spans.append({BioSpanKind::italic, t.mid(1, t.size() - 2)});
        else if (t.startsWith(QLatin1Char('`')) && t.endsWith(QLatin1Char('`')))
            spans.append({BioSpanKind::code, t.mid(1, t.size() - 2)});
        else if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1String("](")))
            spans.append({BioSpanKind::link, t.mid(1, t.indexOf(QLatin1String("](")) - 1)});
        else
            spans.append({BioSpanKind::cashtag, t});
        at = match.capturedEnd();
    }
    if (at < text.size())
        spans.append({BioSpanKind::plain, text.mid(at)});
    // Only empty text gets here without a span, so callers can count on at least one.
    if (spans.isEmpty())
        spans.append({BioSpanKind::plain, text});
    return spans;
}

ExecutiveBioMarkdownView::ExecutiveBioMarkdownView(const QString &content, QWidget *parent)
    : QWidget(parent), _content(content)
{
    setObjectName(QStringLiteral("executive-bio-markdown"));
    build();
}

void ExecutiveBioMarkdownView::build()
{
    // A widget keeps its first layout until that is deleted, so a rebuild has to clear it.
    // Deleting a layout leaves its widgets alive, hence the children go first. Only direct
    // children are listed: the deeper ones die with their parents and would otherwise be deleted
    // twice.
    if (QLayout *old = layout()) {
        qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        delete old;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The blocks bring their own margins, so the column adds no space between them.
    column->setSpacing(0);
    for (const BioBlock &block : parseBioContent(_content))
        column->addWidget(renderBlock(block));
}

} // namespace orvex

#include "moc_executive_bio_markdown.cpp"
