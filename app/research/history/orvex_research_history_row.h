#pragma once

#include "app/app_export.h"
#include "app/research/history/orvex_research_history_labels.h"
#include "app/ui/palette.h"

#include <QWidget>

#include <optional>

class QAbstractButton;

namespace orvex {

class IconGlyph;
class KitButton;
class StyledText;

// The colours of a chip: text and icon, fill, border.
struct OrvexResearchChipTone {
    ColorGetter foreground;
    ColorGetter background;
    ColorGetter border;
};

// A small bordered chip with an optional icon and a label.
class ORVEX_APP_EXPORT OrvexResearchHistoryChip : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchHistoryChip(QWidget *parent = nullptr);
    void set(char32_t icon, const QString &label, OrvexResearchChipTone tone);
    QString label() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t _iconCode = 0;
    IconGlyph *_icon = nullptr;
    StyledText *_label = nullptr;
    OrvexResearchChipTone _tone {};
};

// A caution box: icon, a title and, when there is one, a message below it.
class ORVEX_APP_EXPORT OrvexResearchCautionBox : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchCautionBox(QWidget *parent = nullptr);
    void set(const QString &title, const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *_title;
    StyledText *_message;
};

// The status chip of a run, coloured and iconed by its status.
ORVEX_APP_EXPORT void showOrvexResearchStatusBadge(
    OrvexResearchHistoryChip &badge, OrvexResearchRunStatus status, const QString &label);

// One saved run in the history: a focusable card that asks to be selected when clicked or on
// Enter or Space, with a toggle that picks it for comparison. Updated in place.
class ORVEX_APP_EXPORT OrvexResearchHistoryRow : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchHistoryRow(QWidget *parent = nullptr);

    // Changes only what differs from what is shown.
    void setRun(const OrvexResearchRunSummary &summary, const QString &statusLabel, bool selected,
        std::optional<int> compareIndex);

    bool isSelected() const { return _selected; }
    QAbstractButton *compareToggle() const;

Q_SIGNALS:
    void selectRequested();
    void compareToggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::optional<OrvexResearchRunSummary> _shown;
    QString _statusLabel;
    bool _selected = false;
    std::optional<int> _compareIndex;
    bool _hovered = false;
    StyledText *_symbol;
    OrvexResearchHistoryChip *_badge;
    StyledText *_configuration;
    StyledText *_started;
    StyledText *_evidence;
    OrvexResearchHistoryChip *_savedChip;
    KitButton *_compare;
};

} // namespace orvex
