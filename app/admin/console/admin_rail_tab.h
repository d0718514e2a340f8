#pragma once

#include "app/admin/console/admin_sections.h"
#include "app/app_export.h"

#include <QAbstractButton>

namespace orvex {

// A section's tab in the console's rail: icon and label, tinted while selected.
class ORVEX_APP_EXPORT AdminRailTab : public QAbstractButton {
    Q_OBJECT
public:
    explicit AdminRailTab(const AdminSection &section, QWidget *parent = nullptr);

    const AdminSection &section() const { return _section; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AdminSection _section;
    bool _selected = false;
};

} // namespace orvex
