#include "app/mainwindow.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "playlist/playlistarea.h"
#include "config/playlistfile.h"
#include "savedlists.h"
#include "smallfs.h"

#include <QAction>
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

// The window's saves on a full disk: each is reported by one error box naming
// the file, every old file stays as it was, and the favourite window shows
// what its file holds.
class TestDataSafetyWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void saveOnAFullDisk_data();
    void saveOnAFullDisk();
    void favouriteSaveOnAFullDisk_data();
    void favouriteSaveOnAFullDisk();
    void deletionAgainAfterAFailedSave();

private:
    enum Action { MoveRowDown, AddCategory, DeleteCategory, ImportList };
    enum FavouriteAction {
        ImportChannel,
        RegisterChannel,
        DeleteChannel,
        CheckUpdates,
        EndProgram
    };

    // The program's etc folder on a small file system of its own, the lists
    // saved in it and both windows started on them. Empty when done, else
    // why the file system could not be made.
    QString startOnSmallDisk();
    void runFavouriteAction(FavouriteAction action);
    QStringList favouriteRows() const;
    QList<Messages::Request> notices() const;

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
    m_site->clearBehaviours();
    QDir::setCurrent(m_savedCwd);
    m_fs.unmount();
    m_folder.reset();
}

QString TestDataSafetyWindow::startOnSmallDisk()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    const QString etc = m_folder->file(u"etc"_s);
    std::map<QString, QByteArray> given;
    for (const QString& name : QDir(etc).entryList(QDir::Files))
        given[name] = m_folder->read(u"etc/"_s + name);
    const QString problem = m_fs.mount(etc, 2 * 1024 * 1024);
    if (!problem.isEmpty())
        return problem;
    for (const auto& [name, bytes] : given) {
        QFile f(etc + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot copy %s", qPrintable(name));
    }
    if (!QDir(etc).mkpath(u"list"_s) || !QDir(etc).mkpath(u"channel"_s))
        qFatal("cannot make the list folders");
    SavedLists::save(m_folder->path(), SavedLists::content(false, false));

    m_main = startWindow(*m_folder);
    m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
    m_main->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    return {};
}

QList<Messages::Request> TestDataSafetyWindow::notices() const
{
    QList<Messages::Request> found;
    for (const Messages::Request& r : Messages::history()) {
        if (r.kind == Messages::Kind::Notice)
            found.append(r);
    }
    return found;
}

// The favourite rows as lines of channel.lst, sorted.
QStringList TestDataSafetyWindow::favouriteRows() const
{
    QStringList rows;
    for (int i = 0; i < m_fav->lvItiran->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_fav->lvItiran->topLevelItem(i);
        rows.append(row->text(0) + u'\t' + row->text(1) + u'\t' + row->text(2));
    }
    rows.sort();
    return rows;
}

void TestDataSafetyWindow::saveOnAFullDisk_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("category"); // shown before and after
    const QString music = SavedLists::category();
    QTest::newRow("row moved down") << int(MoveRowDown) << PlaylistFile::listPathOf(music) << music;
    QTest::newRow("category added") << int(AddCategory) << QString::fromLatin1(kCategoryListPath) << music;
    // One without a list file, so the deletion frees no room for
    // category.lst: the category stays, in the file and in the box.
    QTest::newRow("category deleted") << int(DeleteCategory) << QString::fromLatin1(kCategoryListPath)
                                      << u"ゲーム実況"_s;
    QTest::newRow("list imported") << int(ImportList) << PlaylistFile::listPathOf(music) << music;
}

void TestDataSafetyWindow::saveOnAFullDisk()
{
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, category);

    if (const QString problem = startOnSmallDisk(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString etc = m_folder->file(u"etc"_s);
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
    case DeleteCategory: {
        auto* categories = control<QComboBox>(*m_main, "cboCate");
        categories->setCurrentIndex(categories->findText(category));
        m_main->playlist().Read_MovieList();
        control<QPushButton>(*m_main, "bCateDel")->click();
        break;
    }
    case ImportList: {
        const QString path = m_folder->file(u"import.db"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"playlistName":"新しい","videos":[{"videoId":"fsNewVideo1","title":"新しい動画",)"
                R"("author":"誰か","authorId":"UCzzzzzzzzzzzzzzzzzzzzzz","lengthSeconds":61}]})"
                "\n");
        f.close();
        m_main->playlist().openFileHook = [path](const FileOffer&) { return path; };
        control<QTreeWidget>(*m_main, "lvItiran")->findChild<QAction*>(u"actListImport"_s)->trigger();
        break;
    }
    }

    const QList<Messages::Request> shown = notices();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Messages::Icon::Error);
    QVERIFY2(shown[0].text.contains(file), qPrintable(shown[0].text));
    QCOMPARE(m_folder->read(file), before);
    // The category box names what category.lst holds, and shows the same one.
    const auto* categories = control<QComboBox>(*m_main, "cboCate");
    QStringList names;
    for (int i = 0; i < categories->count(); ++i)
        names << categories->itemText(i);
    QCOMPARE(names, TextFile::readLines(m_folder->file(QString::fromLatin1(kCategoryListPath))));
    QCOMPARE(categories->currentText(), category);
    if (action == ImportList) {
        // The view shows what the file holds, and the summary adds nothing.
        QVERIFY2(shown[0].text.contains(u"\r0 件を追加しました."_s), qPrintable(shown[0].text));
        QCOMPARE(m_main->playlist().rowCount(), TextFile::readLines(m_folder->file(file)).size());
    }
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

namespace {
const QString kNewChannel = u"UCzzzzzzzzzzzzzzzzzzzzzz"_s;
const QString kFeedDate = u"2030/01/02"_s;
} // namespace

void TestDataSafetyWindow::runFavouriteAction(FavouriteAction action)
{
    switch (action) {
    case ImportChannel: {
        const QString path = m_folder->file(u"import.opml"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<opml><body><outline text=\"新しい\" "
                "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
                kNewChannel.toLatin1() + "\"/></body></opml>");
        f.close();
        m_fav->openFileHook = [path](const FileOffer&) { return path; };
        m_fav->actImport->trigger();
        break;
    }
    case RegisterChannel:
        guarded([&] { m_fav->offerChannelRegistration(u"新しい"_s, kNewChannel); });
        break;
    case DeleteChannel:
        QVERIFY(m_fav->lvItiran->selectedItems().size() == 1);
        m_fav->bChDel->click();
        break;
    case CheckUpdates:
        m_fav->bChRefresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
        break;
    case EndProgram:
        m_fav->addChannel(kFeedDate, u"新しい"_s, kNewChannel);
        m_fav->FormDestroy();
        break;
    }
}

void TestDataSafetyWindow::favouriteSaveOnAFullDisk_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("import") << int(ImportChannel);
    QTest::newRow("registration") << int(RegisterChannel);
    QTest::newRow("deletion") << int(DeleteChannel);
    QTest::newRow("update check") << int(CheckUpdates);
    QTest::newRow("end of the program") << int(EndProgram);
}

