#pragma once

#include "windowparts.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class QTemporaryDir;
class TfrmMain;

// Offscreen unless a display is set, user folders of the benchmark's own, and
// the engine's switches. Runs before the application object exists.
void prepareBenchEnvironment(const QTemporaryDir& home);

// A program folder in `folder` with the demo profile and etc/list, etc/channel.
void makeProgramFolder(const QTemporaryDir& folder);

// CPU seconds used so far by the process (RUSAGE_SELF) or the calling thread
// (RUSAGE_THREAD).
double cpuSeconds(int who);

// The main window started on `folder` without its start-up support routine.
std::unique_ptr<TfrmMain> startBenchWindow(const QTemporaryDir& folder);

// The CPU of a process tree, ended processes included, from /proc: `root`
// and each process below it (none of `leaveOut`'s subtrees) with its own
// time and what its reaped children left to it, which the kernel adds to
// the parent. A subreaper (becomeSubreaper) keeps orphans in the tree.
struct TreeProcess
{
    QString kind;       // the engine's --type=, or the program's name
    double own = 0;     // utime + stime
    double reaped = 0;  // cutime + cstime
};
QMap<int, TreeProcess> treeSnapshot(int root, const QList<int>& leaveOut = {});
// The sum of own + reaped over a snapshot.
double treeCpuSeconds(const QMap<int, TreeProcess>& snapshot);
// Makes the calling process the reaper of its orphaned descendants, so a
// helper whose parent ended still counts in its tree.
void becomeSubreaper();
// CPU seconds of one thread of a process (its main thread: tid == pid).
double threadCpuSeconds(int pid, int tid);
