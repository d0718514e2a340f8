#include "engine/web_engine_graphics.h"

#include <QCoreApplication>
#include <QOpenGLContext>

// Exported by Qt's GUI library for the modules that share contexts; not in its public headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace orvex::engine {

void prepareGraphicsForWebEngine()
{
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace orvex::engine
