// Channels and play lists in and out through the two lists' context menus.
#include "peers.h"
#include "app/mainwindow.h"
#include "fakesite.h"
#include "formats/channelformats.h"
#include "favourites/fevchannel.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "formats/listformats.h"
#include "config/playlistfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
const QString A = u"UCaaaaaaaaaaaaaaaaaaaaaa"_s;
const QString B = u"UCbbbbbbbbbbbbbbbbbbbbbb"_s;
const QString C = u"UCcccccccccccccccccccccc"_s;
const QString D = u"UCdddddddddddddddddddddd"_s;

QString channelFixture(const QString& name)
{
    return QStringLiteral(CHANNEL_FIXTURES) + u'/' + name;
}

QString listFixture(const QString& name)
{
    return QStringLiteral(LIST_FIXTURES) + u'/' + name;
}

QStringList texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions) {
        if (!a->isSeparator())
            out << a->text();
    }
    return out;
}

// One of the play list's menu entries, by its name.
QAction* listAction(const QWidget& window, const char* name)
{
    QAction* a = control<QTreeWidget>(window, "lvItiran")->findChild<QAction*>(QLatin1String(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// A named pipe nothing writes to: an import that opened it as a file would
// wait there for good.
QString pipeAt(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// A list file row as the catalog's video gives it.
QString rowOf(const QString& videoId)
{
    for (const FakeVideo& v : FakeSite::catalogVideos()) {
        if (v.id == videoId)
            return QStringList{v.title, v.id, v.channelTitle, v.channelId, QString::number(v.seconds)}.join(u'\t');
    }
    return u"<not in the catalog>"_s;
}
} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void channelMenu();
    void importChannels_data();
    void importChannels();
    void unreadableChannelFileChangesNothing();
    void exportChannels_data();
    void exportChannels();

    void playlistMenuLocksWithPlayback();
    void importFreeTubeList();
    void importSeveralListsIntoTheirCategories();
    void severalListsStopWhereAFileCannotBeWritten();
    void aListSharingTheShownFileIsShown();
    void aCategoryNotMadeKeepsNoRows();
    void aNewCategoryWhoseFileHoldsItsRowsIsMade();
    void importListFiles_data();
    void importListFiles();
    void addressListsAskFiftyAtATime();
    void importTakeoutList();
    void listImportsNeedAKeyForTheSite();
    void unreadableListFileChangesNothing();
    void addSitePlaylist_data();
    void addSitePlaylist();
    void sitePlaylistRefusedLaterKeepsWhatCameBefore();
    void exportCategory_data();
    void exportCategory();

    void dialogsOpenInTheUsualFolder_data();
    void dialogsOpenInTheUsualFolder();
    void dialogsOpenInTheFolderLastUsed_data();
    void dialogsOpenInTheFolderLastUsed();
    void exportsSuggestANameAndTheLastFormat();

private:
    enum class Dialog { ListImport, ListExport, ChannelImport, ChannelExport };
    void start();
    // Something for every dialog to work on: a row, a channel.
    void startWithRowsAndChannels();
    // The user's documents and downloads folders, as the desktop names them.
    void setUserFolders(const QString& documents, const QString& downloads) const;
    // What the dialog was opened with; `answer` is what the user picks.
    FileOffer offerOf(Dialog dialog, const QString& answer);
    QString configIni() const { return QString::fromLatin1(m_folder->read(u"etc/config.ini"_s)); }
    void writeChannels(const QStringList& lines) const;
    QStringList channelLines() const;
    QStringList listLines() const;
    QString lastNotice() const;

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmFevChannel> m_fav;
    QList<Messages::Reply> m_answers;
    QString m_savedCwd;
    QTemporaryDir m_user; // stands for the user's own folders
};

void TestTransfer::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{false, {}} : m_answers.takeFirst();
    });
}

void TestTransfer::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_answers.clear();
}

void TestTransfer::cleanup()
{
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + u"/user-dirs.dirs"_s);
    if (m_main)
        m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestTransfer::start()
{
    m_main = startWindow(*m_folder);
    m_fav = std::make_unique<TfrmFevChannel>(m_main->context(), m_main->navigator());
    m_main->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    m_site->clearRequests();
}

void TestTransfer::writeChannels(const QStringList& lines) const
{
    QDir(m_folder->path()).mkpath(u"etc/channel"_s);
    TextFile::writeLines(m_folder->file(u"etc/channel/channel.lst"_s), lines);
}

QStringList TestTransfer::channelLines() const
{
    return TextFile::readLines(m_folder->file(u"etc/channel/channel.lst"_s));
}

QStringList TestTransfer::listLines() const
{
    const QString path = m_folder->file(PlaylistFile::listPathOf(u"未分類"_s));
    return QFileInfo::exists(path) ? TextFile::readLines(path) : QStringList{u"<no file>"_s};
}

QString TestTransfer::lastNotice() const
{
    const QList<Messages::Request> shown = Messages::history();
    return shown.isEmpty() ? QString() : shown.last().text;
}

void TestTransfer::channelMenu()
{
    start();
    QCOMPARE(m_fav->lvItiran->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(texts(m_fav->lvItiran->actions()), (QStringList{u"インポート…"_s, u"エクスポート…"_s}));
    // The menu stays shut while the update check walks the rows.
    bool enabledInside = true;
    QTimer::singleShot(0, this, [&] { enabledInside = m_fav->actImport->isEnabled() || m_fav->actExport->isEnabled(); });
    m_fav->bChRefreshClick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fav->updateCheckBusy(), 120000);
    QVERIFY(!enabledInside);
    QVERIFY(m_fav->actImport->isEnabled() && m_fav->actExport->isEnabled());
}

