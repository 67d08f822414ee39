// A channel feed as the update check and the feed page read it.
#include "fuzzsupport.h"

#include "site/feedscan.h"
#include "base/textfile.h"
#include "base/xmldocument.h"


namespace {

const char kShiftJisLine[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
const char kUtf8Line[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";

bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = fuzz::text(data, size);
    XmlDocument document;
    const std::optional<QString> latest = FeedScan::latestDate(document, reply);
    if (latest)
        FUZZ_CHECK(latest->size() == 10);
    FeedScan::dateOf(reply.left(64));
    if (!document.documentElement().isNull() || latest) {
        const QString name = QStringLiteral("チャンネル<&\">");
        const QString page = FeedScan::feedPage(name, document);

        // Feed text is shown, never read as markup: only the page's own
        // tags open with "<".
        int entries = 0;
        for (QDomNode n = document.documentElement().firstChild(); !n.isNull(); n = n.nextSibling())
            entries += n.nodeName() == QLatin1String("entry");
        FUZZ_CHECK(page.count(u'<') == 19 + 10 * entries);

        // The bytes say in which code page they are, and decode to the page.
        const FeedScan::EncodedPage encoded = FeedScan::encodeFeedPage(page);
        const QByteArray& bytes = encoded.bytes;
        if (TextFile::toCp932Exactly(page)) {
            FUZZ_CHECK(encoded.charset == "Shift_JIS");
            FUZZ_CHECK(TextFile::fromCp932(bytes) == page);
        } else if (!hasLoneSurrogate(page)) {
            QString declared = page;
            declared.replace(QLatin1String(kShiftJisLine), QLatin1String(kUtf8Line));
            FUZZ_CHECK(encoded.charset == "UTF-8");
            FUZZ_CHECK(QString::fromUtf8(bytes) == declared);
        }
    }
    return 0;
}
