/*
 * Builds a form field around exactly one of two editors, a QLineEdit or a QPlainTextEdit; the
 * methods tell which by whether _line is null. The frame comes from a style sheet with fixed
 * colour values, so restyle has to run again whenever the palette changes or an error appears or
 * clears. Error and helper share the one line below the editor, and the error wins. The user's
 * edits leave through textEdited, while setText stays silent.
 */
#include "app/ui/kit_text_field.h"

#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The colours are written into the text at the time of the call, so the result does not follow a
// later palette change. name() gives the colour without its alpha.
QString frameStyle(const QString &type, bool error)
{
    const QColor border = error ? negative() : lineStrong();
    return QStringLiteral("%6 { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 4px; padding: 4px 6px; }"
                          "%6:focus { border-color: %4; }"
                          "%6:disabled { color: %5; }")
        .arg(surface().name(), ink().name(), border.name(), (error ? negative() : accent()).name(),
            muted().name(), type);
}

} // namespace

// A caller has to set this again when the palette or its error state changes.
QString kitLineEditStyle(bool error)
{
    return frameStyle(QStringLiteral("QLineEdit"), error);
}

KitTextField::KitTextField(const Options &options, QWidget *parent)
    : QWidget(parent),
      _label(new StyledText(options.label, {12, 500}, &muted)),
      _below(new StyledText(QString(), {11}, &muted))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _label->setVisible(!options.label.isEmpty());
    column->addWidget(_label);
    QWidget *editor = nullptr;
    if (options.multiLine) {
        _lines = new QPlainTextEdit;
        _lines->setPlaceholderText(options.hint);
        // Tab moves on to the next field instead of typing a tab character.
        _lines->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(textFont({13})).lineSpacing();
        // The height is fixed, so longer text scrolls inside. With a line height of 18 and 3
        // visible lines it is 54 + 14 = 68.
        _lines->setFixedHeight(lineHeight * options.visibleLines + 14);
        // textChanged also fires when the program sets the text, so _settingText filters those
        // changes out. QLineEdit::textEdited below needs no such check, because it reports only
        // the user's edits.
        connect(_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (!_settingText)
                Q_EMIT textEdited(_lines->toPlainText());
        });
        editor = _lines;
    } else {
        _line = new QLineEdit;
        _line->setPlaceholderText(options.hint);
        connect(_line, &QLineEdit::textEdited, this, &KitTextField::textEdited);
        connect(
            _line, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(_line->text()); });
        editor = _line;
    }
    editor->setFont(textFont({13}));
    editor->setAccessibleName(options.label.isEmpty() ? options.hint : options.label);
    // A glyph wins when the options give both a glyph and a prefix.
    if (options.glyph != 0)
        _prefix = new IconGlyph(options.glyph, 16, &muted);
    else if (!options.prefix.isEmpty())
        _prefix = new StyledText(options.prefix, {13, 500}, &muted);
    if (_prefix) {
        // The prefix sits in front of the text, on the field's row.
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(_prefix);
        row->addWidget(editor, 1);
        column->addLayout(row);
    } else {
        column->addWidget(editor);
    }
    _below->setMaxLines(3);
    _below->hide();
    column->addWidget(_below);
    // Needs the editor and the line below to exist already, so it comes last.
    restyle();
}

QString KitTextField::text() const
{
    return _line ? _line->text() : _lines->toPlainText();
}

void KitTextField::setText(const QString &text)
{
    if (text == this->text())
        return;
    _settingText = true;
    if (_line) {
        _line->setText(text);
        _line->setCursorPosition(int(text.size()));
    } else {
        _lines->setPlainText(text);
        _lines->moveCursor(QTextCursor::End);
    }
    _settingText = false;
}

void KitTextField::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
}

void KitTextField::setError(const QString &error)
{
    if (error == _error)
        return;
    // Only a change between error and no error affects the frame and the text colour. Going from
    // one error to another just replaces the text and leaves the style sheet alone.
    const bool flips = error.isEmpty() != _error.isEmpty();
    _error = error;
    if (flips)
        restyle();
    else
        _below->setText(_error);
}

void KitTextField::setHelper(const QString &helper)
{
    if (helper == _helper)
        return;
    _helper = helper;
    // While an error shows, the helper is only stored; restyle brings it back once the error is
    // cleared.
    if (_error.isEmpty()) {
        _below->setText(_helper);
        _below->setVisible(!_helper.isEmpty());
    }
}

QWidget *KitTextField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : _lines;
}

void KitTextField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void KitTextField::restyle()
{
    const bool error = !_error.isEmpty();
    editor()->setStyleSheet(
        frameStyle(_line ? QStringLiteral("QLineEdit") : QStringLiteral("QPlainTextEdit"), error));
    _below->setColor(error ? &negative : &muted);
    _below->setText(error ? _error : _helper);
    // Reads back the text set just above, so the order matters; an empty line is hidden and takes
    // no room.
    _below->setVisible(!_below->text().isEmpty());
}

} // namespace orvex

#include "moc_kit_text_field.cpp"
