#include "smallfs.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kReexecMark[] = "POCOPLAY_TEST_MOUNT_NAMESPACE";

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// True when `unshare -rm true` works here, so the real run under it will too.
bool userNamespaceWorks()
{
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    char* probe[] = {const_cast<char*>("unshare"), const_cast<char*>("-rm"),
                     const_cast<char*>("true"), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "unshare", &quiet, nullptr, probe, environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

SmallFs::~SmallFs()
{
    unmount();
}

QString SmallFs::mount(const QString& dir, qint64 bytes)
{
    unmount();
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        return QStringLiteral("cannot mount a tmpfs on %1: %2 (it takes root, or unshare -rm)")
            .arg(dir, lastError());
    m_dir = dir;
    return {};
}

void SmallFs::unmount()
{
    if (m_dir.isEmpty())
        return;
    const QByteArray dir = QFile::encodeName(m_dir);
    // Something still open in it must not keep the mount for good.
    if (::umount2(dir.constData(), 0) != 0)
        ::umount2(dir.constData(), MNT_DETACH);
    m_dir.clear();
}

qint64 SmallFs::freeBytes() const
{
    struct statvfs s
    {
    };
    if (m_dir.isEmpty() || ::statvfs(QFile::encodeName(m_dir).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

QString SmallFs::fill(const QString& file, qint64 leave)
{
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return QStringLiteral("cannot create %1: %2").arg(file, lastError());
    const std::vector<char> chunk(64 * 1024, 'x');
    QString problem;
    for (;;) {
        const qint64 room = freeBytes() - leave;
        if (room <= 0)
            break;
        const ssize_t n =
            ::write(fd, chunk.data(), size_t(qMin<qint64>(room, qint64(chunk.size()))));
        if (n < 0) {
            if (errno != ENOSPC)
                problem = QStringLiteral("cannot fill %1: %2").arg(file, lastError());
            break;
        }
    }
    ::close(fd);
    return problem;
}

void enterPrivateMountNamespace(char** argv)
{
    if (::geteuid() == 0) {
        // Failing here only means a crashed test may leave its mount behind.
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        return;
    }
    if (std::getenv(kReexecMark) || !userNamespaceWorks())
        return;
    ::setenv(kReexecMark, "1", 1);
    std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("-rm"),
                            const_cast<char*>("--")};
    for (char** a = argv; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    ::execvp("unshare", args.data());
    // Not run again: go on unprivileged, and mounting will say why not.
}
