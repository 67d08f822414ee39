#include "base/startuptrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The starter's moment, or a negative value when no trace was asked for.
double origin()
{
    static const double value = [] {
        const char* text = std::getenv("POCOPLAY_STARTUP_TRACE");
        if (!text || !*text)
            return -1.0;
        char* end = nullptr;
        const double ms = std::strtod(text, &end);
        return end && *end == '\0' && ms >= 0 ? ms : -1.0;
    }();
    return value;
}

} // namespace

namespace StartupTrace {

bool enabled()
{
    return origin() >= 0;
}

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void mark(const char* step)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "startup-trace: %s %.1f\n", step, monotonicMs() - origin());
    std::fflush(stderr);
}

} // namespace StartupTrace
