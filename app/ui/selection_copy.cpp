/*
 * Makes many separate text widgets select and copy as one area. A region filters the application's
 * mouse events, drops the other texts' selections when a left press starts a new one, and copies
 * after the release. It gathers its texts afresh from the widget tree, joins their selections with
 * separators and reports the result to the nearest scope above. The scope remembers the region
 * selected last, or those a select-all took, and answers the copy shortcut from that. Regions
 * register themselves and look for their scope again when shown or given another parent.
 */
#include "app/ui/selection_copy.h"

#include "app/ui/palette.h"
#include "app/ui/scope.h"
#include "app/ui/selection_text.h"
#include "app/ui/text_style.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QShortcut>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orvex {

namespace {

QString withoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

void placeChild(QWidget *container, QWidget *child)
{
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

bool isSelectableText(const QWidget *widget)
{
    if (qobject_cast<const PaintedSelection *>(widget))
        return true;
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->textInteractionFlags() & Qt::TextSelectableByMouse;
    return false;
}

// Length of a label's text as its selection counts it.
int labelTextLength(const QLabel *label)
{
    // Tags don't count in a selection, so rich text is measured after parsing. An auto-format
    // label is rich when Qt's own guess says so.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return int(label->text().size());
    QTextDocument document;
    document.setHtml(label->text());
    // The document counts its closing paragraph mark too: "<b>ab</b>" has 3 characters there but a
    // selection length of 2.
    return document.characterCount() - 1;
}

// The read-only texts below `root` in tree order, leaving out hidden ones and nested regions.
void collectTexts(const QWidget *root, const QWidget *region, QList<QWidget *> &out)
{
    for (QObject *object : root->children()) {
        auto *widget = qobject_cast<QWidget *>(object);
        // Visibility is judged relative to the region, so the region itself need not be on screen.
        // A nested region collects its own texts; taking them here too would copy them twice.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(region)
            || qobject_cast<SelectionCopyRegion *>(widget))
            continue;
        if (isSelectableText(widget))
            out.append(widget);
        else
            collectTexts(widget, region, out);
    }
}

void clearTextSelection(QWidget *widget)
{
    if (auto *text = qobject_cast<PaintedSelection *>(widget))
        text->clearSelection();
    else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        // textCursor() returns a copy, so the change only takes effect once it is set back.
        QTextCursor cursor = edit->textCursor();
        cursor.clearSelection();
        edit->setTextCursor(cursor);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setSelection(0, 0);
    }
}

// A painted text brings its own separator; for others the nearest enclosing block inside the
// region decides, and a single line break is the fallback.
QString separatorAfter(const QWidget *text, const QWidget *region)
{
    if (const auto *own = qobject_cast<const PaintedSelection *>(text))
        return own->separator();
    for (const QWidget *widget = text->parentWidget(); widget && widget != region;
         widget = widget->parentWidget())
        if (const auto *block = qobject_cast<const SelectionBlock *>(widget))
            return block->separator();
    return QStringLiteral("\n");
}

} // namespace

QString selectedTextOf(const QWidget *widget)
{
    if (const auto *text = qobject_cast<const PaintedSelection *>(widget))
        return text->selectedText();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return selectionCopyText(edit->textCursor());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->selectedText();
    return {};
}

SelectionBlock::SelectionBlock(QString separator, QWidget *child, QWidget *parent)
    : QWidget(parent), _separator(std::move(separator))
{
    // Without a child the subclass lays out its own content.
    if (child)
        placeChild(this, child);
}

PaintedSelection::PaintedSelection(QString separator, QWidget *parent)
    : QWidget(parent), _separator(std::move(separator))
{
}

SelectionCursor::SelectionCursor(const QCursor &cursor, QWidget *child, QWidget *parent)
    : QWidget(parent), _cursor(cursor)
{
    placeChild(this, child);
}

// Cursors are set at each show, so texts added since the last one are covered as well. A text edit
// gets it on its viewport, the widget the mouse is actually over.
void SelectionCursor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QList<QWidget *> texts;
    collectTexts(this, this, texts);
    for (QWidget *text : texts) {
        if (auto *edit = qobject_cast<QTextEdit *>(text))
            edit->viewport()->setCursor(_cursor);
        else
            text->setCursor(_cursor);
    }
}

// The filter sits on the application because presses go to the texts and their viewports, not to
// the region around them.
SelectionCopyRegion::SelectionCopyRegion(QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child)
{
    placeChild(this, child);
    qApp->installEventFilter(this);
    findScope();
}

SelectionCopyRegion::~SelectionCopyRegion()
{
    if (_scope)
        _scope->unregisterRegion(this);
}

QList<QWidget *> SelectionCopyRegion::texts() const
{
    QList<QWidget *> out;
    collectTexts(this, this, out);
    return out;
}

