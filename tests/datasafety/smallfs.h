#pragma once

#include <QString>
#include <QtGlobal>

// A tmpfs with a size limit mounted over a folder, so a test can fill it.
// Mounting needs root, or root inside a user namespace (see
// enterPrivateMountNamespace).
class SmallFs final
{
public:
    SmallFs() = default;
    ~SmallFs();
    Q_DISABLE_COPY_MOVE(SmallFs)

    // Empty when mounted, else why it could not be.
    QString mount(const QString& dir, qint64 bytes);
    void unmount();
    bool isMounted() const { return !m_dir.isEmpty(); }

    qint64 freeBytes() const;
    // Writes `file` until no more than `leave` bytes stay free (tmpfs counts
    // whole pages). Empty when done, else what went wrong.
    QString fill(const QString& file, qint64 leave);

private:
    QString m_dir;
};

// First thing in main, while the process has one thread. As root: a mount
// namespace of the test's own, so a test killed before its clean-up leaves
// no mount behind. As another user who may make a user namespace: runs the
// program again under `unshare -rm` and does not return. Otherwise nothing,
// and mounting fails with the reason.
void enterPrivateMountNamespace(char** argv);
