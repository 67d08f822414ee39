#include "benchsupport.h"

#include "app/application.h"
#include "app/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

void prepareBenchEnvironment(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(var));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
    prepareEngineFlags();
}

void makeProgramFolder(const QTemporaryDir& folder)
{
    QDir(folder.path()).mkpath(QStringLiteral("etc/list"));
    QDir(folder.path()).mkpath(QStringLiteral("etc/channel"));
    QFile::copy(QStringLiteral(DEMO_PROFILE), folder.filePath(QStringLiteral("etc/init.tbx")));
}

double cpuSeconds(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<TfrmMain> startBenchWindow(const QTemporaryDir& folder)
{
    TfrmMain::Options o;
    o.programFolder = folder.path();
    auto window = std::make_unique<TfrmMain>(o);
    window->FormCreate();
    window->banner().stopSupport();
    return window;
}

namespace {

double clockTicks()
{
    static const double perSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    return perSecond;
}

// The fields after the command name of /proc/PID/stat (which may hold spaces).
QList<QByteArray> statFields(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    return line.mid(close + 2).split(' ');
}

QString kindOf(int pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> args = f.readAll().split('\0');
    for (const QByteArray& a : args) {
        if (a.startsWith("--type="))
            return QString::fromLatin1(a.mid(7)) + (args.contains("--utility-sub-type=network.mojom.NetworkService")
                                                        ? QStringLiteral("/network") : QString());
    }
    return args.isEmpty() ? QStringLiteral("?") : QFileInfo(QString::fromLocal8Bit(args.first())).fileName();
}

} // namespace

QMap<int, TreeProcess> treeSnapshot(int root, const QList<int>& leaveOut)
{
    // Walked down through each thread's children, so only the tree is read.
    // Fields after the name: 11 utime, 12 stime, 13 cutime, 14 cstime.
    QMap<int, TreeProcess> out;
    QList<std::pair<int, QString>> todo{{root, QString()}};
    while (!todo.isEmpty()) {
        const auto [pid, parentKind] = todo.takeLast();
        if (leaveOut.contains(pid) || out.contains(pid))
            continue;
        const QList<QByteArray> f = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (f.size() < 15)
            continue;
        const QString kind = kindOf(pid);
        TreeProcess t;
        // The zygote forks renderers without a command line of their own.
        t.kind = kind == QLatin1String("zygote") && parentKind == kind ? QStringLiteral("renderer") : kind;
        t.own = (f[11].toDouble() + f[12].toDouble()) / clockTicks();
        t.reaped = (f[13].toDouble() + f[14].toDouble()) / clockTicks();
        out.insert(pid, t);
        const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            QFile c(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (!c.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& child : c.readAll().split(' ')) {
                if (const int n = child.trimmed().toInt(); n > 0)
                    todo.append({n, kind});
            }
        }
    }
    return out;
}

double treeCpuSeconds(const QMap<int, TreeProcess>& snapshot)
{
    double sum = 0;
    for (const TreeProcess& t : snapshot)
        sum += t.own + t.reaped;
    return sum;
}

void becomeSubreaper()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

double threadCpuSeconds(int pid, int tid)
{
    const QList<QByteArray> f = statFields(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    return f.size() < 15 ? 0 : (f[11].toDouble() + f[12].toDouble()) / clockTicks();
}
