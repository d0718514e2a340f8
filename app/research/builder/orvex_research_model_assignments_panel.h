#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_role_assignment.h"
#include "app/ui/framed_group.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace orvex {

class KitButton;
class KitChip;
class OrvexResearchRoleAssignmentRow;
class StyledText;

// What the panel shows; the builder sheet hands in a fresh copy on every change.
struct ORVEX_APP_EXPORT OrvexResearchModelAssignmentsValues {
    OrvexResearchCatalog catalog;
    OrvexResearchPreset preset;
    QStringList selectedAnalysts;
    QMap<QString, OrvexResearchRoleOverride> roleOverrides;
    QList<OrvexResearchResolvedRole> resolvedRoles;
    bool enabled = true;

    bool operator==(const OrvexResearchModelAssignmentsValues &) const = default;
};

// "Advanced model assignments": a collapsible panel with one model drop-down per role of the
// configuration. It keeps no overrides of its own: every choice goes back through the callbacks
// and returns with the next setValues. Refreshing updates rows in place and leaves unchanged
// rows alone.
class ORVEX_APP_EXPORT OrvexResearchModelAssignments : public FramedGroup {
    Q_OBJECT
public:
    using OverrideChanged = std::function<void(
        const QString &role, const std::optional<OrvexResearchRoleOverride> &)>;

    OrvexResearchModelAssignments(const OrvexResearchModelAssignmentsValues &values,
        OverrideChanged onOverrideChanged, std::function<void()> onResetOverrides,
        QWidget *parent = nullptr);
    ~OrvexResearchModelAssignments() override;

    void setValues(const OrvexResearchModelAssignmentsValues &values);
    bool isExpanded() const { return _expanded; }

private:
    void refresh();
    void choose(const QString &role, const QString &value);

    OrvexResearchModelAssignmentsValues _values;
    OverrideChanged _onOverrideChanged;
    std::function<void()> _onResetOverrides;
    bool _expanded;

    QAbstractButton *_toggle = nullptr;
    KitChip *_customCount = nullptr;
    QWidget *_body = nullptr;
    KitButton *_reset = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QStringList _roles;
    QHash<QString, OrvexResearchRoleAssignmentRow *> _rows;
};

} // namespace orvex
