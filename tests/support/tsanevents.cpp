// Built into the tests only under ThreadSanitizer. Debian's Qt and GLib are
// not built with it, so the sanitizer never sees their locks: the one that
// hands a posted event from the thread that posts it to the thread that
// delivers it above all, without which every queued call across threads
// reads as a race on what the call carries. Two hand-overs are told to it
// here as the order they really give:
// - Qt makes each event it posts (a queued call, a queued signal, a deferred
//   delete) with operator new once the poster has written all the event
//   carries, and calls the notify hook before delivering it: a release on
//   the new event's address at the one, an acquire on it at the other;
// - a thread that finds one of their locks taken sleeps on a futex until the
//   holder wakes it: a release before each wake, an acquire after each wait.
// Qt and GLib reach operator new and syscall() through the dynamic linker,
// so the definitions in the program stand in for the sanitizer's and libc's,
// which they then call.
#include <QtCore/qnamespace.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <link.h>
#include <linux/futex.h>
#include <sys/syscall.h>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

namespace {

template <typename F>
F nextDefinition(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f)
        __builtin_trap();
    return reinterpret_cast<F>(f);
}

// Where libQt6Core's code lies, once it is known; until then no allocation
// is told.
std::uintptr_t qtCodeBegin = 0;
std::uintptr_t qtCodeEnd = 0;

int findQtCore(dl_phdr_info* info, size_t, void*)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libQt6Core.so"))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X)) {
            qtCodeBegin = info->dlpi_addr + h.p_vaddr;
            qtCodeEnd = qtCodeBegin + h.p_memsz;
        }
    }
    return 1;
}

bool beforeDelivery(void** data)
{
    __tsan_acquire(data[1]); // the event
    return false;            // which goes on to its receiver
}

const bool registered = [] {
    dl_iterate_phdr(findQtCore, nullptr);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);
}();

} // namespace

void* operator new(std::size_t size)
{
    using New = void* (*)(std::size_t);
    static const New real = nextDefinition<New>("_Znwm");
    void* p = real(size);
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    if (caller >= qtCodeBegin && caller < qtCodeEnd)
        __tsan_release(p);
    return p;
}

extern "C" long syscall(long number, ...)
{
    using Syscall = long (*)(long, ...);
    static const Syscall real = nextDefinition<Syscall>("syscall");
    // As libc's own: six word-sized arguments, whatever the call takes.
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a)
        v = va_arg(ap, long);
    va_end(ap);
    if (number != SYS_futex)
        return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    void* word = reinterpret_cast<void*>(a[0]);
    const long op = a[1] & FUTEX_CMD_MASK;
    if (op == FUTEX_WAKE || op == FUTEX_WAKE_BITSET || op == FUTEX_WAKE_OP || op == FUTEX_REQUEUE ||
        op == FUTEX_CMP_REQUEUE)
        __tsan_release(word);
    const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET)
        __tsan_acquire(word);
    return result;
}
