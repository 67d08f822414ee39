#include "peers.h"
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "context/windowcontext.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "rules/playbackplan.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPlaylist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startLoadsCategoriesAndTheFirstList();
    void pickingACategoryLoadsItsList();
    void addShownVideo_data();
    void addShownVideo();
    void addRefused_data();
    void addRefused();
    void addSurvivesARestartWithAnEmojiTitle();
    void deleteClearAndMove();
    void moveWithNothingSelectedWritesNothing();
    void addCategory_data();
    void addCategory();
    void deleteCategory();
    void deleteCategoryKeepsASharedFile();
    void categoryEditLeavesOneShown_data();
    void categoryEditLeavesOneShown();
    void shownCategoryComesBackAtTheNextStart_data();
    void shownCategoryComesBackAtTheNextStart();
    void deleteSelectsTheNextRow_data();
    void deleteSelectsTheNextRow();
    void lengthShownBesideTheTitle_data();
    void lengthShownBesideTheTitle();
    void columnsFitTheList();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void categoryListIsNeverAVideoList();
    void blankCategoryKeepsItsEdits();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void undoRestoresRowsAndFile_data();
    void undoRestoresRowsAndFile();
    void undoIsOnceAndOnlyWhileItsCategoryIsShown();
    void failedUndoSaveIsReported();
    void rowKeysActAsTheirButtons();
    void rowOpensInTheDesktop_data();
    void rowOpensInTheDesktop();
    void rowKeysDoNothingWhileTheStartIsLocked_data();
    void rowKeysDoNothingWhileTheStartIsLocked();

private:
    std::unique_ptr<TfrmMain> start();
    void show(TfrmMain& w, const QString& address);
    QStringList listLines(const QString& category) const;
    void writeList(const QString& category, const QStringList& lines) const;
    // Shown and active, so the window's shortcuts take their keys.
    void showActive(TfrmMain& w);
    void select(TfrmMain& w, int row);
    void pick(TfrmMain& w, int category);
    QString shownTitles(TfrmMain& w);
    void pressUndo(TfrmMain& w);

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    QList<Messages::Reply> m_answers;
    QString m_savedCwd;
};

void TestPlaylist::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{} : m_answers.takeFirst();
    });
}

void TestPlaylist::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_answers.clear();
}

void TestPlaylist::cleanup()
{
    QDir::setCurrent(m_savedCwd);
}

std::unique_ptr<TfrmMain> TestPlaylist::start()
{
    auto w = startWindow(*m_folder);
    return w;
}

void TestPlaylist::show(TfrmMain& w, const QString& address)
{
    w.navigator().WebBrowser1()->Navigate(address);
    QTRY_COMPARE_WITH_TIMEOUT(w.navigator().WebBrowser1()->LocationURL(), address, 60000);
}

QStringList TestPlaylist::listLines(const QString& category) const
{
    const QString path = m_folder->file(PlaylistFile::listPathOf(category));
    return QFileInfo::exists(path) ? TextFile::readLines(path) : QStringList{u"<no file>"_s};
}

void TestPlaylist::writeList(const QString& category, const QStringList& lines) const
{
    QDir(m_folder->path()).mkpath(u"etc/list"_s);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(category)), lines);
}

void TestPlaylist::showActive(TfrmMain& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void TestPlaylist::select(TfrmMain& w, int row)
{
    auto* view = control<QTreeWidget>(w, "lvItiran");
    view->clearSelection();
    view->setCurrentItem(view->topLevelItem(row));
    view->topLevelItem(row)->setSelected(true);
}

void TestPlaylist::pick(TfrmMain& w, int category)
{
    control<QComboBox>(w, "cboCate")->setCurrentIndex(category);
    Q_EMIT control<QComboBox>(w, "cboCate")->activated(category);
}

QString TestPlaylist::shownTitles(TfrmMain& w)
{
    QString t;
    for (const VideoRow& row : w.playlist().playlistRows())
        t += row.title + u' ';
    return t.trimmed();
}

void TestPlaylist::pressUndo(TfrmMain& w)
{
    control<QTreeWidget>(w, "lvItiran")->setFocus();
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
}

void TestPlaylist::startLoadsCategoriesAndTheFirstList()
{
    writeList(u"category"_s, {u"未分類"_s, u""_s, u"音楽"_s});
    writeList(u"未分類"_s, {u"A\tidA\tch\tUC\t10"_s, u"B\tidB"_s});
    auto w = start();
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), 3);
    QCOMPARE(control<QComboBox>(*w, "cboCate")->itemText(1), QString()); // a blank line is an entry of its own
    QCOMPARE(control<QComboBox>(*w, "cboCate")->currentIndex(), 0);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 2);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(0)->text(4), u"0:00:10"_s);
    QCOMPARE(w->playlist().row(0).duration, u"10"_s);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(1)->text(1), u"idB"_s);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(1)->text(4), QString());
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(1)->columnCount(), 5);
}

void TestPlaylist::pickingACategoryLoadsItsList()
{
    writeList(u"category"_s, {u"未分類"_s, u"音楽"_s, u"新しい"_s});
    writeList(u"音楽"_s, {u"M\tidM\tch\tUC\t3"_s});
    auto w = start();
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(1);
    Q_EMIT control<QComboBox>(*w, "cboCate")->activated(1);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 1);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(0)->text(0), u"M"_s);
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(2);
    Q_EMIT control<QComboBox>(*w, "cboCate")->activated(2);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0); // a category without a file yet
}

