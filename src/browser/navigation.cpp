// The browser pane's controls, its events and the page wait.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "platform/keyedit.h"
#include "toolstd/toolstd.h"

#include <QTimer>

void TfrmMain::bBackClick()
{
    WebBrowser1->GoBack();
}

void TfrmMain::bGoClick()
{
    WebBrowser1->GoForward();
}

void TfrmMain::bRefClick()
{
    WebBrowser1->Refresh();
}

void TfrmMain::bStopClick()
{
    WebBrowser1->Stop();
}

void TfrmMain::eURLKeyPress(QChar key)
{
    if (key == QChar(u'\r'))
        WebBrowser1->Navigate(eURL->text());
}

void TfrmMain::showPaneAddress()
{
    // Text the user is typing is not overwritten under their hands.
    if (eURL->hasFocus() && eURL->isModified())
        return;
    eURL->setText(WebBrowser1->LocationURL());
}

void TfrmMain::WebBrowser1NavigateComplete2(bool arrived)
{
    showPaneAddress();
    // The engine's error page is an event but no arrival of the page.
    if (!arrived)
        return;
    blnNaviOk = true;
    // A watch page reached for the first time is loaded once more.
    if (WebBrowser1->LocationURL() != mstrNowURL && eURL->text().contains(QLatin1String("watch?"))) {
        setNavigateCompleteConnected(false);
        WebBrowser1->Refresh();
        WaitTime(2000);
        mstrNowURL = WebBrowser1->LocationURL();
        setNavigateCompleteConnected(true);
    }
}

void TfrmMain::WebBrowser1DownloadComplete()
{
    showPaneAddress();
}

void TfrmMain::WebBrowser1ScriptError()
{
    // Scripts go on running; the page's own handling suppresses any dialog.
}

void TfrmMain::TimerTimeoutTimer()
{
    TimerTimeout->stop();
    blnTimeOut = true;
}

bool TfrmMain::WaitNavigate(const QString& vstrURL)
{
    // A program that is closing starts no page wait: it takes the time-out path.
    if (m_closeRequested)
        return false;
    ++m_pageWaits;
    struct Count
    {
        int& n;
        ~Count() { --n; }
    } count{m_pageWaits};
    blnNaviOk = false;
    blnTimeOut = false;
    try {
        TimerTimeout->start();
        setNavigateCompleteConnected(true);
        WebBrowser1->setSilent(true);
        WebBrowser1->Navigate(vstrURL);
    } catch (...) {
        CancelF = true;
        return false;
    }
    while (!blnNaviOk) {
        processMessages();
        if (blnTimeOut || CancelF)
            break;
        if (!blnNaviOk)
            sleepInEventLoop(100);
    }
    setNavigateCompleteConnected(false);
    TimerTimeout->stop();
    if (blnTimeOut || CancelF)
        return false;
    WaitTime(static_cast<quint32>(navigateSettleMs));
    return true;
}
