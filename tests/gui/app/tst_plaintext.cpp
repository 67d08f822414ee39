// Titles, channel names, file names and the words of servers are shown as
// written wherever the window shows them: the toolkit guesses markup in a
// label, a box or a tool tip, and a title "<b>bold</b>" must not turn bold.
#include "fakesite.h"
#include "guitest.h"
#include "ui/messages.h"
#include "base/textfile.h"
#include "config/playlistfile.h"

#include <QAction>
#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Markup and an entity, as a title or a name from outside may hold them.
const QString kOutside = u"<b>bold</b>&amp;"_s;
} // namespace

enum class Place {
    StatusOfPlayingRow,
    StatusOfSkippedRow,
    RowToolTip,
    NoticeBox,
    QuestionBox,
    InputPrompt,
    ListImportOfUnreadableFile,
    ChannelExportFailure,
};
Q_DECLARE_METATYPE(Place)

class TestPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void outsideTextIsShownAsWritten_data();
    void outsideTextIsShownAsWritten();

private:
    void loadRow(const QString& videoId, const QString& length);
    // What the status bar showed while the list played, in order.
    QStringList statusesWhilePlaying();
    // What the boxes showed while `action` ran.
    QStringList boxesOf(const std::function<void()>& action);
    QString shown(Place place);

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TfrmFevChannel> m_fav;
    QString m_savedCwd;
};

void TestPlainText::initTestCase()
{
    m_site = std::make_unique<FakeSite>();
    m_savedCwd = QDir::currentPath();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, u"[api]\nkeys=testkey"_s);
    m_window = startWindow(*m_folder);
    m_window->player().playbackTickMs = 100;
    m_fav = std::make_unique<TfrmFevChannel>(m_window->context(), m_window->navigator());
    m_window->setFavouriteWindow(m_fav.get());
    m_fav->FormCreate();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPlainText::cleanupTestCase()
{
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    m_window->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_window.reset();
    QDir::setCurrent(m_savedCwd);
}

void TestPlainText::init()
{
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    // The whole list once.
    control<QRadioButton>(*m_window, "rdo1")->setChecked(true);
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    m_window->context().CancelF = false;
    m_window->context().settings = AppSettings{};
    m_site->clearRequests();
}

void TestPlainText::loadRow(const QString& videoId, const QString& length)
{
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)),
                         {QStringList{kOutside, videoId, kOutside, u"UC"_s, length}.join(u'\t')});
    m_window->playlist().Read_MovieList();
}

QStringList TestPlainText::statusesWhilePlaying()
{
    // Read as each status is set, so no status is missed however short.
    auto* panel = control<QLabel>(*m_window, "StatusPanel0");
    QStringList statuses;
    const QMetaObject::Connection reading = connect(&m_window->player(), &PlayerArea::statusChanged, this, [&] {
        if (!panel->text().isEmpty())
            statuses << shownText(panel);
    });
    m_window->player().b1Click();
    disconnect(reading);
    return statuses;
}

QStringList TestPlainText::boxesOf(const std::function<void()>& action)
{
    ShownBoxes boxes;
    Messages::setResponder({});
    action();
    Messages::setResponder([](const Messages::Request&) { return Messages::Reply{}; });
    return boxes.texts();
}

QString TestPlainText::shown(Place place)
{
    const QString failure = u"(nothing shown)"_s;
    switch (place) {
    case Place::StatusOfPlayingRow: {
        loadRow(u"v1"_s, u"0"_s);
        return statusesWhilePlaying().value(0, failure);
    }
    case Place::StatusOfSkippedRow: {
        // The slot is far longer than the player takes to say it cannot play.
        m_window->context().settings.skipErrors = true;
        loadRow(u"fsPlayErr50"_s, u"600"_s);
        // A list of one failing row then stops, and says that last.
        for (const QString& status : statusesWhilePlaying()) {
            if (status.startsWith(u"再生できない動画をスキップしました"_s))
                return status;
        }
        return failure;
    }
    case Place::RowToolTip: {
        loadRow(u"v1"_s, u"0"_s);
        m_window->playlist().setRowToolTip(0, kOutside);
        return shownToolTip(control<QTreeWidget>(*m_window, "lvItiran")->topLevelItem(0)->toolTip(0));
    }
    case Place::NoticeBox:
        return boxesOf([] { Messages::notice(kOutside); }).value(0, failure);
    case Place::QuestionBox:
        return boxesOf([] { Messages::askYesNo(kOutside, Messages::Icon::Question); }).value(0, failure);
    case Place::InputPrompt:
        return boxesOf([] { Messages::inputText(u"カテゴリ追加"_s, kOutside, QString()); }).value(0, failure);
    case Place::ListImportOfUnreadableFile: {
        // A folder under a file's name cannot be read.
        const QString path = m_folder->file(kOutside + u".csv"_s);
        QDir().mkpath(path);
        m_window->playlist().openFileHook = [path](const FileOffer&) { return path; };
        const QStringList boxes =
            boxesOf([this] { control<QAction>(*m_window, "actListImport")->trigger(); });
        m_window->playlist().openFileHook = {};
        return boxes.value(0, failure);
    }
    case Place::ChannelExportFailure: {
        // Into a folder that is not there.
        if (!m_fav->containsChannel(u"UCaaaaaaaaaaaaaaaaaaaaaa"_s))
            m_fav->addChannel(u"2024/01/01"_s, kOutside, u"UCaaaaaaaaaaaaaaaaaaaaaa"_s);
        const QString path = m_folder->file(u"missing/"_s + kOutside + u".opml"_s);
        m_fav->saveFileHook = [path](const FileOffer&) { return path; };
        const QStringList boxes = boxesOf([this] { m_fav->actExport->trigger(); });
        m_fav->saveFileHook = {};
        return boxes.value(0, failure);
    }
    }
    return failure;
}

void TestPlainText::outsideTextIsShownAsWritten_data()
{
    QTest::addColumn<Place>("place");
    // The whole text shown, or empty where only the outside text in it is
    // known (a file name inside the system's words).
    QTest::addColumn<QString>("whole");
    QTest::newRow("status bar: the playing row's title") << Place::StatusOfPlayingRow << kOutside;
    QTest::newRow("status bar: a skipped row's title")
        << Place::StatusOfSkippedRow << u"再生できない動画をスキップしました: "_s + kOutside;
    QTest::newRow("play list row's tool tip") << Place::RowToolTip << kOutside;
    QTest::newRow("message box") << Place::NoticeBox << kOutside;
    QTest::newRow("question box") << Place::QuestionBox << kOutside;
    QTest::newRow("input dialog's prompt") << Place::InputPrompt << kOutside;
    QTest::newRow("play list import: a file name it cannot read") << Place::ListImportOfUnreadableFile << QString();
    QTest::newRow("favourite channels export: a file name it cannot write")
        << Place::ChannelExportFailure << QString();
}

void TestPlainText::outsideTextIsShownAsWritten()
{
    QFETCH(Place, place);
    QFETCH(QString, whole);
    const QString text = shown(place);
    if (whole.isEmpty())
        QVERIFY2(text.contains(kOutside), qPrintable(text));
    else
        QCOMPARE(text, whole);
}

POCOPLAY_GUI_TEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
