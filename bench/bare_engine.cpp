// The engine's own floor: a bare web view that shows one address, nothing else.
//
// To tell what a window's own work costs the engine, BARE_WORK_US holds the
// window's thread busy that long (in microseconds) after the navigation:
// before the view shows, or, with BARE_TURN_US, after it, in turns of that
// length with the event loop between them ("built" marks the end).
#include "app/application.h"
#include "base/startuptrace.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace {

void holdThread(double ms)
{
    const double end = StartupTrace::monotonicMs() + ms;
    while (StartupTrace::monotonicMs() < end) {
    }
}

// The rest of the work, one turn at a time.
void workInTurns(double leftMs, double turnMs)
{
    holdThread(std::min(leftMs, turnMs));
    if (leftMs > turnMs)
        QTimer::singleShot(0, [leftMs, turnMs] { workInTurns(leftMs - turnMs, turnMs); });
    else
        StartupTrace::mark("built");
}

} // namespace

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
    const double workMs = qEnvironmentVariableIntValue("BARE_WORK_US") / 1000.0;
    const double turnMs = qEnvironmentVariableIntValue("BARE_TURN_US") / 1000.0;
    if (workMs > 0 && turnMs <= 0)
        holdThread(workMs);
    view.show();
    StartupTrace::mark("shown");
    if (workMs > 0 && turnMs > 0)
        QTimer::singleShot(0, [workMs, turnMs] { workInTurns(workMs, turnMs); });
    return app.exec();
}
