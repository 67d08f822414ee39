// The keyword search through the Data API and the result box.
#include "app/mainwindow.h"
#include "browser/browserpane.h"
#include "platform/apperror.h"
#include "platform/httpclient.h"
#include "platform/keyedit.h"
#include "platform/messages.h"
#include "search/searchscan.h"
#include "search/siteaddress.h"
#include "toolstd/toolstd.h"

#include <QComboBox>
#include <QPushButton>

void TfrmMain::bYkensakuClick()
{
    if (trimText(eKwd->text()).isEmpty()) {
        Messages::notice(QStringLiteral("キーワードが入力されていません"));
        return;
    }
    if (trimText(mstrGApiKey).isEmpty())
        return;
    bYkensaku->setEnabled(false);
    CancelF = false;
    // The button comes back whatever happens inside the search.
    struct Enable
    {
        QPushButton* button;
        ~Enable() { button->setEnabled(true); }
    } enable{bYkensaku};
    GetMv();
}

void TfrmMain::eKwdKeyPress(QChar key)
{
    if (key == QChar(u'\r') && bYkensaku->isEnabled())
        bYkensakuClick();
}

void TfrmMain::GetMv()
{
    cboMv->clear();
    const QString keyword = SearchScan::joinKeyword(eKwd->text());
    const QString order = SearchScan::orderValue(cboOrder->currentIndex());
    const QString duration = SearchScan::durationValue(cboLength->currentIndex());
    auto request = [&](const QString& pageToken) {
        return IdHTTPG->get(site().apiSearch(
            SearchScan::searchQuery(keyword, mstrGApiKey, order, duration, pageToken)));
    };

    QString reply;
    try {
        reply = request({});
    } catch (const AppError&) {
        Messages::notice(QStringLiteral("HTTPアクセスエラー"));
        return;
    }
    mlstVideoList.clear();
    // A server that keeps naming a next page without giving results would
    // hold the window in this loop for good: a token seen before, or more
    // pages than 200 results can need, ends it.
    QStringList tokens;
    for (int page = 1;; ++page) {
        processMessages();
        if (CancelF)
            break;
        const QString token = SearchScan::nextPageToken(reply);
        SearchScan::scanReply(reply, mlstVideoList);
        if (mlstVideoList.size() >= SearchScan::kMaxRecords || token.isEmpty() ||
            tokens.contains(token) || page >= SearchScan::kMaxPages)
            break;
        tokens.append(token);
        try {
            reply = request(token);
        } catch (const AppError&) {
            break; // what was found so far is listed
        }
    }
    processMessages();
    if (CancelF)
        return;
    for (const QString& record : std::as_const(mlstVideoList))
        cboMv->addItem(GetTabItem(record, 1));
    if (cboMv->count() > 0) {
        cboMv->setCurrentIndex(0);
        cboMvChange();
    }
}

void TfrmMain::cboMvChange()
{
    const int index = cboMv->currentIndex();
    if (index < 0 || index >= mlstVideoList.size())
        return;
    const QString address = site().watchPage(GetTabItem(mlstVideoList.at(index), 2));
    eURL->setText(address);
    WebBrowser1->Navigate(address);
}
