#pragma once

#include "app/panels/page/panels_screen.h"
#include "app/ui/styled_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSize>
#include <QTest>
#include <QWidget>

namespace orvex::test {

// The Panels page over a workspace fixture's controller (`Base`), filling a window of its own;
// the window is shown by the fixture that needs it so.
template<typename Base>
struct PanelsScreenWindow : Base {
    explicit PanelsScreenWindow(QSize size)
    {
        window.resize(size);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        screen = new PanelsScreen(*this->session.api, this->clock, *this->workspace);
        row->addWidget(screen);
    }
    // Lets queued work and repaints run a few turns.
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    template<typename T = QWidget>
    T *part(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    QString text(const QString &key) const { return part<StyledText>(key)->text(); }

    QWidget window;
    PanelsScreen *screen = nullptr;
};

} // namespace orvex::test
