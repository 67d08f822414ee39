/*
 * Runs the program's main window against a fake YouTube site and a fresh program folder, and works
 * the settings window as a user would, finding its controls by object name. A test row prepares
 * the files in the folder, then calls start() and open(), presses buttons, and compares the bytes
 * of the ini files, the requests that reached the site and the message boxes recorded in the
 * history. Files have to be in place before start(), since the rows expect the run to begin with
 * their contents. The settings window is shown without a modal loop and boxes are answered by a
 * callback, so a click returns to the test with its effects ready to compare. One site serves the
 * whole run, while the folder, the window and the recorded lists are renewed for each row.
 */
#include "config/deploysettings.h"
#include "app/mainwindow.h"
#include "config/settingsfile.h"
#include "browser/browserpane.h"
#include "fakesite.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"
#include "settings/settingswindow.h"
#include "site/searchquota.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Tests find and replace this text in the service's deploy.ini. It has to match that file byte for
// byte: QByteArray::replace() does nothing when the text isn't found, and a row would then start
// from a file it did not mean to use.
const QByteArray kServiceKeysLine = "keys=fakekey1,fakekey2,fakekey3";
// The key is the last parameter, so whatever follows this prefix in a request's target is the key
// that was checked.
const QString kCheckTarget = u"/youtube/v3/videos?part=id&id=jNQXAC9IVRw&key="_s;

// Replaces the whole file. It is opened without the Text flag, so CR LF and LF reach the disk
// exactly as given, which the byte comparisons rely on. The folder must exist already. A failing
// check here marks the test failed but returns only from this function; the caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Qt Test calls the private slots: initTestCase() once, then init() and cleanup() around each data
// row. A slot ending in _data supplies the rows of the slot named before it. The functions in the
// plain private part are helpers and are not run as tests, so a new test has to go among the
// slots.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buttonOpensTheWindow();
    void savedKeysReplaceOnlyTheirLine_data();
    void savedKeysReplaceOnlyTheirLine();
    void saveRefused_data();
    void saveRefused();
    void switchesSavedInTheirSection_data();
    void switchesSavedInTheirSection();
    void cancelChangesNothing();
    void checkSaysPerKey_data();
    void checkSaysPerKey();
    void checkWithoutAnAnswer_data();
    void checkWithoutAnAnswer();
    void withoutKeySearchAndAddOpenTheKeys_data();
    void withoutKeySearchAndAddOpenTheKeys();
    void keyHelpSaysWhereAndWhatASearchCosts();
    void keyPageWithoutABrowser();
    void firstStartOpensTheKeysOnce_data();
    void firstStartOpensTheKeysOnce();
    void savingARefusedKeyAsks_data();
    void savingARefusedKeyAsks();
    void tabOrder_data();
    void tabOrder();
    void keysOnTheFocusedControl_data();
    void keysOnTheFocusedControl();
    void todaysSearchesBesideEachKey();
    void aSpentKeyStaysAsideAcrossARestart();
    void searchPagesSaved_data();
    void searchPagesSaved();

private:
    // Boxes are answered from m_answers (OK, No once it is empty), not shown.
    void answerBoxes();
    // Needs m_folder filled as the row wants it; edits to the ini files come before this call.
    void start();
    // Returns the window that belongs to the current m_window. After m_window is reset or
    // replaced, ask for it again.
    SettingsWindow& open();
    // Boxes beyond the end of the list are emptied, not left as they were.
    void setEntries(const QStringList& keys);
    QStringList verdicts() const;
    QStringList checkedKeys() const;
    // Opens the window shown and active, the focus on the first key.
    SettingsWindow& openActive();
    // Raw bytes, so that a comparison also sees line ends, encoding and comments.
    QByteArray deployIni() const { return m_folder->read(u"etc/deploy.ini"_s); }
    // The test service's file without its keys, as the program ships.
    QByteArray removeKeys();
    // A search of the window with the run's key set so.
    void search(const QString& runKey, const QString& keyword);
    QStringList counts() const;
    QStringList searchedWith() const;

    // The order of these three matters: members are destroyed from last to first, so the window
    // goes before the folder and the site it works with.
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    QStringList m_openings; // the control with the focus at each opening
    QList<int> m_boxesAtOpening; // how many boxes had been shown by then
    // Taken from the front, one for each box. init() empties the list, so an unused answer does
    // not leak into the next row.
    QList<Messages::Reply> m_answers;
    // Working directory at the start of the run, put back after each row and between the two
    // starts of aSpentKeyStaysAsideAcrossARestart().
    QString m_savedCwd;
};

// The site, the box answers and the runner are set once and stay for all rows. What they collect
// is therefore emptied in init().
void TestSettings::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    answerBoxes();
    // Shown without a modal loop, as the user would see it; the test drives it.
    SettingsWindow::setRunner([this](SettingsWindow& w) {
        // QWidget::focusWidget() also works for a window that is not shown yet: it gives the child
        // that will get the focus. An empty name stands for none.
        m_openings << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
        // Taken at the moment of opening, so a test can tell whether a box came before the window
        // or after it.
        m_boxesAtOpening << int(Messages::history().size());
        w.show();
    });
}

// A function of its own because keyPageWithoutABrowser() takes the responder out and has to put
// the same one back.
void TestSettings::answerBoxes()
{
    Messages::setResponder([this](const Messages::Request&) {
        return m_answers.isEmpty() ? Messages::Reply{} : m_answers.takeFirst();
    });
}

// Runs before each data row. The old folder is deleted when the new one is assigned, which is why
// cleanup() has dropped the window and put the working directory back by then. The site is shared,
// so behaviours and requests of the row before are cleared, or they would count in this one.
void TestSettings::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site);
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::clearHistory();
    m_openings.clear();
    m_boxesAtOpening.clear();
    m_answers.clear();
}

// Runs after a failed row too, so a test may return early without closing its window.
void TestSettings::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