void TestPlaylist::addShownVideo_data()
{
    QTest::addColumn<QString>("page"); // %1: host:port
    QTest::addColumn<QString>("line");
    QTest::newRow("watch page")
        << "https://%1/watch?v=fsMusic0001&list=PL1"
        << u"春の歌 ピアノ演奏\tfsMusic0001\tポコポコ音楽チャンネル\tUCfakesiteMusic000000001\t253"_s;
    QTest::newRow("player page")
        << "http://%1/embed/fsGames0003?rel=0&autoplay=1"
        << u"24時間耐久ゲーム配信\tfsGames0003\tゲーム実況ちゃんねる\tUCfakesiteGames000000002\t93784"_s;
    QTest::newRow("title with quotes kept whole")
        << "https://%1/watch?v=fsMusic0002"
        << u"名曲 \"ふるさと\" を歌ってみた\tfsMusic0002\tポコポコ音楽チャンネル\tUCfakesiteMusic000000001\t185"_s;
    QTest::newRow("HTML-special characters")
        << "https://%1/watch?v=fsGames0001"
        << u"マリオ & ルイージ <実況> 第1回 'はじめ'\tfsGames0001\tゲーム実況ちゃんねる\tUCfakesiteGames000000002\t1500"_s;
}

void TestPlaylist::addShownVideo()
{
    QFETCH(QString, page);
    QFETCH(QString, line);
    auto w = start();
    show(*w, page.arg(m_site->hostPort()));
    w->playlist().bAddListClick();
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    QCOMPARE(listLines(u"未分類"_s), QStringList{line});
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 1);
    QVERIFY(!control<QTreeWidget>(*w, "lvItiran")->topLevelItem(0)->isSelected());
    const auto requests = m_site->requestsTo(u"/youtube/v3/videos"_s);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, u"/youtube/v3/videos?part=id%2Csnippet%2CcontentDetails%2Cstatistics%2Cstatus&id="_s +
                                     line.section(u'\t', 1, 1) + u"&key=testkey"_s);

    // The same video again in the same category is refused.
    w->playlist().bAddListClick();
    QCOMPARE(Messages::history().value(0).text, u"この動画は、すでにこのカテゴリーに追加されています."_s);
    QCOMPARE(listLines(u"未分類"_s).size(), 1);
}

void TestPlaylist::addRefused_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("noCategory");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no category") << "https://%1/watch?v=fsMusic0001" << true << 200
                                 << u"動画を追加するカテゴリーが選択されていません"_s;
    QTest::newRow("not a video page") << "https://%1/" << false << 200
                                      << u"現在表示されているページは Youtube動画ページではありません"_s;
    QTest::newRow("failed request, no word") << "https://%1/watch?v=fsMusic0001" << false << 500 << QString();
    QTest::newRow("unknown video") << "https://%1/watch?v=noSuchVideo" << false << 200
                                   << u"動画情報が取得できませんでした."_s;
}

void TestPlaylist::addRefused()
{
    QFETCH(QString, page);
    QFETCH(bool, noCategory);
    QFETCH(int, status);
    QFETCH(QString, message);
    auto w = start();
    if (noCategory)
        control<QComboBox>(*w, "cboCate")->setCurrentIndex(-1);
    if (status != 200) {
        FakeBehaviour fail;
        fail.status = status;
        m_site->setBehaviour(u"/youtube/v3/videos"_s, fail);
    }
    show(*w, page.arg(m_site->hostPort()));
    w->playlist().bAddListClick();
    QCOMPARE(Messages::history().value(0).text, message);
    QCOMPARE(Messages::history().size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0);
    QCOMPARE(listLines(u"未分類"_s), QStringList{u"<no file>"_s});
}

void TestPlaylist::addSurvivesARestartWithAnEmojiTitle()
{
    {
        auto w = start();
        show(*w, u"https://%1/watch?v=fsGames0002"_s.arg(m_site->hostPort()));
        w->playlist().bAddListClick();
    }
    QVERIFY(m_folder->read(PlaylistFile::listPathOf(u"未分類"_s)).startsWith("\xEF\xBB\xBF"));
    auto again = start();
    QCOMPARE(control<QTreeWidget>(*again, "lvItiran")->topLevelItemCount(), 1);
    QCOMPARE(control<QTreeWidget>(*again, "lvItiran")->topLevelItem(0)->text(0), u"🎮 ゲーム実況 まとめ 🎉"_s);
    QCOMPARE(again->playlist().row(0).duration, u"45"_s);
}

void TestPlaylist::deleteClearAndMove()
{
    writeList(u"未分類"_s, {u"A\ta"_s, u"B\tb"_s, u"C\tc"_s});
    auto w = start();
    auto select = [&](int row) {
        control<QTreeWidget>(*w, "lvItiran")->setCurrentItem(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(row));
        control<QTreeWidget>(*w, "lvItiran")->topLevelItem(row)->setSelected(true);
    };
    auto titles = [&] {
        QString t;
        for (const QString& line : listLines(u"未分類"_s))
            t += line.left(1);
        return t;
    };

    select(0);
    w->playlist().bUPClick(); // the top row goes to the bottom
    QCOMPARE(titles(), u"BCA"_s);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->currentItem()->text(0), u"A"_s);
    w->playlist().bDownClick(); // the bottom row stays
    QCOMPARE(titles(), u"BCA"_s);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->currentItem()->text(0), u"A"_s);
    select(0);
    w->playlist().bDownClick();
    QCOMPARE(titles(), u"CBA"_s);
    QVERIFY(control<QTreeWidget>(*w, "lvItiran")->currentItem()->isSelected());

    control<QTreeWidget>(*w, "lvItiran")->clearSelection();
    w->playlist().bDelClick();
    QCOMPARE(Messages::history().value(0).text, u"選択されていません"_s);
    QCOMPARE(titles(), u"CBA"_s);
    select(1);
    w->playlist().bDelClick();
    QCOMPARE(titles(), u"CA"_s);
    QCOMPARE(w->playlist().selectedRow(), 1); // the last row, which took the deleted one's place

    w->playlist().bCLSClick();
    QCOMPARE(m_folder->read(PlaylistFile::listPathOf(u"未分類"_s)), QByteArray()); // 0 bytes
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0);
}

