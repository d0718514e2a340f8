#pragma once

#include "app/app_export.h"
#include "app/models/gurus.h"

#include <QHash>
#include <QWidget>

#include <functional>

namespace orvex {

// Opens the page of a stock by symbol and security name.
using OpenGuruStock = std::function<void(const QString &symbol, const QString &name)>;

// The badge of a holding's or trade's action; an empty box without one.
ORVEX_APP_EXPORT QWidget *guruActionBadge(const std::optional<QString> &action);

// The managers as cards in rows of equal width. Cards are made once per manager and only shown,
// hidden and moved when the filter or sort changes.
class ORVEX_APP_EXPORT GuruCardGrid : public QWidget {
    Q_OBJECT
public:
    GuruCardGrid(
        std::function<void(const Guru &)> onOpen, OpenGuruStock onStock, QWidget *parent = nullptr);
    // Makes the cards of a newly loaded list.
    void setGurus(const QList<Guru> &gurus);
    // Shows these managers' cards in this order.
    void show(const QList<Guru> &shown);
    int columns() const { return _columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {900, heightForWidth(900)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);
    // A card's height at a width, measured once.
    int cardHeight(QWidget *card, int width) const;

    std::function<void(const Guru &)> _onOpen;
    OpenGuruStock _onStock;
    QHash<QString, QWidget *> _cards;
    QStringList _order;
    int _columns = 1;
    mutable QHash<QWidget *, QPair<int, int>> _heights;
};

} // namespace orvex
