// The distributor's tool: makes an etc/init.tbx from six fields, and checks
// one exactly as the program reads it.

#include "config/deploysettings.h"
#include "config/profile.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// Encodes to UTF-8 explicitly, so output doesn't depend on the console's locale, and writes by
// byte count rather than up to a terminator.
void out(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int usage()
{
    out(stderr, QStringLiteral(
                    "usage: pocoplay-profile make [--passphrase P] OUT F1 F2 F3 F4 F5 F6\n"
                    "       pocoplay-profile check [--passphrase P] FILE\n"
                    "Without --passphrase the pass phrase of the deployment settings is used\n"
                    "(built in, or etc/deploy.ini in the working folder)."));
    return 2;
}

// Prints the verdict first, then the fields numbered from 1, even for a refused profile.
void printProfile(const Profile& p)
{
    out(stdout, p.accepted ? QStringLiteral("accepted") : QStringLiteral("refused"));
    const QStringList fields = p.fields();
    for (int i = 0; i < fields.size(); ++i)
        out(stdout, QStringLiteral("%1: %2").arg(i + 1).arg(fields.at(i)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();

    QString passphrase;
    // Kept apart from the string so that an explicitly empty pass phrase still overrides the
    // deployment settings.
    bool havePassphrase = false;
    // The option is recognised only directly after the command, and only when a value follows it.
    if (args.size() >= 2 && args.first() == QLatin1String("--passphrase")) {
        args.removeFirst();
        passphrase = args.takeFirst();
        havePassphrase = true;
    }

    try {
        if (!havePassphrase)
            passphrase = DeploySettings::load(QString::fromLatin1(kDeployIniPath)).passphrase;

        // Seven arguments are OUT plus F1 to F6; taking the path off leaves exactly the six fields
        // for encipher().
        if (command == QLatin1String("make") && args.size() == 7) {
            const QString path = args.takeFirst();
            TextFile::writeLines(path, {ProfileCodec::encipher(args, passphrase)});
            // Reads the written file back with the same pass phrase; a refusal only warns, so the
            // file stays and the exit code is still 0.
            const Profile p = ProfileCodec::readFile(path, passphrase);
            if (!p.accepted)
                out(stderr, QStringLiteral("warning: the program will refuse this profile "
                                           "(mode must be 1, 2 or negative; the check field "
                                           "must be the affiliate code's second character)"));
            return 0;
        }
        if (command == QLatin1String("check") && args.size() == 1) {
            if (!QFile::exists(args.first()))
                out(stderr, QStringLiteral("no such file: %1").arg(args.first()));
            const Profile p = ProfileCodec::readFile(args.first(), passphrase);
            printProfile(p);
            // Scripts can tell the outcomes apart: 0 accepted, 1 refused, 2 for bad usage or an
            // AppError.
            return p.accepted ? 0 : 1;
        }
    } catch (const AppError& e) {
        out(stderr, QStringLiteral("pocoplay-profile: %1").arg(e.message()));
        return 2;
    }
    // Reached by an unknown command or a wrong argument count.
    return usage();
}