void TestTransfer::importChannels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("added"); // lines of channel.lst after the one there
    QTest::addColumn<QString>("summary");
    QTest::newRow("takeout zip") << "takeout-ja.zip" << QStringList{u"\t料理\t"_s + D}
                                 << u"1 件を追加しました.\r1 件はすでにありました.\r0 件は読み込めませんでした."_s;
    // The account's own channel, in the archive beside the subscriptions, is none of them.
    QTest::newRow("takeout zip with the account's own lists")
        << "takeout-en.zip" << QStringList{u"\tBeta\t"_s + B, u"\tGamma, live\t"_s + C}
        << u"2 件を追加しました.\r1 件はすでにありました.\r0 件は読み込めませんでした."_s;
    // A sub-profile's channels are under "All Channels" too: each counts once.
    QTest::newRow("FreeTube profiles with a sub-profile")
        << "freetube-subprofile.db" << QStringList{u"\tBeta\t"_s + B, u"\tGamma\t"_s + C}
        << u"2 件を追加しました.\r1 件はすでにありました.\r0 件は読み込めませんでした."_s;
    QTest::newRow("NewPipe") << "newpipe.json" << QStringList{u"\tTab here\t"_s + B}
                             << u"1 件を追加しました.\r1 件はすでにありました.\r2 件は読み込めませんでした.\r"
                                u"(2 件目: YouTube のチャンネルではありません)"_s;
    QTest::newRow("site OPML") << "site.opml" << QStringList{u"\tCooking & more\t"_s + B}
                               << u"1 件を追加しました.\r1 件はすでにありました.\r0 件は読み込めませんでした."_s;
    QTest::newRow("takeout CSV") << "takeout.csv" << QStringList{u"\t\"引用\" チャンネル\t"_s + B}
                                 << u"1 件を追加しました.\r1 件はすでにありました.\r1 件は読み込めませんでした.\r"
                                    u"(3 行目: チャンネル ID がありません)"_s;
}

void TestTransfer::importChannels()
{
    QFETCH(QString, file);
    QFETCH(QStringList, added);
    QFETCH(QString, summary);
    writeChannels({u"2020/01/01\tもとから\t"_s + A});
    start();
    QString filter;
    m_fav->openFileHook = [&](const FileOffer& f) {
        filter = f.filter;
        return channelFixture(file);
    };
    m_fav->actImport->trigger();
    QVERIFY(filter.contains(u"*.opml"_s) && filter.contains(u"*.zip"_s) && filter.contains(u"*.db"_s));
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(lastNotice(), summary);
    // The new ones have no date yet: they come after the dated one.
    QCOMPARE(channelLines(), QStringList{u"2020/01/01\tもとから\t"_s + A} + added);
    QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 1 + added.size());
    QCOMPARE(m_fav->lvItiran->topLevelItem(1)->text(0), QString());
    // No request: the next update check fills the dates.
    QVERIFY(m_site->requests().isEmpty());

    // Again: everything is there already.
    Messages::clearHistory();
    m_fav->importChannels();
    QVERIFY(lastNotice().startsWith(u"0 件を追加しました.\r%1 件はすでにありました."_s.arg(1 + added.size())));
    QCOMPARE(channelLines().size(), 1 + added.size());
}

void TestTransfer::unreadableChannelFileChangesNothing()
{
    writeChannels({u"2020/01/01\tもとから\t"_s + A});
    start();
    const QByteArray before = m_folder->read(u"etc/channel/channel.lst"_s);
    const QString broken = m_folder->file(u"broken.opml"_s);
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<opml><body><outline text=\"x\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
            B.toLatin1() + "\">\n");
    f.close();
    const QString pipe = pipeAt(m_folder->file(u"subs.opml"_s));
    QVERIFY(!pipe.isEmpty());
    for (const QString& path : {broken, m_folder->file(u"missing.csv"_s), pipe}) {
        Messages::clearHistory();
        m_fav->openFileHook = [&](const FileOffer&) { return path; };
        m_fav->importChannels();
        QCOMPARE(Messages::history().size(), 1);
        QVERIFY2(lastNotice().startsWith(u"ファイルを読み込めませんでした.\r"_s), qPrintable(lastNotice()));
        QCOMPARE(m_folder->read(u"etc/channel/channel.lst"_s), before);
        QCOMPARE(m_fav->lvItiran->topLevelItemCount(), 1);
    }
    // Cancelled: nothing at all.
    Messages::clearHistory();
    m_fav->openFileHook = [](const FileOffer&) { return QString(); };
    m_fav->importChannels();
    QVERIFY(Messages::history().isEmpty());
}

void TestTransfer::exportChannels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("OPML") << "subs.opml" << true;
    QTest::newRow("OPML as .xml") << "subs.xml" << true;
    QTest::newRow("NewPipe") << "newpipe.json" << true;
    QTest::newRow("FreeTube") << "profiles.db" << true;
    QTest::newRow("unknown extension") << "subs.txt" << false;
}

void TestTransfer::exportChannels()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    writeChannels({u"2020/01/01\t李先生 & <友達>\t"_s + A, u"2021/05/05\t🎮\t"_s + B, u"\t料理\t"_s + D});
    start();
    const QString path = m_folder->file(name);
    QString filter;
    m_fav->saveFileHook = [&](const FileOffer& f) {
        filter = f.filter;
        return path;
    };
    m_fav->actExport->trigger();
    QCOMPARE(filter, u"OPML (*.opml *.xml);;NewPipe (*.json);;FreeTube (*.db)"_s);
    QCOMPARE(QFileInfo::exists(path), written);
    if (!written) {
        QCOMPARE(lastNotice(), u"ファイル名の拡張子で形式を選んでください (.opml .xml .json .db)."_s);
        return;
    }
    QCOMPARE(lastNotice(), u"3 件のチャンネルをエクスポートしました."_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const ChannelFile back = ChannelFormats::read(f.readAll());
    QCOMPARE(back.error, QString());
    QCOMPARE(back.channels, (QList<ChannelEntry>{{B, u"🎮"_s}, {A, u"李先生 & <友達>"_s}, {D, u"料理"_s}}));
    // The export went through the atomic save: nothing is left beside it.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{name});
}

