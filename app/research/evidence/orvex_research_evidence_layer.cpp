/*
 * Shows a run's evidence manifest as a coverage card, a list of item rows and a slot for the
 * selected source. Each new run state tears the body down and builds it again, while a change in
 * the loader only relabels the rows and brings the slot up to date. The layer binds the loader to
 * its run but requests no item itself; it reads the entries that are already there. Rows and
 * detail use the loader only while it is alive and bound to the same run, so entries of another
 * run do not show up here.
 */
#include "app/research/evidence/orvex_research_evidence_layer.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/evidence/orvex_research_evidence_detail.h"
#include "app/research/evidence/orvex_research_evidence_facts.h"
#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_validation.h"
#include "app/research/report/orvex_research_dossier_coverage_list.h"
#include "app/research/report/orvex_research_dossier_stage_notice.h"
#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// One listed item: its label on one line, checked while selected.
class EvidenceItemRow : public QAbstractButton {
public:
    explicit EvidenceItemRow(const QString &id)
    {
        setObjectName(QStringLiteral("orvex-research-evidence-row-") + id);
        setCheckable(true);
        // An id that is not a UUID is still listed but cannot be clicked. The cursor below is
        // chosen from isEnabled(), so this call has to come first.
        setEnabled(isValidOrvexResearchUuid(id));
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFont(orvexResearchMonospaceFont(12));
        setText(id);
    }

    // The height follows the font: a font 16 high gives a row of 30. The width may shrink from 240
    // to 80, and the painter then shortens the text with an ellipsis.
    QSize sizeHint() const override { return {240, fontMetrics().height() + 14}; }
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Moved half a pixel inwards, so that a border one pixel wide falls on whole pixels and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The checked look is tested first, so hovering does not change a selected row.
        if (isChecked())
            paintBox(painter, box, faintTeal(), accent(), 6);
        else if (underMouse() && isEnabled())
            paintBox(painter, box, surface(), line(), 6);
        painter.setPen(isEnabled() ? ink() : muted());
        const QRect textBox = rect().adjusted(10, 0, -10, 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    }
};

} // namespace

OrvexResearchEvidenceLayer::OrvexResearchEvidenceLayer(
    OrvexResearchEvidenceLoader &loader, OrvexResearchOpenSource onOpenSource, QWidget *parent)
    : QWidget(parent),
      _loader(&loader),
      _onOpenSource(std::move(onOpenSource)),
      _column(orvexResearchEvidenceColumn(this, 12))
{
    setObjectName(QStringLiteral("orvex-research-evidence-layer"));
    connect(&loader, &OrvexResearchEvidenceLoader::changed, this,
        &OrvexResearchEvidenceLayer::refreshRows);
}

// The loader is shared and held by a guarded pointer: it may be gone, or follow another run than
// this layer. An empty run id never counts as bound.
bool OrvexResearchEvidenceLayer::boundToRun() const
{
    return _loader && !_runId.isEmpty() && _loader->runId() == _runId;
}

void OrvexResearchEvidenceLayer::setRun(const OrvexResearchRunView &run,
    const QList<OrvexResearchStageView> &stages, const OrvexResearchArtifactMap &artifacts)
{
    // Reading the same run again keeps the selection, and rebuild() then makes a new detail for
    // it. This must be compared before _runId is overwritten.
    if (run.id != _runId)
        _selected.reset();
    _runId = run.id;
    _inputMode = run.inputMode;
    _stages = stages;
    _artifacts = artifacts;
    rebuild();
}

void OrvexResearchEvidenceLayer::select(const QString &evidenceId)
{
    // Only the form of the id is checked, not whether the manifest lists it.
    if (!isValidOrvexResearchUuid(evidenceId) || _selected == evidenceId)
        return;
    _selected = evidenceId;
    // showSelected() keeps a detail that exists, so the old one has to go first or the slot would
    // go on showing the previous item. Its empty card is removed there.
    delete _detail;
    _detail = nullptr;
    refreshRows();
}

