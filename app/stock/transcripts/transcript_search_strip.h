#pragma once

#include "app/app_export.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace orvex {

class FramedChip;

// The reader's search strip: the field, and while a query is committed the "p of n" counter,
// previous and next buttons and the clear button. Enter goes to the next hit, Shift+Enter to the
// previous one.
class ORVEX_APP_EXPORT TranscriptSearchStrip : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptSearchStrip(QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }
    // Shows the counter for the committed query, or hides it with an empty query.
    void showCount(const QString &query, int position, int count);

signals:
    void textChanged(const QString &text);
    void nextRequested();
    void previousRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_edit;
    QWidget *_trail;
    FramedChip *_counter;
    QAbstractButton *_previous;
    QAbstractButton *_next;
};

} // namespace orvex