void TestTransfer::playlistMenuLocksWithPlayback()
{
    start();
    auto* view = control<QTreeWidget>(*m_main, "lvItiran");
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(texts(view->actions()), (QStringList{u"ブラウザで開く"_s, u"再生リストをインポート…"_s,
                                                  u"YouTube の再生リストを追加…"_s, u"このカテゴリをエクスポート…"_s}));
    // The row's page in the desktop's browser touches no list: it stays.
    const QList<QAction*> transfers{listAction(*m_main, "actListImport"), listAction(*m_main, "actListAddSite"),
                                    listAction(*m_main, "actListExport")};
    PlaylistAreaPeer::setLocked(m_main->playlist(), true);
    for (const QAction* a : transfers)
        QVERIFY(!a->isEnabled());
    QVERIFY(listAction(*m_main, "actRowOutside")->isEnabled());
    PlaylistAreaPeer::setLocked(m_main->playlist(), false);
    for (const QAction* a : transfers)
        QVERIFY(a->isEnabled());
}

void TestTransfer::importFreeTubeList()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)),
                         {u"京都\tfsTrip00001\t旅\tUCfakesiteTravel00000004\t3723"_s});
    start();
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-playlists.db"_s); };
    listAction(*m_main, "actListImport")->trigger();
    // Two lists: each in a category of its own name, made for it; the one
    // selected keeps what it had.
    QCOMPARE(lastNotice(), u"お気に入り (新しいカテゴリ): 3 件を追加しました. 0 件はすでにありました.\r"
                           u"作業用 (新しいカテゴリ): 2 件を追加しました. 0 件はすでにありました.\r"
                           u"2 件は読み込めませんでした.\r(2 行目: 動画 ID がありません)"_s);
    QCOMPARE(listLines(), QStringList{u"京都\tfsTrip00001\t旅\tUCfakesiteTravel00000004\t3723"_s});
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"お気に入り"_s))),
             (QStringList{u"春の歌\tfsMusic0001\tポコポコ\tUCfakesiteMusic000000001\t253"_s,
                          u"🎮 まとめ タブ\tfsGames0002\tゲーム\tUCfakesiteGames000000002\t45"_s,
                          u"京都\tfsTrip00001\t旅\tUCfakesiteTravel00000004\t3723"_s}));
    // "0:00" is FreeTube's unknown length.
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"作業用"_s))),
             (QStringList{u"卵焼き\tfsCook00003\t料理\tUCfakesiteCooking0000003\t"_s,
                          u"春の歌 again\tfsMusic0001\tポコポコ\tUCfakesiteMusic000000001\t253"_s}));
    QCOMPARE(TextFile::readLines(m_folder->file(QString::fromLatin1(kCategoryListPath))),
             (QStringList{u"未分類"_s, u"お気に入り"_s, u"作業用"_s}));
    QCOMPARE(m_main->playlist().rowCount(), 1);
    QVERIFY(m_site->requests().isEmpty()); // FreeTube's rows carry their details
}

void TestTransfer::importSeveralListsIntoTheirCategories()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(QString::fromLatin1(kCategoryListPath)), {u"未分類"_s, u" 作業用"_s});
    const QString ownRow = u"月光\tfsMusic0004\tポコポコ\tUCfakesiteMusic000000001\t902"_s;
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u" 作業用"_s)), {ownRow});
    start();
    auto* box = control<QComboBox>(*m_main, "cboCate");
    QCOMPARE(box->currentText(), u"未分類"_s);
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-several.db"_s); };
    m_main->playlist().importPlaylistFile();
    // Favorites is made; Watch Later, empty, is named but made no category;
    // 作業用 is the category there (names compared trimmed), its rows kept
    // and the new ones after them; the selected category gets its own list.
    const QString summary = u"Favorites (新しいカテゴリ): 2 件を追加しました. 0 件はすでにありました.\r"
                            u"Watch Later: 0 件を追加しました. 0 件はすでにありました.\r"
                            u" 作業用: 1 件を追加しました. 1 件はすでにありました.\r"
                            u"未分類: 1 件を追加しました. 0 件はすでにありました.\r"
                            u"1 件は読み込めませんでした.\r(3 行目: 動画 ID が正しくありません)"_s;
    QCOMPARE(lastNotice(), summary);
    const QStringList favourites{u"春の歌\tfsMusic0001\tポコポコ\tUCfakesiteMusic000000001\t253"_s,
                                 u"北海道 ライブ\tfsTrip00002\t旅\tUCfakesiteTravel00000004\t"_s};
    const QStringList ownList{ownRow, u"作業用BGM\tfsMusic0003\tポコポコ\tUCfakesiteMusic000000001\t10800"_s};
    const QStringList selected{u"カレー\tfsCook00001\t料理\tUCfakesiteCooking0000003\t750"_s};
    auto check = [&] {
        QCOMPARE(TextFile::readLines(m_folder->file(QString::fromLatin1(kCategoryListPath))),
                 (QStringList{u"未分類"_s, u" 作業用"_s, u"Favorites"_s}));
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), u"未分類"_s);
        QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"Favorites"_s))), favourites);
        QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u" 作業用"_s))), ownList);
        QVERIFY(!QFileInfo::exists(m_folder->file(PlaylistFile::listPathOf(u"Watch Later"_s))));
        QCOMPARE(listLines(), selected);
        QCOMPARE(m_main->playlist().rowCount(), 1);
    };
    check();
    // Again: everything is there already, and nothing is made twice.
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), u"Favorites: 0 件を追加しました. 2 件はすでにありました.\r"
                           u"Watch Later: 0 件を追加しました. 0 件はすでにありました.\r"
                           u" 作業用: 0 件を追加しました. 2 件はすでにありました.\r"
                           u"未分類: 0 件を追加しました. 1 件はすでにありました.\r"
                           u"1 件は読み込めませんでした.\r(3 行目: 動画 ID が正しくありません)"_s);
    check();
    // Picked, a made category shows its rows.
    box->setCurrentIndex(2);
    m_main->playlist().cboCateChange();
    QCOMPARE(m_main->playlist().rowCount(), 2);
    QCOMPARE(m_main->playlist().row(1).duration, QString());
}