// Waits until the window is exposed, because positions and visibility mean little before that. As
// in writeBytes(), a failure here does not stop the calling test.
void TestSettings::start()
{
    m_window = startWindow(*m_folder);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Goes through the button and the runner, so each call adds one entry to m_openings.
// cancelChangesNothing() uses the reference from its first call after a second one, and so depends
// on the same window being opened again.
SettingsWindow& TestSettings::open()
{
    control<QPushButton>(*m_window, "bSettei")->click();
    return m_window->settingsWindow();
}

// Types the keys as keystrokes after clearing, so the edits pass through the boxes as a user's
// would. value(i) gives an empty string past the end: {other1} puts other1 in the first box and
// leaves the second and third empty.
void TestSettings::setEntries(const QStringList& keys)
{
    for (int i = 0; i < 3; ++i) {
        QLineEdit* e = control<QLineEdit>(*m_window, qPrintable(u"eApiKey%1"_s.arg(i + 1)));
        e->clear();
        QTest::keyClicks(e, keys.value(i));
    }
}

// The texts beside the three keys, in box order. An empty text means no verdict, as for an entry
// left blank.
QStringList TestSettings::verdicts() const
{
    QStringList texts;
    for (int i = 1; i <= 3; ++i)
        texts << control<QLabel>(*m_window, qPrintable(u"lblCheck%1"_s.arg(i)))->text();
    return texts;
}

// The keys the site was asked to check. A request for a target ending in key=goodkey1 gives
// goodkey1. One with other parameters or without TLS is listed whole under a marker instead of
// being dropped, so the comparison fails and shows what was sent.
QStringList TestSettings::checkedKeys() const
{
    QStringList keys;
    for (const FakeRequest& r : m_site->requestsTo(u"/youtube/v3/videos"_s)) {
        if (r.target.startsWith(kCheckTarget) && r.tls)
            keys << r.target.mid(kCheckTarget.size());
        else
            keys << u"<other request> "_s + r.target;
    }
    return keys;
}

void TestSettings::buttonOpensTheWindow()
{
    start();
    auto* button = control<QPushButton>(*m_window, "bSettei");
    auto* version = control<QWidget>(*m_window, "lblVer");
    QCOMPARE(button->text(), u"設定"_s);
    // geometry() is relative to the parent, so the comparisons below mean something only while
    // both controls share one.
    QCOMPARE(button->parentWidget(), version->parentWidget());
    // Left of the version label, on its line, and with it at the right edge.
    QVERIFY(button->geometry().right() < version->geometry().left());
    // Two ranges overlap when each begins no later than the other ends. A button from 4 to 27 and
    // a label from 8 to 23 pass, as 4 <= 23 and 8 <= 27; the tops need not be equal.
    QVERIFY(button->geometry().top() <= version->geometry().bottom() &&
            version->geometry().top() <= button->geometry().bottom());
    // The distance from the button's left side to the right edge must survive the resize. With a
    // width of 800 and x at 700 it is 100, so at a width of 950 the button has to be at 850. The
    // layout may follow the resize only later, hence the repeated comparison.
    const int fromRight = button->parentWidget()->width() - button->x();
    m_window->resize(m_window->width() + 150, m_window->height());
    QTRY_COMPARE_WITH_TIMEOUT(button->parentWidget()->width() - button->x(), fromRight, 60000);

    SettingsWindow& w = open();
    QCOMPARE(m_openings, QStringList{u"eApiKey1"_s});
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), u"設定"_s);
    for (const char* group : {"gbApiKeys", "gbPlayer", "gbDesktop"})
        QVERIFY(control<QGroupBox>(w, group)->isVisible());
    // The keys of the file, masked until asked for.
    for (int i = 1; i <= 3; ++i) {
        QLineEdit* e = control<QLineEdit>(w, qPrintable(u"eApiKey%1"_s.arg(i)));
        QCOMPARE(e->text(), u"fakekey%1"_s.arg(i));
        QCOMPARE(e->echoMode(), QLineEdit::Password);
        QVERIFY(e->displayText() != e->text());
    }
    // The button is a toggle: the first press shows the keys and changes its own caption, the
    // second masks them again.
    control<QPushButton>(w, "bShowKeys")->click();
    QCOMPARE(control<QLineEdit>(w, "eApiKey2")->displayText(), u"fakekey2"_s);
    QCOMPARE(control<QPushButton>(w, "bShowKeys")->text(), u"隠す"_s);
    control<QPushButton>(w, "bShowKeys")->click();
    QCOMPARE(control<QLineEdit>(w, "eApiKey2")->echoMode(), QLineEdit::Password);
    // The switches as the run has them, the defaults of a new user.
    QVERIFY(!control<QCheckBox>(w, "chkFollowEnd")->isChecked());
    QVERIFY(control<QCheckBox>(w, "chkSkipErrors")->isChecked());
    QVERIFY(control<QCheckBox>(w, "chkMediaKeys")->isChecked());
    QVERIFY(control<QCheckBox>(w, "chkNotify")->isChecked());
    // Where a key comes from, as text: nothing for the program to open.
    auto* help = control<QLabel>(w, "lblKeyHelp");
    QVERIFY(help->text().contains(u"YouTube Data API v3"_s));
    QCOMPARE(help->textFormat(), Qt::PlainText);
    QVERIFY(!help->openExternalLinks());
    QVERIFY(control<QLabel>(w, "lblKeyNote")->text().contains(u"すぐに使われます"_s));
}

// entries is what is typed, keysLine the line expected in the file. Empty boxes leave no stray
// commas, and blanks around a key are dropped, so " k1 " is saved as k1. With all three boxes
// empty the line stays, as a bare keys=.
void TestSettings::savedKeysReplaceOnlyTheirLine_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("keysLine");
    QTest::newRow("one key for three")
        << u"service"_s << QStringList{u""_s, u"AIzaNew_key-1"_s, u""_s} << "keys=AIzaNew_key-1"_ba;
    QTest::newRow("code page 932, LF, a Japanese comment, no last line end")
        << u"cp932"_s << QStringList{u" k1 "_s, u"k2"_s, u"k3"_s} << "keys=k1,k2,k3"_ba;
    QTest::newRow("added where the file had none")
        << u"no keys"_s << QStringList{u"k1"_s, u"k2"_s, u""_s} << "keys=k1,k2"_ba;
    QTest::newRow("all removed") << u"service"_s << QStringList{u""_s, u""_s, u""_s} << "keys="_ba;
}