void TestDataSafetyWindow::favouriteSaveOnAFullDisk()
{
    QFETCH(int, action);
    if (const QString problem = startOnSmallDisk(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    // Every feed has a later upload than any row holds.
    FakeBehaviour later;
    later.body = "<feed><entry><published>2030-01-02T00:00:00+00:00</published></entry></feed>";
    m_site->setBehaviour(u"/feeds/videos.xml"_s, later);
    const QString path = QString::fromLatin1(kChannelListPath);
    auto fileRows = [&] {
        QStringList lines = TextFile::readLines(m_folder->file(path));
        lines.sort();
        return lines;
    };
    const QStringList given = fileRows();
    const QByteArray before = m_folder->read(path);
    const QString filler = m_folder->file(u"etc/filler"_s);
    const QString filled = m_fs.fill(filler, 0);
    QVERIFY2(filled.isEmpty(), qPrintable(filled));
    Messages::clearHistory();

    runFavouriteAction(FavouriteAction(action));
    QList<Messages::Request> shown = notices();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Messages::Icon::Error);
    QVERIFY2(shown[0].text.startsWith(u"ファイル %1 に保存できません: "_s.arg(path)),
             qPrintable(shown[0].text));
    if (action == ImportChannel)
        QVERIFY2(shown[0].text.contains(u"\r0 件を追加しました."_s), qPrintable(shown[0].text));
    QCOMPARE(m_folder->read(path), before);
    QCOMPARE(favouriteRows(), given);

    // With room again the same step is saved.
    QVERIFY(QFile::remove(filler));
    Messages::clearHistory();
    runFavouriteAction(FavouriteAction(action));
    for (const Messages::Request& r : notices())
        QVERIFY2(r.icon != Messages::Icon::Error, qPrintable(r.text));
    const QStringList saved = fileRows();
    QCOMPARE(favouriteRows(), saved);
    switch (FavouriteAction(action)) {
    case ImportChannel:
    case RegisterChannel:
    case EndProgram:
        QCOMPARE(saved.size(), given.size() + 1);
        QVERIFY(saved.filter(u'\t' + kNewChannel).size() == 1);
        break;
    case DeleteChannel:
        QCOMPARE(saved.size(), given.size() - 1);
        break;
    case CheckUpdates:
        QCOMPARE(saved.filter(kFeedDate).size(), given.size());
        break;
    }
}

// A deletion the full disk refused brings the rows back with the same one
// chosen: the same click again, once there is room, deletes that channel
// and no other.
void TestDataSafetyWindow::deletionAgainAfterAFailedSave()
{
    if (const QString problem = startOnSmallDisk(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    QTreeWidget* list = m_fav->lvItiran;
    QVERIFY(list->topLevelItemCount() >= 3);
    QTreeWidgetItem* chosen = list->topLevelItem(list->topLevelItemCount() - 2);
    const QString chosenId = chosen->text(2);
    list->clearSelection();
    list->setCurrentItem(chosen);
    chosen->setSelected(true);
    const QStringList given = favouriteRows();
    const QString filler = m_folder->file(u"etc/filler"_s);
    const QString filled = m_fs.fill(filler, 0);
    QVERIFY2(filled.isEmpty(), qPrintable(filled));
    Messages::clearHistory();

    m_fav->bChDel->click();
    QCOMPARE(notices().size(), 1);
    QCOMPARE(favouriteRows(), given);
    QStringList selected;
    for (const QTreeWidgetItem* row : list->selectedItems())
        selected.append(row->text(2));
    QCOMPARE(selected, QStringList{chosenId});

    QVERIFY(QFile::remove(filler));
    m_fav->bChDel->click();
    QStringList expected;
    for (const QString& row : given) {
        if (!row.endsWith(u'\t' + chosenId))
            expected.append(row);
    }
    QCOMPARE(favouriteRows(), expected);
    QStringList saved = TextFile::readLines(m_folder->file(QString::fromLatin1(kChannelListPath)));
    saved.sort();
    QCOMPARE(saved, expected);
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
