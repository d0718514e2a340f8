/*
 * Shows a modal card in which the user searches for a symbol to compare and picks one. Typed text
 * goes to CompareSearch, whose changed signal rebuilds the result list. A clicked row stores its
 * symbol and finishes the overlay with 1, while Cancel finishes it with 0. The overlay's finished
 * signal then decides whether onSelected is called, so the answer arrives by callback and not as a
 * return value.
 */
#include "app/stock/chart/compare_dialog.h"

#include "app/stock/chart/compare_search.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/search_field.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace orvex {

namespace {

// The dialog's background, painted by hand as a rounded, outlined surface beneath the child
// widgets.
class DialogCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(line());
        painter.setBrush(surface());
        // The half-pixel inset centres a one-pixel outline on the outermost pixels; on the bare
        // edge it would straddle two pixels and lose its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// One result row: logo mark, symbol, name.
QWidget *resultRow(const Stock &stock, std::function<void()> pick)
{
    auto *row = new KitButton(KitButton::Kind::text, QString());
    row->setObjectName(QStringLiteral("compare-result-") + stock.symbol());
    // The button's own label is empty, so assistive tools get the symbol and name from here.
    row->setAccessibleName(stock.symbol() + QLatin1Char(' ') + stock.name());
    row->setFixedButtonHeight(36);
    // The row spans the list; the button's own hint only covers its (empty) label.
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    layout->addWidget(new StockMark(stock.symbol(), false, stock.imageUrl()));
    auto *symbol = new StyledText(stock.symbol(), {12, 600}, &ink);
    // Keeps the symbol at its full width; the name beside it has the stretch and takes whatever
    // room is left.
    symbol->setMinimumWidth(symbol->naturalWidth());
    layout->addWidget(symbol);
    auto *name = new StyledText(stock.name(), {12, 400}, &muted);
    layout->addWidget(name, 1);
    // The row is also the receiver, so the callback is dropped along with the row when the list is
    // rebuilt.
    QObject::connect(row, &QAbstractButton::clicked, row, std::move(pick));
    return row;
}

} // namespace

void showCompareSearchDialog(QWidget *context, OrvexApi &api, const QString &currentSymbol,
    const QStringList &existing, std::function<void(const QString &symbol)> onSelected)
{
    auto *card = new DialogCard;
    card->setObjectName(QStringLiteral("compare-search-dialog"));
    card->setFixedSize(380, 360);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new StyledText(QStringLiteral("Add Comparison Symbol"), {15, 600}, &ink));
    auto *box = new SearchField({.height = 36, .iconSize = 16, .radius = 6, .text = {13, 400}});
    box->setObjectName(QStringLiteral("compare-search-box"));
    QLineEdit *field = box->edit();
    field->setObjectName(QStringLiteral("compare-search-field"));
    field->setPlaceholderText(QStringLiteral("Search ticker or company (e.g. MSFT)"));
    column->addWidget(box);
    auto *results = new QScrollArea;
    results->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the width of the scroll area, which the expanding rows rely on.
    results->setWidgetResizable(true);
    // The card's surface shows through the list.
    results->viewport()->setAutoFillBackground(false);
    column->addWidget(results, 1);
    auto *cancel = new KitButton(KitButton::Kind::text, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("compare-search-cancel"));
    column->addWidget(cancel, 0, Qt::AlignRight);

    auto *search = new CompareSearch(api, currentSymbol, existing, card);
    auto *overlay = new ModalOverlay(context, card, 380);
    // Shared by the row callbacks and the finished handler, which run after this function's locals
    // are gone. It stays empty until a row is clicked.
    auto picked = std::make_shared<QString>();
    // Captures by value, because it runs again on later changes, and builds a new list each time
    // instead of editing the old one.
    const auto refresh = [=] {
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Tested first, so a running search shows its notice whatever results are held at that
        // moment.
        if (search->searching()) {
            rows->addWidget(new StyledText(QStringLiteral("Searching…"), {13, 400}, &muted), 0,
                Qt::AlignCenter);
        } else if (search->results().isEmpty()) {
            auto *message = new StyledText(search->emptyText(), {13, 400}, &muted);
            message->setObjectName(QStringLiteral("compare-search-message"));
            message->setMaxLines(3);
            message->setAlignment(Qt::AlignCenter);
            rows->addWidget(message, 0, Qt::AlignCenter);
        } else {
            for (const Stock &stock : search->results()) {
                // The symbol is copied into the callback, which must not depend on a result that
                // the next search may replace.
                rows->addWidget(resultRow(stock, [=, symbol = stock.symbol()] {
                    *picked = symbol;
                    // The symbol has to be stored before this, since the finished handler reads
                    // it.
                    overlay->finish(1);
                }));
            }
            // Takes up the spare height, so that a few rows stay at the top.
            rows->addStretch(1);
        }
        // The scroll area deletes its previous list here, rows included. The new list needs its
        // layout before it is handed over, or it would not show.
        results->setWidget(list);
        list->setAutoFillBackground(false); // setWidget turns it on
    };
    QObject::connect(search, &CompareSearch::changed, card, refresh);
    QObject::connect(field, &QLineEdit::textChanged, search, &CompareSearch::setText);
    QObject::connect(cancel, &QAbstractButton::clicked, overlay, [overlay] { overlay->finish(0); });
    // With the context as receiver, onSelected is not called once that widget is gone.
    QObject::connect(overlay, &ModalOverlay::finished, context,
        [picked, onSelected = std::move(onSelected)](int answer) {
            // Any answer but 1 leaves the caller's comparison as it was.
            if (answer == 1 && !picked->isEmpty())
                onSelected(*picked);
        });
    // The signal only reports later changes, so the first content is filled in directly.
    refresh();
    field->setFocus();
}

} // namespace orvex
