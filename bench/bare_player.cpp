// The playback reference: a bare web view that plays rows the way any program
// using the site's embed must show them. One enclosing https page holds the
// embed in an iframe (API enabled, the page's origin) and the site's API
// script; each row is handed to its player (loadVideoById) for the row's
// slot, the player asked its state once a second; then the next row, round
// and round until the process is ended. A player not ready for a row gets
// the page anew with that row.
//
// bare_player SITE_HOST SLOT_MS WIDTH HEIGHT ID...
#include "app/application.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {

QString pageOf(const QString& host, const QString& id)
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>html, body { margin: 0; height: 100%; "
               "overflow: hidden; } iframe { border: 0; width: 100%; height: 100%; }</style></head><body>"
               "<iframe id=\"player\" src=\"https://%1/embed/%2?rel=0&amp;autoplay=1&amp;enablejsapi=1&amp;"
               "origin=https://bare.example\" referrerpolicy=\"strict-origin-when-cross-origin\" "
               "allow=\"autoplay; encrypted-media; fullscreen\" allowfullscreen></iframe>"
               "<script>var report = { ready: false, state: null, error: 0 }, player = null;"
               "function onYouTubeIframeAPIReady() { player = new YT.Player('player', { events: {"
               " onReady: function () { report.ready = true; },"
               " onStateChange: function (e) { report.state = e.data; },"
               " onError: function (e) { report.error = e.data; } } }); }"
               "function state() { if (player && report.ready) { report.time = player.getCurrentTime();"
               " report.duration = player.getDuration(); } return JSON.stringify(report); }</script>"
               "<script src=\"https://%1/iframe_api\"></script></body></html>")
        .arg(host, id);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: bare_player SITE_HOST SLOT_MS WIDTH HEIGHT ID...\n");
        return 2;
    }
    prepareEngineFlags();
    QApplication app(argc, argv);
    const QString host = QString::fromLocal8Bit(argv[1]);
    const int slotMs = std::max(1000, atoi(argv[2]));
    QStringList ids;
    for (int i = 5; i < argc; ++i)
        ids << QString::fromLocal8Bit(argv[i]);

    QWebEngineProfile profile;
    profile.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    QWebEnginePage page(&profile);
    // The test service's certificate is let through, as the program lets it.
    QObject::connect(&page, &QWebEnginePage::certificateError,
                     [](QWebEngineCertificateError e) { e.acceptCertificate(); });
    QWebEngineView view;
    view.setPage(&page);
    view.resize(atoi(argv[3]), atoi(argv[4]));
    view.show();

    int row = -1;
    int ticks = 0;
    const int slotTicks = slotMs / 1000;
    auto load = [&] { page.setHtml(pageOf(host, ids[row]), QUrl(QStringLiteral("https://bare.example/player"))); };
    auto step = [&] {
        if (row < 0 || ++ticks >= slotTicks) {
            const bool first = row < 0;
            row = (row + 1) % int(ids.size());
            ticks = 0;
            if (first) {
                load();
                return;
            }
            page.runJavaScript(QStringLiteral("(player && report.ready) ? (player.loadVideoById('%1'), true) : false")
                                   .arg(ids[row]),
                               [&, wanted = row](const QVariant& took) {
                                   if (!took.toBool() && wanted == row)
                                       load();
                               });
            return;
        }
        page.runJavaScript(QStringLiteral("typeof state === 'function' ? state() : ''"), [](const QVariant&) {});
    };
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, &view, step);
    tick.start();
    step();
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    view.setPage(nullptr);
    return rc;
}
