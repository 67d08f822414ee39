// Test child: saves two contents in turn until killed.
//   textfile_saver FILE                     content A and content B to one file
//   textfile_saver --lists FOLDER cp932|wide
//       the program's play list, category list and channel list under FOLDER,
//       the new and the old content in turn (the caller has saved the old one)
#include "../../datasafety/savedlists.h"
#include "base/apperror.h"
#include "base/textfile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

QStringList contentOf(const QString& tag)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(QStringLiteral("%1\t動画タイトル %2\tvideoid%2\tチャンネル\tUCchannel\t%2")
                         .arg(tag)
                         .arg(i));
    return lines;
}

void signalReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

[[noreturn]] void saveListsUntilKilled(const QString& folder, bool wide)
{
    const SavedLists::Content oldContent = SavedLists::content(false, wide);
    const SavedLists::Content newContent = SavedLists::content(true, wide);
    signalReady();
    for (bool useNew = true;; useNew = !useNew)
        SavedLists::save(folder, useNew ? newContent : oldContent);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.value(1) == QLatin1String("--lists"))
            saveListsUntilKilled(args.value(2), args.value(3) == QLatin1String("wide"));
        const QString path = args.value(1);
        const QStringList a = contentOf(QStringLiteral("A"));
        const QStringList b = contentOf(QStringLiteral("B"));
        TextFile::writeLines(path, a);
        signalReady();
        for (bool useA = false;; useA = !useA)
            TextFile::writeLines(path, useA ? a : b);
    } catch (const AppError& e) {
        // A save that fails is a finding of its own; say which and why.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
