#pragma once

#include "app/app_export.h"
#include "app/markets/wire/orvex_wire_cards.h"

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

// The briefing cards of a feed page. A card is built again only when what it shows changed, so
// a silent reload during a generation keeps the others, their hover and the scroll position.
class ORVEX_APP_EXPORT OrvexWireCardList : public QWidget {
    Q_OBJECT
public:
    explicit OrvexWireCardList(OrvexWireActions actions, QWidget *parent = nullptr);

    void setCards(const QList<OrvexWireCardState> &cards);
    QWidget *card(qint64 id) const;

private:
    struct Shown {
        OrvexWireCardState state;
        QWidget *card;
    };

    OrvexWireActions _actions;
    QVBoxLayout *_column;
    QHash<qint64, Shown> _shown;
};

} // namespace orvex
