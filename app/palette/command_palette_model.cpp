/*
 * Keeps the palette's text, results and highlight and turns keys into a chosen action, an error
 * text or a move. New text and outside changes both go through rebuild, which asks the provider
 * again and emits changed; a choice, a question or a change ends in close, which emits closed.
 */
#include "app/palette/command_palette_model.h"

namespace orvex {

CommandPaletteModel::CommandPaletteModel(CommandPaletteOptions options, QObject *parent)
    : QObject(parent), _options(std::move(options))
{
    // The model itself is the context, so the connection ends with it.
    if (_options.listen)
        _options.listen(this, [this] { rebuild(); });
    rebuild();
}

void CommandPaletteModel::setText(const QString &raw)
{
    _input = PaletteInput::parse(raw);
    // Reset before rebuild, which passes _moved on when it works out whether a result is the
    // default.
    _selected = 0;
    _moved = false;
    _error.reset();
    rebuild();
}

void CommandPaletteModel::rebuild()
{
    // The listener can still fire after closing; the results then stay as they were.
    if (_closed)
        return;
    _results = _options.results ? _options.results(_input) : QList<PaletteResult> {};
    _hasDefault = paletteHasResultDefault(_input, _results, _moved);
    Q_EMIT changed();
}

void CommandPaletteModel::key(PaletteKey key, bool modifier)
{
    switch (key) {
    case PaletteKey::escape:
        close({});
        return;
    case PaletteKey::k:
        if (modifier)
            close({});
        return;
    case PaletteKey::enter:
        submit(modifier);
        return;
    case PaletteKey::up:
        moveSelection(-1);
        return;
    case PaletteKey::down:
        moveSelection(1);
        return;
    case PaletteKey::digit1:
    case PaletteKey::digit2:
    case PaletteKey::digit3:
    case PaletteKey::digit4: {
        // Digit 3 gives row 2; a digit past the last result does nothing.
        const int row = int(key) - int(PaletteKey::digit1);
        if (modifier && row < _results.size())
            choose(row);
        return;
    }
    }
}

void CommandPaletteModel::moveSelection(int step)
{
    const int count = int(_results.size());
    if (count == 0)
        return;
    // With no row highlighted, Up enters at the last row and Down at the first. Otherwise the step
    // wraps: from row 0 of 4, Up gives (-1 + 4) % 4 = 3.
    if (!_hasDefault)
        _selected = step < 0 ? count - 1 : 0;
    else
        _selected = ((_selected + step) % count + count) % count;
    _moved = true;
    _hasDefault = true;
    Q_EMIT changed();
    Q_EMIT selectionMoved(_selected);
}

void CommandPaletteModel::submit(bool change)
{
    if (change) {
        if (_options.changeUnavailableMessage)
            setError(*_options.changeUnavailableMessage);
        else if (_input.kind == PaletteInputKind::text && !_input.query.isEmpty())
            close(_options.onChange(_input.query));
        else
            setError(QStringLiteral("Type a panel change in plain text."));
        return;
    }
    // A highlighted result wins over asking; empty plain text with no default does nothing.
    if (_hasDefault)
        choose(qBound(0, _selected, int(_results.size()) - 1));
    else if (_input.kind != PaletteInputKind::text)
        setError(QStringLiteral("No matching panels. Check the panel name."));
    else if (!_input.query.isEmpty())
        close(_options.onAsk(_input.query));
}

void CommandPaletteModel::choose(int row)
{
    if (row < 0 || row >= _results.size())
        return;
    const PaletteResult &result = _results[row];
    if (result.unavailableMessage)
        setError(*result.unavailableMessage);
    else
        close(result.action);
}

void CommandPaletteModel::close(PaletteAction action)
{
    if (_closed)
        return;
    // Set before the signal, so a close made from within a slot is ignored.
    _closed = true;
    Q_EMIT closed(action);
}

void CommandPaletteModel::setError(const QString &text)
{
    _error = text;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_command_palette_model.cpp"
