// How the favourite channels meet the main window: its button and the offer
// after a video was added.
#include "favourites/fevchannel.h"

#include "context/windowcontext.h"
#include "site/feedscan.h"
#include "base/apperror.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/guard.h"
#include "ui/messages.h"

void TfrmFevChannel::bFevChClick()
{
    showBeside();
    // The first opening's check; one that may not start yet (an offer or an
    // import of channels runs) comes at the next opening.
    if (m_updateCount == 0) {
        bChRefreshClick();
        if (m_checkBusy)
            m_updateCount = 1;
    }
}

void TfrmFevChannel::offerChannelRegistration(const QString& channelName, const QString& channelId)
{
    // A No holds for the run: the next video of that channel asks nothing.
    if (containsChannel(channelId) || m_declined.contains(channelId))
        return;
    // The check writes rows by their place, so a new row waits for its end;
    // and a box opened inside a step (a list that plays) would hold it: the
    // offer waits until neither runs, once for each channel.
    const StepGate& gate = m_context.gate;
    if (!gate.mayStart(StepGate::Step::Offer) || gate.running(StepGate::Step::UpdateCheck)) {
        const QPair<QString, QString> offer(channelName, channelId);
        if (m_heldOffers.contains(offer) || gate.closing())
            return;
        m_heldOffers.append(offer);
        m_context.gate.whenFree(
            this,
            [this, offer] {
                m_heldOffers.removeAll(offer);
                guarded([&] { offerChannelRegistration(offer.first, offer.second); });
            },
            true);
        return;
    }
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::Offer);
    const QString name = channelName.isEmpty() ? channelId : channelName;
    if (!Messages::askYesNo(QStringLiteral("「%1」をお気に入りに登録しますか？\r"
                                           "チャンネル更新状況が確認できるようになります.\r"
                                           "実際のYouTube上でのチャンネル登録は行いません.")
                                .arg(name),
                            Messages::Icon::Question)) {
        m_declined.insert(channelId);
        return;
    }
    QString reply;
    try {
        reply = m_context.IdHTTPG->get(m_context.site().channelFeed(channelId));
    } catch (const AppError&) {
        if (!step.stopped())
            Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした."));
        return;
    }
    if (step.stopped())
        return;
    const std::optional<QString> date = FeedScan::latestDate(XMLDocument1, reply);
    if (!date) {
        Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした. 2"));
        return;
    }
    addChannel(*date, channelName, channelId);
    if (!saveListOrTell())
        return;
    Load_List();
    // The user is in the main window, on the video just added: the list
    // stays where it is, shown or not, and the status bar says what came.
    Q_EMIT statusChanged(QStringLiteral("「%1」をお気に入りに登録しました").arg(name));
}
