/*
 * Shows a collapsible panel with one row per research role, each offering a drop-down of models.
 * The panel holds a copy of its values, and one refresh step brings header, body and rows in line
 * with it after new values or a toggle. A pick travels from the drop-down through the row to the
 * panel, which turns it into an override and hands it to its owner. The panel does not change its
 * own overrides; the display follows when the owner passes new values. Rows are reused by role,
 * and a row rebuilds its drop-down only when that part has changed.
 */
#include "app/research/builder/orvex_research_model_assignments_panel.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/builder/orvex_research_model_assignments.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/material_icons.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

constexpr int kStackBelowWidth = 420;
constexpr int kChevronSize = 16;

// The header: tapping anywhere toggles it (checked: expanded); the chevron is painted, title and
// pill are children.
class PanelToggle : public QAbstractButton {
public:
    explicit PanelToggle(QWidget *parent) : QAbstractButton(parent)
    {
        // Being checkable makes a click flip the state and emit toggled, the signal the panel
        // listens to.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(materialIconFont(kChevronSize));
        painter.setPen(muted());
        // A strip at the left edge over the full height, so the glyph is centred vertically. The
        // header layout keeps this strip free through its left margin.
        const QRect box(contentsRect().left(), 0, kChevronSize, height());
        painter.drawText(box, Qt::AlignCenter,
            materialGlyph(isChecked() ? kBuilderExpandLessGlyph : kBuilderExpandMoreGlyph));
    }
};

// A role's bordered box: heading and drop-down side by side, stacked when narrow.
class RoleBox : public FramedGroup {
public:
    // The direction set here is just a start; each resize chooses it again from the width.
    explicit RoleBox(QWidget *parent) : FramedGroup(nullptr, 6, parent)
    {
        _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        _layout->setContentsMargins(10, 8, 10, 8);
        _layout->setSpacing(8);
    }
    QBoxLayout *boxLayout() const { return _layout; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // At a width of 419 the drop-down goes below the heading, at 420 it stands beside it.
        const auto direction
            = width() < kStackBelowWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (_layout->direction() != direction)
            _layout->setDirection(direction);
        FramedGroup::resizeEvent(event);
    }

private:
    QBoxLayout *_layout;
};

QString roleKey(const char *prefix, const QString &role)
{
    return QLatin1String(prefix) + role;
}

} // namespace

// One role: its box, and under it the "no model" notice and the alternates line.
class OrvexResearchRoleAssignmentRow : public QWidget {
public:
    using Choose = std::function<void(const QString &role, const QString &value)>;

    // Builds the parts that stay for the row's life, with empty texts. The drop-down is still
    // missing; the first call of present() adds it. The role goes into the object names here, so a
    // row must not be reused for another role.
    OrvexResearchRoleAssignmentRow(const QString &role, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *box = new RoleBox(this);
        box->setObjectName(roleKey("orvex-research-role-assignment-", role));
        column->addWidget(box);

        auto *headingColumn = new QWidget(box);
        auto *headingLayout = new QVBoxLayout(headingColumn);
        headingLayout->setContentsMargins(0, 0, 0, 0);
        headingLayout->setSpacing(2);
        _heading = new StyledText(QString(), {12.5, 600}, &ink, headingColumn);
        _bounds = new StyledText(QString(), {11, 400}, &muted, headingColumn);
        _bounds->setMaxLines(2);
        headingLayout->addWidget(_heading);
        headingLayout->addWidget(_bounds);
        // The heading and the drop-down both get stretch 1, so they share the width when side by
        // side.
        box->boxLayout()->addWidget(headingColumn, 1);
        _dropdownLayout = box->boxLayout();
        _selectKey = roleKey("orvex-research-model-select-", role);

        _noModels = new Notice(
            QStringLiteral("No currently available model fits this role."), NoticeTone::error);
        _noModels->setObjectName(roleKey("orvex-research-role-no-models-", role));
        // The notice was made without a parent; adding it to the layout makes it a child of the
        // row, which then owns it.
        column->addWidget(_noModels);
        _fallbacks = new StyledText(QString(), {11, 400}, &muted, this);
        _fallbacks->setMaxLines(3);
        _fallbacks->setObjectName(roleKey("orvex-research-role-fallbacks-", role));
        column->addWidget(_fallbacks);
    }

