// The import readers on files as large as an import may be (64 MiB) that
// hold millions of short lines, and on a small zip that unpacks to 64 MiB:
// the peak memory of a fresh process that reads the file and runs one
// reader, as the window's handler does (its VmHWM at the end: ru_maxrss
// would keep what the benchmark itself held when it forked), and the time.
//
//   bench_importmemory [runs]    each input and reader `runs` times (3)
#include "formats/importsummary.h"
#include "formats/channelformats.h"
#include "formats/listformats.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qsizetype kFileBytes = 64 * 1024 * 1024;

// `head`, then `line` again and again up to `size` bytes.
QByteArray repeated(const QByteArray& head, const QByteArray& line, qsizetype size)
{
    QByteArray out = head;
    out.reserve(size);
    while (out.size() + line.size() <= size)
        out += line;
    return out;
}

QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>>& members)
{
    QByteArray out(1024 * 1024, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_set_options(a, "zip:compression=deflate,zip:compression-level=9") != ARCHIVE_OK)
        qFatal("zip options: %s", archive_error_string(a));
    if (archive_write_open_memory(a, out.data(), size_t(out.size()), &used) != ARCHIVE_OK)
        qFatal("cannot make the zip: %s", archive_error_string(a));
    for (const auto& [name, data] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// In the child: what the reader made of the file, in one line.
int runReader(const QString& reader, const QString& path)
{
    QByteArray bytes;
    QString why;
    if (!ImportSummary::readFile(path, bytes, why)) {
        std::printf("0\t%s\n", why.toUtf8().constData());
        return 0;
    }
    QString said;
    if (reader == u"channels") {
        const ChannelFile f = ChannelFormats::read(bytes);
        said = !f.error.isEmpty() ? f.error
                                  : QStringLiteral("%1 channels, %2 problems %3")
                                        .arg(f.channels.size())
                                        .arg(f.problems.count)
                                        .arg(f.stopped);
    } else {
        const ListFile f = ListFormats::read(bytes);
        said = !f.error.isEmpty()
                   ? f.error
                   : QStringLiteral("%1 videos, %2 problems %3").arg(f.entries.size()).arg(f.problems.count).arg(f.stopped);
    }
    long hwm = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    std::printf("%ld\t%s\n", hwm, said.simplified().toUtf8().constData());
    return 0;
}

struct Run
{
    double seconds = 0;
    long maxRssKiB = 0;
    std::string said;
};

Run runChild(const char* self, const QString& reader, const QString& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("no pipe");
    timespec start{}, end{};
    std::fflush(stdout);
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const QByteArray r = reader.toUtf8(), p = path.toLocal8Bit();
        execl(self, self, "--child", r.constData(), p.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Run run;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        run.said.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    while (!run.said.empty() && run.said.back() == '\n')
        run.said.pop_back();
    const size_t tab = run.said.find('\t');
    if (tab != std::string::npos) {
        run.maxRssKiB = std::atol(run.said.substr(0, tab).c_str());
        run.said.erase(0, tab + 1);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.said = "FAILED (status " + std::to_string(status) + ")";
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runReader(QString::fromUtf8(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    struct Input
    {
        const char* name;
        QString file;
        QList<const char*> readers;
    };
    const QByteArray header = "チャンネル ID,チャンネルの URL,チャンネルのタイトル\n";
    const QList<Input> inputs = {
        {"tiny CSV (the process alone)", dir.filePath(QStringLiteral("tiny.csv")), {"channels"}},
        {"64 MiB CSV, takeout header, short rows", dir.filePath(QStringLiteral("short.csv")), {"channels", "lists"}},
        {"64 MiB CSV, a channel on every row", dir.filePath(QStringLiteral("channels.csv")), {"channels"}},
        {"64 MiB CSV, one name of 64 MiB", dir.filePath(QStringLiteral("long.csv")), {"channels"}},
        {"64 MiB JSON lines (.db), short objects", dir.filePath(QStringLiteral("short.db")), {"channels", "lists"}},
        {"64 MiB JSON lines, a channel on every line", dir.filePath(QStringLiteral("channels.db")), {"channels"}},
        {"64 MiB JSON array, short items", dir.filePath(QStringLiteral("array.json")), {"channels", "lists"}},
        {"JSON array of 285,000 objects (at the limit)", dir.filePath(QStringLiteral("limit.json")), {"channels"}},
        {"64 MiB NewPipe JSON, one name of 64 MiB", dir.filePath(QStringLiteral("long.json")), {"channels"}},
        {"64 MiB NewPipe JSON, 63 names of 1 MiB", dir.filePath(QStringLiteral("names.json")), {"channels"}},
        {"64 MiB plain text, short lines", dir.filePath(QStringLiteral("short.txt")), {"channels", "lists"}},
        {"65 KB zip, two deflated 32 MiB members", dir.filePath(QStringLiteral("bomb.zip")), {"channels"}},
        {"64 MiB OPML, a channel on every line", dir.filePath(QStringLiteral("channels.opml")), {"channels"}},
        {"64 MiB OPML, elements of no channel", dir.filePath(QStringLiteral("other.opml")), {"channels"}},
    };
    writeFile(inputs[0].file, header + "UCaaaaaaaaaaaaaaaaaaaaaa,,A\n");
    writeFile(inputs[1].file, repeated(header, "a,b,c\n", kFileBytes));
    writeFile(inputs[2].file, repeated(header, "UCaaaaaaaaaaaaaaaaaaaaaa,,A\n", kFileBytes));
    writeFile(inputs[3].file, repeated(header + "UCaaaaaaaaaaaaaaaaaaaaaa,,\"", "x", kFileBytes - 2) + "\"\n");
    writeFile(inputs[4].file, repeated({}, "{\"a\":1}\n", kFileBytes));
    writeFile(inputs[5].file,
              repeated({}, "{\"channelId\":\"UCaaaaaaaaaaaaaaaaaaaaaa\",\"channelName\":\"A\"}\n", kFileBytes));
    writeFile(inputs[6].file, repeated("[{}", ",{}", kFileBytes - 1) + ']');
    writeFile(inputs[7].file, "[" + QByteArray("{\"snippet\":1},").repeated(284999) + "{\"snippet\":1}]");
    writeFile(inputs[8].file, repeated("{\"app_version\":\"0.24.1\",\"subscriptions\":[{\"service_id\":0,\"url\":"
                                       "\"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\",\"name\":\"",
                                       "x", kFileBytes - 4) +
                                  "\"}]}");
    const QByteArray entry = "{\"service_id\":0,\"url\":\"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\","
                             "\"name\":\"" +
                             QByteArray(1024 * 1024 - 100, 'x') + "\"}";
    QByteArray names = "{\"app_version\":\"0.24.1\",\"subscriptions\":[" + entry;
    for (int i = 1; i < 63; ++i)
        names += "," + entry;
    writeFile(inputs[9].file, names + "]}");
    writeFile(inputs[10].file, repeated({}, "abc\n", kFileBytes));
    const QByteArray member = repeated(header, "a\n", 32 * 1024 * 1024);
    writeFile(inputs[11].file, zipOf({{"Takeout/a.csv", member}, {"Takeout/b.csv", member}}));
    writeFile(inputs[12].file, repeated("<opml><body>\n",
                                        "<outline xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id="
                                        "UCaaaaaaaaaaaaaaaaaaaaaa\"/>\n",
                                        kFileBytes - 15) +
                                   "</body></opml>");
    writeFile(inputs[13].file, repeated("<opml><body>\n", "<x/>", kFileBytes - 15) + "</body></opml>");

    std::printf("zip: %lld bytes\n", static_cast<long long>(QFile(inputs[11].file).size()));
    std::printf("%-42s %-9s %10s %9s  %s\n", "input", "reader", "peak MiB", "time s", "result");
    for (const Input& in : inputs) {
        for (const char* reader : in.readers) {
            QList<Run> all;
            for (int i = 0; i < runs; ++i)
                all.append(runChild(argv[0], QString::fromUtf8(reader), in.file));
            std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
            long peak = 0;
            for (const Run& r : all)
                peak = std::max(peak, r.maxRssKiB);
            const Run& median = all.at(all.size() / 2);
            std::printf("%-42s %-9s %10.1f %9.3f  %s\n", in.name, reader, double(peak) / 1024.0, median.seconds,
                        median.said.c_str());
        }
    }
    return 0;
}
