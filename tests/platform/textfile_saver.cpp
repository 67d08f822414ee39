// Test child: saves content A and content B in turn to one file until killed.
#include "platform/textfile.h"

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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QCoreApplication::arguments().value(1);
    const QStringList a = contentOf(QStringLiteral("A"));
    const QStringList b = contentOf(QStringLiteral("B"));
    TextFile::writeLines(path, a);
    std::puts("ready");
    std::fflush(stdout);
    for (bool useA = false;; useA = !useA)
        TextFile::writeLines(path, useA ? a : b);
}
