// The text routines replies and lines are taken apart with. Input: the
// text, then on further lines a marker, a terminator and a field number.
#include "fuzzsupport.h"

#include "config/playlistfile.h"
#include "text/toolstd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString all = fuzz::text(data, size);
    const QStringList p = fuzz::parts(all, 4);
    const QString& line = p.at(0);
    const int index = toIntDef(p.at(2), 1) % 16;

    for (int i = -1; i <= 8; ++i) {
        GetCsvItem(line, i);
        const QString tab = GetTabItem(line, i);
        FUZZ_CHECK(!tab.contains(u'\t'));
    }
    GetCsvItem(line, index);
    GetTabItem(line, index);

    const QString between = GetStrBetween(all, p.at(1), p.at(2));
    FUZZ_CHECK(between.size() <= all.size());
    const QString after = GetStrAfter(all, p.at(1), p.at(2).left(1), QStringLiteral("\""),
                                      p.at(3));
    FUZZ_CHECK(after.size() <= all.size());
    const QString replaced = StrReplaceAll(all, p.at(1), p.at(2));
    if (!p.at(1).isEmpty())
        FUZZ_CHECK(StrReplaceAll(all, p.at(1), p.at(1)) == all);
    (void)replaced;
    HtmlDecode(all);

    const QString trimmed = trimText(all);
    FUZZ_CHECK(trimText(trimmed) == trimmed);
    if (const std::optional<int> n = parseWholeNumber(line))
        FUZZ_CHECK(parseWholeNumber(QString::number(*n)) == n && parseWholeNumberHeld(line) == n);
    // Held or not, the same texts are numbers.
    if (const std::optional<int> held = parseWholeNumberHeld(line); !held)
        FUZZ_CHECK(!parseWholeNumber(line));

    // A category name never leads a list file out of the list folder.
    const QString listPath = PlaylistFile::listPathOf(line);
    FUZZ_CHECK(listPath.startsWith(QLatin1String("etc/list/")) &&
               listPath.endsWith(QLatin1String(".lst")));
    FUZZ_CHECK(!listPath.mid(9).contains(u'/') && !listPath.mid(9).contains(u'\\'));
    return 0;
}
