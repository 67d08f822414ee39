// The feed page: a channel's feed as a page of the program's own.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "favourites/feedscan.h"
#include "favourites/fevchannel.h"
#include "platform/apperror.h"
#include "platform/httpclient.h"


void TfrmMain::ShowXml(const QString& vstrURLstring)
{
    QString reply;
    try {
        reply = IdHTTPG->get(vstrURLstring);
    } catch (const AppError&) {
        return;
    }
    const QString channelName = m_favouriteWindow ? m_favouriteWindow->selectedChannelName() : QString();
    // Not well-formed: the error reaches the user's error box.
    XMLDocument1.load(reply);
    const FeedScan::EncodedPage page = FeedScan::encodeFeedPage(FeedScan::feedPage(channelName, XMLDocument1));
    WebBrowser1->loadDocument(page.bytes, page.charset);
}
