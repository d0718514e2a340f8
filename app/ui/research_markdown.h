#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/selection_copy.h"
#include "app/ui/text_heights.h"
#include "base/clock.h"

#include <QHash>
#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTextEdit;

namespace orvex {

// Asks the user whether to open an outside address; true only for "Open". The page that shows the
// text hands in its dialog (confirmExternalUrlWithDialog of the stock page).
using ExternalUrlConfirmer = std::function<QCoro::Task<bool>(QWidget *parent, QString address)>;
// Hands a confirmed outside address to the operating system.
using ExternalUrlOpener = std::function<void(const QUrl &address)>;
// Fetches a picture; a null image when it cannot be loaded. `done` is not called once `context`
// is gone.
using ResearchImageLoader
    = std::function<void(const QUrl &address, QWidget *context, std::function<void(QImage)> done)>;

// Loads the picture through the network image, sharing decoded pictures with the engine's other
// widgets.
ORVEX_APP_EXPORT void loadResearchImageFromNetwork(
    const QUrl &address, QWidget *context, std::function<void(QImage)> done);

// Reads a text into blocks; none shows it as plain text.
using MarkdownReader = std::function<std::optional<QList<MarkdownBlock>>(const QString &text)>;

struct ORVEX_APP_EXPORT ResearchMarkdownServices {
    // Without a confirmer, a web link opens nothing.
    ExternalUrlConfirmer confirmExternalUrl;
    // Without an opener, web links are not offered at all.
    ExternalUrlOpener openExternal;
    ResearchImageLoader loadImage = loadResearchImageFromNetwork;
    // Without a reader, the text is research Markdown.
    MarkdownReader read;
    // Until the text is shown it is not laid out: a page built hidden is asked for widths it is
    // never shown at. Its heights meanwhile are estimated from its last layout, if any.
    bool estimateUntilShown = false;
};

// Services whose web links go to `open`, which asks the user itself.
ORVEX_APP_EXPORT ResearchMarkdownServices webLinksThrough(std::function<void(QString)> open);

// Prose the backend writes in Markdown, with stock chips, formulas, guarded links and pictures
// that load only on request. While a long text is still arriving it is shown unparsed. Copied, it
// is one block followed by a blank line.
class ORVEX_APP_EXPORT ResearchMarkdown : public SelectionBlock {
    Q_OBJECT

public:
    // Streaming texts longer than this are shown as plain text.
    static constexpr qsizetype kStreamingParseLimit = 3500;
    // While streaming, a changed text is taken at most this often.
    static constexpr Millis kStreamingRefresh {120};
    // While streaming, the widget grows this many pixels at a time: what lies below it moves, and
    // is painted again, only every few lines.
    static constexpr int kStreamingGrowth = 240;

    ResearchMarkdown(QString data, std::function<void(QString)> onSourceTap,
        std::function<void(QString)> onStockTap, bool streaming, ResearchMarkdownServices services,
        Clock &clock, QWidget *parent = nullptr);
    ~ResearchMarkdown() override;

    // The owner's new text. Streaming updates are throttled; others are taken at once.
    void setData(const QString &data, bool streaming);
    // A streamed text that costs its owner to make: `data` is asked for it only when the widget
    // takes it, at the throttled pace, instead of at every change.
    void setStreamedData(std::function<QString()> data);

    // The text currently rendered.
    const QString &renderedData() const { return _data; }
    // True while the text is shown unparsed.
    bool isPlain() const;
    // False while the end of a long text is still being laid out, on later turns of the event
    // loop, and the widget still growing.
    bool isLaidOut() const;
    // The text, laid out at the widget's width.
    QTextDocument *document() const;

    // What a tap on a link with this target does.
    void tapLink(const QString &target);
    // What a tap on the inline object at this document position does (chips, image buttons).
    void tapObjectAt(int position);
    // What a tap at `point` (document coordinates) on the table row at this position does.
    void tapTableAt(int position, QPointF point);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(bool layOut = true);
    void takeStreamedText();
    std::optional<QList<MarkdownBlock>> readBlocks() const;
    std::optional<QList<MarkdownBlock>> readStreamedBlocks();
    ResearchDocumentOptions documentOptions();
    void buildInThisWidgetsColours();
    void followEdit();
    int textHeightForWidth(int width) const;
    bool estimatesHeights() const;
    void fitHeight();
    ResearchImageState imageState(const QUrl &address) const;
    void requestImage(const QUrl &address);
    QCoro::Task<> confirmAndOpen(QString address);

    // What the next streamed refresh takes.
    std::function<QString()> _nextData;
    QString _data;
    bool _streaming;
    std::function<void(QString)> _onSourceTap;
    std::function<void(QString)> _onStockTap;
    ResearchMarkdownServices _services;
    Clock &_clock;
    std::unique_ptr<ClockTimer> _pendingRefresh;
    QTextEdit *_view;
    bool _plain = false;
    // What the parsed text was built into, for a streamed text to be built again from its end.
    ResearchDocumentBuild _build;
    // The streamed text as last read, for the next reading to start near its end.
    std::optional<StreamedResearchMarkdown> _streamed;
    QHash<QUrl, ResearchImageState> _images;
    int _builtWidth = 0;
    mutable TextHeights _heights;
    // The height of the text when it was last laid out to its end.
    mutable int _settledHeight = 0;
};

} // namespace orvex
