// The videos reply scan and the duration conversion.
#include "fuzzsupport.h"

#include "config/playlistfile.h"
#include "site/videodetails.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = fuzz::text(data, size);
    const VideoDetails details = VideoDetailsScan::scanReply(reply);
    for (const QChar c : details.duration)
        FUZZ_CHECK(c.isDigit());
    const QString seconds = VideoDetailsScan::durationSeconds(reply.left(64));
    for (const QChar c : seconds)
        FUZZ_CHECK(c >= u'0' && c <= u'9');
    // However long the text, a length the slot can count.
    FUZZ_CHECK(seconds.size() <= 10 && seconds.toLongLong() <= kLongestLength);

    // What the add stores must come back as the same row once the list is
    // read again, unless a field holds the row's own separators.
    const VideoRow row{details.title, details.videoId, details.channelTitle, details.channelId,
                       details.duration};
    const QString line = PlaylistFile::lineOf(row);
    bool separable = true;
    for (const QString* f : {&row.title, &row.videoId, &row.channelName, &row.channelId})
        separable = separable && !f->contains(u'\t') && !f->contains(u'\r') && !f->contains(u'\n');
    if (separable)
        FUZZ_CHECK(PlaylistFile::parseLine(line) == row);
    return 0;
}