// Builds the file before the save and the file expected after it, then compares whole files, so a
// change to another line, a comment or a line end fails the row. The expected file is worked out
// here and not taken from the program's own writer.
void TestSettings::savedKeysReplaceOnlyTheirLine()
{
    QFETCH(QString, form);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, keysLine);
    const QString path = m_folder->file(u"etc/deploy.ini"_s);
    const QByteArray service = deployIni();
    QByteArray before = service;
    // replace() changes its object in place, so it works on a copy; service is still needed as it
    // was for the forms below.
    QByteArray after = QByteArray(service).replace(kServiceKeysLine, keysLine);
    if (form == "cp932"_L1) {
        // Joining the decoded lines with a bare LF gives a file without CR, and the save has to
        // keep it that way. Both before and after are encoded from the same text, so they differ
        // in the keys line alone.
        QString text = TextFile::decode(service).join(u'\n');
        text.replace(u"[api]\n"_s, u"[api]\n; 自分で取ったキー\n"_s);
        before = TextFile::toCp932(text);
        after = TextFile::toCp932(QString(text).replace(QString::fromLatin1(kServiceKeysLine),
                                                        QString::fromLatin1(keysLine)));
    } else if (form == "no keys"_L1) {
        // Only before loses the line. after still has it in its old position, so the save must add
        // the new line where the service's file had its own.
        before.replace(kServiceKeysLine + "\r\n", "");
    }
    writeBytes(path, before);
    start();
    open();
    setEntries(entries);
    // Has to be connected before the click, as the signal is sent while the click is being
    // handled.
    QSignalSpy saved(&m_window->settingsWindow(), &SettingsWindow::apiKeysSaved);
    control<QPushButton>(*m_window, "bSetteiOK")->click();

    // If a box came up, its text is printed as the reason. value(0) is defined on an empty
    // history, where first() would not be.
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    QVERIFY(!m_window->settingsWindow().isVisible());
    QCOMPARE(deployIni(), after);
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/config.ini"_s))); // no switch changed
    // mid(5) cuts off "keys=", so keys=k1,k2 gives k1 and k2. Without SkipEmptyParts a bare keys=
    // would give one empty key instead of none.
    const QStringList keys = QString::fromLatin1(keysLine.mid(5)).split(u',', Qt::SkipEmptyParts);
    QCOMPARE(saved.size(), 1);
    // Reads the file back through the program's own loader, to show that it understands the line
    // it wrote.
    QCOMPARE(DeploySettings::load(path).apiKeys, DeploySettings::parseKeyList(keys.join(u',')));

    // The run uses the new keys at once.
    QCOMPARE(m_window->context().mstrGApiKey.isEmpty(), keys.isEmpty());
    if (keys.isEmpty())
        return;
    // Which of the saved keys the run picks is left open; it only has to be one of them, and the
    // search below must use that same one.
    QVERIFY(keys.contains(m_window->context().mstrGApiKey));
    control<KeyEdit>(*m_window, "eKwd")->setText(u"ピアノ"_s);
    control<QPushButton>(*m_window, "bYkensaku")->click();
    const auto searches = m_site->requestsTo(u"/youtube/v3/search"_s);
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].query.queryItemValue(u"key"_s), m_window->context().mstrGApiKey);
    QVERIFY(control<QComboBox>(*m_window, "cboMv")->count() > 0);
}

// The bad entries sit in different boxes so that the number in the message is tested too. The
// third key would add a parameter of its own to the request's query if it were let through.
void TestSettings::saveRefused_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("extraIni"); // appended to the service's file
    QTest::addColumn<QString>("message");  // %1: the file
    QTest::newRow("blank inside a key") << QStringList{u"k1"_s, u"AIza bad"_s, u""_s} << QString()
                                        << u"キー2 に使えない文字が含まれています."_s;
    QTest::newRow("a key that would change the address")
        << QStringList{u""_s, u""_s, u"k&part=snippet"_s} << QString()
        << u"キー3 に使えない文字が含まれています."_s;
    QTest::newRow("keys= twice in the file")
        << QStringList{u"newkey"_s} << u"[api]\nkeys=otherkey"_s
        << u"%1 の [api] に keys= が複数あるため (%2 行目)、キーを保存できません. 1つにまとめてください."_s;
}

// A refused save must leave three things as they were: the file, the key in use and the open
// window. The message has to name the box or the lines concerned.
void TestSettings::saveRefused()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, extraIni);
    QFETCH(QString, message);
    if (!extraIni.isEmpty())
        m_folder->pointAt(*m_site, extraIni);
    // Read after pointAt(), which has just written the file with the extra section.
    const QByteArray before = deployIni();
    start();
    const QString runKey = m_window->context().mstrGApiKey;
    open();
    setEntries(entries);
    control<QPushButton>(*m_window, "bSetteiOK")->click();
    const auto shown = Messages::history();
    QCOMPARE(shown.size(), 1);
    // arg() fills the lowest marker only, so %2 is still there for the lines below. The messages
    // without a marker come back unchanged.
    QString expected = message.arg(QString::fromLatin1(kDeployIniPath));
    if (expected.contains(u"%2"_s)) {
        // The file's keys= lines, as the user finds them in an editor.
        QStringList numbers;
        const QList<QByteArray> lines = before.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith("keys="))
                numbers.append(QString::number(i + 1));
        }
        // Guards the row itself: with fewer than two such lines the file would not show the case
        // it is meant for.
        QCOMPARE(numbers.size(), 2);
        expected = expected.arg(numbers.join(u", "_s));
    }
    QCOMPARE(shown[0].text, expected);
    // A message must not repeat a key that was typed, whether it is the faulty one or not.
    for (const QString& key : entries) {
        if (!key.isEmpty())
            QVERIFY(!shown[0].text.contains(key));
    }
    QCOMPARE(deployIni(), before);
    QCOMPARE(m_window->context().mstrGApiKey, runKey);
    QVERIFY(m_window->settingsWindow().isVisible()); // to put it right
}

// Each row clicks one switch away from its default. Following the end is off for a new user, so it
// is saved as 1; the other three are on and are saved as 0.
void TestSettings::switchesSavedInTheirSection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("follow the end") << u"chkFollowEnd"_s << "FOLLOWEND=1"_ba;
    QTest::newRow("skip errors") << u"chkSkipErrors"_s << "SKIPERRORS=0"_ba;
    QTest::newRow("media keys") << u"chkMediaKeys"_s << "MEDIAKEYS=0"_ba;
    QTest::newRow("notices") << u"chkNotify"_s << "NOTIFY=0"_ba;
}

// Starts from a hand-written config.ini with another section and a comment in code page 932. The
// save may only add its own section behind that, and the key file must not change.
void TestSettings::switchesSavedInTheirSection()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, line);
    const QString config = m_folder->file(u"etc/config.ini"_s);
    const QByteArray before =
        TextFile::toCp932(u"; 手で書いた設定\r\n[ENV]\r\nMODE=2\r\nREPEAT=0\r\n"_s);
    writeBytes(config, before);
    const QByteArray deploy = deployIni();
    start();
    open();
    control<QCheckBox>(*m_window, qPrintable(name))->click();
    // The signal carries the settings as its argument, which is compared with the file further
    // down.
    QSignalSpy saved(&m_window->settingsWindow(), &SettingsWindow::appSettingsSaved);
    control<QPushButton>(*m_window, "bSetteiOK")->click();
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));

    const QByteArray after = m_folder->read(u"etc/config.ini"_s);
    QVERIFY(after.startsWith(before)); // the ENV keys and the comment as they were
    QVERIFY2(after.mid(before.size()).startsWith("[pocoplay]\r\n"), after.constData());
    QVERIFY2(after.contains(line + "\r\n"), after.constData());
    const AppSettings read = SettingsFile::readAppSettings(config);
    // The file read back, the settings of the run and the signal's argument must all agree.
    QCOMPARE(m_window->context().settings, read);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().value<AppSettings>(), read);
    // Without this the comparisons above would also pass if nothing but defaults had been saved.
    QVERIFY(read != AppSettings{});
    QCOMPARE(SettingsFile::read(config).mode, 2);
    QCOMPARE(deployIni(), deploy); // the keys were not touched

    // The window shows what the run has now.
    open();
    // The expected line tells the state: FOLLOWEND=1 means ticked, NOTIFY=0 not ticked.
    QCOMPARE(control<QCheckBox>(*m_window, qPrintable(name))->isChecked(), line.endsWith('1'));
}