void TestPlaylist::moveWithNothingSelectedWritesNothing()
{
    writeList(u"未分類"_s, {u"A\ta"_s, u"B\tb"_s});
    const QString path = m_folder->file(PlaylistFile::listPathOf(u"未分類"_s));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    auto w = start();
    w->playlist().bUPClick();
    w->playlist().bDownClick();
    QCOMPARE(QFileInfo(path).lastModified(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QVERIFY(Messages::history().isEmpty());
}

void TestPlaylist::addCategory_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("message"); // shown after the dialog, or none
    const QString taken = u"そのカテゴリ名は既に登録済みです"_s;
    const QString badChar = u"カテゴリ名に使えない文字が含まれています"_s;
    const QString tooLong = u"カテゴリ名が長すぎます"_s;
    QTest::newRow("new name") << true << u" 音楽 "_s << true << QString();
    QTest::newRow("differs only by blanks") << true << u"未分類 "_s << false << taken;
    QTest::newRow("differs only in letter case") << true << u"Music"_s << true << QString();
    QTest::newRow("the category list's own name") << true << u"Category"_s << false << taken;
    QTest::newRow("cancelled") << false << u"音楽"_s << false << QString();
    QTest::newRow("empty") << true << QString() << false << QString();
    // category.lst holds one name a line: a pasted line break would split it.
    QTest::newRow("line break") << true << u"音\n楽"_s << false << badChar;
    // Its list file would be too long a name for the save's temporary file.
    QTest::newRow("82 kanji") << true << QString(82, u'曲') << false << tooLong;
}

void TestPlaylist::addCategory()
{
    QFETCH(bool, accepted);
    QFETCH(QString, answer);
    QFETCH(bool, added);
    QFETCH(QString, message);
    writeList(u"category"_s, {u"未分類"_s, u"music"_s});
    auto w = start();
    m_answers = {{accepted, answer}};
    w->playlist().bCateAddClick();
    const auto shown = Messages::history();
    QCOMPARE(shown.value(0).kind, Messages::Kind::Input);
    QCOMPARE(shown.value(0).inputTitle, u"カテゴリ追加"_s);
    QCOMPARE(shown.value(0).text, u"新カテゴリ"_s);
    QCOMPARE(shown.value(0).inputDefault, QString());
    const QStringList expected = added ? QStringList{u"未分類"_s, u"music"_s, answer}
                                       : QStringList{u"未分類"_s, u"music"_s};
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/list/category.lst"_s)), expected);
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), expected.size());
    // The new one is shown, to be filled; a refused one leaves the box as it was.
    QCOMPARE(control<QComboBox>(*w, "cboCate")->currentIndex(), added ? 2 : 0);
    QCOMPARE(shown.size(), message.isEmpty() ? 1 : 2);
    QCOMPARE(shown.value(1).text, message);
    if (!added)
        return;
    // "削除" straight away deletes the new one.
    Messages::clearHistory();
    m_answers = {{true, {}}};
    w->playlist().bCateDelClick();
    QCOMPARE(Messages::history().value(0).kind, Messages::Kind::YesNo);
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/list/category.lst"_s)), (QStringList{u"未分類"_s, u"music"_s}));
}

void TestPlaylist::deleteCategory()
{
    writeList(u"category"_s, {u"音楽"_s, u"未分類"_s});
    writeList(u"音楽"_s, {u"M\tm"_s});
    auto w = start();
    QCOMPARE(control<QComboBox>(*w, "cboCate")->currentText(), u"音楽"_s);

    m_answers = {{false, {}}};
    w->playlist().bCateDelClick();
    const auto asked = Messages::history();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, Messages::Kind::YesNo);
    QCOMPARE(asked[0].icon, Messages::Icon::Warning);
    QCOMPARE(asked[0].text, u"選択したカテゴリーを削除します.\rカテゴリー内動画リストも削除されます."_s);
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), 2);

    m_answers = {{true, {}}};
    w->playlist().bCateDelClick();
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), 1);
    // The one that took its place is shown, with its own rows.
    QCOMPARE(control<QComboBox>(*w, "cboCate")->currentText(), u"未分類"_s);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0);
    QVERIFY(!QFileInfo::exists(m_folder->file(PlaylistFile::listPathOf(u"音楽"_s))));
    QCOMPARE(TextFile::readLines(m_folder->file(u"etc/list/category.lst"_s)), QStringList{u"未分類"_s});
    // An edit now is the shown category's, never one of an empty name.
    w->playlist().bCLSClick();
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/list/.lst"_s)));
    QCOMPARE(m_folder->read(PlaylistFile::listPathOf(u"未分類"_s)), QByteArray());

    Messages::clearHistory();
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(0);
    w->playlist().bCateDelClick();
    QCOMPARE(Messages::history().value(0).text, u"未分類カテゴリーは削除できません."_s);
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), 1);
}

