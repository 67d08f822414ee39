// The keyword search through the Data API and the result box.
#include "search/searchbox.h"

#include "search/resultdelegate.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "base/apperror.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "site/apirefusal.h"
#include "site/resultline.h"
#include "site/searchscan.h"
#include "site/siteaddress.h"
#include "text/toolstd.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr qsizetype kIdsPerRequest = 50;
const QString kSearchCaption = QStringLiteral("検索");
// While a search runs its button stops it.
const QString kStopCaption = QStringLiteral("中止");
} // namespace

SearchBox::SearchBox(WindowContext& context, Navigator& navigator, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_navigator(navigator),
      m_Label1(makeLabel(QStringLiteral("検索キーワード"), "Label1")),
      m_eKwd(new KeyEdit),
      m_bYkensaku(makeButton(kSearchCaption, "bYkensaku")),
      m_Label6(makeLabel(QStringLiteral("検索順位"), "Label6")),
      m_cboOrder(new QComboBox),
      m_Label7(makeLabel(QStringLiteral("再生時間"), "Label7")),
      m_cboLength(new QComboBox),
      m_Label2(makeLabel(QStringLiteral("検索動画一覧"), "Label2")),
      m_cboMv(new QComboBox)
{
    m_eKwd->setObjectName(QStringLiteral("eKwd"));
    m_eKwd->setAttribute(Qt::WA_InputMethodEnabled);
    m_cboOrder->setObjectName(QStringLiteral("cboOrder"));
    m_cboOrder->addItems({QStringLiteral(" 関連性の高い順"), QStringLiteral(" 視聴回数"), QStringLiteral(" 評価 "),
                          QStringLiteral(" アップロード日")});
    m_cboLength->setObjectName(QStringLiteral("cboLength"));
    m_cboLength->addItems({QStringLiteral("全て"), QStringLiteral("短い（4 分以内）"), QStringLiteral("長い（20 分以上）")});
    m_cboMv->setObjectName(QStringLiteral("cboMv"));
    // Two videos of one title told apart in the drop-down by their channel,
    // length and date; the box itself keeps the title alone.
    m_cboMv->setItemDelegate(new ResultDelegate(m_cboMv));

    onClickGuarded(m_bYkensaku, this, &SearchBox::bYkensakuClick);
    connect(m_eKwd, &KeyEdit::keyPressed, this, [this](QChar key) { guarded([&] { eKwdKeyPress(key); }); });
    // Only a pick by the user: choosing an entry from code raises nothing.
    connect(m_cboMv, &QComboBox::activated, this, [this] { guarded([&] { cboMvChange(); }); });
}

QWidget* SearchBox::Label1() const { return m_Label1; }
QWidget* SearchBox::eKwd() const { return m_eKwd; }
QWidget* SearchBox::bYkensaku() const { return m_bYkensaku; }
QWidget* SearchBox::Label6() const { return m_Label6; }
QWidget* SearchBox::cboOrder() const { return m_cboOrder; }
QWidget* SearchBox::Label7() const { return m_Label7; }
QWidget* SearchBox::cboLength() const { return m_cboLength; }
QWidget* SearchBox::Label2() const { return m_Label2; }
QWidget* SearchBox::cboMv() const { return m_cboMv; }

QList<QWidget*> SearchBox::tabChain() const
{
    return {m_eKwd, m_bYkensaku, m_cboOrder, m_cboLength, m_cboMv};
}

void SearchBox::reset()
{
    m_eKwd->clear();
    m_cboOrder->setCurrentIndex(0);
    m_cboLength->setCurrentIndex(0);
    m_cboMv->clear();
}

void SearchBox::setLocked(const StepGate::Locks& locks)
{
    // The search's own step leaves its button free, as the way to stop it;
    // a close stops it anyway.
    const bool searching = m_context.gate.running(StepGate::Step::Search) && !m_context.gate.closing();
    m_bYkensaku->setText(searching ? kStopCaption : kSearchCaption);
    m_bYkensaku->setEnabled(searching || (!locks.playing && !locks.starts));
    for (QWidget* w : std::initializer_list<QWidget*>{m_cboMv, m_cboOrder, m_cboLength})
        w->setEnabled(!locks.playing);
}

bool SearchBox::stopped() const
{
    return m_context.gate.stopRequested(StepGate::Step::Search);
}

QString SearchBox::get(const QString& url, HttpClient::ErrorBody errorBody)
{
    return m_context.IdHTTPG->get(url, errorBody, [this] { return stopped(); });
}

void SearchBox::bYkensakuClick()
{
    if (m_context.gate.running(StepGate::Step::Search)) {
        // The search ends at its next look, and its wait for a reply ends now.
        m_context.gate.requestStop(StepGate::Step::Search);
        return;
    }
    if (trimText(m_eKwd->text()).isEmpty()) {
        Messages::notice(QStringLiteral("キーワードが入力されていません"));
        return;
    }
    if (trimText(m_context.mstrGApiKey).isEmpty()) {
        Messages::notice(QStringLiteral("YouTube Data API のキーが設定されていません."));
        Q_EMIT apiKeyMissing();
        return;
    }
    // Its button stops it while it runs, and searches again once it ends
    // whatever happens inside it, unless another step holds it.
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::Search);
    if (!step)
        return;
    m_context.CancelF = false;
    GetMv();
}

void SearchBox::eKwdKeyPress(QChar key)
{
    // Enter searches; while a search runs it neither starts one nor stops it.
    if (key == QChar(u'\r') && m_bYkensaku->isEnabled() && !m_context.gate.running(StepGate::Step::Search))
        bYkensakuClick();
}

