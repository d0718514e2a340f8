#pragma once

#include "app/app_export.h"
#include "app/panels/thesis/thesis_notes.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace orvex {

class OrvexApi;
class StyledText;
class KitButton;

// The private note of a thesis panel's company. The field stays read-only until the stored note
// has loaded (or failed to), so typing can never overwrite a note that was not read yet.
class ORVEX_APP_EXPORT ThesisNoteEditor : public QWidget {
    Q_OBJECT
public:
    ThesisNoteEditor(OrvexApi &api, QString symbol, QWidget *parent = nullptr);
    ~ThesisNoteEditor() override;

    ThesisNoteController *note() const { return _note; }
    QPlainTextEdit *field() const { return _field; }
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void attach();
    void noteChanged();
    void refresh();

    OrvexApi &_api;
    QString _symbol;
    QPointer<ThesisNoteController> _note;
    bool _attachedCurrent = false;
    QMetaObject::Connection _listening;
    QPlainTextEdit *_field;
    StyledText *_status;
    StyledText *_error;
    KitButton *_retry;
};

} // namespace orvex
