#pragma once

#include "windowparts.h"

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