void TestTransfer::severalListsStopWhereAFileCannotBeWritten()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(QString::fromLatin1(kCategoryListPath)), {u"未分類"_s});
    // Where 作業用's list would go, a folder: neither read nor replaced.
    QVERIFY(QDir().mkpath(m_folder->file(PlaylistFile::listPathOf(u"作業用"_s))));
    start();
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-several.db"_s); };
    m_main->playlist().importPlaylistFile();
    const QList<Messages::Request> shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, Messages::Icon::Error);
    // Why, then what was done before it, which stays done.
    QVERIFY2(shown.first().text.endsWith(u"\rFavorites (新しいカテゴリ): 2 件を追加しました. 0 件はすでにありました.\r"
                                         u"Watch Later: 0 件を追加しました. 0 件はすでにありました.\r"
                                         u"1 件は読み込めませんでした.\r(3 行目: 動画 ID が正しくありません)"_s),
             qPrintable(shown.first().text));
    QVERIFY(shown.first().text.contains(PlaylistFile::listPathOf(u"作業用"_s)));
    QCOMPARE(TextFile::readLines(m_folder->file(QString::fromLatin1(kCategoryListPath))),
             (QStringList{u"未分類"_s, u"Favorites"_s}));
    QCOMPARE(control<QComboBox>(*m_main, "cboCate")->count(), 2);
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"Favorites"_s))).size(), 2);
    QCOMPARE(listLines(), QStringList{u"<no file>"_s});
    QCOMPARE(m_main->playlist().rowCount(), 0);
}

void TestTransfer::aListSharingTheShownFileIsShown()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(QString::fromLatin1(kCategoryListPath)), {u"a b"_s});
    const QString ownRow = u"月光\tfsMusic0004\tポコポコ\tUCfakesiteMusic000000001\t902"_s;
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"a b"_s)), {ownRow});
    QTemporaryDir dir;
    const QString path = dir.filePath(u"playlists.db"_s);
    // "a_b" is a new category whose list is a_b.lst, the shown one's file.
    TextFile::writeBytes(path, "{\"playlistName\":\"a_b\",\"videos\":[{\"videoId\":\"fsCook00001\",\"title\":\"カレー\"}]}\n"
                               "{\"playlistName\":\"旅\",\"videos\":[{\"videoId\":\"fsTrip00001\",\"title\":\"京都\"}]}\n");
    start();
    m_main->playlist().openFileHook = [&](const FileOffer&) { return path; };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), u"a_b (新しいカテゴリ): 1 件を追加しました. 0 件はすでにありました.\r"
                           u"旅 (新しいカテゴリ): 1 件を追加しました. 0 件はすでにありました.\r"
                           u"0 件は読み込めませんでした."_s);
    const QStringList both{ownRow, u"カレー\tfsCook00001\t\t\t"_s};
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"a b"_s))), both);
    // The view shows the file: a change to it keeps the imported row.
    QCOMPARE(m_main->playlist().rowCount(), 2);
    m_main->playlist().Save_MovieList();
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"a b"_s))), both);
}

void TestTransfer::aCategoryNotMadeKeepsNoRows()
{
    start();
    // category.lst cannot be replaced: a folder stands where it was.
    const QString categories = m_folder->file(QString::fromLatin1(kCategoryListPath));
    QVERIFY(QFile::remove(categories));
    QVERIFY(QDir().mkpath(categories));
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-several.db"_s); };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().first().icon, Messages::Icon::Error);
    QCOMPARE(control<QComboBox>(*m_main, "cboCate")->count(), 1);
    // The folder gone, the same import makes the category and says all of its rows are new.
    QVERIFY(QDir(categories).removeRecursively());
    TextFile::writeLines(categories, {u"未分類"_s});
    m_main->playlist().importPlaylistFile();
    QVERIFY2(lastNotice().startsWith(u"Favorites (新しいカテゴリ): 2 件を追加しました. 0 件はすでにありました.\r"_s),
             qPrintable(lastNotice()));
    QCOMPARE(TextFile::readLines(m_folder->file(PlaylistFile::listPathOf(u"Favorites"_s))).size(), 2);
}

void TestTransfer::aNewCategoryWhoseFileHoldsItsRowsIsMade()
{
    // Favorites is no category, but its file is there (left by another
    // copy of the lists) and holds both of its rows already.
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"Favorites"_s)),
                         {u"春の歌\tfsMusic0001\t\t\t"_s, u"北海道\tfsTrip00002\t\t\t"_s});
    start();
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-several.db"_s); };
    m_main->playlist().importPlaylistFile();
    // Said to be there, so made, where they can be seen.
    QVERIFY2(lastNotice().startsWith(u"Favorites (新しいカテゴリ): 0 件を追加しました. 2 件はすでにありました.\r"
                                     u"Watch Later: 0 件を追加しました. 0 件はすでにありました.\r"_s),
             qPrintable(lastNotice()));
    QCOMPARE(TextFile::readLines(m_folder->file(QString::fromLatin1(kCategoryListPath))),
             (QStringList{u"未分類"_s, u"Favorites"_s, u"作業用"_s}));
}

void TestTransfer::importListFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("asked"); // the IDs of the one videos request, or empty: none
    QTest::newRow("FreeTube 0.19.1 and before: one JSON array")
        << "freetube-0.19.1.db"
        << u"2 件を追加しました.\r0 件はすでにありました.\r1 件は読み込めませんでした.\r"
           u"(1 件目の再生リスト: 動画 ID がありません)"_s
        << QStringList{u"マリオ & ルイージ\tfsGames0001\tゲーム\tUCfakesiteGames000000002\t1500"_s,
                       u"北海道 ライブ配信\tfsTrip00002\t旅\tUCfakesiteTravel00000004\t"_s}
        << "";
    QTest::newRow("FreeTube's list of URLs")
        << "freetube-urls.txt" << u"3 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした."_s
        << QStringList{rowOf(u"fsMusic0002"_s), rowOf(u"fsGames0002"_s), rowOf(u"fsCook00003"_s)}
        << "fsMusic0002,fsGames0002,fsCook00003";
    QTest::newRow("LibreTube's addresses, no line end after the last")
        << "libretube-urls.txt" << u"2 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした."_s
        << QStringList{rowOf(u"fsTrip00003"_s), rowOf(u"fsCook00001"_s)} << "fsTrip00003,fsCook00001";
    QTest::newRow("short, mobile and shorts addresses, a bare ID")
        << "addresses.txt"
        << u"4 件を追加しました.\r1 件はすでにありました.\r2 件は読み込めませんでした.\r"
           u"(6 行目: 動画のアドレスではありません)"_s
        << QStringList{rowOf(u"fsMusic0001"_s), rowOf(u"fsGames0004"_s), rowOf(u"fsCook00002"_s),
                       rowOf(u"fsTrip00001"_s)}
        << "fsMusic0001,fsGames0004,fsCook00002,fsTrip00001";
}