void TestPlaylist::deleteCategoryKeepsASharedFile()
{
    writeList(u"category"_s, {u"未分類"_s, u"a b"_s, u"a_b"_s});
    writeList(u"a_b"_s, {u"S\ts"_s});
    auto w = start();
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(1);
    m_answers = {{true, {}}};
    w->playlist().bCateDelClick();
    QCOMPARE(control<QComboBox>(*w, "cboCate")->count(), 2);
    QCOMPARE(listLines(u"a_b"_s), QStringList{u"S\ts"_s});
}

void TestPlaylist::categoryEditLeavesOneShown_data()
{
    QTest::addColumn<QString>("added"); // else the picked one is deleted
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("titles");
    // A list file left under a name shows again when the name comes back.
    QTest::newRow("added: the new one") << u"昔の"_s << 1 << u"昔の"_s << u"O"_s;
    QTest::newRow("deleted: the one that took its place") << QString() << 1 << u"猫動画"_s << u"N1 N2"_s;
    QTest::newRow("deleted the last: the new last") << QString() << 2 << u"音楽"_s << u"M"_s;
}

// After an add or a delete a category is selected and its rows shown, so
// the next add goes into it.
void TestPlaylist::categoryEditLeavesOneShown()
{
    QFETCH(QString, added);
    QFETCH(int, picked);
    QFETCH(QString, shown);
    QFETCH(QString, titles);
    writeList(u"category"_s, {u"未分類"_s, u"音楽"_s, u"猫動画"_s});
    writeList(u"音楽"_s, {u"M\tm"_s});
    writeList(u"猫動画"_s, {u"N1\tn1"_s, u"N2\tn2"_s});
    writeList(u"昔の"_s, {u"O\to"_s});
    auto w = start();
    pick(*w, picked);
    m_answers = {{true, added}};
    if (added.isEmpty())
        control<QPushButton>(*w, "bCateDel")->click();
    else
        control<QPushButton>(*w, "bCateAdd")->click();
    QCOMPARE(control<QComboBox>(*w, "cboCate")->currentText(), shown);
    QCOMPARE(shownTitles(*w), titles);

    Messages::clearHistory();
    const int before = int(listLines(shown).size());
    show(*w, u"https://%1/watch?v=fsMusic0001"_s.arg(m_site->hostPort()));
    control<QPushButton>(*w, "bAddList")->click();
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    QCOMPARE(listLines(shown).size(), before + 1);
    QCOMPARE(listLines(shown).last().section(u'\t', 1, 1), u"fsMusic0001"_s);
}

void TestPlaylist::shownCategoryComesBackAtTheNextStart_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<QStringList>("categoriesThen"); // category.lst at the next start; empty: as it was
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("rows");
    QTest::newRow("the user's videos") << 3 << QStringList() << u"猫動画"_s << 5;
    // Kept whole in a file of code page 932.
    QTest::newRow("blanks and an emoji") << 4 << QStringList() << u" 🐱 猫 "_s << 1;
    QTest::newRow("the empty name of a blank line") << 1 << QStringList() << QString() << 2;
    QTest::newRow("moved in the list since") << 3 << QStringList{u"音楽"_s, u"未分類"_s, u"猫動画"_s} << u"猫動画"_s << 5;
    QTest::newRow("gone since: the first") << 3 << QStringList{u"未分類"_s, u"音楽"_s} << u"未分類"_s << 0;
}

void TestPlaylist::shownCategoryComesBackAtTheNextStart()
{
    QFETCH(int, picked);
    QFETCH(QStringList, categoriesThen);
    QFETCH(QString, shown);
    QFETCH(int, rows);
    writeList(u"category"_s, {u"未分類"_s, QString(), u"音楽"_s, u"猫動画"_s, u" 🐱 猫 "_s});
    writeList(QString(), {u"E1\te1"_s, u"E2\te2"_s});
    writeList(u"猫動画"_s, {u"1\ta"_s, u"2\tb"_s, u"3\tc"_s, u"4\td"_s, u"5\te"_s});
    writeList(u" 🐱 猫 "_s, {u"C\tc"_s});
    {
        auto w = start();
        pick(*w, picked);
        w->FormDestroy();
    }
    // The file stays ASCII, as every value the program writes there.
    const QByteArray config = m_folder->read(u"etc/config.ini"_s);
    QVERIFY(std::all_of(config.cbegin(), config.cend(), [](char c) { return uchar(c) < 0x80; }));
    if (!categoriesThen.isEmpty())
        writeList(u"category"_s, categoriesThen);
    auto again = start();
    QCOMPARE(control<QComboBox>(*again, "cboCate")->currentText(), shown);
    QCOMPARE(again->playlist().rowCount(), rows);
}

void TestPlaylist::deleteSelectsTheNextRow_data()
{
    QTest::addColumn<QString>("titles");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("presses"); // of Delete
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<QString>("afterUndo"); // the last delete undone, the row it took selected
    QTest::newRow("a middle row: the next") << "ABCD" << 1 << 1 << "ACD" << "C" << "ABCD/B";
    QTest::newRow("the last row: the new last") << "ABCD" << 3 << 1 << "ABC" << "C" << "ABCD/D";
    QTest::newRow("on down the list") << "ABCD" << 1 << 2 << "AD" << "D" << "ACD/C";
    QTest::newRow("down to the end and back up") << "ABCD" << 2 << 3 << "A" << "A" << "AB/B";
    QTest::newRow("the only row") << "A" << 0 << 1 << "" << "" << "A/A";
}