// Makes an edit of each kind, a key, a switch and a check, so that the cancel has something to
// throw away in each.
void TestSettings::cancelChangesNothing()
{
    const QByteArray deploy = deployIni();
    start();
    const QString runKey = m_window->context().mstrGApiKey;
    SettingsWindow& w = open();
    setEntries({u"other1"_s});
    control<QCheckBox>(*m_window, "chkNotify")->click();
    control<QPushButton>(*m_window, "bCheckKeys")->click();
    // Makes sure there is a verdict to lose; otherwise the empty verdicts at the end would prove
    // nothing.
    QVERIFY(!verdicts().first().isEmpty());
    control<QPushButton>(*m_window, "bSetteiCancel")->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(deployIni(), deploy);
    QVERIFY(!QFileInfo::exists(m_folder->file(u"etc/config.ini"_s)));
    QCOMPARE(m_window->context().mstrGApiKey, runKey);
    QCOMPARE(m_window->context().settings, AppSettings{});

    // Opened again, it shows the files, not the edits given up.
    open();
    QCOMPARE(control<QLineEdit>(w, "eApiKey1")->text(), u"fakekey1"_s);
    QVERIFY(control<QCheckBox>(w, "chkNotify")->isChecked());
    QCOMPARE(verdicts(), (QStringList{u""_s, u""_s, u""_s}));
}

// requested lists the keys that may reach the API, in box order. In the third row only one of
// three entries is sent: the empty one is skipped, the malformed one is judged without asking, and
// " goodkey2 " is asked about without its blanks.
void TestSettings::checkSaysPerKey_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("notice");
    QTest::newRow("good, invalid, over quota")
        << QStringList{u"goodkey1"_s, u"badkey1"_s, u"quotakey1"_s}
        << QStringList{u"使用できます"_s, u"拒否されました: キーが無効です"_s,
                       u"本日の上限に達しています"_s}
        << QStringList{u"goodkey1"_s, u"badkey1"_s, u"quotakey1"_s} << QString();
    QTest::newRow("API not enabled, invalid in the newer form, restricted")
        << QStringList{u"disabledkey1"_s, u"newbadkey1"_s, u"blockedkey1"_s}
        << QStringList{u"拒否されました: YouTube Data API v3 が有効になっていません"_s,
                       u"拒否されました: キーが無効です"_s,
                       u"拒否されました: キーの利用制限に当たります"_s}
        << QStringList{u"disabledkey1"_s, u"newbadkey1"_s, u"blockedkey1"_s} << QString();
    QTest::newRow("empty and malformed entries ask nothing")
        << QStringList{u""_s, u"bad key&x"_s, u" goodkey2 "_s}
        << QStringList{u""_s, u"使えない文字が含まれています"_s, u"使用できます"_s}
        << QStringList{u"goodkey2"_s} << QString();
    QTest::newRow("none typed") << QStringList{u""_s, u""_s, u""_s}
                                << QStringList{u""_s, u""_s, u""_s} << QStringList{}
                                << u"確認するキーが入力されていません."_s;
}

// The fetched verdicts hides the member function of that name, hence this-> in the comparison.
// Requests are cleared just before the press, so only the check's own are counted.
void TestSettings::checkSaysPerKey()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, requested);
    QFETCH(QString, notice);
    const QByteArray deploy = deployIni();
    start();
    open();
    setEntries(entries);
    m_site->clearRequests();
    control<QPushButton>(*m_window, "bCheckKeys")->click();
    QCOMPARE(this->verdicts(), verdicts);
    QCOMPARE(checkedKeys(), requested);
    // With an empty history value(0) gives an empty text, which equals the empty notice of the
    // rows that expect no box.
    QCOMPARE(Messages::history().value(0).text, notice);
    QCOMPARE(Messages::history().size(), notice.isEmpty() ? 0 : 1);
    QCOMPARE(deployIni(), deploy); // a check saves nothing
}

// Cases in which the answer says nothing about the key, so the verdict must not call it refused.
// The last row has status 200 but a web page as its body: the status alone does not make a key
// usable.
void TestSettings::checkWithoutAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("server error") << 500 << false << "<html>error</html>"_ba
                                  << u"確認できませんでした: HTTP 500"_s;
    QTest::newRow("no answer") << 200 << true << QByteArray()
                               << u"確認できませんでした: 通信エラー"_s;
    QTest::newRow("a portal's page")
        << 200 << false << "<html>ログインしてください</html>"_ba << u"確認できませんでした"_s;
}

// The behaviour is set for the path the check asks, before the press. The failure is told beside
// the key and not in a box, and the entries left empty stay without a verdict.
void TestSettings::checkWithoutAnAnswer()
{
    QFETCH(int, status);
    QFETCH(bool, refuse);
    QFETCH(QByteArray, body);
    QFETCH(QString, verdict);
    start();
    FakeBehaviour b;
    b.status = status;
    b.refuse = refuse;
    b.body = body;
    m_site->setBehaviour(u"/youtube/v3/videos"_s, b);
    open();
    setEntries({u"goodkey1"_s});
    control<QPushButton>(*m_window, "bCheckKeys")->click();
    QCOMPARE(verdicts(), (QStringList{verdict, u""_s, u""_s}));
    QVERIFY(Messages::history().isEmpty());
}

void TestSettings::withoutKeySearchAndAddOpenTheKeys_data()
{
    QTest::addColumn<bool>("search"); // else the add button
    QTest::newRow("search") << true;
    QTest::newRow("add") << false;
}

