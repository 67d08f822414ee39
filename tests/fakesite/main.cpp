// The test service as a program of its own: `fakesite [--port N] [--etc DIR]`
// serves until it is killed and says "port N" on its first line of output;
// with --etc it first writes DIR/deploy.ini pointing a copy of the program at it.

#include "fakesite.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    QString etc;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        if (args.at(i) == u"--port" && i + 1 < args.size())
            port = args.at(++i).toUShort(&ok);
        else if (args.at(i) == u"--etc" && i + 1 < args.size())
            ok = !(etc = args.at(++i)).isEmpty();
        if (!ok) {
            std::fprintf(stderr, "usage: fakesite [--port N] [--etc DIR]\n");
            return 2;
        }
    }
    FakeSite site(port);
    if (site.port() == 0)
        return 1;
    if (!etc.isEmpty())
        site.writeDeployIni(etc);
    std::printf("port %u\n", unsigned(site.port()));
    std::printf("ca %s\n", qPrintable(FakeSite::caFile()));
    std::fflush(stdout);
    return app.exec();
}
