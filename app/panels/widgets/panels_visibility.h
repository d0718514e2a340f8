#pragma once

#include "app/app_export.h"

#include <QObject>

namespace orvex {

// Whether the Panels page is shown and the application active: bodies poll only while both
// hold.
class ORVEX_APP_EXPORT PanelsVisibility : public QObject {
    Q_OBJECT
public:
    // Follows the application's active state from here on.
    explicit PanelsVisibility(QObject *parent = nullptr);

    bool pageVisible() const { return _pageVisible; }
    bool appActive() const { return _appActive; }
    bool shown() const { return _pageVisible && _appActive; }

    void setPageVisible(bool visible);
    void setAppActive(bool active);

Q_SIGNALS:
    void changed();

private:
    bool _pageVisible = false;
    bool _appActive = true;
};

} // namespace orvex
