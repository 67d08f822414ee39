#include "app/mainwindow.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "platform/messages.h"
#include "playlist/playlistfile.h"
#include "savedlists.h"
#include "smallfs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <map>
#include <string_view>

using namespace Qt::StringLiterals;

static_assert(std::string_view(SavedLists::kChannelListPath) == std::string_view(kChannelListPath));

// The window's saves on a full disk: the play list and the category list are
// reported by the handler's error box naming the file, the favourite list is
// kept without a word; every old file stays as it was.
class TestDataSafetyWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void saveOnAFullDisk_data();
    void saveOnAFullDisk();

private:
    enum Action { MoveRowDown, AddCategory, DeleteChannel };

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    SmallFs m_fs;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmFevChannel> m_fav;
    QString m_savedCwd;
};

void TestDataSafetyWindow::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request& r) {
        return r.kind == Messages::Kind::Input ? Messages::Reply{true, u"料理"_s}
                                               : Messages::Reply{};
    });
}

void TestDataSafetyWindow::cleanup()
{
    if (m_main)
        m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    QDir::setCurrent(m_savedCwd);
    m_fs.unmount();
    m_folder.reset();
}

void TestDataSafetyWindow::saveOnAFullDisk_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reported");
    QTest::newRow("row moved down")
        << int(MoveRowDown) << PlaylistFile::listPathOf(SavedLists::category()) << true;
    QTest::newRow("category added")
        << int(AddCategory) << QString::fromLatin1(kCategoryListPath) << true;
    QTest::newRow("channel deleted")
        << int(DeleteChannel) << QString::fromLatin1(kChannelListPath) << false;
}

void TestDataSafetyWindow::saveOnAFullDisk()
{
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(bool, reported);

    // The program's etc folder on a small file system of its own.
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    const QString etc = m_folder->file(u"etc"_s);
    std::map<QString, QByteArray> given;
    for (const QString& name : QDir(etc).entryList(QDir::Files))
        given[name] = m_folder->read(u"etc/"_s + name);
    const QString problem = m_fs.mount(etc, 2 * 1024 * 1024);
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    for (const auto& [name, bytes] : given) {
        QFile f(etc + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    QVERIFY(QDir(etc).mkpath(u"list"_s) && QDir(etc).mkpath(u"channel"_s));
    const SavedLists::Content content = SavedLists::content(false, false);
    SavedLists::save(m_folder->path(), content);

    m_main = startWindow(*m_folder);
    m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
    m_main->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    QCOMPARE(control<QComboBox>(*m_main, "cboCate")->currentText(), SavedLists::category());
    QVERIFY(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItemCount() > 0 && m_fav->lvItiran->topLevelItemCount() > 0);

    const QByteArray before = m_folder->read(file);
    const QString filled = m_fs.fill(etc + u"/filler"_s, 0);
    QVERIFY2(filled.isEmpty(), qPrintable(filled));
    Messages::clearHistory();

    switch (action) {
    case MoveRowDown:
        control<QTreeWidget>(*m_main, "lvItiran")->setCurrentItem(control<QTreeWidget>(*m_main, "lvItiran")->topLevelItem(0));
        control<QTreeWidget>(*m_main, "lvItiran")->topLevelItem(0)->setSelected(true);
        control<QPushButton>(*m_main, "bDown")->click();
        break;
    case AddCategory:
        control<QPushButton>(*m_main, "bCateAdd")->click();
        break;
    case DeleteChannel:
        m_fav->bChDel->click();
        QCOMPARE(m_fav->lvItiran->topLevelItemCount(),
                 content.channels.size() - 1); // gone from the window only
        break;
    }

    QList<Messages::Request> notices;
    for (const Messages::Request& r : Messages::history()) {
        if (r.kind == Messages::Kind::Notice)
            notices.append(r);
    }
    QCOMPARE(notices.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(notices[0].icon, Messages::Icon::Error);
        QVERIFY2(notices[0].text.contains(file), qPrintable(notices[0].text));
    }
    QCOMPARE(m_folder->read(file), before);
    QStringList files;
    for (const char* folder : {"etc/list", "etc/channel"}) {
        for (const QString& name :
             QDir(m_folder->file(QLatin1String(folder))).entryList(QDir::Files | QDir::Hidden))
            files.append(QLatin1String(folder) + u'/' + name);
    }
    QStringList lists{QString::fromLatin1(kCategoryListPath),
                      PlaylistFile::listPathOf(SavedLists::category()),
                      QString::fromLatin1(kChannelListPath)};
    files.sort();
    lists.sort();
    QCOMPARE(files, lists);
}

int main(int argc, char** argv)
{
    enterPrivateMountNamespace(argv);
    prepareGuiTestEnvironment();
    QApplication app(argc, argv);
    TestDataSafetyWindow test;
    return runGuiTest(argc, argv, &test);
}

#include "tst_datasafety_window.moc"
