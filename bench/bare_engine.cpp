// The engine's own floor: a bare web view that shows one address, nothing else.
#include "app/application.h"
#include "base/startuptrace.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    StartupTrace::mark("main");
    prepareEngineFlags();
    QApplication app(argc, argv);
    StartupTrace::mark("app");
    QWebEngineView view;
    // The test service's certificate is let through, as the program lets it.
    QObject::connect(view.page(), &QWebEnginePage::certificateError,
                     [](QWebEngineCertificateError e) { e.acceptCertificate(); });
    StartupTrace::mark("engine");
    view.resize(1224, 712);
    StartupTrace::mark("navigate");
    view.load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about:blank")));
    traceFirstPaint(&view);
    view.show();
    StartupTrace::mark("shown");
    return app.exec();
}
