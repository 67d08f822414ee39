// The test service as a program of its own: `fakesite [--port N]` serves until
// it is killed and says "port N" on its first line of output.

#include "fakesite.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        if (args.at(i) == u"--port" && i + 1 < args.size())
            port = args.at(++i).toUShort(&ok);
        if (!ok) {
            std::fprintf(stderr, "usage: fakesite [--port N]\n");
            return 2;
        }
    }
    FakeSite site(port);
    if (site.port() == 0)
        return 1;
    std::printf("port %u\n", unsigned(site.port()));
    std::printf("ca %s\n", qPrintable(FakeSite::caFile()));
    std::fflush(stdout);
    return app.exec();
}
