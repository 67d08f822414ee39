#include "stepfixture.h"

#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "browser/navigator.h"
#include "config/playlistfile.h"
#include "fakesite.h"
#include "favourites/fevchannel.h"
#include "base/textfile.h"
#include "player/playerarea.h"
#include "playlist/playlistarea.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

StepFixture::StepFixture() : m_site(std::make_unique<FakeSite>()), m_savedCwd(QDir::currentPath()) {}

StepFixture::~StepFixture() = default;

void StepFixture::resetSiteAndBoxes()
{
    m_site->clearBehaviours();
    m_site->clearRequests();
    Messages::setResponder([](const Messages::Request& r) { return Messages::Reply{r.kind != Messages::Kind::YesNo, {}}; });
    Messages::clearHistory();
}

void StepFixture::openWindow(const QString& extraIni, bool inBackground)
{
    m_folder = std::make_unique<ProgramFolder>();
    m_folder->pointAt(*m_site, extraIni);
    if (inBackground) {
        TfrmMain::Options o;
        o.programFolder = m_folder->path();
        o.requestsInBackground = true;
        m_window = std::make_unique<TfrmMain>(o);
        m_window->FormCreate();
    } else {
        m_window = startWindow(*m_folder);
    }
    m_window->player().playbackTickMs = 80;
    control<QCheckBox>(*m_window, "chkRepeat")->setChecked(false);
    m_fav = std::make_unique<TfrmFevChannel>(m_window->context(), m_window->navigator());
    m_fav->FormCreate();
    m_window->setFavouriteWindow(m_fav.get());
    m_navigations.clear();
    connect(m_window->navigator().WebBrowser1(), &BrowserPane::navigationRequested, this,
            [this](const QString& url) { m_navigations.append(url); });
    m_window->show();
    // Answers taken aside may bring the start's boxes before the window is
    // first on the screen, and a test may close it from one of them.
    TfrmMain* window = m_window.get();
    QTRY_VERIFY_WITH_TIMEOUT((window->windowHandle() && window->windowHandle()->isExposed()) ||
                                 window->context().gate.closing(),
                             5000);
}

void StepFixture::closeWindow()
{
    if (m_window)
        m_window->setFavouriteWindow(nullptr);
    m_fav.reset();
    m_window.reset();
    m_folder.reset();
    QDir::setCurrent(m_savedCwd);
}

void StepFixture::loadRows(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"動画%1\tv%1\tch\tUC\t0"_s.arg(i + 1);
    TextFile::writeLines(m_folder->file(PlaylistFile::listPathOf(u"未分類"_s)), lines);
    m_window->playlist().Read_MovieList();
}

bool StepFixture::asked(const QString& start)
{
    for (const Messages::Request& r : Messages::history()) {
        if (r.text.startsWith(start))
            return true;
    }
    return false;
}
