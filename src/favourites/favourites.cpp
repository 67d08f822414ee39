// The main window's side of the favourite channels.
#include "app/mainwindow.h"
#include "favourites/feedscan.h"
#include "favourites/fevchannel.h"
#include "platform/apperror.h"
#include "platform/httpclient.h"
#include "platform/messages.h"

void TfrmMain::bFevChClick()
{
    if (!m_favouriteWindow)
        return;
    m_favouriteWindow->showAtTopLeft();
    if (mintChUpdateCount == 0) {
        mintChUpdateCount = 1;
        m_favouriteWindow->bChRefreshClick();
    }
}

void TfrmMain::offerChannelRegistration(const QString& channelName, const QString& channelId)
{
    if (!m_favouriteWindow || m_favouriteWindow->containsChannel(channelId))
        return;
    if (!Messages::askYesNo(QStringLiteral("お気に入りチャンネルリストに登録しますか？.\r"
                                           "チャンネル更新状況が確認できるようになります.\r"
                                           "実際のYoutube上でのチャンネル登録は行いません."),
                            Messages::Icon::Question))
        return;
    QString reply;
    try {
        reply = IdHTTPG->get(site().channelFeed(channelId));
    } catch (const AppError&) {
        Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした."));
        return;
    }
    const std::optional<QString> date = FeedScan::latestDate(XMLDocument1, reply);
    if (!date) {
        Messages::notice(QStringLiteral("チャンネル情報が取得できませんでした. 2"));
        return;
    }
    m_favouriteWindow->addChannel(*date, channelName, channelId);
    m_favouriteWindow->Save_List();
    m_favouriteWindow->Load_List();
    m_favouriteWindow->showAtTopLeft();
}
