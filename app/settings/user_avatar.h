#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

class NetworkImageWatch;

// The round account picture: the picture when signed in with a usable https address, else a
// glyph on the accent surface.
class ORVEX_APP_EXPORT UserAvatar : public QWidget {
    Q_OBJECT
public:
    UserAvatar(const QString &pictureUrl, bool signedIn, int radius, QWidget *parent = nullptr);

    // An https address with a host.
    static bool usable(const QString &address);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _signedIn;
    int _radius;
    NetworkImageWatch *_picture = nullptr;
};

} // namespace orvex
