#pragma once

#include <QCoreApplication>

namespace orvex::test {

// Delivers the work queued on this thread, and the work that work queued, without waiting for
// any timer.
inline void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace orvex::test