void TestPlaylist::deleteSelectsTheNextRow()
{
    QFETCH(QString, titles);
    QFETCH(int, selected);
    QFETCH(int, presses);
    QFETCH(QString, left);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, afterUndo);
    QStringList lines;
    for (QChar t : titles)
        lines << QString(t) + u'\t' + QString(t).toLower();
    writeList(u"未分類"_s, lines);
    auto w = start();
    showActive(*w);
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    view->setFocus();
    select(*w, selected);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    auto shown = [&] {
        const int row = w->playlist().selectedRow();
        return shownTitles(*w).remove(u' ') + u'/' + (row < 0 ? QString() : w->playlist().row(row).title);
    };
    auto saved = [&] {
        QString t;
        for (const QString& line : listLines(u"未分類"_s))
            t += line.left(1);
        return t;
    };
    QCOMPARE(shown(), left + u'/' + selectedAfter);
    QCOMPARE(saved(), left);
    // The row selected is the current one too: the keys go on from it.
    if (!selectedAfter.isEmpty())
        QCOMPARE(view->currentItem()->text(0), selectedAfter);
    pressUndo(*w);
    QCOMPARE(shown(), afterUndo);
    QCOMPARE(saved(), afterUndo.section(u'/', 0, 0));
}

void TestPlaylist::lengthShownBesideTheTitle_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("an hour and more") << u"3723"_s << u"1:02:03"_s;
    QTest::newRow("minutes") << u"253"_s << u"0:04:13"_s;
    QTest::newRow("a day and more") << u"93784"_s << u"26:03:04"_s;
    QTest::newRow("not readable") << QString() << QString();
}

// The view shows h:mm:ss; the file, the player and the desktop's entry
// keep the seconds.
void TestPlaylist::lengthShownBesideTheTitle()
{
    QFETCH(QString, seconds);
    QFETCH(QString, shown);
    const QString line = u"T\tidT00000001\tch\tUC\t"_s + seconds;
    writeList(u"未分類"_s, {line, u"U\tidU00000001\tch\tUC\t1"_s});
    auto w = start();
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    QCOMPARE(view->topLevelItem(0)->text(4), shown);
    QCOMPARE(view->header()->visualIndex(4), 1);
    select(*w, 1);
    control<QPushButton>(*w, "bUP")->click(); // a save of every row
    QCOMPARE(listLines(u"未分類"_s).value(1), line);

    w->player().playbackTickMs = 20;
    QList<VideoRow> started;
    int slot = -1;
    connect(&w->player(), &PlayerArea::rowStarted, this, [&](int, const VideoRow& row) {
        started.append(row);
        slot = control<QSlider>(*w, "TrackBar1")->maximum();
        w->player().b2Click();
    });
    select(*w, 1);
    w->player().setPlayMode(3); // the selected row alone
    w->player().b1Click();
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty() && w->player().startEnabled(), 60000);
    QCOMPARE(started.value(0).duration, seconds);
    QCOMPARE(slot, PlaybackPlan::slotTicks(seconds));
}

// The title takes the width the length leaves: nothing to scroll sideways
// to, with no rows or with a title far wider than the list.
void TestPlaylist::columnsFitTheList()
{
    auto w = start();
    showActive(*w);
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    auto fits = [&] {
        QHeaderView* header = view->header();
        return !view->horizontalScrollBar()->isVisible() &&
               header->sectionSize(0) + header->sectionSize(4) == view->viewport()->width() &&
               header->sectionSize(0) > 2 * header->sectionSize(4) &&
               header->sectionSize(4) >= view->fontMetrics().horizontalAdvance(u"26:03:04"_s);
    };
    QTRY_VERIFY(fits());
    writeList(u"未分類"_s, {QString(200, u'長') + u"\tid\tch\tUC\t93784"_s});
    w->playlist().Read_MovieList();
    QTRY_VERIFY(fits());
    // The length is where the title ends, not off to the right.
    const QRect title = view->visualRect(view->model()->index(0, 0));
    const QRect length = view->visualRect(view->model()->index(0, 4));
    QCOMPARE(length.left(), title.right() + 1);
    QVERIFY(view->viewport()->rect().contains(length));
}

void TestPlaylist::failedSaveIsReported_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("hasFile");
    // 249 bytes with ".lst": the file could be made once, but no save can
    // replace it through a temporary name seven bytes longer.
    QTest::newRow("too long to replace") << QString(245, u'a') << true;
    QTest::newRow("too long for the file system") << QString(90, u'曲') << false;
}

void TestPlaylist::failedSaveIsReported()
{
    QFETCH(QString, category);
    QFETCH(bool, hasFile);
    // From an older or hand-edited category.lst: adding refuses such names.
    writeList(u"category"_s, {u"未分類"_s, category});
    const QString path = PlaylistFile::listPathOf(category);
    if (hasFile) {
        QFile f(m_folder->file(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("A\ta\r\n");
    }
    auto w = start();
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(1);
    Q_EMIT control<QComboBox>(*w, "cboCate")->activated(1);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), hasFile ? 1 : 0);
    control<QPushButton>(*w, "bCLS")->click(); // a list with rows asks first, answered はい
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), hasFile ? 2 : 1);
    QCOMPARE(shown.last().icon, Messages::Icon::Error);
    QCOMPARE(shown.last().text, u"ファイル %1 に保存できません: ファイル名が長すぎます"_s.arg(path));
    if (hasFile)
        QCOMPARE(m_folder->read(path), "A\ta\r\n"_ba);
}