// Each non-empty piece is followed by the separator of its own text: "a" with a blank line after
// it and then "b" give "a", a blank line and "b". The whitespace at the very end is dropped, and
// with it the last separator.
QString SelectionCopyRegion::currentSelection() const
{
    QString text;
    for (const QWidget *widget : texts()) {
        const QString piece = selectedTextOf(widget);
        if (!piece.isEmpty())
            text += piece + separatorAfter(widget, this);
    }
    return withoutTrailingSpace(text);
}

void SelectionCopyRegion::selectAll()
{
    for (QWidget *widget : texts()) {
        if (auto *text = qobject_cast<PaintedSelection *>(widget))
            text->selectAll();
        else if (auto *edit = qobject_cast<QTextEdit *>(widget))
            edit->selectAll();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setSelection(0, labelTextLength(label));
    }
    // Labels send no signal for this, so the change is reported by hand.
    onSelectionChanged();
}

void SelectionCopyRegion::clearSelection()
{
    for (QWidget *widget : texts())
        clearTextSelection(widget);
    onSelectionChanged();
}

// A region behind a modal window doesn't count as current, while one inside that window does.
bool SelectionCopyRegion::isRouteCurrent() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == window() || modal->isAncestorOf(this);
}

void SelectionCopyRegion::findScope()
{
    int depth = 0;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget())
        depth += qobject_cast<SelectionCopyRegion *>(widget) ? 1 : 0;
    // The depth is the number of regions around this one, 0 for the outermost. It is stored before
    // the early return because it can change while the scope stays the same.
    _depth = depth;
    SelectionCopyScope *scope
        = parentWidget() ? orvex::findScope<SelectionCopyScope>(parentWidget()) : nullptr;
    if (scope == _scope)
        return;
    if (_scope)
        _scope->unregisterRegion(this);
    _scope = scope;
    if (_scope)
        _scope->registerRegion(this);
}

bool SelectionCopyRegion::event(QEvent *event)
{
    // ParentChange reaches only the widget that was moved, not those below it. Looking again on
    // Show catches a move of an ancestor.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        findScope();
    return QWidget::event(event);
}

void SelectionCopyRegion::onSelectionChanged()
{
    _lastText = currentSelection();
    _changedSinceDown = true;
    if (_scope)
        _scope->selectionChanged(this, _lastText);
}

// Runs before the target widget handles the event and returns false throughout, so the widget
// still gets it. That order lets old selections go before the press starts a new one.
bool SelectionCopyRegion::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        || !watched->isWidgetType() || !isAncestorOf(static_cast<QWidget *>(watched)))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        auto *pressed = static_cast<QWidget *>(watched);
        for (QWidget *widget : texts()) {
            // Texts can appear at any time, so they are connected at each press; the unique
            // connection keeps repeats from adding up.
            if (auto *edit = qobject_cast<QTextEdit *>(widget))
                connect(edit, &QTextEdit::selectionChanged, this,
                    &SelectionCopyRegion::onSelectionChanged, Qt::UniqueConnection);
            else if (auto *text = qobject_cast<PaintedSelection *>(widget))
                connect(text, &PaintedSelection::selectionChanged, this,
                    &SelectionCopyRegion::onSelectionChanged, Qt::UniqueConnection);
            // A new selection starts: the rest of the area lets go of its selection.
            if (mouse->button() != Qt::LeftButton || widget == pressed
                || widget->isAncestorOf(pressed))
                continue;
            clearTextSelection(widget);
        }
        // Reset after the loop, since clearing the other texts can itself report changes.
        _changedSinceDown = false;
        _primaryDown = mouse->buttons() == Qt::LeftButton;
        return false;
    }
    // The widget hasn't handled the release yet, so copying is queued until the selection is
    // final.
    if (_primaryDown)
        QMetaObject::invokeMethod(
            this, &SelectionCopyRegion::copyAfterRelease, Qt::QueuedConnection);
    _primaryDown = false;
    return false;
}

void SelectionCopyRegion::copyAfterRelease()
{
    // Labels report no selection changes: compare with the text before the press.
    if (currentSelection() != _lastText)
        onSelectionChanged();
    // A plain click changes nothing or leaves only blank text, and must not overwrite the
    // clipboard.
    if (!_changedSinceDown || isBlank(_lastText))
        return;
    _changedSinceDown = false;
    QGuiApplication::clipboard()->setText(_lastText);
    if (_scope)
        _scope->showToast();
}

SelectionCopyScope::SelectionCopyScope(QWidget *child, Clock &clock, QWidget *parent)
    : QWidget(parent), _clock(clock), _toast(new QLabel(QStringLiteral("Copied to clipboard")))
{
    // The child gets a region of its own, so text outside any nested region can be selected too.
    // The toast stays outside that region and is never collected as text.
    placeChild(this, new SelectionCopyRegion(child, this));
    _toast->setParent(this);
    _toast->setObjectName(QStringLiteral("selection-copied-toast"));
    _toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    _toast->setAccessibleName(_toast->text());
    _toast->hide();
    auto *selectAllKey = new QShortcut(QKeySequence::SelectAll, this);
    connect(selectAllKey, &QShortcut::activated, this, &SelectionCopyScope::selectAll);
    auto *copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &SelectionCopyScope::copy);
}