// Presses the same button twice, first without a key and then with one just saved. The first press
// must send nothing to the API and open the settings; the second must do its work without a
// restart.
void TestSettings::withoutKeySearchAndAddOpenTheKeys()
{
    QFETCH(bool, search);
    // A new user's file: the program ships without a key.
    QByteArray noKeys = deployIni();
    noKeys.replace(kServiceKeysLine + "\r\n", "");
    writeBytes(m_folder->file(u"etc/deploy.ini"_s), noKeys);
    start();
    QVERIFY(m_window->context().mstrGApiKey.isEmpty());
    const QString watch = u"https://%1/watch?v=fsMusic0001"_s.arg(m_site->hostPort());
    // Shared by both presses, so that they differ only in whether a key is there.
    auto press = [&] {
        if (search) {
            control<KeyEdit>(*m_window, "eKwd")->setText(u"ピアノ"_s);
            control<QPushButton>(*m_window, "bYkensaku")->click();
        } else {
            control<QPushButton>(*m_window, "bAddList")->click();
        }
    };
    // The add button needs a video's page in the browser. Loading takes time, so the press waits
    // until the browser reports that address.
    if (!search) {
        m_window->navigator().WebBrowser1()->Navigate(watch);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator().WebBrowser1()->LocationURL(), watch, 60000);
    }
    // Drops what loading the page asked of the site; from here on the requests come from the
    // button.
    m_site->clearRequests();
    press();
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().first().text, u"YouTube Data API のキーが設定されていません."_s);
    QCOMPARE(m_openings, QStringList{u"eApiKey1"_s});
    QVERIFY(m_window->settingsWindow().isVisible());
    QVERIFY(m_site->requestsTo(u"/youtube/v3/search"_s).isEmpty());
    QVERIFY(m_site->requestsTo(u"/youtube/v3/videos"_s).isEmpty());
    QCOMPARE(control<QTreeWidget>(*m_window, "lvItiran")->topLevelItemCount(), 0);

    // The user puts a key in, and the same button works.
    setEntries({u"goodkey1"_s});
    control<QPushButton>(*m_window, "bSetteiOK")->click();
    // The file had no keys line, so the new one is expected right after host= in the [api]
    // section, with the file's CR LF.
    QCOMPARE(deployIni(),
             QByteArray(noKeys).replace("[api]\r\nhost=" + m_site->hostPort().toLatin1() + "\r\n",
                                        "[api]\r\nhost=" + m_site->hostPort().toLatin1() +
                                            "\r\nkeys=goodkey1\r\n"));
    // Only the history is emptied. m_openings is kept, so its size of 1 further down shows that
    // the second press did not open the settings again.
    Messages::clearHistory();
    press();
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    QCOMPARE(m_openings.size(), 1);
    if (search) {
        QCOMPARE(
            m_site->requestsTo(u"/youtube/v3/search"_s).value(0).query.queryItemValue(u"key"_s),
            u"goodkey1"_s);
        QVERIFY(control<QComboBox>(*m_window, "cboMv")->count() > 0);
    } else {
        QCOMPARE(
            m_site->requestsTo(u"/youtube/v3/videos"_s).value(0).query.queryItemValue(u"key"_s),
            u"goodkey1"_s);
        QCOMPARE(control<QTreeWidget>(*m_window, "lvItiran")->topLevelItemCount(), 1);
    }
}

// Call it before start(). It returns the bytes it wrote, for tests that compare the file later.
QByteArray TestSettings::removeKeys()
{
    QByteArray noKeys = deployIni();
    noKeys.replace(kServiceKeysLine + "\r\n", "");
    writeBytes(m_folder->file(u"etc/deploy.ini"_s), noKeys);
    return noKeys;
}

void TestSettings::keyHelpSaysWhereAndWhatASearchCosts()
{
    start();
    SettingsWindow& w = open();
    // A value no address can have, so a press that never reaches the hook is told apart from one
    // that passes an empty address.
    QString opened = u"<nothing>"_s;
    w.openUrlHook = [&](const QString& address) { opened = address; };
    // The address as text to copy, and a button that hands it to the browser.
    auto* address = control<QLineEdit>(w, "eKeyPage");
    QVERIFY(address->isVisible());
    QVERIFY(address->isReadOnly());
    QVERIFY(address->text().startsWith(u"https://console.cloud.google.com/"_s));
    address->selectAll();
    QCOMPARE(address->selectedText(), address->text());
    control<QPushButton>(w, "bOpenKeyPage")->click();
    QCOMPARE(opened, address->text());
    // The searches as the API counts them: a bucket of their own, a page a
    // search, the day Pacific time's; the other requests in the 10,000 units.
    const QString quota = control<QLabel>(w, "lblQuota")->text();
    for (const QString& part : {u"1日 100 回"_s, u"50 件ずつの1ページが1回"_s, u"太平洋時間の午前0時"_s,
                                u"10,000 単位"_s})
        QVERIFY2(quota.contains(part), qPrintable(quota));
    QVERIFY2(!quota.contains(u"404"_s), qPrintable(quota));
    // The word for a new user is for the first start only.
    QVERIFY(!control<QLabel>(w, "lblFirstStart")->isVisible());
    QVERIFY(Messages::history().isEmpty());
}

// A desktop without a web browser: the page's address in a box, selected to
// copy, and a button that copies it.
void TestSettings::keyPageWithoutABrowser()
{
    start();
    SettingsWindow& w = open();
    const QString page = control<QLineEdit>(w, "eKeyPage")->text();
    const NoWebBrowser none;
    // Emptied so that the text found later can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    // Without a responder the box is shown and waits in its own event loop, so the test has to
    // work it from a timer.
    Messages::setResponder(nullptr);
    // Puts the answers back even when a failing check returns early; otherwise a box in a later
    // test would wait for a user.
    const auto restore = qScopeGuard([this] { answerBoxes(); });
    // Filled while the box is open and compared after it has closed. A failing check inside the
    // timer's function would only leave that function, with the box still open.
    struct Seen
    {
        bool done = false;
        QString caption;
        QString address;
        bool readOnly = false;
        bool focused = false;
        QString selected;
        QString copied;
    } seen;
    QTimer poll;
    poll.setInterval(10);
    // Timers go on firing inside the box's event loop. Each tick looks for the box, and the first
    // one to find it does all the work.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || seen.done)
            return;
        // Set before the buttons are pressed, so that a tick arriving while a click is handled
        // does not go through the box again.
        seen.done = true;
        seen.caption = box->windowTitle();
        auto* address = control<QLineEdit>(*box, "eAddress");
        seen.address = address->text();
        seen.readOnly = address->isReadOnly();
        seen.focused = box->focusWidget() == address;
        seen.selected = address->selectedText();
        control<QPushButton>(*box, "bCopyAddress")->click();
        seen.copied = QGuiApplication::clipboard()->text();
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    poll.start();
    // Pressed from the event loop, since the click does not return until the box is closed. The
    // wait below runs that loop and ends once the box has been seen and is gone.
    QTimer::singleShot(0, &w, [&] { control<QPushButton>(w, "bOpenKeyPage")->click(); });
    QTRY_VERIFY_WITH_TIMEOUT(seen.done && !QApplication::activeModalWidget(), 60000);
    poll.stop();
    QCOMPARE(seen.address, page);
    QVERIFY(seen.readOnly);
    QVERIFY(seen.focused);
    QCOMPARE(seen.selected, page);
    QCOMPARE(seen.copied, page);
    // A box that was really shown is recorded in the history as well, with the address it offers.
    QCOMPARE(seen.caption, Messages::history().value(0).caption);
    QCOMPARE(Messages::history().size(), 1);
    QCOMPARE(Messages::history().value(0).kind, Messages::Kind::Notice);
    QCOMPARE(Messages::history().value(0).address, page);
    // The settings stay open behind it.
    QVERIFY(w.isVisible());
}