void OrvexResearchEvidenceLayer::rebuild()
{
    // Deleting the body destroys the rows, the slot and the detail inside it, so the pointers to
    // them are reset at once, before the early return below can leave them dangling.
    delete _body;
    _body = new QWidget;
    _rows.clear();
    _detail = nullptr;
    _selectedSlot = nullptr;
    _column->addWidget(_body);
    auto *column = orvexResearchEvidenceColumn(_body, 12);

    const OrvexResearchArtifactLookupResult lookup = lookupOrvexResearchStageArtifact(
        _artifacts, OrvexResearchArtifactKind::evidenceManifest, u"evidence", _runId, _stages);
    if (!lookup.isLoaded()) {
        column->addWidget(new OrvexResearchStageStatusNotice(lookup.stage, &lookup));
        return;
    }
    if (!boundToRun()) {
        // Binding waits for the next event loop turn, because setRun() emits `changed`, which
        // would run refreshRows() in the middle of this rebuild. By then the layer may show
        // another run, so the id captured now is compared again. The signal that follows fills in
        // the labels and the selected detail.
        QTimer::singleShot(0, this, [this, runId = _runId] {
            if (_loader && _runId == runId)
                _loader->setRun(runId);
        });
    }
    const json::Object &manifest = lookup.artifact->payload;

    const auto coverage = normalizeOrvexResearchCoverageMap(research::at(manifest, "coverage"));
    QWidget *coverageBody = coverage.isEmpty()
        ? static_cast<QWidget *>(builderText(
            QStringLiteral("No source families reported coverage."), {12.5, 400}, &muted))
        : new OrvexResearchCoverageList(coverage);
    auto *coverageCard = new SectionCard(QStringLiteral("Source coverage"), coverageBody);
    coverageCard->setObjectName(QStringLiteral("orvex-research-evidence-coverage-card"));
    column->addWidget(coverageCard);

    const QStringList ids = research::asStringList(research::at(manifest, "evidence_ids"));
    auto *list = new QWidget;
    auto *rows = orvexResearchEvidenceColumn(list, 2);
    if (ids.isEmpty())
        rows->addWidget(builderText(
            QStringLiteral("No evidence items were frozen for this run."), {12.5, 400}, &muted));
    for (const QString &id : ids) {
        auto *row = new EvidenceItemRow(id);
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
        rows->addWidget(row);
        _rows.append({id, row});
    }
    // The count covers the listed ids, including those whose rows are disabled.
    auto *itemsCard = new SectionCard(QStringLiteral("Evidence items (%1)").arg(ids.size()), list,
        {QStringLiteral("Each source shows its dates, coverage and frozen values. The frozen "
                        "values never change.")});
    itemsCard->setObjectName(QStringLiteral("orvex-research-evidence-items"));
    column->addWidget(itemsCard);

    auto *slot = new QWidget;
    _selectedSlot = orvexResearchEvidenceColumn(slot, 0);
    column->addWidget(slot);
    refreshRows();
}

void OrvexResearchEvidenceLayer::refreshRows()
{
    const bool bound = boundToRun();
    for (const auto &[id, row] : std::as_const(_rows)) {
        // Without the binding the lookup is skipped and rows fall back to their ids, since the
        // loader's entries may belong to another run.
        const auto entry = bound && _loader ? _loader->loadFor(id) : std::nullopt;
        const bool loaded
            = entry && entry->status == OrvexResearchEvidenceLoadStatus::loaded && entry->result;
        // A loaded item with capability "statements" and tool "get_cashflow" reads "Financial
        // statements · get_cashflow"; in any other state the row shows its id.
        row->setText(loaded ? orvexResearchCapabilityLabel(entry->result->capability)
                    + QStringLiteral(" · ") + entry->result->toolName
                            : id);
        row->setChecked(_selected == id);
        row->update();
    }
    showSelected();
}

void OrvexResearchEvidenceLayer::showSelected()
{
    const bool wanted = _selectedSlot && _selected && boundToRun();
    if (!wanted) {
        // The detail sits inside the card, so it is deleted before the card; the other way round
        // it would be deleted twice.
        delete _detail;
        _detail = nullptr;
        if (_selectedSlot)
            qDeleteAll(_selectedSlot->parentWidget()->findChildren<SectionCard *>(
                QString(), Qt::FindDirectChildrenOnly));
        return;
    }
    // This runs on each loader signal. Keeping the standing detail avoids building it anew
    // whenever some entry changes.
    if (_detail)
        return;
    // Clears the card that select() left behind without its detail, so the slot holds one card at
    // most.
    qDeleteAll(_selectedSlot->parentWidget()->findChildren<SectionCard *>(
        QString(), Qt::FindDirectChildrenOnly));
    _detail = new OrvexResearchEvidenceDetail(
        *_loader, *_selected, std::nullopt, _inputMode, _onOpenSource);
    auto *card = new SectionCard(QStringLiteral("Selected source"), _detail);
    card->setObjectName(QStringLiteral("orvex-research-evidence-selected"));
    _selectedSlot->addWidget(card);
}

} // namespace orvex

#include "moc_orvex_research_evidence_layer.cpp"