void TestPlaylist::categoryListIsNeverAVideoList()
{
    // Older copies accepted this name; its list file is category.lst itself.
    writeList(u"category"_s, {u"未分類"_s, u"category"_s});
    writeList(u"未分類"_s, {u"A\ta"_s});
    const QByteArray categories = m_folder->read(u"etc/list/category.lst"_s);
    auto w = start();
    control<QComboBox>(*w, "cboCate")->setCurrentIndex(1);
    Q_EMIT control<QComboBox>(*w, "cboCate")->activated(1);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0); // the names are not rows

    show(*w, u"https://%1/watch?v=fsMusic0001"_s.arg(m_site->hostPort()));
    control<QPushButton>(*w, "bAddList")->click();
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/videos"_s).size(), 0);
    QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 0);
    control<QPushButton>(*w, "bCLS")->click();
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 2);
    for (const auto& box : shown)
        QCOMPARE(box.text, u"このカテゴリ名では動画リストを保存できません"_s);
    QCOMPARE(m_folder->read(u"etc/list/category.lst"_s), categories);

    w.reset();
    auto again = start();
    QCOMPARE(control<QComboBox>(*again, "cboCate")->count(), 2);
    QCOMPARE(control<QTreeWidget>(*again, "lvItiran")->topLevelItemCount(), 1);
}

void TestPlaylist::blankCategoryKeepsItsEdits()
{
    // A blank line in category.lst is a category; its list is etc/list/.lst.
    writeList(u"category"_s, {u"未分類"_s, QString()});
    writeList(QString(), {u"A\ta"_s, u"B\tb"_s});
    {
        auto w = start();
        control<QComboBox>(*w, "cboCate")->setCurrentIndex(1);
        Q_EMIT control<QComboBox>(*w, "cboCate")->activated(1);
        QCOMPARE(control<QTreeWidget>(*w, "lvItiran")->topLevelItemCount(), 2);
        control<QTreeWidget>(*w, "lvItiran")->setCurrentItem(control<QTreeWidget>(*w, "lvItiran")->topLevelItem(0));
        control<QTreeWidget>(*w, "lvItiran")->topLevelItem(0)->setSelected(true);
        control<QPushButton>(*w, "bDel")->click();
        QCOMPARE(listLines(QString()), QStringList{u"B\tb\t\t\t"_s});
        show(*w, u"https://%1/watch?v=fsMusic0001"_s.arg(m_site->hostPort()));
        control<QPushButton>(*w, "bAddList")->click();
        QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
        QCOMPARE(listLines(QString()).size(), 2);
    }
    auto again = start();
    control<QComboBox>(*again, "cboCate")->setCurrentIndex(1);
    Q_EMIT control<QComboBox>(*again, "cboCate")->activated(1);
    QCOMPARE(control<QTreeWidget>(*again, "lvItiran")->topLevelItemCount(), 2);
    QCOMPARE(control<QTreeWidget>(*again, "lvItiran")->topLevelItem(1)->text(1), u"fsMusic0001"_s);
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/list/未分類.lst"_s)));
}

void TestPlaylist::clearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("いいえ keeps the rows") << false;
    QTest::newRow("はい clears and saves") << true;
}

void TestPlaylist::clearAsksFirst()
{
    QFETCH(bool, yes);
    writeList(u"未分類"_s, {u"A\ta"_s, u"B\tb"_s});
    auto w = start();
    m_answers = {{yes, {}}};
    control<QPushButton>(*w, "bCLS")->click();
    const auto asked = Messages::history();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, Messages::Kind::YesNo); // いいえ is the default of every such box
    QCOMPARE(asked[0].icon, Messages::Icon::Warning);
    QCOMPARE(asked[0].text, u"このカテゴリの動画をすべて削除しますか？"_s);
    if (yes) {
        QCOMPARE(m_folder->read(PlaylistFile::listPathOf(u"未分類"_s)), QByteArray());
        QCOMPARE(w->playlist().rowCount(), 0);
    } else {
        QCOMPARE(listLines(u"未分類"_s), (QStringList{u"A\ta"_s, u"B\tb"_s}));
        QCOMPARE(w->playlist().rowCount(), 2);
    }
}

void TestPlaylist::undoRestoresRowsAndFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("selectedAfterUndo");
    QTest::addColumn<QString>("status");
    QTest::newRow("delete") << "delete" << 2 << 1 << u"元に戻しました: 削除 (1 件)"_s;
    QTest::newRow("clear") << "clear" << 0 << -1 << u"元に戻しました: 全動画削除 (3 件)"_s;
    QTest::newRow("move up") << "up" << 3 << 1 << u"元に戻しました: 移動 (1 件)"_s;
    QTest::newRow("move the top row to the bottom") << "top up" << 3 << 0 << u"元に戻しました: 移動 (1 件)"_s;
    QTest::newRow("add button") << "add" << 4 << -1 << u"元に戻しました: 追加 (1 件)"_s;
    QTest::newRow("import of a file") << "import" << 5 << -1 << u"元に戻しました: 追加 (2 件)"_s;
    QTest::newRow("play list address") << "site list" << 7 << -1 << u"元に戻しました: 追加 (4 件)"_s;
}

