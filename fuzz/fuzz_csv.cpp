// The CSV reader: a record written back by our writer reads as it was; the
// bytes read as bytes give the records the decoded text gives.
#include "fuzzsupport.h"

#include "base/csvreader.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    const QList<Csv::Record> records = Csv::parse(text);
    int line = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Csv::Record& r = records.at(i);
        FUZZ_CHECK(r.line > line);
        line = r.line;
        FUZZ_CHECK(!r.fields.isEmpty());
        // Only the last record can run to the end of the text.
        FUZZ_CHECK(r.openQuote == 0 || (i == records.size() - 1 && r.openQuote >= r.line));
        const QList<Csv::Record> back = Csv::parse(Csv::line(r.fields) + QStringLiteral("\r\n"));
        FUZZ_CHECK(back.size() == 1);
        FUZZ_CHECK(back.first().fields == r.fields);
        FUZZ_CHECK(back.first().openQuote == 0);
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && data[0] != 0x01 && bytes.isValidUtf8()) {
        Csv::Reader reader(bytes, [](QByteArrayView part) { return QString::fromUtf8(part); });
        qsizetype n = 0;
        for (Csv::Record r; reader.next(r); ++n) {
            FUZZ_CHECK(n < records.size());
            FUZZ_CHECK(r.line == records.at(n).line && r.fields == records.at(n).fields &&
                       r.openQuote == records.at(n).openQuote);
        }
        FUZZ_CHECK(n == records.size());
    }
    return 0;
}
