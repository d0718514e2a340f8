#include "host/main_window.h"

#include "engine/engine.h"

#include <QScreen>

namespace orvex::host {

MainWindow::MainWindow(engine::Engine &engine)
{
    setWindowTitle(QStringLiteral("OrvexTolvin"));
    setCentralWidget(engine.view());
    setMinimumSize(kMinimumSize);
    resize(kContentSize);
}

void MainWindow::centre()
{
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace orvex::host