void TestPlaylist::undoRestoresRowsAndFile()
{
    QFETCH(QString, change);
    QFETCH(int, rowsAfter);
    QFETCH(int, selectedAfterUndo);
    QFETCH(QString, status);
    const QStringList rows{u"A\tidA00000001\tch\tUC\t10"_s, u"B\tidB00000001\tch\tUC\t20"_s,
                           u"C\tidC00000001\tch\tUC\t"_s};
    writeList(u"未分類"_s, rows);
    auto w = start();
    showActive(*w);
    if (change == u"delete"_s) {
        select(*w, 1);
        control<QPushButton>(*w, "bDel")->click();
    } else if (change == u"clear"_s) {
        m_answers = {{true, {}}};
        control<QPushButton>(*w, "bCLS")->click();
    } else if (change.endsWith(u"up"_s)) {
        select(*w, change == u"up"_s ? 1 : 0);
        control<QPushButton>(*w, "bUP")->click();
    } else if (change == u"add"_s) {
        show(*w, u"https://%1/watch?v=fsMusic0001"_s.arg(m_site->hostPort()));
        control<QPushButton>(*w, "bAddList")->click();
    } else if (change == u"import"_s) {
        const QString path = m_folder->file(u"list.db"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"playlistName":"x","videos":[)"
                R"({"videoId":"fsMusic0001","title":"春","author":"ch","authorId":"UC1","lengthSeconds":253},)"
                R"({"videoId":"idA00000001","title":"A","author":"ch","authorId":"UC","lengthSeconds":10},)"
                R"({"videoId":"fsGames0002","title":"遊","author":"ch","authorId":"UC2","lengthSeconds":45}]})"
                "\n");
        f.close();
        w->playlist().openFileHook = [&](const FileOffer&) { return path; };
        w->playlist().importPlaylistFile();
    } else {
        m_answers = {{true, u"https://www.youtube.com/playlist?list=PLfakesiteMixed0000000001"_s}};
        w->playlist().addSitePlaylist();
    }
    QCOMPARE(w->playlist().rowCount(), rowsAfter);
    QVERIFY(listLines(u"未分類"_s) != rows);
    QCOMPARE(listLines(u"未分類"_s).size(), rowsAfter);

    pressUndo(*w);
    QCOMPARE(shownTitles(*w), u"A B C"_s);
    QCOMPARE(listLines(u"未分類"_s), rows);
    QCOMPARE(w->playlist().selectedRow(), selectedAfterUndo);
    QCOMPARE(control<QLabel>(*w, "StatusPanel0")->text(), status);
}

void TestPlaylist::undoIsOnceAndOnlyWhileItsCategoryIsShown()
{
    writeList(u"category"_s, {u"未分類"_s, u"音楽"_s});
    writeList(u"未分類"_s, {u"A\ta\t\t\t"_s, u"B\tb\t\t\t"_s});
    writeList(u"音楽"_s, {u"M\tm\t\t\t"_s});
    auto w = start();
    showActive(*w);
    auto pick = [&](int index) {
        control<QComboBox>(*w, "cboCate")->setCurrentIndex(index);
        Q_EMIT control<QComboBox>(*w, "cboCate")->activated(index);
    };
    auto* status = control<QLabel>(*w, "StatusPanel0");
    pressUndo(*w); // nothing changed yet
    QCOMPARE(shownTitles(*w), u"A B"_s);

    select(*w, 0);
    control<QPushButton>(*w, "bDel")->click();
    pick(1);
    pick(0);
    pressUndo(*w);
    QCOMPARE(shownTitles(*w), u"B"_s);
    QCOMPARE(listLines(u"未分類"_s), QStringList{u"B\tb\t\t\t"_s});
    QCOMPARE(listLines(u"音楽"_s), QStringList{u"M\tm\t\t\t"_s});
    QCOMPARE(status->text(), QString());

    // Locked while a list plays, as the edit buttons are.
    select(*w, 0);
    control<QPushButton>(*w, "bDel")->click();
    PlaylistAreaPeer::setLocked(w->playlist(), true);
    pressUndo(*w);
    QCOMPARE(shownTitles(*w), QString());
    PlaylistAreaPeer::setLocked(w->playlist(), false);

    // A line edit with the focus keeps Ctrl+Z for its own text.
    auto* keyword = control<KeyEdit>(*w, "eKwd");
    keyword->setFocus();
    QTest::keyClicks(keyword, u"abc"_s);
    QTest::keyClick(keyword, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownTitles(*w), QString());

    // One level: the undo is undone by nothing.
    pressUndo(*w);
    QCOMPARE(shownTitles(*w), u"B"_s);
    QCOMPARE(listLines(u"未分類"_s), QStringList{u"B\tb\t\t\t"_s});
    pressUndo(*w);
    QCOMPARE(shownTitles(*w), u"B"_s);
    QCOMPARE(listLines(u"未分類"_s), QStringList{u"B\tb\t\t\t"_s});
}

void TestPlaylist::failedUndoSaveIsReported()
{
    writeList(u"未分類"_s, {u"A\ta"_s, u"B\tb"_s});
    auto w = start();
    showActive(*w);
    select(*w, 0);
    control<QPushButton>(*w, "bDel")->click();
    // Where the list file was, a folder: no save can replace it.
    const QString path = PlaylistFile::listPathOf(u"未分類"_s);
    QVERIFY(QFile::remove(m_folder->file(path)));
    QVERIFY(QDir().mkdir(m_folder->file(path)));
    pressUndo(*w);
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Messages::Icon::Error);
    QVERIFY2(shown[0].text.startsWith(u"ファイル %1 に保存できません: "_s.arg(path)), qPrintable(shown[0].text));
    QCOMPARE(control<QLabel>(*w, "StatusPanel0")->text(), QString());
    // Nothing was undone: the view shows what was last saved, and the undo
    // is still there for when the file can be written again.
    QCOMPARE(shownTitles(*w), u"B"_s);
    QVERIFY(QDir().rmdir(m_folder->file(path)));
    pressUndo(*w);
    QCOMPARE(shownTitles(*w), u"A B"_s);
    QCOMPARE(listLines(u"未分類"_s), (QStringList{u"A\ta\t\t\t"_s, u"B\tb\t\t\t"_s}));
}