// Two conditions have to meet for the window to open by itself: no key in the copy and no
// config.ini from an earlier start. Each of the other rows breaks one of them.
void TestSettings::firstStartOpensTheKeysOnce_data()
{
    QTest::addColumn<bool>("keys");         // the copy comes with keys
    QTest::addColumn<QByteArray>("config"); // etc/config.ini; "-": none
    QTest::addColumn<bool>("opens");
    QTest::newRow("a new user without a key") << false << "-"_ba << true;
    QTest::newRow("a copy with keys") << true << "-"_ba << false;
    QTest::newRow("an earlier start saved its choices") << false << "[ENV]\r\nMODE=1\r\nREPEAT=1\r\n"_ba << false;
}

// Two starts in the same folder. The first opens the settings after the greeting and leaves a
// mark; the second finds the mark and stays quiet, although there is still no key. The mark of the
// greeting itself lives in QSettings, outside the folder, so a new folder does not reset it.
void TestSettings::firstStartOpensTheKeysOnce()
{
    QFETCH(bool, keys);
    QFETCH(QByteArray, config);
    QFETCH(bool, opens);
    if (!keys)
        removeKeys();
    const QString configPath = m_folder->file(u"etc/config.ini"_s);
    if (config != "-")
        writeBytes(configPath, config);
    // The distributor's first run, which greets.
    QSettings(u"trvnk"_s, u"pcply"_s).remove(u"setting/first"_s);
    start();
    // Calls the banner's timer function directly instead of waiting for the timer. The greeting
    // and the opening of the settings both come out of this call.
    m_window->banner().timerSupTimer();
    QCOMPARE(Messages::history().size(), 1);
    QVERIFY(Messages::history().first().text.startsWith(u"このたびは"_s));
    // Where nothing opens, nothing may be written either: config.ini is still missing or still has
    // the bytes it was given.
    if (!opens) {
        QVERIFY(m_openings.isEmpty());
        QCOMPARE(m_folder->read(u"etc/config.ini"_s), config == "-" ? QByteArray() : config);
        return;
    }
    // After the greeting, at the first key, with the word for a new user.
    QCOMPARE(m_openings, QStringList{u"eApiKey1"_s});
    // One box had been answered by the time the window opened, so the greeting came first.
    QCOMPARE(m_boxesAtOpening, QList<int>{1});
    SettingsWindow& w = m_window->settingsWindow();
    QVERIFY(w.isVisible());
    auto* word = control<QLabel>(w, "lblFirstStart");
    QVERIFY(word->isVisible());
    QVERIFY(word->text().contains(u"API キー"_s));
    QCOMPARE(word->textFormat(), Qt::PlainText);
    QVERIFY(control<QLineEdit>(w, "eKeyPage")->isVisible());
    QVERIFY(control<QLabel>(w, "lblQuota")->isVisible());
    // Taller than two thirds of this screen, where the toolkit would stop:
    // the entries keep their height all the same.
    for (int i = 1; i <= 3; ++i) {
        const QLineEdit* e = control<QLineEdit>(w, qPrintable(u"eApiKey%1"_s.arg(i)));
        QTRY_VERIFY_WITH_TIMEOUT(e->height() >= e->sizeHint().height(), 10000);
    }
    // Compared before the window is closed: the mark is written at the opening, not at the end of
    // the run, and nothing else is saved with it.
    QCOMPARE(m_folder->read(u"etc/config.ini"_s), "[pocoplay]\r\nSTARTED=1\r\n"_ba);
    control<QPushButton>(w, "bSetteiCancel")->click();

    // The next start, still without a key, and even after a run that never
    // reached its end (nothing saved but the mark): no more.
    m_window.reset();
    Messages::clearHistory();
    start();
    m_window->banner().timerSupTimer();
    // Still the one opening of the first start, as the list was not emptied in between.
    QCOMPARE(m_openings.size(), 1);
    QVERIFY(!m_window->settingsWindow().isVisible());
    QVERIFY(Messages::history().isEmpty());
    // Opened by hand, the window has no word for a new user.
    open();
    QVERIFY(!control<QLabel>(m_window->settingsWindow(), "lblFirstStart")->isVisible());
}

// entries are in the boxes when the check runs, saved when the save does. Where the two differ,
// the row shows that a refusal belongs to the key and not to its box: dropping the blanks around a
// refused key keeps the question, while another key in its place removes it.
void TestSettings::savingARefusedKeyAsks_data()
{
    QTest::addColumn<QStringList>("entries"); // as the check sees them
    QTest::addColumn<QStringList>("saved");   // as the save sees them
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: none
    const QString one = u"キー2 は「確認」で拒否されました. このまま保存しますか？"_s;
    const QStringList goodBad{u"goodkey1"_s, u"badkey1"_s};
    QTest::newRow("refused, No keeps the window") << goodBad << goodBad << true << false << one;
    QTest::newRow("refused, Yes saves") << goodBad << goodBad << true << true << one;
    QTest::newRow("two refused, blanks around")
        << QStringList{u" disabledkey1"_s, u"goodkey1"_s, u"blockedkey1 "_s}
        << QStringList{u"disabledkey1"_s, u"goodkey1"_s, u"blockedkey1"_s} << true << false
        << u"キー1, キー3 は「確認」で拒否されました. このまま保存しますか？"_s;
    QTest::newRow("the refused one replaced") << goodBad << QStringList{u"goodkey1"_s, u"goodkey2"_s} << true
                                              << false << QString();
    QTest::newRow("a spent quota is no refusal") << QStringList{u"quotakey1"_s} << QStringList{u"quotakey1"_s}
                                                 << true << false << QString();
    QTest::newRow("not checked") << goodBad << goodBad << false << false << QString();
}

// Checks the keys if the row says so, changes them if needed, and saves. A question may come up
// only for a key that the check refused and that is still among the entries.
void TestSettings::savingARefusedKeyAsks()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, saved);
    QFETCH(bool, check);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    const QByteArray before = deployIni();
    start();
    SettingsWindow& w = open();
    setEntries(entries);
    if (check)
        control<QPushButton>(w, "bCheckKeys")->click();
    if (saved != entries)
        setEntries(saved);
    // The one answer for the question. Rows without a question leave it unused.
    m_answers = {{yes, {}}};
    control<QPushButton>(w, "bSetteiOK")->click();
    const QList<Messages::Request> shown = Messages::history();
    const QString keysLine = u"keys="_s + saved.join(u',');
    if (question.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
        QVERIFY(!w.isVisible());
        QVERIFY2(deployIni().contains(keysLine.toLatin1() + "\r\n"), deployIni().constData());
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Messages::Kind::YesNo);
    QCOMPARE(shown.first().text, question);
    if (yes) {
        QVERIFY(!w.isVisible());
        QVERIFY2(deployIni().contains(keysLine.toLatin1() + "\r\n"), deployIni().constData());
    } else {
        // No, the default: nothing saved, the window open to put it right.
        QVERIFY(w.isVisible());
        QCOMPARE(deployIni(), before);
        // After a No the refused key is still in its box, ready to be corrected.
        QCOMPARE(control<QLineEdit>(w, "eApiKey2")->text(), saved.value(1));
    }
}

