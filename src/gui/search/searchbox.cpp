// The keyword search through the Data API and the result box.
#include "search/searchbox.h"

#include "search/resultdelegate.h"

#include "browser/navigator.h"
#include "context/windowcontext.h"
#include "base/apperror.h"
#include "ui/accessible.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/keyedit.h"
#include "ui/messages.h"
#include "site/apirefusal.h"
#include "site/resultline.h"
#include "site/searchquota.h"
#include "site/searchscan.h"
#include "site/siteaddress.h"
#include "text/toolstd.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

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
    tieCaption(m_Label1, m_eKwd);
    tieCaption(m_Label6, m_cboOrder);
    tieCaption(m_Label7, m_cboLength);
    tieCaption(m_Label2, m_cboMv);
    // Two videos of one title told apart in the drop-down by their channel,
    // length and date; the box itself keeps the title alone.
    m_cboMv->setItemDelegate(new ResultDelegate(m_cboMv));

    onClickGuarded(m_bYkensaku, this, &SearchBox::bYkensakuClick);
    connect(m_eKwd, &KeyEdit::keyPressed, this, [this](QChar key) { guarded([&] { eKwdKeyPress(key); }); });
    // Only a pick by the user: choosing an entry from code raises nothing.
    connect(m_cboMv, &QComboBox::activated, this, [this](int row) {
        guarded([&] {
            if (isMoreRow(row)) {
                // The box goes on showing the result it showed.
                m_cboMv->setCurrentIndex(m_shownRow);
                loadMore();
                return;
            }
            if (m_context.gate.running(StepGate::Step::Search))
                m_picked = true;
            cboMvChange();
        });
    });
    connect(m_cboMv, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!isMoreRow(row))
            m_shownRow = row;
    });
    m_cboMv->installEventFilter(this);
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel turned over the closed box steps through the rows: past the
    // last result it stops rather than spend one of the day's searches on
    // a page nobody asked for. The list, Enter and the arrow keys still ask.
    if (watched == m_cboMv && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() < 0 && isMoreRow(m_cboMv->currentIndex() + 1))
            return true;
    }
    return QObject::eventFilter(watched, event);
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
    m_videoList.clear();
    m_nextToken.clear();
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
    m_forceNew = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    GetMv();
}

void SearchBox::eKwdKeyPress(QChar key)
{
    // Enter searches; while a search runs it neither starts one nor stops it.
    if (key == QChar(u'\r') && m_bYkensaku->isEnabled() && !m_context.gate.running(StepGate::Step::Search))
        bYkensakuClick();
}

std::optional<QString> SearchBox::askPage(SearchRound& round, const QString& pageToken, QString* failure)
{
    for (;;) {
        const QString key = round.key();
        try {
            // The API says in the body why it refused: quota, key.
            const QString reply =
                get(m_context.site().apiSearch(SearchScan::searchQuery(m_shown.query.keyword, key, m_shown.query.order,
                                                                       m_shown.query.duration, pageToken)),
                    HttpClient::ErrorBody::Keep);
            round.answered();
            return reply;
        } catch (const HttpError& e) {
            if (stopped())
                return std::nullopt;
            if (round.failed(e) == SearchRound::Verdict::NextKey)
                continue;
            if (failure) {
                const bool several = m_context.searchKeys.candidates(m_context.mstrGApiKey).size() > 1;
                *failure = round.allSpent() && several ? round.spentMessage()
                                                       : ApiRefusalReply::searchFailureMessage(e);
            }
            return std::nullopt;
        } catch (const AppError&) {
            if (failure && !stopped())
                *failure = QStringLiteral("HTTPアクセスエラー");
            return std::nullopt;
        }
    }
}

