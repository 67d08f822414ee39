// The feed page: a channel's feed as a page of the program's own.
#include "browser/navigator.h"

#include "browser/browserpane.h"
#include "context/windowcontext.h"
#include "site/feedscan.h"
#include "base/apperror.h"
#include "base/httpclient.h"
#include "base/requestservice.h"


void Navigator::ShowXml(const QString& vstrURLstring, const QString& channelName)
{
    // The feed's request waits in the event loop: nothing starts meanwhile.
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::PageWait);
    if (!step)
        return;
    QString reply;
    try {
        reply = m_context.IdHTTPG->get(vstrURLstring);
    } catch (const AppError&) {
        return;
    }
    if (step.stopped())
        return;
    // Not well-formed: the error reaches the user's error box.
    m_xml.load(reply);
    const FeedScan::EncodedPage page = FeedScan::encodeFeedPage(FeedScan::feedPage(channelName, m_xml));
    m_pane->loadDocument(page.bytes, page.charset);
}
