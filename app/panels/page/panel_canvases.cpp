/*
 * Holds up to three hidden canvases for reuse: take() hands one back out of the list, or builds a
 * new one, and keep() puts it in front and deletes from the back.
 */
#include "app/panels/page/panel_canvases.h"

namespace orvex {

PanelCanvases::~PanelCanvases()
{
    for (const QPointer<PanelView> &canvas : std::as_const(_kept))
        delete canvas.data();
}

PanelView *PanelCanvases::take(PanelViewInputs inputs)
{
    const QString tabId = inputs.tab->id();
    for (qsizetype index = 0; index < _kept.size(); ++index) {
        PanelView *canvas = _kept.at(index);
        if (!canvas || canvas->tab()->id() != tabId)
            continue;
        _kept.removeAt(index);
        const int offset = canvas->scrollOffset();
        canvas->setCurrent(true);
        canvas->update(std::move(inputs));
        canvas->scrollTo(offset);
        return canvas;
    }
    return new PanelView(std::move(inputs));
}

void PanelCanvases::keep(PanelView *canvas)
{
    canvas->setCurrent(false);
    canvas->setParent(_keeper);
    canvas->hide();
    // Entries whose canvas was deleted elsewhere are null; dropped first, they do not use up the
    // limit.
    _kept.removeAll(nullptr);
    _kept.prepend(canvas);
    while (_kept.size() > kKept)
        delete _kept.takeLast().data();
}

void PanelCanvases::keepOnly(const QStringList &tabIds)
{
    // Backwards, so that a removal does not shift the entries still to visit.
    for (qsizetype index = _kept.size() - 1; index >= 0; --index) {
        PanelView *canvas = _kept.at(index);
        if (!canvas || !tabIds.contains(canvas->tab()->id())) {
            _kept.removeAt(index);
            delete canvas;
        }
    }
}

} // namespace orvex
