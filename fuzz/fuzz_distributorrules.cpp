// The maker's replies: the advertisement's header lines and the update
// list, and the first-run mark as stored.
#include "fuzzsupport.h"

#include "rules/distributorrules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> headerLines = bytes.split('\n');
    for (QByteArray& line : headerLines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QString extension = DistributorRules::adExtension(headerLines);
    // Only a known picture kind becomes part of a file name.
    if (DistributorRules::isPictureKind(extension)) {
        FUZZ_CHECK(!extension.isEmpty() && !extension.contains(u'/') && !extension.contains(u'\\') &&
                   !extension.contains(u'.') && !extension.contains(QChar(0)));
    }

    const QString text = fuzz::text(data, size);
    DistributorRules::newestVersion(text);
    DistributorRules::isLaterRun(text);
    return 0;
}