    // Brings the row in line; the drop-down is made again only when what it offers changed.
    void present(const OrvexResearchRoleAssignment &assignment, bool enabled, const Choose &choose)
    {
        // Nothing has been shown before the first call, so that call always goes through. A
        // changed callback alone is not noticed, so the one passed must stay valid for as long as
        // the row lives.
        if (_shown && *_shown == assignment && _enabled == enabled)
            return;
        _heading->setText(assignment.heading);
        _bounds->setText(assignment.boundsText);
        _bounds->setVisible(!assignment.boundsText.isEmpty());
        _noModels->setVisible(assignment.noCompatibleModel);
        _fallbacks->setText(assignment.fallbacksText);
        _fallbacks->setVisible(!assignment.fallbacksText.isEmpty());
        // Compares just what the drop-down displays. A change of heading, bounds or alternates
        // leaves the existing drop-down in place.
        if (!_shown || _shown->choices != assignment.choices
            || _shown->selectedValue != assignment.selectedValue || _enabled != enabled)
            replaceDropdown(assignment, enabled, choose);
        _shown = assignment;
        _enabled = enabled;
    }

private:
    void replaceDropdown(
        const OrvexResearchRoleAssignment &assignment, bool enabled, const Choose &choose)
    {
        QList<CompactDropdownItem> items;
        for (const OrvexResearchModelChoice &choice : assignment.choices)
            items.append({QString(), choice.text, choice.value, choice.enabled});
        // Stays empty for a disabled row, so no choice can be passed on from it.
        std::function<void(const QVariant &)> onChanged;
        if (enabled) {
            // Copies the callback and the role, because the assignment passed in may be gone by
            // the time the user picks something.
            onChanged = [choose, role = assignment.role](
                            const QVariant &value) { choose(role, value.toString()); };
        }
        CompactDropdownOptions options;
        options.style = TextStyle {12.5, 400};
        options.expanded = true;
        auto *dropdown = new CompactDropdown(
            items, QVariant(assignment.selectedValue), std::move(onChanged), options);
        // Each new drop-down gets the same object name, so a lookup by name still finds it after a
        // replacement.
        dropdown->setObjectName(_selectKey);
        if (_dropdown) {
            // replaceWidget puts the new drop-down in the old one's place and hands back the old
            // layout item. That item and the old widget are separate objects, so each has to be
            // deleted.
            delete _dropdownLayout->replaceWidget(_dropdown, dropdown);
            delete _dropdown;
        } else {
            _dropdownLayout->addWidget(dropdown, 1);
        }
        _dropdown = dropdown;
    }

    StyledText *_heading;
    StyledText *_bounds;
    Notice *_noModels;
    StyledText *_fallbacks;
    // The layout of the bordered box, not of the row: the drop-down sits beside the heading, not
    // below with the notice.
    QBoxLayout *_dropdownLayout;
    QString _selectKey;
    CompactDropdown *_dropdown = nullptr;
    // What the row last displayed, empty until the first present(). It must be updated together
    // with the widgets, or later comparisons would skip needed changes.
    std::optional<OrvexResearchRoleAssignment> _shown;
    bool _enabled = true;
};

