#include "app/markets/wire/orvex_wire_list.h"

#include <QSet>
#include <QVBoxLayout>

namespace orvex {

OrvexWireCardList::OrvexWireCardList(OrvexWireActions actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions)), _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvexwire-list"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);
}

void OrvexWireCardList::setCards(const QList<OrvexWireCardState> &cards)
{
    QHash<qint64, Shown> next;
    for (const OrvexWireCardState &state : cards) {
        const qint64 id = state.article.id();
        if (next.contains(id))
            continue;
        auto found = _shown.find(id);
        if (found != _shown.end() && found->state == state) {
            next.insert(id, *found);
            _shown.erase(found);
            continue;
        }
        next.insert(id, {state, orvexWireArticleCard(state, _actions)});
    }
    // Later: the card whose button led here may still be inside its handler.
    for (const Shown &gone : std::as_const(_shown)) {
        gone.card->hide();
        gone.card->deleteLater();
    }
    _shown = std::move(next);
    // The layout follows the page's order; moving a widget within it costs no rebuild.
    int index = 0;
    QSet<qint64> placed;
    for (const OrvexWireCardState &state : cards) {
        if (placed.contains(state.article.id()))
            continue;
        placed.insert(state.article.id());
        QWidget *card = _shown.find(state.article.id())->card;
        if (_column->indexOf(card) != index) {
            _column->removeWidget(card);
            _column->insertWidget(index, card);
            // Now rather than on a later turn: a list without it for a moment would move every
            // card below and paint them all again.
            if (isVisible())
                card->show();
        }
        ++index;
    }
}

QWidget *OrvexWireCardList::card(qint64 id) const
{
    const auto found = _shown.find(id);
    return found == _shown.end() ? nullptr : found->card;
}

} // namespace orvex

#include "moc_orvex_wire_list.cpp"