// Keys typed by a test go to QApplication::focusWidget(), which is null unless a window of the
// program is active. So this waits for activation before it sets the focus.
SettingsWindow& TestSettings::openActive()
{
    SettingsWindow& w = open();
    w.activateWindow();
    // On failure QTRY_VERIFY does a plain return, which would not compile in a function that
    // returns a reference. The lambda gives it a void function to leave.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), 60000); }();
    control<QLineEdit>(w, "eApiKey1")->setFocus();
    return w;
}

// Each list goes once around the window and ends at the first key, where the walk began. A control
// added to the window belongs in both lists, and the tab counts in keysOnTheFocusedControl_data()
// move with it.
void TestSettings::tabOrder_data()
{
    QTest::addColumn<bool>("back");
    QTest::addColumn<QStringList>("expected");
    // The keys, then the address of the page where keys are made and its
    // button (a user without a key goes there first), the keys' two buttons,
    // the search's pages, the switches group by group, save and cancel, and
    // round to the keys.
    QTest::newRow("forward") << false
                             << QStringList{u"eApiKey2"_s,      u"eApiKey3"_s,       u"eKeyPage"_s,     u"bOpenKeyPage"_s,
                                            u"bShowKeys"_s,     u"bCheckKeys"_s,     u"spnSearchPages"_s, u"chkFollowEnd"_s,
                                            u"chkSkipErrors"_s, u"chkMediaKeys"_s,   u"chkNotify"_s,    u"bSetteiOK"_s,
                                            u"bSetteiCancel"_s,
                                            u"eApiKey1"_s};
    QTest::newRow("back") << true
                          << QStringList{u"bSetteiCancel"_s, u"bSetteiOK"_s,     u"chkNotify"_s,  u"chkMediaKeys"_s,
                                         u"chkSkipErrors"_s, u"chkFollowEnd"_s,  u"spnSearchPages"_s, u"bCheckKeys"_s, u"bShowKeys"_s,
                                         u"bOpenKeyPage"_s,  u"eKeyPage"_s,      u"eApiKey3"_s,   u"eApiKey2"_s,
                                         u"eApiKey1"_s};
}

// Presses as many times as there are names expected and notes where the focus lands each time.
// Going back uses Key_Backtab, the key Qt reports for Shift+Tab.
void TestSettings::tabOrder()
{
    QFETCH(bool, back);
    QFETCH(QStringList, expected);
    start();
    openActive();
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, expected);
}

// tabs counts along the forward list of tabOrder_data(): 5 lands on bShowKeys, 6 on bCheckKeys, 12
// on bSetteiOK and 13 on bSetteiCancel, while 0 stays in the first key box.
void TestSettings::keysOnTheFocusedControl_data()
{
    QTest::addColumn<int>("tabs"); // from the first key
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shownAfter");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("keysShown");
    // Space or Enter presses the button that has the focus; Enter in a key
    // box saves, as the default button does.
    QTest::newRow("Space on show") << 5 << int(Qt::Key_Space) << true << false << false << true;
    QTest::newRow("Space on check") << 6 << int(Qt::Key_Space) << true << false << true << false;
    QTest::newRow("Enter on check") << 6 << int(Qt::Key_Return) << true << false << true << false;
    QTest::newRow("Enter on cancel") << 13 << int(Qt::Key_Return) << false << false << false << false;
    QTest::newRow("Space on save") << 12 << int(Qt::Key_Space) << false << true << false << false;
    QTest::newRow("Enter in a key box") << 0 << int(Qt::Key_Return) << false << true << false << false;
}

// Tells what a key press did from its traces: the window closed or not, config.ini written or not,
// a verdict beside the first key or not, and the keys readable or masked.
void TestSettings::keysOnTheFocusedControl()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(bool, shownAfter);
    QFETCH(bool, saved);
    QFETCH(bool, checked);
    QFETCH(bool, keysShown);
    start();
    SettingsWindow& w = openActive();
    // A change a save would write.
    control<QCheckBox>(w, "chkNotify")->setChecked(false);
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(w.isVisible(), shownAfter, 60000);
    // A save writes config.ini only when a switch has changed, which is why one was changed above;
    // the file's existence then stands for a save.
    QCOMPARE(QFileInfo::exists(m_folder->file(u"etc/config.ini"_s)), saved);
    QCOMPARE(!verdicts().first().isEmpty(), checked);
    QCOMPARE(control<QLineEdit>(w, "eApiKey1")->echoMode() == QLineEdit::Normal, keysShown);
}

// Sets the run's key directly, so a test decides which key is tried first. The button is pressed
// with Shift held, unlike the plain click() used elsewhere. The callers compare the requests as
// soon as this returns.
void TestSettings::search(const QString& runKey, const QString& keyword)
{
    m_window->context().mstrGApiKey = runKey;
    control<QLineEdit>(*m_window, "eKwd")->setText(keyword);
    QTest::mouseClick(control<QPushButton>(*m_window, "bYkensaku"), Qt::LeftButton, Qt::ShiftModifier);
}

QStringList TestSettings::counts() const
{
    QStringList texts;
    for (int i = 1; i <= 3; ++i)
        texts << control<QLabel>(*m_window, qPrintable(u"lblCount%1"_s.arg(i)))->text();
    return texts;
}

// One entry for each request, repeats included, so a search of several pages shows its key several
// times and a change of key can be seen at the page where it happened.
QStringList TestSettings::searchedWith() const
{
    QStringList keys;
    for (const FakeRequest& r : m_site->requestsTo(u"/youtube/v3/search"_s))
        keys << r.query.queryItemValue(u"key"_s);
    return keys;
}