// Starts open when overrides already exist, so custom choices are visible at once. This is decided
// only here; overrides that arrive later do not open the panel.
OrvexResearchModelAssignments::OrvexResearchModelAssignments(
    const OrvexResearchModelAssignmentsValues &values, OverrideChanged onOverrideChanged,
    std::function<void()> onResetOverrides, QWidget *parent)
    : FramedGroup(nullptr, 8, parent),
      _values(values),
      _onOverrideChanged(std::move(onOverrideChanged)),
      _onResetOverrides(std::move(onResetOverrides)),
      _expanded(!values.roleOverrides.isEmpty())
{
    setObjectName(QStringLiteral("orvex-research-model-assignments"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto *toggle = new PanelToggle(this);
    toggle->setObjectName(QStringLiteral("orvex-research-model-assignments-toggle"));
    auto *header = new QHBoxLayout(toggle);
    // The left margin of 16 + 8 = 24 leaves room for the painted chevron, which the layout knows
    // nothing about.
    header->setContentsMargins(kChevronSize + 8, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(
        new StyledText(QStringLiteral("Advanced model assignments"), {13, 600}, &ink, toggle), 1);
    KitChipLook pillLook;
    pillLook.style = {11, 600};
    pillLook.selectedFill = &faintTeal;
    pillLook.selectedForeground = &accent;
    pillLook.padding = QMargins(8, 2, 8, 2);
    _customCount = new KitChip(QString(), pillLook, toggle);
    _customCount->setSelected(true);
    // Lets clicks on the pill fall through to the header, so it toggles there too.
    _customCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(_customCount);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool expanded) {
        _expanded = expanded;
        refresh();
    });
    _toggle = toggle;
    column->addWidget(toggle);

    _body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    bodyColumn->addWidget(new Hairline(_body));
    auto *intro = new QHBoxLayout;
    intro->setSpacing(8);
    auto *explanation = new StyledText(
        QStringLiteral("Choose a compatible catalog model for each role. Token, tool, and time "
                       "bounds are fixed by the selected preset depth."),
        {12, 400, 0, 1.35}, &muted, _body);
    explanation->setMaxLines(4);
    intro->addWidget(explanation, 1);
    _reset = new KitButton(KitButton::Kind::text, QStringLiteral("Reset overrides"), _body);
    _reset->setObjectName(QStringLiteral("orvex-research-model-assignments-reset"));
    connect(_reset, &QAbstractButton::clicked, this, [this] {
        // Tests the current values at the time of the click, as they may have changed since the
        // connection was made.
        if (_values.enabled && _onResetOverrides)
            _onResetOverrides();
    });
    intro->addWidget(_reset, 0, Qt::AlignTop);
    bodyColumn->addLayout(intro);
    // Left empty here; refresh() fills it once the panel is open.
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(6);
    bodyColumn->addLayout(_rowsLayout);
    column->addWidget(_body);
    // Has to come last, since it uses the toggle, pill, reset button, body and rows layout made
    // above.
    refresh();
}

OrvexResearchModelAssignments::~OrvexResearchModelAssignments() = default;

// Equal values are dropped, which spares the work of comparing rows. The open or closed state is
// not part of the values and stays as the user left it.
void OrvexResearchModelAssignments::setValues(const OrvexResearchModelAssignmentsValues &values)
{
    if (values == _values)
        return;
    _values = values;
    refresh();
}

// Builds the role's assignment anew from the current values, so the picked value is translated
// against the present catalog and overrides, not those from when the drop-down was made.
void OrvexResearchModelAssignments::choose(const QString &role, const QString &value)
{
    if (!_values.enabled || !_onOverrideChanged)
        return;
    _onOverrideChanged(role,
        orvexResearchRoleAssignment(
            _values.catalog, _values.preset, _values.resolvedRoles, _values.roleOverrides, role)
            .overrideFor(value));
}

void OrvexResearchModelAssignments::refresh()
{
    {
        // Without the blocker, a changed check state would emit toggled and run refresh() a second
        // time from inside itself.
        const QSignalBlocker quiet(_toggle);
        _toggle->setChecked(_expanded);
    }
    const qsizetype overrides = _values.roleOverrides.size();
    // The pill and the reset button appear only with at least one override: two give "2 custom",
    // none hides both.
    _customCount->setText(QStringLiteral("%1 custom").arg(overrides));
    _customCount->setVisible(overrides > 0);
    _reset->setVisible(overrides > 0);
    _reset->setEnabled(_values.enabled);
    _body->setVisible(_expanded);
    // Rows of a collapsed panel are brought up to date when it opens.
    if (!_expanded)
        return;

    const QStringList roles
        = selectedOrvexResearchRoles(_values.catalog, _values.preset, _values.selectedAnalysts);
    // Rows are rearranged only when the list of roles or its order differs. The list has no
    // repeated keys, so each role maps to one row.
    if (roles != _roles) {
        QHash<QString, OrvexResearchRoleAssignmentRow *> kept;
        for (const QString &role : roles) {
            // Taking a row out of the old map marks it as still needed. Going from {a, b, c} to
            // {a, c, d} keeps a and c, creates d and leaves b behind.
            OrvexResearchRoleAssignmentRow *row = _rows.take(role);
            // A kept row is removed from the layout first so that adding it again puts it in its
            // new place.
            if (row)
                _rowsLayout->removeWidget(row);
            else
                row = new OrvexResearchRoleAssignmentRow(role, _body);
            _rowsLayout->addWidget(row);
            // A child added to a parent that is already visible stays hidden until it is shown.
            row->show();
            kept.insert(role, row);
        }
        // What is left in the old map belongs to roles no longer run. The map is replaced right
        // after, so no deleted row can be reached through it.
        qDeleteAll(_rows);
        _rows = kept;
        _roles = roles;
    }
    // Capturing the panel itself is fine for the rows' lifetime, as they are its descendants and
    // are destroyed with it.
    const auto choose
        = [this](const QString &role, const QString &value) { this->choose(role, value); };
    for (const QString &role : roles) {
        // Each role has a row by now, so the lookup cannot give null. Every row is offered its new
        // assignment and decides for itself whether anything has to change.
        _rows.value(role)->present(orvexResearchRoleAssignment(_values.catalog, _values.preset,
                                       _values.resolvedRoles, _values.roleOverrides, role),
            _values.enabled, choose);
    }
}

} // namespace orvex

#include "moc_orvex_research_model_assignments_panel.cpp"