SelectionCopyScope::~SelectionCopyScope()
{
    // Regions below outlive this part of the scope while the widget tree is torn down.
    for (const auto &region : std::as_const(_regions))
        if (region)
            region->_scope = nullptr;
}

bool SelectionCopyScope::isToastVisible() const
{
    return !_toast->isHidden();
}

void SelectionCopyScope::registerRegion(SelectionCopyRegion *region)
{
    _regions.append(region);
}

// Called from the region's destructor too, so each place that remembers the region has to let go
// of it.
void SelectionCopyScope::unregisterRegion(SelectionCopyRegion *region)
{
    _regions.removeAll(region);
    if (_allSelection)
        _allSelection->removeAll(region);
    if (_activeRegion == region)
        _activeRegion = nullptr;
}

void SelectionCopyScope::selectionChanged(SelectionCopyRegion *region, const QString &text)
{
    // A selection made by hand ends the select-all state. The flag tells it from the reports that
    // selectAll() itself causes.
    if (!_selectingAll)
        _allSelection.reset();
    if (!text.isEmpty())
        _activeRegion = region;
}

bool SelectionCopyScope::isCandidate(const SelectionCopyRegion *region)
{
    return region && region->isVisible() && region->isRouteCurrent();
}

void SelectionCopyScope::selectAll()
{
    QList<QPointer<SelectionCopyRegion>> candidates;
    for (const auto &region : std::as_const(_regions))
        if (isCandidate(region))
            candidates.append(region);
    if (candidates.isEmpty())
        return;
    // Nested regions are preferred, and the outermost ones are taken only when there are none.
    // Depths 0, 2, 1, 1 give 1, 1, 2, with regions of equal depth kept in the order they
    // registered.
    QList<QPointer<SelectionCopyRegion>> chosen;
    for (const auto &region : std::as_const(candidates))
        if (region->depth() > 0)
            chosen.append(region);
    if (chosen.isEmpty())
        chosen = candidates;
    std::stable_sort(chosen.begin(), chosen.end(),
        [](const auto &a, const auto &b) { return a->depth() < b->depth(); });
    _selectingAll = true;
    // Regions not chosen lose their selection, so what is highlighted matches what copy() will
    // take.
    for (const auto &region : std::as_const(candidates))
        if (!chosen.contains(region))
            region->clearSelection();
    for (const auto &region : std::as_const(chosen))
        if (region)
            region->selectAll();
    _selectingAll = false;
    _allSelection = chosen;
}

void SelectionCopyScope::copy()
{
    QString text;
    if (_allSelection) {
        QStringList pieces;
        for (const auto &region : std::as_const(*_allSelection)) {
            // Checked again here because a region may have been hidden, covered or destroyed since
            // the select-all.
            if (!isCandidate(region))
                continue;
            const QString piece = region->currentSelection();
            if (!isBlank(piece))
                pieces.append(piece);
        }
        text = pieces.join(QStringLiteral("\n\n"));
    } else if (isCandidate(_activeRegion)) {
        text = _activeRegion->currentSelection();
    }
    // With nothing selected the clipboard keeps its content.
    if (!isBlank(text))
        QGuiApplication::clipboard()->setText(text);
}

void SelectionCopyScope::showToast()
{
    // Font and colours are set at each showing so that they follow the current palette, and the
    // size is computed after them because it depends on both.
    _toast->setFont(textFont({.size = 13}));
    _toast->setStyleSheet(QStringLiteral(
        "QLabel { background: %1; color: %2; border-radius: 4px; padding: 8px 14px; }")
                              .arg(ink().name(), surface().name()));
    _toast->adjustSize();
    // Centred, 28 above the bottom: in a 400 by 300 scope a 150 by 32 toast goes to 125, 240.
    _toast->move((width() - _toast->width()) / 2, height() - 28 - _toast->height());
    _toast->show();
    _toast->raise();
    // The toast takes no focus, so an alert event is what tells assistive tools about it.
    QAccessibleEvent announcement(_toast, QAccessible::Alert);
    QAccessible::updateAccessibility(&announcement);
    _toastTimer = _clock.singleShot(kToastDuration, this, [this] {
        _toastTimer.reset();
        _toast->hide();
    });
}

void SelectionCopyScope::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The toast isn't in the layout and has to be moved by hand.
    if (isToastVisible())
        _toast->move((width() - _toast->width()) / 2, height() - 28 - _toast->height());
}

SelectionIndexedStack::SelectionIndexedStack(QWidget *parent) : QStackedWidget(parent)
{
}

int SelectionIndexedStack::addPage(QWidget *page)
{
    // Each page has its own region, and the stack hides all pages but the current one, so a
    // select-all in a scope above skips the hidden ones.
    return addWidget(new SelectionCopyRegion(page));
}

} // namespace orvex

#include "moc_selection_copy.cpp"
