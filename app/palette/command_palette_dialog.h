#pragma once

#include "app/app_export.h"
#include "app/palette/command_palette_model.h"

#include <QHash>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace orvex {

class ModalOverlay;
class PaletteRow;
class StyledText;

// The palette's card at the top centre of the window: header, field, status and error lines,
// the rows (kept by id so a keystroke updates them in place) and the key hints.
class ORVEX_APP_EXPORT CommandPaletteDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;
    static constexpr int kListPadding = 8;
    static constexpr int kScrollMs = 100;

    explicit CommandPaletteDialog(CommandPaletteOptions options, QWidget *parent = nullptr);

    CommandPaletteModel &model() const { return *_model; }
    QLineEdit *field() const { return _field; }
    QScrollArea *list() const { return _list; }
    // Brings the status line up to date (the shell calls it when the panels change).
    void refresh();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void scrollToRow(int row);

    CommandPaletteModel *_model;
    QWidget *_box;
    QLineEdit *_field;
    StyledText *_status;
    StyledText *_error;
    QScrollArea *_list;
    QVBoxLayout *_rows;
    QHash<QString, PaletteRow *> _rowsById;
    StyledText *_enterHint;
    StyledText *_changeHint;
    QVariantAnimation *_scroll = nullptr;
};

// Opens the palette over `context`'s window; `onChosen` gets the action the palette closes with.
// The overlay is returned at once so callers and tests can reach the dialog (named
// "global-command-palette").
ORVEX_APP_EXPORT ModalOverlay *openCommandPalette(QWidget *context, CommandPaletteOptions options,
    std::function<void(PaletteAction)> onChosen = {});
// The chosen action once the palette has closed; an empty action when it closed with nothing.
ORVEX_APP_EXPORT QCoro::Task<PaletteAction> showCommandPalette(
    QWidget *context, CommandPaletteOptions options);

// The vertical offset that shows row `row` fully, moving as little as possible from `offset`.
ORVEX_APP_EXPORT int paletteScrollOffset(int row, int offset, int viewport, int maximum);

} // namespace orvex
