// The play lists' import: FreeTube's database lines and array, the
// takeout's CSV, lists of addresses, our own older CSV, and the exports read
// back.
#include "fuzzsupport.h"

#include "formats/listformats.h"
#include "site/siteaddress.h"

#include <QByteArray>

namespace {
bool oneField(const QString& s)
{
    for (const QChar ch : s) {
        if (ch.unicode() < 0x20)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ListFile file = ListFormats::read(bytes);
    if (!file.error.isEmpty()) {
        FUZZ_CHECK(file.entries.isEmpty());
        return 0;
    }
    QList<VideoRow> rows;
    for (const ListEntry& e : file.entries) {
        const VideoRow& r = e.row;
        FUZZ_CHECK(ListFormats::isVideoId(r.videoId));
        FUZZ_CHECK(oneField(r.title) && oneField(r.channelName) && oneField(r.channelId));
        for (const QChar ch : r.duration)
            FUZZ_CHECK(ch.isDigit());
        FUZZ_CHECK(!e.where.isEmpty());
        if (file.needsDetails)
            FUZZ_CHECK(r.title.isEmpty() && r.channelName.isEmpty() && r.duration.isEmpty());
        rows.append(r);
    }
    FUZZ_CHECK(ListFormats::merge({}, file.entries).fresh.size() <= file.entries.size());
    if (rows.isEmpty())
        return 0;
    const ListFile ft = ListFormats::read(ListFormats::writeFreeTube(QStringLiteral("x"), rows, 0));
    FUZZ_CHECK(ft.error.isEmpty() && ft.entries.size() == rows.size());
    const ListFile csv = ListFormats::read(ListFormats::writeCsv(rows, 0));
    FUZZ_CHECK(csv.error.isEmpty() && csv.entries.size() == rows.size());
    const SiteAddress site(QStringLiteral("www.youtube.com"), QStringLiteral("youtube.com"), QStringLiteral("api"));
    const ListFile txt = ListFormats::read(ListFormats::writeAddressList(rows, site));
    FUZZ_CHECK(txt.error.isEmpty() && txt.entries.size() == rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FUZZ_CHECK(ft.entries.at(i).row.videoId == rows.at(i).videoId);
        FUZZ_CHECK(ft.entries.at(i).row.title == rows.at(i).title);
        FUZZ_CHECK(ft.entries.at(i).row.duration == rows.at(i).duration || rows.at(i).duration == u"0");
        FUZZ_CHECK(csv.entries.at(i).row.videoId == rows.at(i).videoId);
        FUZZ_CHECK(txt.entries.at(i).row.videoId == rows.at(i).videoId);
    }
    return 0;
}
