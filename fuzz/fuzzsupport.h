#pragma once
// Shared by the fuzz targets: how the raw input becomes the text a reader
// sees, and the check that stops a run on a broken rule.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A first byte of 0x01 means raw UTF-16 LE code units follow (lone
// surrogates included, as a file read as UTF-16 can give); otherwise the
// input is UTF-8, so the seeds stay readable text.
inline QString text(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 0x01) {
        QString s;
        s.reserve(static_cast<qsizetype>((size - 1) / 2));
        for (std::size_t i = 1; i + 1 < size; i += 2)
            s.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
        return s;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The text cut at line feeds into at least `count` parts (missing ones empty).
inline QStringList parts(const QString& all, int count)
{
    QStringList p = all.split(u'\n');
    while (p.size() < count)
        p.append(QString());
    return p;
}

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "rule broken: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzz::fail(#condition, __FILE__, __LINE__);                                            \
    } while (0)
