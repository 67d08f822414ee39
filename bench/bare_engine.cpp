// The engine's own floor: a bare web view that shows one address, nothing else.
#include "app/application.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    prepareEngineFlags();
    QApplication app(argc, argv);
    QWebEngineView view;
    // The test service's certificate is let through, as the program lets it.
    QObject::connect(view.page(), &QWebEnginePage::certificateError,
                     [](QWebEngineCertificateError e) { e.acceptCertificate(); });
    view.resize(1224, 712);
    view.load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about:blank")));
    view.show();
    return app.exec();
}
