#pragma once

// Shared set-up for the tests that drive the real window.

#include "windowparts.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class BrowserPane;
class FakeSite;
class QLabel;
class TfrmMain;

// Gives the process user folders of its own (data, config, runtime, cache)
// and a session bus address where no bus is, so tests never see or touch
// the user's, and the engine switches it needs. Runs before the application
// object exists.
void prepareGuiTestEnvironment();

// A program folder as a user's copy has one: etc/init.tbx (the demo profile
// unless told otherwise) and etc/deploy.ini pointing at the test service.
class ProgramFolder
{
public:
    explicit ProgramFolder(bool withProfile = true);
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    void pointAt(const FakeSite& site, const QString& extraIni = {}) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

// A window started on `folder` as the entry routine starts one, but without
// its start-up support routine: the tests drive the pane themselves.
// executableFolder stands for the folder of the program's executable.
std::unique_ptr<TfrmMain> startWindow(const ProgramFolder& folder, const QString& executableFolder = {});

// What a script gives in the page the pane shows (waits up to 10 s).
QVariant evaluateInPage(BrowserPane* pane, const QString& script);

// What the user reads on a label or in a tool tip: the text itself where
// the toolkit takes it as plain, what its markup renders to where it takes
// it as rich text (as it guesses for a label left to guess and every tip).
QString shownText(const QLabel* label);
QString shownToolTip(const QString& tip);

// While it lives, every real message box, input dialog and address box the
// program shows is read and closed (No, Cancel) at once, from inside its own
// loop: what its texts showed is kept, one entry per box, its labels' texts
// (and an address box's address) joined by line breaks.
class ShownBoxes final : public QObject
{
public:
    ShownBoxes();
    QStringList texts() const { return m_texts; }
    // The window each box belonged to (its parent), or null.
    QList<const QWidget*> owners() const { return m_owners; }

private:
    void answer();

    QTimer m_poll;
    QStringList m_texts;
    QList<const QWidget*> m_owners;
};

// While it lives the desktop has no web browser: no program on the path and
// none named by the environment, so the toolkit finds none to hand an
// address to (nor does the offscreen platform, which never has one).
class NoWebBrowser final
{
public:
    NoWebBrowser();
    ~NoWebBrowser();
    Q_DISABLE_COPY_MOVE(NoWebBrowser)

private:
    QTemporaryDir m_emptyFolder;
    QList<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// While it lives this is the desktop's web browser: the http and https
// addresses handed to the desktop are kept, and nothing opens.
class StandInBrowser final : public QObject
{
    Q_OBJECT
public:
    StandInBrowser();
    ~StandInBrowser() override;
    QStringList opened() const { return m_opened; }

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList m_opened;
};

// Pumps events until `condition` holds or `ms` pass; the result of the last check.
template <typename F> bool waitUntil(F condition, int ms);

// The category 未分類 of `folder` holds one row a pair (video ID, length),
// titled 動画1, 動画2, …, and the window shows it.
void showPlayRows(TfrmMain& window, const ProgramFolder& folder,
                  const QList<std::pair<QString, QString>>& idAndLength);

// The first-start mark the distributor's support keeps in the user's
// settings: set to `value`, or removed for an invalid one.
void setFirstMark(const QVariant& value);

int runGuiTest(int argc, char** argv, QObject* test);

// On the offscreen platform, screens as a desktop has them in place of its
// one of 800 × 800: each named, at its place in device pixels, the first the
// primary. Runs before the application object exists; `folder` keeps the
// platform's description while the test runs.
void useOffscreenScreens(const QTemporaryDir& folder, const QList<std::pair<QString, QRect>>& screens);

#define POCOPLAY_GUI_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        prepareGuiTestEnvironment();                                                               \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return runGuiTest(argc, argv, &test);                                                      \
    }

#include <QDeadlineTimer>
#include <QTest>

template <typename F> bool waitUntil(F condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(20);
    }
    return true;
}
