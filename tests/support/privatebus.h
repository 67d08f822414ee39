#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A session bus of the test's own: a dbus-daemon with a configuration that
// starts no services, ended with the test (also when the test dies).
// start() sets DBUS_SESSION_BUS_ADDRESS, so run it before anything in the
// process connects to the session bus.
class PrivateBus final
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False (and why, in error()) when the daemon cannot be started.
    bool start();
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_address;
    QString m_error;
    pid_t m_pid = -1;
};
