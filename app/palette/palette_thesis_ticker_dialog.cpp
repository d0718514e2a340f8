/*
 * Asks for one ticker in a modal dialog and hands it to a coroutine caller. The confirm button and
 * Enter in the field both go through submit(), which checks the text with thesisTicker() and
 * stores the symbol or shows the error. Enter then emits submitted(), which finishes the overlay
 * with 1. The coroutine copies the symbol while the overlay is finishing, because the dialog does
 * not outlive it.
 */
#include "app/palette/palette_thesis_ticker_dialog.h"

#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kTickerError = QStringLiteral("Enter one ticker, such as AAPL.");

} // namespace

std::optional<QString> thesisTicker(const QString &text)
{
    // The first character must be a letter or digit, and up to 11 more may follow. " $brk.b "
    // gives "BRK.B"; "$$AAPL" and "$ AAPL" give nothing, because only one "$" is dropped and the
    // text is not trimmed again after it.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9.\\-]{0,11}$"));
    QString symbol = text.trimmed();
    if (symbol.startsWith(QLatin1Char('$')))
        symbol.remove(0, 1);
    symbol = symbol.toUpper();
    return pattern.match(symbol).hasMatch() ? std::optional<QString>(symbol) : std::nullopt;
}

PaletteThesisTickerDialog::PaletteThesisTickerDialog(QWidget *parent)
    : QWidget(parent), _field(new QLineEdit), _error(new StyledText(QString(), {11}, &negative))
{
    setObjectName(QStringLiteral("palette-thesis-ticker-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto *label = new StyledText(QStringLiteral("Ticker"), {12, 500}, &muted);
    column->addWidget(label);
    _field->setObjectName(QStringLiteral("palette-thesis-ticker-field"));
    _field->setAccessibleName(QStringLiteral("Ticker"));
    _field->setFont(textFont({13}));
    _field->setStyleSheet(kitLineEditStyle(false));
    column->addWidget(_field);
    _error->setObjectName(QStringLiteral("palette-thesis-ticker-error"));
    // The error's line is kept while hidden, so the dialog, sized when it opens, never squeezes
    // the field when the error shows.
    QSizePolicy keepLine = _error->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    _error->setSizePolicy(keepLine);
    _error->hide();
    column->addWidget(_error);
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (submit())
            Q_EMIT submitted();
    });
}

bool PaletteThesisTickerDialog::submit()
{
    // A rejected text also clears a symbol taken earlier, so symbol() reflects the last submission
    // only.
    _symbol = thesisTicker(_field->text());
    showError(_symbol ? QString() : kTickerError);
    return _symbol.has_value();
}

void PaletteThesisTickerDialog::showError(const QString &error)
{
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    _field->setStyleSheet(kitLineEditStyle(!error.isEmpty()));
}

ModalOverlay *openPaletteThesisTickerDialog(QWidget *context)
{
    auto *dialog = new PaletteThesisTickerDialog;
    ModalOverlay *overlay = openDialogFrame(context,
        {.title = QStringLiteral("New Thesis"),
            .body = dialog,
            .confirmLabel = QStringLiteral("Open Thesis"),
            .cancelLabel = QStringLiteral("Cancel"),
            .titleKey = QStringLiteral("palette-thesis-ticker-title"),
            .confirmKey = QStringLiteral("palette-thesis-ticker-open"),
            .cancelKey = QStringLiteral("palette-thesis-ticker-cancel"),
            .accept = [dialog] { return dialog->submit(); }});
    // The Enter path has already run submit() successfully when this signal arrives, so the
    // overlay is finished directly and the text is not checked twice.
    QObject::connect(
        dialog, &PaletteThesisTickerDialog::submitted, overlay, [overlay] { overlay->finish(1); });
    dialog->field()->setFocus();
    return overlay;
}

QCoro::Task<std::optional<QString>> showPaletteThesisTickerDialog(QWidget *context)
{
    ModalOverlay *overlay = openPaletteThesisTickerDialog(context);
    QPointer<PaletteThesisTickerDialog> dialog = overlay->findChild<PaletteThesisTickerDialog *>();
    // The symbol is read before the overlay deletes itself with the dialog.
    auto symbol = std::make_shared<std::optional<QString>>();
    // The connection is made before the wait so that the answer cannot be missed. The result lives
    // in a shared pointer, held by both the handler and the coroutine; other answers leave it
    // empty.
    QObject::connect(overlay, &ModalOverlay::finished, overlay, [dialog, symbol](int answer) {
        if (answer == 1 && dialog)
            *symbol = dialog->symbol();
    });
    // After this wait neither the overlay nor the dialog may be touched; only the shared result is
    // read.
    co_await overlay->answer();
    co_return *symbol;
}

} // namespace orvex

#include "moc_palette_thesis_ticker_dialog.cpp"
