#include "privatebus.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateBus::~PrivateBus()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool PrivateBus::start()
{
    // No service folders: nothing on the machine is started on the bus by
    // a call to its name, so a name is there only when a test registers it.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    file.write(
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n")
            .arg(m_dir.path())
            .toUtf8());
    file.close();

    int out[2];
    if (::pipe(out) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    const QByteArray configArg = "--config-file=" + config.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = QStringLiteral("no fork");
        return false;
    }
    if (pid == 0) {
        // The bus goes with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("dbus-daemon", "dbus-daemon", configArg.constData(), "--nofork",
                 "--print-address=1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    ::close(out[1]);
    FILE* reader = ::fdopen(out[0], "r");
    char line[1024] = {};
    const bool got = reader && std::fgets(line, sizeof line, reader);
    if (reader)
        std::fclose(reader);
    m_address = QString::fromLocal8Bit(line).trimmed();
    if (!got || m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address (is it installed?)");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    return true;
}