void TestTransfer::importListFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, summary);
    QFETCH(QStringList, lines);
    QFETCH(QString, asked);
    start();
    QString filter;
    m_main->playlist().openFileHook = [&](const FileOffer& offer) {
        filter = offer.filter;
        return listFixture(file);
    };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), summary);
    QCOMPARE(listLines(), lines);
    QVERIFY2(filter.contains(u"*.txt"_s) && filter.contains(u"*.db"_s) && filter.contains(u"*.csv"_s),
             qPrintable(filter));
    const QList<FakeRequest> videos = m_site->requestsTo(u"/youtube/v3/videos"_s);
    QCOMPARE(videos.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty()) {
        QCOMPARE(videos.first().query.queryItemValue(u"id"_s, QUrl::FullyDecoded), asked);
        QCOMPARE(videos.first().query.queryItemValue(u"key"_s), u"testkey"_s);
    }
}

void TestTransfer::addressListsAskFiftyAtATime()
{
    QStringList ids, expected;
    QByteArray text;
    for (const FakeVideo& v : FakeSite::catalogVideos()) {
        if (v.channelId == u"UCfakesiteMany0000000006"_s && ids.size() < 120) {
            ids << v.id;
            expected << rowOf(v.id);
            text += "https://www.youtube.com/watch?v=" + v.id.toLatin1() + '\n';
        }
    }
    QCOMPARE(ids.size(), 120);
    const QString path = m_folder->file(u"many.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    start();
    m_main->playlist().openFileHook = [&](const FileOffer&) { return path; };
    m_main->playlist().importPlaylistFile();
    const QList<FakeRequest> videos = m_site->requestsTo(u"/youtube/v3/videos"_s);
    QCOMPARE(videos.size(), 3);
    QStringList asked;
    for (const FakeRequest& r : videos) {
        const QStringList some = r.query.queryItemValue(u"id"_s, QUrl::FullyDecoded).split(u',');
        QVERIFY(some.size() <= 50);
        asked << some;
    }
    QCOMPARE(asked, ids);
    QCOMPARE(listLines(), expected);
}

void TestTransfer::importTakeoutList()
{
    start();
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"takeout-old.csv"_s); };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), u"2 件を追加しました.\r0 件はすでにありました.\r2 件は読み込めませんでした.\r"
                           u"(8 行目: 動画 ID がありません)"_s);
    QCOMPARE(listLines(), (QStringList{rowOf(u"fsMusic0001"_s), rowOf(u"fsGames0002"_s)}));
    const QList<FakeRequest> asked = m_site->requestsTo(u"/youtube/v3/videos"_s);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().query.queryItemValue(u"id"_s, QUrl::FullyDecoded),
             u"fsMusic0001,fsMissing01,fsGames0002"_s);
    QCOMPARE(asked.first().query.queryItemValue(u"key"_s), u"testkey"_s);

    // The newer form, into a list that holds one of them already.
    Messages::clearHistory();
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"takeout-new.csv"_s); };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), u"2 件を追加しました.\r1 件はすでにありました.\r0 件は読み込めませんでした."_s);
    QCOMPARE(listLines().mid(2), (QStringList{rowOf(u"fsCook00001"_s), rowOf(u"fsMusic0002"_s)}));
}

void TestTransfer::listImportsNeedAKeyForTheSite()
{
    start();
    m_main->context().mstrGApiKey = u"  "_s;
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"takeout-new.csv"_s); };
    m_main->playlist().importPlaylistFile();
    m_answers = {{true, u"https://www.youtube.com/playlist?list=PLfakesiteMixed0000000001"_s}};
    m_main->playlist().addSitePlaylist();
    const QList<Messages::Request> shown = Messages::history();
    QCOMPARE(shown.size(), 2); // no address is asked for
    for (const Messages::Request& r : shown) {
        QCOMPARE(r.kind, Messages::Kind::Notice);
        QCOMPARE(r.text, u"YouTube Data API のキーが設定されていません."_s);
    }
    QCOMPARE(listLines(), QStringList{u"<no file>"_s});
    QVERIFY(m_site->requests().isEmpty());
    // A FreeTube list needs no key.
    m_main->playlist().openFileHook = [](const FileOffer&) { return listFixture(u"freetube-deleted.db"_s); };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(listLines().size(), 1);
}

void TestTransfer::unreadableListFileChangesNothing()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), {u"京都\tfsTrip00001\t旅\tUC\t3"_s});
    start();
    const QByteArray before = m_folder->read(PlaylistFile::listPathOf(u"未分類"_s));
    const QString pipe = pipeAt(m_folder->file(u"list.db"_s));
    QVERIFY(!pipe.isEmpty());
    for (const QString& file : {channelFixture(u"newpipe.json"_s), channelFixture(u"takeout-ja.zip"_s),
                                m_folder->file(u"missing.db"_s), pipe, u"/dev/zero"_s}) {
        Messages::clearHistory();
        m_main->playlist().openFileHook = [&](const FileOffer&) { return file; };
        m_main->playlist().importPlaylistFile();
        QCOMPARE(Messages::history().size(), 1);
        QVERIFY2(lastNotice().startsWith(u"ファイルを読み込めませんでした.\r"_s), qPrintable(lastNotice()));
        QCOMPARE(m_folder->read(PlaylistFile::listPathOf(u"未分類"_s)), before);
        QCOMPARE(m_main->playlist().rowCount(), 1);
    }
    QVERIFY(m_site->requests().isEmpty());
}

