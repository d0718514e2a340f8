#pragma once

#include "app/app_export.h"
#include "app/ui/section_header.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace orvex {

struct SectionCardOptions {
    QString subtitle;
    char32_t icon = 0;
    QWidget *badge = nullptr;
    QWidget *trailing = nullptr;
    QMargins padding {10, 8, 10, 10};
    // With a bounded height the body fills what is left; in a scrolling list it sizes to its
    // content.
    bool expand = false;
};

// The framed card most pages are built from: header, hairline, body. Its header ends with the
// card's trailing widget, then the open-in-window button and the section menu when the page
// offers those actions above the card.
class ORVEX_APP_EXPORT SectionCard : public QWidget {
    Q_OBJECT
public:
    SectionCard(const QString &title, QWidget *child, const SectionCardOptions &options = {},
        QWidget *parent = nullptr);

    SectionHeader *header() const { return _header; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshActions();

    SectionHeader *_header;
    QPointer<QWidget> _trailing;
    QList<QMetaObject::Connection> _actionConnections;
};

} // namespace orvex
