#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_runs.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class ChecklistBox;

// Opens a cited address once the user agreed; the cell hands it only safe http(s) addresses.
using ChecklistUrlOpener = std::function<void(QWidget *context, const QString &address)>;

// One item of evidence under a question: a summary row that folds the details (source, state
// and cited sources) open and shut. A selected cell is highlighted; a new focus serial unfolds
// it, gives it the keyboard focus and scrolls it into view.
class ORVEX_APP_EXPORT ChecklistEvidenceCell : public QWidget {
    Q_OBJECT
public:
    ChecklistEvidenceCell(ChecklistCell cell, QString anchorId, std::optional<int> focusSerial,
        bool selected, bool initiallyExpanded, std::function<void()> onToggle,
        ChecklistUrlOpener openUrl, QWidget *parent = nullptr);

    // The key id of the cell's keys: its anchor id, else its title.
    QString keyId() const;
    bool isExpanded() const { return _expanded; }
    bool isHighlighted() const { return _selected || _focusSerial.has_value(); }
    // New inputs from the pane; a new focus serial unfolds the cell and brings it into view.
    void setSelection(std::optional<int> focusSerial, bool selected);
    void toggle();

private:
    void rebuild();
    void scheduleFocus();
    QWidget *citationRow(const ChecklistCitation &citation, int index);

    ChecklistCell _cell;
    QString _anchorId;
    std::optional<int> _focusSerial;
    bool _selected;
    bool _expanded;
    std::function<void()> _onToggle;
    ChecklistUrlOpener _openUrl;
    ChecklistBox *_frame;
    QVBoxLayout *_column;
};

} // namespace orvex
