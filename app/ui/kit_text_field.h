#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace orvex {

class StyledText;

// The kit's frame for a one-line editor: the error colour while an error shows.
ORVEX_APP_EXPORT QString kitLineEditStyle(bool error);

// A labelled, outlined text field: the label above, an optional prefix inside the frame, and
// below it an error (negative colour) or a helper line. One line, or several for longer texts.
// A text set from outside replaces the whole value with the caret at its end; setting the text
// it already holds changes nothing, so typing keeps its caret.
class ORVEX_APP_EXPORT KitTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString hint;
        QString prefix;
        // A glyph in front of the text, in place of a prefix.
        char32_t glyph = 0;
        bool multiLine = false;
        int visibleLines = 3;
    };

    explicit KitTextField(const Options &options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setLabel(const QString &label);
    // An empty error hides the error line and shows the helper line, if any.
    void setError(const QString &error);
    void setHelper(const QString &helper);
    const QString &error() const { return _error; }
    // The editor, for focus and for tests.
    QWidget *editor() const;

signals:
    // Every change the user makes, not changes made by setText.
    void textEdited(const QString &text);
    // Return in a one-line field.
    void submitted(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    StyledText *_label;
    QWidget *_prefix = nullptr;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_lines = nullptr;
    StyledText *_below;
    QString _error;
    QString _helper;
    bool _settingText = false;
};

} // namespace orvex
