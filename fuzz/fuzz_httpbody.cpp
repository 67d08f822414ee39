// A reply body turned into text: the Content-Type line, a line feed, then
// the body's bytes (the charset may also come from an XML declaration).
#include "fuzzsupport.h"

#include "base/httpclient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const QString text = HttpClient::decodeBody(body, contentType);
    // Without a known charset every byte is one character.
    if (!contentType.contains('=') && !contentType.toLower().contains("xml"))
        FUZZ_CHECK(text == QString::fromLatin1(body));
    return 0;
}