void TestTransfer::addSitePlaylist_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("ids"); // rows added, in order
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("videoRequests");
    QTest::newRow("play list page, deleted, private and unknown entries")
        << "https://www.youtube.com/playlist?list=PLfakesiteMixed0000000001"
        << u"4 件を追加しました.\r1 件はすでにありました.\r3 件は読み込めませんでした.\r"
           u"(2 件目: 削除されたか非公開の動画です)"_s
        << QStringList{u"fsMusic0002"_s, u"fsGames0002"_s, u"fsCook00001"_s, u"fsTrip00001"_s} << 1 << 1;
    QStringList many;
    for (const FakeVideo& v : FakeSite::catalogVideos()) {
        if (v.channelId == u"UCfakesiteMany0000000006"_s)
            many << v.id;
    }
    QTest::newRow("watch address with a list of 235 entries")
        << "https://www.youtube.com/watch?v=fsMany00001&list=PLfakesiteMany00000000002&index=2"
        << u"230 件を追加しました.\r0 件はすでにありました.\r5 件は読み込めませんでした.\r"
           u"(41 件目: 削除されたか非公開の動画です)"_s
        << many << 5 << 5;
    // Cut where the walk must stop, and said: never silently, never as
    // entries there already.
    QTest::newRow("230 pages of one entry: cut at 200, and said")
        << "PLfakesiteLong00000000004"
        << u"200 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした.\r"
           u"200 ページを超えたため、そこで打ち切りました."_s
        << many.first(200) << 200 << 4;
    QTest::newRow("the first page served again and again")
        << "PLfakesiteLoop00000000005"
        << u"50 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした.\r"
           u"サイトが同じページをくり返したため、そこで打ち切りました."_s
        << many.first(50) << 2 << 1;
    QTest::newRow("empty list") << "PLfakesiteEmpty0000000003"
                                << u"0 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした."_s
                                << QStringList{} << 1 << 0;
    QTest::newRow("unknown list") << "https://www.youtube.com/playlist?list=PLnoSuchList00000"
                                  << u"再生リストが見つかりません."_s << QStringList{} << 1 << 0;
    QTest::newRow("not a list address") << "https://www.youtube.com/watch?v=fsMusic0001"
                                        << u"再生リストのアドレスではありません."_s << QStringList{} << 0 << 0;
}

void TestTransfer::addSitePlaylist()
{
    QFETCH(QString, answer);
    QFETCH(QString, summary);
    QFETCH(QStringList, ids);
    QFETCH(int, pages);
    QFETCH(int, videoRequests);
    start();
    m_answers = {{true, answer}};
    listAction(*m_main, "actListAddSite")->trigger();
    const QList<Messages::Request> shown = Messages::history();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first().kind, Messages::Kind::Input);
    QCOMPARE(shown.first().inputTitle, u"YouTube の再生リストを追加"_s);
    QCOMPARE(shown.last().text, summary);
    QStringList expected;
    for (const QString& id : ids)
        expected << rowOf(id);
    QCOMPARE(listLines(), ids.isEmpty() ? QStringList{u"<no file>"_s} : expected);
    const QList<FakeRequest> items = m_site->requestsTo(u"/youtube/v3/playlistItems"_s);
    QCOMPARE(items.size(), pages);
    for (const FakeRequest& r : items) {
        QCOMPARE(r.query.queryItemValue(u"part"_s, QUrl::FullyDecoded), u"snippet,contentDetails,status"_s);
        QCOMPARE(r.query.queryItemValue(u"maxResults"_s), u"50"_s);
    }
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/videos"_s).size(), videoRequests);

    // Cancelled: nothing is asked of the site.
    m_site->clearRequests();
    Messages::clearHistory();
    m_answers = {{false, {}}};
    m_main->playlist().addSitePlaylist();
    QCOMPARE(Messages::history().size(), 1);
    QVERIFY(m_site->requests().isEmpty());
}

void TestTransfer::sitePlaylistRefusedLaterKeepsWhatCameBefore()
{
    // Three pages of 50 come, then the day's quota runs out.
    FakeBehaviour quota;
    quota.status = 403;
    quota.afterRequests = 3;
    quota.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    quota.body =
        R"({"error": {"code": 403, "message": "The request cannot be completed because you have exceeded your quota.",
                     "errors": [{"message": "quota", "domain": "youtube.quota", "reason": "quotaExceeded"}],
                     "status": "PERMISSION_DENIED"}})";
    start();
    m_site->setBehaviour(u"/youtube/v3/playlistItems"_s, quota);
    m_answers = {{true, u"https://www.youtube.com/playlist?list=PLfakesiteMany00000000002"_s}};
    m_main->playlist().addSitePlaylist();
    QCOMPARE(lastNotice(),
             u"147 件を追加しました.\r0 件はすでにありました.\r3 件は読み込めませんでした.\r"
             u"(41 件目: 削除されたか非公開の動画です)\r"
             u"4 ページ目を読み込めなかったため、そこで打ち切りました.\r"
             u"本日の API の利用回数の上限に達しました"_s);
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/playlistItems"_s).size(), 4);
    QStringList expected;
    for (const FakeVideo& v : FakeSite::catalogVideos()) {
        if (v.channelId == u"UCfakesiteMany0000000006"_s && expected.size() < 147)
            expected << rowOf(v.id);
    }
    QCOMPARE(listLines(), expected);
    QCOMPARE(m_main->playlist().rowCount(), 147);
}

void TestTransfer::exportCategory_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FreeTube") << "list.db";
    QTest::newRow("takeout CSV") << "list.csv";
    QTest::newRow("list of addresses") << "list.txt";
    QTest::newRow("unknown extension") << "list.json";
}