void SearchBox::GetMv()
{
    // What the last search found goes at once: the box, and its count for
    // the status bar's word that this one runs.
    m_cboMv->clear();
    m_picked = false;
    const QString typed = trimText(m_eKwd->text());
    const SearchMemory::Query query{SearchScan::joinKeyword(m_eKwd->text()),
                                    SearchScan::orderValue(m_cboOrder->currentIndex()),
                                    SearchScan::durationValue(m_cboLength->currentIndex())};
    if (const SearchMemory::Found* found = std::exchange(m_forceNew, false)
                                               ? nullptr
                                               : m_memory.find(query, m_context.searchKeys.now())) {
        m_videoList = found->records;
        m_snippets = found->snippets;
        m_lengths = found->lengths;
        m_nextToken = found->nextToken;
        m_shown = Search{query, true};
        listRows(0);
        endListed(typed, QStringLiteral("保存済みの結果"));
        return;
    }
    Q_EMIT statusChanged(QStringLiteral("検索中…"));
    SearchRound round(m_context.searchKeys, m_context.mstrGApiKey);
    if (round.noneLeft()) {
        // Nothing is asked until a key has searches again.
        Q_EMIT statusChanged(QString());
        Messages::notice(round.spentMessage());
        return;
    }
    const Search previous = m_shown;
    m_shown = Search{query, false};
    QString failure;
    const std::optional<QString> first = askPage(round, {}, &failure);
    if (!first) {
        m_shown = previous;
        if (stopped()) {
            endStopped();
            return;
        }
        Q_EMIT statusChanged(QString());
        Messages::notice(failure);
        return;
    }
    QString reply = *first;
    m_videoList.clear();
    m_snippets.clear();
    m_lengths.clear();
    m_nextToken.clear();
    // A server that keeps naming a next page without giving results would
    // hold the window in this loop for good: a token seen before, or more
    // pages than 200 results can need, ends it.
    QStringList tokens;
    const int wanted = std::clamp(m_context.settings.searchPages, 1, 4);
    bool complete = true;
    bool pageFailed = false;
    for (int page = 1;; ++page) {
        processMessages();
        if (m_context.CancelF || stopped()) {
            complete = false;
            break;
        }
        const QString token = SearchScan::nextPageToken(reply);
        // Each page is listed as it comes, with its lengths.
        addPage(reply, round.key());
        if (stopped()) {
            complete = false;
            break;
        }
        if (m_videoList.size() >= SearchScan::kMaxRecords || token.isEmpty() ||
            tokens.contains(token) || page >= SearchScan::kMaxPages)
            break;
        if (page >= wanted) {
            // Each page is one of the day's searches: the rest when asked for.
            m_nextToken = token;
            break;
        }
        tokens.append(token);
        const std::optional<QString> next = askPage(round, token, nullptr);
        if (!next) {
            // What was found so far is listed, and the page that failed
            // can be asked for again from the box's last row.
            complete = false;
            pageFailed = !stopped();
            if (pageFailed)
                m_nextToken = token;
            break;
        }
        reply = *next;
    }
    processMessages();
    if (m_context.CancelF) {
        m_cboMv->clear();
        Q_EMIT statusChanged(QString());
        return;
    }
    if (stopped()) {
        // Stopped by the user: what came so far stays listed, the first
        // shown in the box, and nothing opened.
        endStopped();
        return;
    }
    m_shown.complete = complete;
    remember();
    endListed(typed, pageFailed ? QStringLiteral("続きを読み込めませんでした") : QString());
}

void SearchBox::loadMore()
{
    if (m_nextToken.isEmpty() || m_videoList.size() >= SearchScan::kMaxRecords)
        return;
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::Search);
    if (!step)
        return;
    const QString typed = trimText(m_eKwd->text());
    const int row = m_cboMv->count() - 1;
    m_cboMv->setItemText(row, QStringLiteral("読み込み中…"));
    Q_EMIT statusChanged(QStringLiteral("検索中…"));
    SearchRound round(m_context.searchKeys, m_context.mstrGApiKey);
    QString failure;
    const std::optional<QString> reply =
        round.noneLeft() ? std::nullopt : askPage(round, m_nextToken, &failure);
    if (round.noneLeft() && failure.isEmpty())
        failure = round.spentMessage();
    if (reply)
        processMessages();
    if (!reply || stopped()) {
        setMoreRow(!m_context.gate.closing());
        if (stopped()) {
            endStopped();
            return;
        }
        Q_EMIT statusChanged(ResultLine::outcome(int(m_videoList.size()), typed));
        Messages::notice(failure);
        return;
    }
    const QString token = SearchScan::nextPageToken(*reply);
    const qsizetype before = m_videoList.size();
    addPage(*reply, round.key());
    m_nextToken = token == m_nextToken ? QString() : token;
    setMoreRow(true);
    remember();
    Q_EMIT statusChanged(ResultLine::outcome(int(m_videoList.size()), typed));
    // The first of the new rows where the user goes on, the one shown staying.
    if (m_videoList.size() > before && m_cboMv->hasFocus()) {
        m_cboMv->showPopup();
        const QModelIndex first = m_cboMv->model()->index(int(before), 0);
        m_cboMv->view()->setCurrentIndex(first);
        m_cboMv->view()->scrollTo(first);
    }
}