namespace {
// As a person does it, on the row's title:
// press, release, then the second press that is the double-click, release.
void doubleClick(QTreeWidget* view, int row)
{
    const QPoint at = view->visualItemRect(view->topLevelItem(row)).topLeft() + QPoint(10, 5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

void TestPlaylist::rowKeysActAsTheirButtons()
{
    writeList(u"未分類"_s, {u"A\ta\t\t\t0"_s, u"B\tb\t\t\t0"_s, u"C\tc\t\t\t0"_s, u"D\td\t\t\t0"_s});
    auto w = start();
    w->player().playbackTickMs = 20;
    showActive(*w);
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    view->setFocus();
    select(*w, 1);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(listLines(u"未分類"_s), (QStringList{u"A\ta\t\t\t0"_s, u"C\tc\t\t\t0"_s, u"D\td\t\t\t0"_s}));
    QCOMPARE(w->playlist().selectedRow(), 1);
    view->clearSelection();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(Messages::history().value(0).text, u"選択されていません"_s);

    // Each plays from its row, whatever mode the radio buttons name; each
    // row that starts stops the list at once.
    QList<int> started;
    connect(&w->player(), &PlayerArea::rowStarted, this, [&](int index) {
        started.append(index);
        w->player().b2Click();
    });
    select(*w, 1);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty() && w->player().startEnabled(), 60000);
    QCOMPARE(started, QList<int>{1});
    QCOMPARE(w->player().playMode(), 1);
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY_WITH_TIMEOUT(started.size() == 2 && w->player().startEnabled(), 60000);
    QCOMPARE(started.last(), 1);
    doubleClick(view, 2);
    QTRY_VERIFY_WITH_TIMEOUT(started.size() == 3 && w->player().startEnabled(), 60000);
    QCOMPARE(started.last(), 2);
    QCOMPARE(Messages::history().size(), 1);
}

// What the pane cannot do for a row (sign in, an age check) its watch page
// in the desktop's browser does: from the row's menu or Shift+Enter, also
// while a list plays; nothing starts playing.
void TestPlaylist::rowOpensInTheDesktop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the row's menu") << u"menu"_s;
    QTest::newRow("Shift+Enter") << u"key"_s;
    QTest::newRow("Shift+Enter on the keypad") << u"keypad"_s;
    QTest::newRow("Shift+Enter while a list plays") << u"playing"_s;
}

void TestPlaylist::rowOpensInTheDesktop()
{
    QFETCH(QString, how);
    writeList(u"未分類"_s, {u"A\tfsMusic0001\t\t\t0"_s, u"B\tfsMusic0002\t\t\t0"_s});
    auto w = start();
    showActive(*w);
    StandInBrowser desktop;
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    view->setFocus();
    select(*w, 1);
    if (how == u"playing"_s)
        PlaylistAreaPeer::setLocked(w->playlist(), true);
    QSignalSpy plays(&w->playlist(), &PlaylistArea::playFromRowRequested);
    if (how == u"menu"_s)
        control<QAction>(*w, "actRowOutside")->trigger();
    else if (how == u"keypad"_s)
        QTest::keyClick(view, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    else
        QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(desktop.opened(), QStringList{QUrl(w->context().site().watchPage(u"fsMusic0002"_s)).toString()});
    QCOMPARE(plays.count(), 0);
    QVERIFY(control<QLabel>(*w, "StatusPanel0")->text().startsWith(u"ブラウザで開きました: "_s));
}

void TestPlaylist::rowKeysDoNothingWhileTheStartIsLocked_data()
{
    QTest::addColumn<bool>("pageWait"); // else a list plays
    QTest::newRow("a list plays") << false;
    QTest::newRow("a page wait") << true;
}

void TestPlaylist::rowKeysDoNothingWhileTheStartIsLocked()
{
    QFETCH(bool, pageWait);
    const QStringList rows{u"A\ta\t\t\t0"_s, u"B\tb\t\t\t0"_s, u"C\tc\t\t\t0"_s};
    writeList(u"未分類"_s, rows);
    auto w = start();
    w->player().playbackTickMs = 20;
    showActive(*w);
    auto* view = control<QTreeWidget>(*w, "lvItiran");
    QList<int> started;
    // Whatever list starts ends at once, so a wrong start fails, not hangs.
    connect(&w->player(), &PlayerArea::rowStarted, this, [&](int index) {
        started.append(index);
        w->context().CancelF = true;
    });
    bool pressed = false;
    auto pressKeys = [&] {
        pressed = true;
        select(*w, 2);
        QTest::keyClick(view, Qt::Key_Return);
        doubleClick(view, 2);
        select(*w, 1);
        if (!pageWait)
            QTest::keyClick(view, Qt::Key_Delete);
        // What was asked for would be taken up here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        w->context().CancelF = true; // the list, or the wait, ends
    };
    if (pageWait) {
        FakeBehaviour stall;
        stall.stall = true;
        m_site->setBehaviour(u"/pages/never"_s, stall);
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!pressed && w->navigator().waiting())
                pressKeys();
        });
        poll.start();
        QVERIFY(!w->navigator().WaitNavigate(m_site->httpsBase() + u"/pages/never"_s));
    } else {
        connect(&w->player(), &PlayerArea::rowStarted, this, [&] {
            if (!pressed)
                pressKeys();
        });
        w->player().b1Click();
    }
    QVERIFY(pressed);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(w->player().startEnabled());
    QCOMPARE(started, pageWait ? QList<int>{} : QList<int>{0});
    QCOMPARE(listLines(u"未分類"_s), rows);
    QVERIFY(Messages::history().isEmpty());
}

POCOPLAY_GUI_TEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
