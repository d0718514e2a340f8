#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <memory>
#include <optional>

namespace orvex {

class SelectionCopyScope;

// Gives the selected text of the widgets inside it a separator after it when copied.
class ORVEX_APP_EXPORT SelectionBlock : public QWidget {
    Q_OBJECT

public:
    SelectionBlock(QString separator, QWidget *child, QWidget *parent = nullptr);
    const QString &separator() const { return _separator; }

private:
    QString _separator;
};

// A read-only text that paints and selects itself, copied by its region like the text views and
// selectable labels: when copied, its selection is followed by `separator`.
class ORVEX_APP_EXPORT PaintedSelection : public QWidget {
    Q_OBJECT

public:
    explicit PaintedSelection(QString separator, QWidget *parent = nullptr);
    const QString &separator() const { return _separator; }

    // The selected text as copied; empty when nothing is selected.
    virtual QString selectedText() const = 0;
    virtual void selectAll() = 0;
    virtual void clearSelection() = 0;

signals:
    void selectionChanged();

private:
    QString _separator;
};

// Sets the mouse cursor shown over the selectable texts inside it.
class ORVEX_APP_EXPORT SelectionCursor : public QWidget {
    Q_OBJECT

public:
    SelectionCursor(const QCursor &cursor, QWidget *child, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCursor _cursor;
};

// One selectable area: the read-only texts below it (selectable labels, read-only text views and
// selectable texts, not those of a nested region), in reading order. Mouse selections are copied on
// release.
class ORVEX_APP_EXPORT SelectionCopyRegion : public QWidget {
    Q_OBJECT

public:
    explicit SelectionCopyRegion(QWidget *child, QWidget *parent = nullptr);
    ~SelectionCopyRegion() override;

    QWidget *child() const { return _child; }
    // The selected text, trailing white space removed.
    QString currentSelection() const;
    void selectAll();
    void clearSelection();

    int depth() const { return _depth; }
    bool isRouteCurrent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class SelectionCopyScope;
    QList<QWidget *> texts() const;
    void findScope();
    void onSelectionChanged();
    void copyAfterRelease();

    QWidget *_child;
    QPointer<SelectionCopyScope> _scope;
    QString _lastText;
    int _depth = 0;
    bool _changedSinceDown = false;
    bool _primaryDown = false;
};

// The root of a window's content: select-all and copy keys act on the regions of the page the
// user is looking at, and mouse copies show a short toast.
class ORVEX_APP_EXPORT SelectionCopyScope : public QWidget {
    Q_OBJECT

public:
    static constexpr Millis kToastDuration {1600};

    SelectionCopyScope(QWidget *child, Clock &clock, QWidget *parent = nullptr);
    ~SelectionCopyScope() override;

    void selectAll();
    void copy();
    bool isToastVisible() const;

private:
    friend class SelectionCopyRegion;
    void registerRegion(SelectionCopyRegion *region);
    void unregisterRegion(SelectionCopyRegion *region);
    void selectionChanged(SelectionCopyRegion *region, const QString &text);
    void showToast();

    static bool isCandidate(const SelectionCopyRegion *region);

    Clock &_clock;
    QLabel *_toast;
    std::unique_ptr<ClockTimer> _toastTimer;
    QList<QPointer<SelectionCopyRegion>> _regions;
    QPointer<SelectionCopyRegion> _activeRegion;
    std::optional<QList<QPointer<SelectionCopyRegion>>> _allSelection;
    bool _selectingAll = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// An indexed stack of pages, each in its own selection region.
class ORVEX_APP_EXPORT SelectionIndexedStack : public QStackedWidget {
    Q_OBJECT

public:
    explicit SelectionIndexedStack(QWidget *parent = nullptr);
    // Adds a page wrapped in a region; returns its index.
    int addPage(QWidget *page);
};

// The selected text of one read-only text widget, or empty.
ORVEX_APP_EXPORT QString selectedTextOf(const QWidget *widget);

} // namespace orvex