// The first search asks four pages with fakekey1. The second gets one more page with it, is
// refused on the next, and asks that page again with fakekey2, which also brings the last two.
// That makes six requests with the first key and three with the second. The refused one is not
// counted, hence 5 and 3.
void TestSettings::todaysSearchesBesideEachKey()
{
    start();
    // Four pages with the first key; then it is spent after one more.
    search(u"fakekey1"_s, FakeSite::pagingWord());
    m_site->setSearchesLeft(u"fakekey1"_s, 1);
    search(u"fakekey1"_s, FakeSite::pagingWord());
    QCOMPARE(searchedWith(), (QStringList{u"fakekey1"_s, u"fakekey1"_s, u"fakekey1"_s, u"fakekey1"_s, u"fakekey1"_s,
                                          u"fakekey1"_s, u"fakekey2"_s, u"fakekey2"_s, u"fakekey2"_s}));
    // Moving on to the next key happens without telling the user.
    QVERIFY2(Messages::history().isEmpty(), qPrintable(Messages::history().value(0).text));
    SettingsWindow& w = open();
    QCOMPARE(counts(), (QStringList{u"今日 5 / 100 回（上限）"_s, u"今日 3 / 100 回"_s, u"今日 0 / 100 回"_s}));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(control<QLabel>(w, qPrintable(u"lblCount%1"_s.arg(i)))->isVisible());
    // A key typed in shows its own; an entry without one shows none.
    QLineEdit* third = control<QLineEdit>(w, "eApiKey3");
    // The same key in another box shows the same number: the count goes with the key and not with
    // the position.
    third->setText(u"fakekey2"_s);
    QCOMPARE(counts().last(), u"今日 3 / 100 回"_s);
    third->clear();
    QCOMPARE(counts().last(), QString());
    // The next Pacific day counts from none, and the spent key is back.
    const QDateTime tomorrow = PacificTime::nextMidnight(QDateTime::currentDateTimeUtc()).addSecs(1);
    m_window->context().searchKeys.clock = [tomorrow] { return tomorrow; };
    // The counts are worked out anew at each opening, so the changed clock shows without a
    // restart.
    open();
    QCOMPARE(counts(), (QStringList{u"今日 0 / 100 回"_s, u"今日 0 / 100 回"_s, u"今日 0 / 100 回"_s}));
}

// In the first run fakekey2 is refused at once and fakekey1 answers. After the restart fakekey2 is
// the run's key again, yet the search goes straight to fakekey1, because the refusal was kept in
// searchquota.ini. Once the clock is past midnight Pacific time, fakekey2 is asked again.
void TestSettings::aSpentKeyStaysAsideAcrossARestart()
{
    start();
    m_site->setSearchesLeft(u"fakekey2"_s, 0);
    search(u"fakekey2"_s, u"ピアノ"_s);
    QCOMPARE(searchedWith(), (QStringList{u"fakekey2"_s, u"fakekey1"_s}));
    // Ends the first run before its file is read. The working directory is put back as cleanup()
    // would do it, so that the second start begins like a first one.
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
    // What is kept names no key.
    const QByteArray kept = m_folder->read(u"etc/searchquota.ini"_s);
    QVERIFY2(kept.contains("[search]"), kept.constData());
    for (const char* key : {"fakekey1", "fakekey2", "fakekey3"})
        QVERIFY2(!kept.contains(key), kept.constData());

    m_site->clearRequests();
    start();
    search(u"fakekey2"_s, u"ゲーム"_s);
    QCOMPARE(searchedWith(), QStringList{u"fakekey1"_s});
    open();
    // Counts add up over both runs: fakekey1 answered one search in each. fakekey2 answered none
    // and shows 0, but with the mark of the limit.
    QCOMPARE(counts(), (QStringList{u"今日 2 / 100 回"_s, u"今日 0 / 100 回（上限）"_s, u"今日 0 / 100 回"_s}));
    control<QPushButton>(*m_window, "bSetteiCancel")->click();

    // Asked again after midnight Pacific time.
    const QDateTime tomorrow = PacificTime::nextMidnight(QDateTime::currentDateTimeUtc()).addSecs(1);
    m_window->context().searchKeys.clock = [tomorrow] { return tomorrow; };
    // Lifts the limit on the site's side as well, so that fakekey2 gets an answer and no second
    // key has to be tried.
    m_site->clearBehaviours();
    m_site->clearRequests();
    search(u"fakekey2"_s, u"ゲーム"_s);
    QCOMPARE(searchedWith(), QStringList{u"fakekey2"_s});
}

// The number of pages is kept between 1 and 4: 9 is shown as 4, and both 0 and -3 as 1. A missing
// or unreadable value gives the default of 4. In each row set differs from shown, so that saving
// has a change to write.
void TestSettings::searchPagesSaved_data()
{
    QTest::addColumn<QByteArray>("file"); // config.ini before
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("pagesAsked");
    QTest::newRow("missing: four") << QByteArray() << 4 << 1 << 1;
    QTest::newRow("two, by hand") << "[pocoplay]\r\nSEARCHPAGES=2\r\n"_ba << 2 << 3 << 3;
    QTest::newRow("never past four") << "[pocoplay]\r\nSEARCHPAGES=9\r\n"_ba << 4 << 2 << 2;
    QTest::newRow("never none") << "[pocoplay]\r\nSEARCHPAGES=0\r\n"_ba << 1 << 2 << 2;
    QTest::newRow("below none") << "[pocoplay]\r\nSEARCHPAGES=-3\r\n"_ba << 1 << 3 << 3;
    QTest::newRow("not a number: four") << "[pocoplay]\r\nSEARCHPAGES=abc\r\n"_ba << 4 << 1 << 1;
}

// Follows the number from the file into the box, from the box back into the file and the run's
// settings, and from there into the next search.
void TestSettings::searchPagesSaved()
{
    QFETCH(QByteArray, file);
    QFETCH(int, shown);
    QFETCH(int, set);
    QFETCH(int, pagesAsked);
    if (!file.isEmpty())
        writeBytes(m_folder->file(u"etc/config.ini"_s), file);
    start();
    SettingsWindow& w = open();
    auto* pages = control<QSpinBox>(w, "spnSearchPages");
    QVERIFY(pages->isVisible());
    QCOMPARE(pages->minimum(), 1);
    QCOMPARE(pages->maximum(), 4);
    QCOMPARE(pages->value(), shown);
    pages->setValue(set);
    control<QPushButton>(w, "bSetteiOK")->click();
    QVERIFY(!w.isVisible());
    QVERIFY(m_folder->read(u"etc/config.ini"_s).contains("SEARCHPAGES=" + QByteArray::number(set) + "\r\n"));
    QCOMPARE(m_window->context().settings.searchPages, set);
    // The search asks as many at once, and keeps the rest for the box's last row.
    search(u"fakekey1"_s, FakeSite::pagingWord());
    QCOMPARE(m_site->requestsTo(u"/youtube/v3/search"_s).size(), pagesAsked);
    auto* box = control<QComboBox>(*m_window, "cboMv");
    // Fifty videos a page and one last row that offers more: three pages make 151 rows. The word
    // searched for has to have further pages beyond those asked, or that row would not be there.
    QCOMPARE(box->count(), 50 * pagesAsked + 1);
    QCOMPARE(box->itemText(box->count() - 1), u"次の 50 件を読み込む"_s);
}

// Supplies the program's main function. The class has Q_OBJECT in a .cpp file, so the moc output
// is included below, after the class it describes.
POCOPLAY_GUI_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