void TestTransfer::exportCategory()
{
    QFETCH(QString, name);
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    // Rows as the site gives them, and one whose length was not known.
    const QString unknownLength = u"海\tfsTrip00003\t旅\tUCfakesiteTravel00000004\t"_s;
    const QStringList rows{rowOf(u"fsMusic0001"_s), rowOf(u"fsGames0002"_s), unknownLength};
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), rows);
    start();
    const QString path = m_folder->file(name);
    m_main->playlist().saveFileHook = [&](const FileOffer&) { return path; };
    listAction(*m_main, "actListExport")->trigger();
    QFile f(path);
    if (name.endsWith(u".json"_s)) {
        QVERIFY(!f.exists());
        QCOMPARE(lastNotice(), u"ファイル名の拡張子で形式を選んでください (.db .csv .txt)."_s);
        return;
    }
    QCOMPARE(lastNotice(), u"3 件の動画をエクスポートしました."_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    // What the other apps read: LF line ends, no byte-order mark (the
    // IDs and addresses are plain ASCII).
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.endsWith('\n'));
    if (name.endsWith(u".db"_s)) {
        const QJsonObject list = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(list.value(u"playlistName").toString(), u"未分類"_s);
        const QJsonArray videos = list.value(u"videos").toArray();
        QCOMPARE(videos.size(), 3);
        QCOMPARE(videos.at(0)[u"title"].toString(), FakeSite::catalogVideos().first().title);
        QCOMPARE(videos.at(0)[u"lengthSeconds"].toInt(), 253);
        QCOMPARE(videos.at(2)[u"videoId"].toString(), u"fsTrip00003"_s);
        QCOMPARE(videos.at(2)[u"lengthSeconds"], QJsonValue(0)); // FreeTube's unknown
    } else if (name.endsWith(u".csv"_s)) {
        // The takeout's form, as LibreTube reads it: two fields a row (a third
        // would be taken for the list's name), the time each was added.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), "Video ID,Playlist Video Creation Timestamp"_ba);
        const QStringList ids{u"fsMusic0001"_s, u"fsGames0002"_s, u"fsTrip00003"_s};
        QDateTime before;
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> fields = lines.at(i + 1).split(',');
            QCOMPARE(fields.size(), 2);
            QCOMPARE(QString::fromLatin1(fields.at(0)), ids.at(i));
            QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+00:00$"_s)
                         .match(QString::fromLatin1(fields.at(1)))
                         .hasMatch(),
                     fields.at(1).constData());
            const QDateTime at = QDateTime::fromString(QString::fromLatin1(fields.at(1)), Qt::ISODate);
            QVERIFY(at.isValid());
            QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
            QVERIFY(!before.isValid() || before < at); // in the list's order
            before = at;
        }
    } else {
        QCOMPARE(bytes, "https://" + m_site->hostPort().toLatin1() + "/watch?v=fsMusic0001\n"
                        "https://" + m_site->hostPort().toLatin1() + "/watch?v=fsGames0002\n"
                        "https://" + m_site->hostPort().toLatin1() + "/watch?v=fsTrip00003\n");
    }
    // And the import takes it back: the same rows. A form of IDs alone
    // takes the details from the site, which knows the length the list did not.
    m_answers = {{true, {}}}; // はい to clearing the list
    m_main->playlist().bCLSClick();
    m_site->clearRequests();
    m_main->playlist().openFileHook = [&](const FileOffer&) { return path; };
    m_main->playlist().importPlaylistFile();
    QCOMPARE(lastNotice(), u"3 件を追加しました.\r0 件はすでにありました.\r0 件は読み込めませんでした."_s);
    const bool ownDetails = name.endsWith(u".db"_s);
    QCOMPARE(listLines(), ownDetails ? rows : rows.first(2) + QStringList{rowOf(u"fsTrip00003"_s)});
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/videos"_s).size(), ownDetails ? 0 : 1);
}

void TestTransfer::startWithRowsAndChannels()
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)),
                         {u"春の歌\tfsMusic0001\tポコポコ\tUCfakesiteMusic000000001\t253"_s});
    writeChannels({u"2020/01/01\tもとから\t"_s + A});
    start();
}

void TestTransfer::setUserFolders(const QString& documents, const QString& downloads) const
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QDir().mkpath(config);
    QFile f(config + u"/user-dirs.dirs"_s);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("XDG_DOCUMENTS_DIR=\"" + documents + "\"\nXDG_DOWNLOAD_DIR=\"" + downloads + "\"\n").toUtf8());
    f.close();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);
}

FileOffer TestTransfer::offerOf(Dialog dialog, const QString& answer)
{
    FileOffer seen;
    seen.caption = u"<not opened>"_s;
    const FileChoiceHook hook = [&](const FileOffer& offer) {
        seen = offer;
        return answer;
    };
    PlaylistArea& list = m_main->playlist();
    switch (dialog) {
    case Dialog::ListImport:
        list.openFileHook = hook;
        list.importPlaylistFile();
        break;
    case Dialog::ListExport:
        list.saveFileHook = hook;
        list.exportCategory();
        break;
    case Dialog::ChannelImport:
        m_fav->openFileHook = hook;
        m_fav->importChannels();
        break;
    case Dialog::ChannelExport:
        m_fav->saveFileHook = hook;
        m_fav->exportChannels();
        break;
    }
    list.openFileHook = list.saveFileHook = m_fav->openFileHook = m_fav->saveFileHook = {};
    return seen;
}

void TestTransfer::dialogsOpenInTheUsualFolder_data()
{
    QTest::addColumn<bool>("documents"); // the folders are there
    QTest::addColumn<bool>("downloads");
    QTest::addColumn<QString>("expected"); // "home": the user's home folder
    QTest::newRow("documents") << true << true << u"文書"_s;
    QTest::newRow("no documents: downloads") << false << true << u"ダウンロード"_s;
    QTest::newRow("neither: home") << false << false << u"home"_s;
}

void TestTransfer::dialogsOpenInTheUsualFolder()
{
    QFETCH(bool, documents);
    QFETCH(bool, downloads);
    QFETCH(QString, expected);
    const QString base = m_user.path() + u"/usual-"_s + QString::fromLatin1(QTest::currentDataTag()).left(2);
    setUserFolders(base + u"/文書"_s, base + u"/ダウンロード"_s);
    if (documents)
        QVERIFY(QDir().mkpath(base + u"/文書"_s));
    if (downloads)
        QVERIFY(QDir().mkpath(base + u"/ダウンロード"_s));
    startWithRowsAndChannels();
    const QString folder = expected == u"home"_s ? QDir::homePath() : base + u'/' + expected;
    for (Dialog d : {Dialog::ListImport, Dialog::ListExport, Dialog::ChannelImport, Dialog::ChannelExport}) {
        const FileOffer offer = offerOf(d, QString()); // cancelled
        QCOMPARE(offer.folder, folder);
        // Never the program's own folder, where the dialogs used to open.
        QVERIFY(QDir(offer.folder) != QDir(m_folder->path()));
    }
    // A dialog cancelled remembers nothing.
    QVERIFY2(!configIni().contains(u"LASTFOLDER"_s), qPrintable(configIni()));
}

