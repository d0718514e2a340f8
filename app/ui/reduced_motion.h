#pragma once

#include "app/app_export.h"

#include <QObject>

namespace orvex {

// Whether the user asked the desktop for less motion (its "enable-animations" setting turned
// off). The desktop is asked once, on first use, without waiting: until it answers, and when
// nobody answers, motion stays on.
class ORVEX_APP_EXPORT ReducedMotion : public QObject {
    Q_OBJECT
public:
    static ReducedMotion &instance();

    bool isOn() const { return _on; }
    // The desktop's answer; tests set it themselves.
    void setOn(bool on);

Q_SIGNALS:
    void changed();

private:
    ReducedMotion();

    bool _on = false;
};

inline bool reducedMotion()
{
    return ReducedMotion::instance().isOn();
}

} // namespace orvex
