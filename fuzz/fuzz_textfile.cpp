// List files as read from disk (raw bytes: a mark or none, any line ends),
// then the rows and channels in them, and the save of what was read.
#include "fuzzsupport.h"

#include "site/feedscan.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "text/toolstd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList lines = TextFile::decode(bytes);
    for (const QString& line : std::as_const(lines)) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        const VideoRow row = PlaylistFile::parseLine(line);
        FUZZ_CHECK(PlaylistFile::parseLine(PlaylistFile::lineOf(row)) == row);
        GetTabItem(line, 3);
    }

    // Saving what was read loses nothing: the file read back gives the same lines.
    TextFile::Encoding used;
    const QByteArray saved = TextFile::encode(lines, &used);
    FUZZ_CHECK(TextFile::decode(saved) == lines);
    if (used == TextFile::Encoding::Cp932)
        FUZZ_CHECK(!saved.startsWith("\xEF\xBB\xBF"));

    if (lines.size() <= 64)
        FeedScan::sortLines(lines);
    return 0;
}