void TestTransfer::dialogsOpenInTheFolderLastUsed_data()
{
    QTest::addColumn<int>("first"); // the dialog the folder is chosen in
    QTest::newRow("a list imported") << int(Dialog::ListImport);
    QTest::newRow("a list exported") << int(Dialog::ListExport);
    QTest::newRow("channels imported") << int(Dialog::ChannelImport);
    QTest::newRow("channels exported") << int(Dialog::ChannelExport);
}

void TestTransfer::dialogsOpenInTheFolderLastUsed()
{
    QFETCH(int, first);
    const QString documents = m_user.path() + u"/documents"_s;
    QVERIFY(QDir().mkpath(documents));
    setUserFolders(documents, documents);
    // A name code page 932 cannot hold, where config.ini is kept.
    const QString used = m_user.path() + u"/使った 😀 %1"_s.arg(first);
    QVERIFY(QDir().mkpath(used));
    QVERIFY(QFile::copy(listFixture(u"freetube-playlists.db"_s), used + u"/list.db"_s));
    QVERIFY(QFile::copy(channelFixture(u"site.opml"_s), used + u"/subs.opml"_s));
    const QString answers[] = {used + u"/list.db"_s, used + u"/out.csv"_s, used + u"/subs.opml"_s,
                               used + u"/out.opml"_s};
    startWithRowsAndChannels();
    const auto dialog = Dialog(first);
    QCOMPARE(offerOf(dialog, answers[first]).folder, documents);
    QVERIFY(QFileInfo(answers[first]).isFile());
    const QList<Dialog> all{Dialog::ListImport, Dialog::ListExport, Dialog::ChannelImport, Dialog::ChannelExport};
    for (Dialog d : all)
        QCOMPARE(offerOf(d, QString()).folder, used);
    QVERIFY2(configIni().contains(u"[pocoplay]"_s) && configIni().contains(u"LASTFOLDER="_s), qPrintable(configIni()));

    // Kept for the next run.
    m_main->FormDestroy();
    m_main->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_main.reset();
    startWithRowsAndChannels();
    QCOMPARE(offerOf(Dialog(3 - first), QString()).folder, used);
    // Gone since: the usual folder again.
    QVERIFY(QDir(used).removeRecursively());
    QCOMPARE(offerOf(Dialog(first), QString()).folder, documents);
}

void TestTransfer::exportsSuggestANameAndTheLastFormat()
{
    const QString documents = m_user.path() + u"/formats"_s;
    QVERIFY(QDir().mkpath(documents));
    setUserFolders(documents, documents);
    startWithRowsAndChannels();
    auto dated = [](const QString& ext) {
        return u"お気に入りチャンネル_"_s + QDate::currentDate().toString(u"yyyy-MM-dd") + u'.' + ext;
    };
    // A new user: the CSV a spreadsheet opens, and the channels' OPML.
    FileOffer list = offerOf(Dialog::ListExport, documents + u"/mine.db"_s);
    // The takeout keeps a list's name in its file's name.
    QCOMPARE(list.name, u"未分類-videos.csv"_s);
    QCOMPARE(list.filter, u"FreeTube (*.db);;CSV (*.csv);;URL 一覧 (*.txt)"_s);
    QCOMPARE(list.selectedFilter, u"CSV (*.csv)"_s);
    QCOMPARE(list.caption, u"このカテゴリをエクスポート"_s);
    QVERIFY(QFileInfo(documents + u"/mine.db"_s).isFile());
    const QString name = dated(u"opml"_s);
    FileOffer channels = offerOf(Dialog::ChannelExport, documents + u"/subs.json"_s);
    // Made just before midnight, the name may carry the day before.
    QVERIFY2(channels.name == name || channels.name == dated(u"opml"_s), qPrintable(channels.name));
    QCOMPARE(channels.selectedFilter, u"OPML (*.opml *.xml)"_s);

    // Each export starts on the format last chosen for it.
    list = offerOf(Dialog::ListExport, documents + u"/mine.json"_s); // refused: not remembered
    QCOMPARE(list.name, u"未分類.db"_s);
    QCOMPARE(list.selectedFilter, u"FreeTube (*.db)"_s);
    QCOMPARE(lastNotice(), u"ファイル名の拡張子で形式を選んでください (.db .csv .txt)."_s);
    channels = offerOf(Dialog::ChannelExport, QString());
    QVERIFY2(channels.name.endsWith(u".json"_s), qPrintable(channels.name));
    QCOMPARE(channels.selectedFilter, u"NewPipe (*.json)"_s);
    QVERIFY2(configIni().contains(u"LISTEXPORT=db\r\n"_s) && configIni().contains(u"CHANNELEXPORT=json\r\n"_s),
             qPrintable(configIni()));

    // An import suggests no name and keeps the formats.
    const FileOffer import = offerOf(Dialog::ListImport, QString());
    QCOMPARE(import.name, QString());
    QCOMPARE(import.folder, documents);
    QCOMPARE(offerOf(Dialog::ListExport, documents + u"/mine.txt"_s).selectedFilter, u"FreeTube (*.db)"_s);
    // The list of addresses is remembered like the others.
    list = offerOf(Dialog::ListExport, QString());
    QCOMPARE(list.name, u"未分類.txt"_s);
    QCOMPARE(list.selectedFilter, u"URL 一覧 (*.txt)"_s);
    QVERIFY2(configIni().contains(u"LISTEXPORT=txt\r\n"_s), qPrintable(configIni()));
}

POCOPLAY_GUI_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
