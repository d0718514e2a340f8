#pragma once

#include "app/app_export.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

namespace orvex {

class ModalOverlay;
class StyledText;

// The one ticker "New Thesis" takes: trimmed, one leading "$" dropped, upper-cased; none when it
// is not a single ticker of 1 to 12 letters, digits, dots and dashes.
ORVEX_APP_EXPORT std::optional<QString> thesisTicker(const QString &text);

// The body of the "New Thesis" dialog: the "Ticker" field and its error line. Submitting the
// field submits the dialog.
class ORVEX_APP_EXPORT PaletteThesisTickerDialog : public QWidget {
    Q_OBJECT
public:
    explicit PaletteThesisTickerDialog(QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    // The symbol once a submission was accepted.
    const std::optional<QString> &symbol() const { return _symbol; }
    // Takes the field's ticker, or shows why it is not one; true when taken.
    bool submit();

Q_SIGNALS:
    void submitted();

private:
    void showError(const QString &error);

    QLineEdit *_field;
    StyledText *_error;
    std::optional<QString> _symbol;
};

// Opens "New Thesis" over `context`'s window with the field focused. The overlay is returned at
// once so tests can reach the dialog; it finishes with 1 once a ticker was taken.
ORVEX_APP_EXPORT ModalOverlay *openPaletteThesisTickerDialog(QWidget *context);
// The upper-case symbol, or nothing when the dialog was cancelled or dismissed.
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> showPaletteThesisTickerDialog(
    QWidget *context);

} // namespace orvex
