#include "ui/viewdrawing.h"

#include "base/glrenderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QString>

#include <memory>

QString displayGlRenderer()
{
    // The context the engine asks the toolkit to share is there already; a
    // context of its own is made only where it is not.
    std::unique_ptr<QOpenGLContext> own;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || !context->isValid()) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {};
    const auto* name =
        reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name);
    context->doneCurrent();
    return renderer;
}

void chooseViewDrawing()
{
    static const bool chosen = [] {
        for (const char* var : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QMLSCENE_DEVICE"}) {
            if (!qEnvironmentVariableIsEmpty(var))
                return false;
        }
        if (GlRenderer::drawsInSoftware(displayGlRenderer()))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(chosen);
}
