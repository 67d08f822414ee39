// How the favourite channels meet the main window: its button and the offer
// after a video was added.
#include "favourites/fevchannel.h"

#include "context/windowcontext.h"
#include "site/feedscan.h"
#include "base/apperror.h"
#include "base/httpclient.h"
#include "ui/messages.h"

void TfrmFevChannel::bFevChClick()
{
    showAtTopLeft();
    if (m_updateCount == 0) {
        m_updateCount = 1;
        bChRefreshClick();
    }
}

void TfrmFevChannel::offerChannelRegistration(const QString& channelName, const QString& channelId)
{
    if (containsChannel(channelId))
        return;
    // The check writes rows by their place: a new row waits for its end.
    if (updateCheckBusy()) {
        if (!m_heldOffers.contains(qMakePair(channelName, channelId)))
            m_heldOffers.append({channelName, channelId});
        return;
    }
    if (!Messages::askYesNo(QStringLiteral("お気に入りチャンネルリストに登録しますか？.\r"
                                           "チャンネル更新状況が確認できるようになります.\r"
                                           "実際のYoutube上でのチャンネル登録は行いません."),
                            Messages::Icon::Question))
        return;
    QString reply;
    try {
        reply = m_context.IdHTTPG->get(m_context.site().channelFeed(channelId));
    } catch (const AppError&) {
        Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした."));
        return;
    }
    const std::optional<QString> date = FeedScan::latestDate(XMLDocument1, reply);
    if (!date) {
        Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした. 2"));
        return;
    }
    addChannel(*date, channelName, channelId);
    if (!saveListOrTell())
        return;
    Load_List();
    showAtTopLeft();
}