bool SearchBox::isMoreRow(int row) const
{
    return row >= 0 && row < m_cboMv->count() && m_cboMv->itemData(row, ResultDelegate::MoreRole).toBool();
}

void SearchBox::remember()
{
    if (!m_shown.complete)
        return;
    SearchMemory::Found found;
    found.records = m_videoList;
    found.snippets = m_snippets;
    found.lengths = m_lengths;
    found.nextToken = m_nextToken;
    m_memory.keep(m_shown.query, std::move(found), m_context.searchKeys.now());
}

void SearchBox::addPage(const QString& reply, const QString& key)
{
    const qsizetype before = m_videoList.size();
    SearchScan::scanReply(reply, m_videoList);
    m_snippets.insert(ResultLine::readSearchReply(reply));
    readLengths(m_videoList.mid(before), key);
    listRows(before);
}

void SearchBox::listRows(qsizetype from)
{
    setMoreRow(false);
    for (qsizetype i = from; i < m_videoList.size(); ++i) {
        const QString& record = m_videoList.at(i);
        const int row = m_cboMv->count();
        m_cboMv->addItem(GetTabItem(record, 1));
        const QString id = GetTabItem(record, 2);
        if (const auto s = m_snippets.constFind(id); s != m_snippets.cend()) {
            // The reply's texts are HTML-escaped: the box shows "&", not "&amp;".
            if (!s->title.isEmpty())
                m_cboMv->setItemText(row, s->title);
            m_cboMv->setItemData(row, s->channel, ResultDelegate::ChannelRole);
            m_cboMv->setItemData(row, s->published, ResultDelegate::PublishedRole);
        }
        if (const auto l = m_lengths.constFind(id); l != m_lengths.cend())
            m_cboMv->setItemData(row, *l, ResultDelegate::SecondsRole);
    }
    // Choosing from code raises no change: opening the first is the caller's.
    if (m_cboMv->currentIndex() < 0 && m_cboMv->count() > 0)
        m_cboMv->setCurrentIndex(0);
}

void SearchBox::setMoreRow(bool shown)
{
    const int last = m_cboMv->count() - 1;
    if (isMoreRow(last))
        m_cboMv->removeItem(last);
    if (!shown || m_nextToken.isEmpty() || m_videoList.isEmpty() || m_videoList.size() >= SearchScan::kMaxRecords)
        return;
    m_cboMv->addItem(QStringLiteral("次の 50 件を読み込む"));
    m_cboMv->setItemData(m_cboMv->count() - 1, true, ResultDelegate::MoreRole);
}

void SearchBox::endListed(const QString& typed, const QString& note)
{
    setMoreRow(true);
    const QString outcome = ResultLine::outcome(int(m_videoList.size()), typed);
    Q_EMIT statusChanged(note.isEmpty() ? outcome : QStringLiteral("%1（%2）").arg(outcome, note));
    if (m_videoList.isEmpty() || m_picked)
        return;
    m_cboMv->setCurrentIndex(0);
    cboMvChange();
    // The results are what the user goes on with, unless the focus has
    // gone elsewhere while the search ran.
    const QWidget* focus = m_cboMv->window()->focusWidget();
    if (!focus || focus == m_eKwd || focus == m_bYkensaku)
        m_cboMv->setFocus(Qt::OtherFocusReason);
}

void SearchBox::endStopped()
{
    // A close says nothing: the window goes.
    Q_EMIT statusChanged(m_context.gate.closing() ? QString() : QStringLiteral("検索を中止しました"));
}

void SearchBox::readLengths(const QStringList& records, const QString& key)
{
    QStringList ids;
    for (const QString& record : records)
        ids << GetTabItem(record, 2);
    // A page holds 50; a server that sends more still gets the API's limit
    // of 50 IDs a request.
    for (qsizetype from = 0; from < ids.size() && !stopped(); from += kIdsPerRequest) {
        try {
            m_lengths.insert(ResultLine::readLengths(
                get(m_context.site().apiVideoLengths(ids.mid(from, kIdsPerRequest), key),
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