void SearchBox::GetMv()
{
    // What the last search found goes at once: the box, and its count for
    // the status bar's word that this one runs.
    m_cboMv->clear();
    Q_EMIT statusChanged(QStringLiteral("検索中…"));
    const QString typed = trimText(m_eKwd->text());
    const QString keyword = SearchScan::joinKeyword(m_eKwd->text());
    const QString order = SearchScan::orderValue(m_cboOrder->currentIndex());
    const QString duration = SearchScan::durationValue(m_cboLength->currentIndex());
    auto request = [&](const QString& pageToken, HttpClient::ErrorBody errorBody) {
        return get(m_context.site().apiSearch(
                       SearchScan::searchQuery(keyword, m_context.mstrGApiKey, order, duration, pageToken)),
                   errorBody);
    };

    QString reply;
    try {
        // The API says in the body why it refused: quota, key.
        reply = request({}, HttpClient::ErrorBody::Keep);
    } catch (const HttpError& e) {
        if (stopped()) {
            endStopped();
            return;
        }
        Q_EMIT statusChanged(QString());
        Messages::notice(ApiRefusalReply::searchFailureMessage(e));
        return;
    } catch (const AppError&) {
        if (stopped()) {
            endStopped();
            return;
        }
        Q_EMIT statusChanged(QString());
        Messages::notice(QStringLiteral("HTTPアクセスエラー"));
        return;
    }
    m_videoList.clear();
    QHash<QString, ResultLine::Snippet> snippets;
    QHash<QString, qint64> lengths;
    // A server that keeps naming a next page without giving results would
    // hold the window in this loop for good: a token seen before, or more
    // pages than 200 results can need, ends it.
    QStringList tokens;
    for (int page = 1;; ++page) {
        processMessages();
        if (m_context.CancelF || stopped())
            break;
        const QString token = SearchScan::nextPageToken(reply);
        const qsizetype before = m_videoList.size();
        SearchScan::scanReply(reply, m_videoList);
        snippets.insert(ResultLine::readSearchReply(reply));
        readLengths(m_videoList.mid(before), lengths);
        if (m_videoList.size() >= SearchScan::kMaxRecords || token.isEmpty() ||
            tokens.contains(token) || page >= SearchScan::kMaxPages)
            break;
        tokens.append(token);
        try {
            reply = request(token, HttpClient::ErrorBody::Drop);
        } catch (const AppError&) {
            break; // what was found so far is listed
        }
    }
    processMessages();
    if (m_context.CancelF) {
        Q_EMIT statusChanged(QString());
        return;
    }
    if (stopped()) {
        // Stopped by the user: what came so far is listed, the first shown
        // in the box, and nothing opened.
        if (!m_context.gate.closing())
            listResults(snippets, lengths);
        endStopped();
        return;
    }
    listResults(snippets, lengths);
    Q_EMIT statusChanged(ResultLine::outcome(m_cboMv->count(), typed));
    if (m_cboMv->count() > 0) {
        cboMvChange();
        // The results are what the user goes on with, unless the focus has
        // gone elsewhere while the search ran.
        const QWidget* focus = m_cboMv->window()->focusWidget();
        if (!focus || focus == m_eKwd || focus == m_bYkensaku)
            m_cboMv->setFocus(Qt::OtherFocusReason);
    }
}

void SearchBox::listResults(const QHash<QString, ResultLine::Snippet>& snippets, const QHash<QString, qint64>& lengths)
{
    for (const QString& record : std::as_const(m_videoList)) {
        const int row = m_cboMv->count();
        m_cboMv->addItem(GetTabItem(record, 1));
        const QString id = GetTabItem(record, 2);
        if (const auto s = snippets.constFind(id); s != snippets.cend()) {
            // The reply's texts are HTML-escaped: the box shows "&", not "&amp;".
            if (!s->title.isEmpty())
                m_cboMv->setItemText(row, s->title);
            m_cboMv->setItemData(row, s->channel, ResultDelegate::ChannelRole);
            m_cboMv->setItemData(row, s->published, ResultDelegate::PublishedRole);
        }
        if (const auto l = lengths.constFind(id); l != lengths.cend())
            m_cboMv->setItemData(row, *l, ResultDelegate::SecondsRole);
    }
    // Choosing from code raises no change: opening the first is the caller's.
    if (m_cboMv->count() > 0)
        m_cboMv->setCurrentIndex(0);
}

void SearchBox::endStopped()
{
    // A close says nothing: the window goes.
    Q_EMIT statusChanged(m_context.gate.closing() ? QString() : QStringLiteral("検索を中止しました"));
}

void SearchBox::readLengths(const QStringList& records, QHash<QString, qint64>& lengths)
{
    QStringList ids;
    for (const QString& record : records)
        ids << GetTabItem(record, 2);
    // A page holds 50; a server that sends more still gets the API's limit
    // of 50 IDs a request.
    for (qsizetype from = 0; from < ids.size() && !stopped(); from += kIdsPerRequest) {
        try {
            lengths.insert(ResultLine::readLengths(
                get(m_context.site().apiVideoLengths(ids.mid(from, kIdsPerRequest), trimText(m_context.mstrGApiKey)),
                    HttpClient::ErrorBody::Drop)));
        } catch (const AppError&) {
            // Only the lengths are missing then.
        }
    }
}

void SearchBox::cboMvChange()
{
    const int index = m_cboMv->currentIndex();
    if (index < 0 || index >= m_videoList.size())
        return;
    const QString address = m_context.site().watchPage(GetTabItem(m_videoList.at(index), 2));
    m_navigator.showAndNavigate(address);
}
