// The CSV reader: a record written back by our writer reads as it was.
#include "fuzzsupport.h"

#include "platform/csvreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    const QList<Csv::Record> records = Csv::parse(text);
    int line = 0;
    for (const Csv::Record& r : records) {
        FUZZ_CHECK(r.line > line);
        line = r.line;
        FUZZ_CHECK(!r.fields.isEmpty());
        const QList<Csv::Record> back = Csv::parse(Csv::line(r.fields) + QStringLiteral("\r\n"));
        FUZZ_CHECK(back.size() == 1);
        FUZZ_CHECK(back.first().fields == r.fields);
    }
    return 0;
}
