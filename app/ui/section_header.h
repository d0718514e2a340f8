#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class StyledText;

struct SectionHeaderOptions {
    QString subtitle;
    char32_t icon = 0;
    QWidget *badge = nullptr;
    QWidget *trailing = nullptr;
};

// The 28-high header of a section card: icon tile, upper-case title with an optional subtitle,
// badge and trailing widget, placed by layoutHeaderSlots.
class ORVEX_APP_EXPORT SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(
        const QString &title, const SectionHeaderOptions &options, QWidget *parent = nullptr);

    // Replaces the trailing widget, deleting the former one while the header still holds it.
    void setTrailing(QWidget *trailing);
    // Changes the subtitle in place; an empty one is no subtitle.
    void setSubtitle(const QString &subtitle);
    StyledText *titleText() const { return _title; }
    StyledText *subtitleText() const { return _subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 28}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *_icon = nullptr;
    StyledText *_title;
    StyledText *_subtitle = nullptr;
    QPointer<QWidget> _badge;
    QPointer<QWidget> _trailing;
};

} // namespace orvex
