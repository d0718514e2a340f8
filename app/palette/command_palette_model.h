#pragma once

#include "app/app_export.h"
#include "app/palette/palette_input.h"

#include <QObject>

namespace orvex {

// What the palette is handed by whoever opens it; it knows nothing of stocks, panels or
// questions itself.
struct CommandPaletteOptions {
    PaletteProvider results;
    std::function<PaletteAction(const QString &question)> onAsk;
    std::function<PaletteAction(const QString &change)> onChange;
    // When present, Ctrl+Enter shows it instead of building a change.
    std::optional<QString> changeUnavailableMessage;
    QString askTargetLabel;
    std::function<QString()> status;
    // Connects `rebuild` to a change of what `results` and `status` read, for as long as
    // `context` lives.
    std::function<void(QObject *context, std::function<void()> rebuild)> listen;
};

enum class PaletteKey { escape, enter, up, down, k, digit1, digit2, digit3, digit4 };

// The palette's state without its widgets: the text, the rows, the highlight, the error line and
// what each key does. It ends once, with `closed`, carrying the chosen action or none.
class ORVEX_APP_EXPORT CommandPaletteModel : public QObject {
    Q_OBJECT
public:
    explicit CommandPaletteModel(CommandPaletteOptions options, QObject *parent = nullptr);

    const CommandPaletteOptions &options() const { return _options; }
    const PaletteInput &input() const { return _input; }
    const QList<PaletteResult> &results() const { return _results; }
    int selected() const { return _selected; }
    bool moved() const { return _moved; }
    bool hasResultDefault() const { return _hasDefault; }
    const std::optional<QString> &error() const { return _error; }
    bool isClosed() const { return _closed; }

    // A new field text: the highlight goes back to the first row, the error line clears.
    void setText(const QString &raw);
    // Asks the provider again (something it reads changed).
    void rebuild();
    // Key-down of a handled key; `modifier` is Cmd or Ctrl held.
    void key(PaletteKey key, bool modifier);
    void submit(bool change);
    void choose(int row);

Q_SIGNALS:
    void changed();
    // The highlight moved by keyboard; the list brings the row into view.
    void selectionMoved(int row);
    void closed(const PaletteAction &action);

private:
    void close(PaletteAction action);
    void setError(const QString &text);
    void moveSelection(int step);

    CommandPaletteOptions _options;
    PaletteInput _input;
    QList<PaletteResult> _results;
    int _selected = 0;
    bool _moved = false;
    bool _hasDefault = false;
    std::optional<QString> _error;
    bool _closed = false;
};

} // namespace orvex
