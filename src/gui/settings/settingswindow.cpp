// The settings window: API keys and the program's own switches.
#include "settings/settingswindow.h"

#include "config/deploysettings.h"
#include "context/windowcontext.h"
#include "base/apperror.h"
#include "ui/anchors.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "base/httpclient.h"
#include "base/requestservice.h"
#include "ui/messages.h"
#include "ui/taborder.h"
#include "ui/webbrowser.h"
#include "config/apikeys.h"
#include "site/keycheck.h"
#include "text/toolstd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Where a project's key is made, with the API switched on first.
const QString kKeyPage = u"https://console.cloud.google.com/apis/library/youtube.googleapis.com"_s;

SettingsWindow::Runner& runner()
{
    static SettingsWindow::Runner r;
    return r;
}

QLabel* makeText(const QString& text, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    // Plain text: nothing in it is a link the program would open.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// As every button of the program. Enter presses the button that has the
// focus, and from anywhere else the default button (save); Escape cancels.
QPushButton* makeDialogButton(const QString& caption, const char* name)
{
    QPushButton* b = makeButton(caption, name);
    b->setAutoDefault(true);
    return b;
}

QCheckBox* makeSwitch(const QString& caption, const char* name)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

SettingsWindow::SettingsWindow(WindowContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_gbApiKeys(new QGroupBox(u"YouTube Data API キー"_s)),
      m_lblFirstStart(makeText(
          u"ようこそ. はじめに API キーを設定してください. API キーは Google が無料で発行する、"
          u"YouTube のデータを読むための利用者ごとの鍵で、これがないと動画の検索と追加ができません."_s,
          "lblFirstStart")),
      m_lblKeyHelp(makeText(
          u"検索と動画の追加には YouTube Data API のキーが要ります. キーは Google の開発者向け"
          u"コンソール (Google Cloud コンソール) で、プロジェクトの「YouTube Data API v3」を"
          u"有効にしてから「認証情報」で作ります. 3つまで、1行に1つずつ入力します."_s,
          "lblKeyHelp")),
      m_eKeyPage(new QLineEdit(kKeyPage)),
      m_bOpenKeyPage(makeDialogButton(u"ブラウザで開く"_s, "bOpenKeyPage")),
      m_lblQuota(makeText(u"YouTube Data API の検索は、1つのキー (プロジェクト) で1日 100 回までです. "
                          u"50 件ずつの1ページが1回に数えられ、4 ページ (200 件) 読むと 4 回使います. "
                          u"回数は太平洋時間の午前0時 (日本時間の 16 時、冬は 17 時) に戻ります. "
                          u"再生時間の取得と動画の追加は、これとは別の1日 10,000 単位から使います. "
                          u"キーを複数入力すると、上限に達したキーの次のキーで検索を続けます. "
                          u"キーの横の回数は、このパソコンから今日検索した回数です."_s,
                          "lblQuota")),
      m_bShowKeys(makeDialogButton(u"表示"_s, "bShowKeys")),
      m_bCheckKeys(makeDialogButton(u"確認"_s, "bCheckKeys")),
      m_lblKeyNote(makeText(u"保存したキーはすぐに使われます (検索はすべてのキーを順に、動画の追加などは起動ごとに選んだ1つを使います)."_s,
                            "lblKeyNote")),
      m_gbSearch(new QGroupBox(u"検索"_s)),
      m_spnSearchPages(new QSpinBox),
      m_lblSearchPages(makeText(u"1回の検索で読むページ数 (1ページ 50 件). 少ないほど検索回数を節約できます. "
                                u"続きは検索動画一覧の「次の 50 件を読み込む」で読み込めます."_s,
                                "lblSearchPages")),
      m_gbPlayer(new QGroupBox(u"プレーヤー"_s)),
      m_chkFollowEnd(makeSwitch(u"動画の終わりで次へ進む"_s, "chkFollowEnd")),
      m_chkSkipErrors(makeSwitch(u"再生できない動画は飛ばす"_s, "chkSkipErrors")),
      m_gbDesktop(new QGroupBox(u"デスクトップ"_s)),
      m_chkMediaKeys(makeSwitch(u"キーボードのメディアキーで操作する"_s, "chkMediaKeys")),
      m_chkNotify(makeSwitch(u"お気に入りチャンネルの新しい動画を通知する"_s, "chkNotify")),
      m_bOK(makeDialogButton(u"保存"_s, "bSetteiOK")),
      m_bCancel(makeDialogButton(u"キャンセル"_s, "bSetteiCancel"))
{
    setObjectName(u"frmSettei"_s);
    setWindowTitle(u"設定"_s);
    setModal(true);
    m_gbApiKeys->setObjectName(u"gbApiKeys"_s);
    m_gbSearch->setObjectName(u"gbSearch"_s);
    m_gbPlayer->setObjectName(u"gbPlayer"_s);
    m_gbDesktop->setObjectName(u"gbDesktop"_s);

    // As text to copy as well: the key may be made in a browser elsewhere.
    m_eKeyPage->setObjectName(u"eKeyPage"_s);
    m_eKeyPage->setReadOnly(true);
    m_eKeyPage->setCursorPosition(0);
    auto* keyPage = new QHBoxLayout;
    keyPage->addWidget(m_eKeyPage, 1);
    keyPage->addWidget(m_bOpenKeyPage);
    m_lblFirstStart->hide();

    auto* keys = new QGridLayout;
    keys->setVerticalSpacing(6);
    keys->setColumnStretch(1, 3);
    keys->setColumnStretch(3, 2);
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(u"キー%1"_s.arg(i + 1));
        m_eApiKey[i] = new QLineEdit;
        m_eApiKey[i]->setObjectName(u"eApiKey%1"_s.arg(i + 1));
        m_eApiKey[i]->setMinimumWidth(scaledLength(260, designScale(font())));
        caption->setBuddy(m_eApiKey[i]);
        m_lblCount[i] = makeText({}, ("lblCount" + QByteArray::number(i + 1)).constData());
        m_lblCount[i]->setWordWrap(false);
        m_lblCheck[i] = makeText({}, ("lblCheck" + QByteArray::number(i + 1)).constData());
        m_lblCheck[i]->setMinimumWidth(scaledLength(180, designScale(font())));
        keys->addWidget(caption, i, 0);
        keys->addWidget(m_eApiKey[i], i, 1);
        keys->addWidget(m_lblCount[i], i, 2);
        keys->addWidget(m_lblCheck[i], i, 3);
        connect(m_eApiKey[i], &QLineEdit::textChanged, this, [this, i] { showCount(i); });
    }
    auto* keyButtons = new QHBoxLayout;
    keyButtons->addWidget(m_bShowKeys);
    keyButtons->addWidget(m_bCheckKeys);
    keyButtons->addStretch(1);
    auto* keyColumn = new QVBoxLayout(m_gbApiKeys);
    keyColumn->addWidget(m_lblFirstStart);
    keyColumn->addWidget(m_lblKeyHelp);
    keyColumn->addLayout(keyPage);
    keyColumn->addWidget(m_lblQuota);
    keyColumn->addLayout(keys);
    keyColumn->addLayout(keyButtons);
    keyColumn->addWidget(m_lblKeyNote);

    m_spnSearchPages->setObjectName(u"spnSearchPages"_s);
    m_spnSearchPages->setRange(1, 4);
    auto* pagesCaption = new QLabel(u"検索ページ数"_s);
    pagesCaption->setTextFormat(Qt::PlainText);
    pagesCaption->setBuddy(m_spnSearchPages);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(pagesCaption);
    pagesRow->addWidget(m_spnSearchPages);
    pagesRow->addStretch(1);
    auto* search = new QVBoxLayout(m_gbSearch);
    search->addLayout(pagesRow);
    search->addWidget(m_lblSearchPages);

    auto* player = new QVBoxLayout(m_gbPlayer);
    player->addWidget(m_chkFollowEnd);
    player->addWidget(m_chkSkipErrors);
    auto* desktop = new QVBoxLayout(m_gbDesktop);
    desktop->addWidget(m_chkMediaKeys);
    desktop->addWidget(m_chkNotify);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bOK);
    buttons->addWidget(m_bCancel);
    m_bOK->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_gbApiKeys);
    column->addWidget(m_gbSearch);
    column->addWidget(m_gbPlayer);
    column->addWidget(m_gbDesktop);
    column->addStretch(1);
    column->addLayout(buttons);
    setKeysShown(false);
    // The window opens at a key; one who has none yet finds the page where
    // keys are made right after the entries, before any button.
    setTabChain({m_eApiKey[0], m_eApiKey[1], m_eApiKey[2], m_eKeyPage, m_bOpenKeyPage, m_bShowKeys, m_bCheckKeys,
                 m_spnSearchPages, m_chkFollowEnd, m_chkSkipErrors, m_chkMediaKeys, m_chkNotify, m_bOK, m_bCancel});

    onClickGuarded(m_bShowKeys, this, &SettingsWindow::bShowKeysClick);
    onClickGuarded(m_bCheckKeys, this, &SettingsWindow::bCheckKeysClick);
    onClickGuarded(m_bOK, this, &SettingsWindow::bOKClick);
    onClickGuarded(m_bOpenKeyPage, this, &SettingsWindow::bOpenKeyPageClick);
    connect(m_bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SettingsWindow::setRunner(Runner r)
{
    runner() = std::move(r);
}

void SettingsWindow::run(Section section)
{
    load();
    m_lblFirstStart->setVisible(section == Section::FirstStart);
    layout()->activate();
    // Sized for the font the main window gave it and for the lines shown, and
    // never shorter than its wrapped texts need at its least width: the
    // toolkit leaves a window with such texts free to shrink over them.
    const int least = std::max(scaledLength(620, designScale(font())), layout()->totalMinimumSize().width());
    setMinimumSize(least, layout()->totalHeightForWidth(least));
    adjustSize();
    // adjustSize holds a window to two thirds of the screen's height, which
    // squeezes the key entries on a laptop's screen: the lines shown decide.
    const int needed = layout()->totalHeightForWidth(width());
    if (height() < needed)
        resize(width(), needed);
    QLineEdit* first = m_eApiKey[0];
    if (section != Section::All) {
        // The first empty entry, where a new key goes.
        for (QLineEdit* e : m_eApiKey) {
            if (trimText(e->text()).isEmpty()) {
                first = e;
                break;
            }
        }
    }
    first->setFocus();
    if (runner()) {
        setModal(false);
        runner()(*this);
        return;
    }
    setModal(true);
    exec();
}

void SettingsWindow::load()
{
    try {
        m_loadedKeys = ApiKeys::configured(QString::fromLatin1(kDeployIniPath));
    } catch (const AppError& e) {
        // The keys in use stay; a save would meet the same error and say so.
        m_loadedKeys.clear();
        Messages::notice(e.message(), Messages::Icon::Error);
    }
    for (int i = 0; i < 3; ++i) {
        m_eApiKey[i]->setText(m_loadedKeys.value(i));
        m_lblCheck[i]->clear();
        showCount(i);
    }
    setKeysShown(false);
    m_refusedKeys.clear();
    m_loadedSettings = m_context.settings;
    m_chkFollowEnd->setChecked(m_loadedSettings.followEnd);
    m_chkSkipErrors->setChecked(m_loadedSettings.skipErrors);
    m_chkMediaKeys->setChecked(m_loadedSettings.mediaKeys);
    m_chkNotify->setChecked(m_loadedSettings.notify);
    m_spnSearchPages->setValue(m_loadedSettings.searchPages);
}

void SettingsWindow::showCount(int entry)
{
    const QString key = trimText(m_eApiKey[entry]->text());
    if (key.isEmpty() || !ApiKeys::isWellFormed(key)) {
        m_lblCount[entry]->clear();
        return;
    }
    const SearchKeys& keys = m_context.searchKeys;
    QString text = u"今日 %1 / %2 回"_s.arg(keys.countToday(key)).arg(SearchQuota::kPerDay);
    // The API said the day's are spent: searches go on with the other keys.
    if (keys.spent(key))
        text += u"（上限）"_s;
    m_lblCount[entry]->setText(text);
}

void SettingsWindow::setKeysShown(bool shown)
{
    m_keysShown = shown;
    for (QLineEdit* e : m_eApiKey)
        e->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_bShowKeys->setText(shown ? u"隠す"_s : u"表示"_s);
}

QStringList SettingsWindow::entries() const
{
    QStringList list;
    for (const QLineEdit* e : m_eApiKey)
        list.append(e->text());
    return list;
}

void SettingsWindow::bShowKeysClick()
{
    setKeysShown(!m_keysShown);
}

void SettingsWindow::bCheckKeysClick()
{
    // Its requests wait in the event loop: a second click, or a save of
    // keys half checked, waits for the check to end.
    const StepGate::Hold step = m_context.gate.enter(StepGate::Step::KeyCheck);
    if (!step)
        return;
    struct Buttons
    {
        QList<QWidget*> held;
        ~Buttons()
        {
            for (QWidget* w : held)
                w->setEnabled(true);
        }
    } buttons;
    for (QWidget* w : std::initializer_list<QWidget*>{m_bCheckKeys, m_bOK}) {
        if (w->isEnabled()) {
            w->setEnabled(false);
            buttons.held.append(w);
        }
    }
    bool any = false;
    for (int i = 0; i < 3 && !step.stopped(); ++i) {
        const QString key = trimText(m_eApiKey[i]->text());
        QLabel* verdict = m_lblCheck[i];
        verdict->clear();
        if (key.isEmpty())
            continue;
        any = true;
        if (!ApiKeys::isWellFormed(key)) {
            // Such a text would change the request's address.
            verdict->setText(u"使えない文字が含まれています"_s);
            continue;
        }
        verdict->setText(u"確認中..."_s);
        verdict->repaint();
        KeyCheck::Verdict v = KeyCheck::Verdict::Unknown;
        int status = 0;
        try {
            v = KeyCheck::ofReply(m_context.IdHTTPG->get(
                m_context.site().apiVideoIdOnly(QString::fromUtf16(KeyCheck::kKnownVideoId), key),
                HttpClient::ErrorBody::Keep));
        } catch (const HttpError& e) {
            status = e.status();
            v = KeyCheck::ofFailure(e.status(), e.body());
        } catch (const AppError&) {
            v = KeyCheck::Verdict::Unanswered;
        }
        if (step.stopped())
            return;
        verdict->setText(KeyCheck::text(v, status));
        m_refusedKeys.removeAll(key);
        if (KeyCheck::isRefusal(v))
            m_refusedKeys.append(key);
    }
    if (!any)
        Messages::notice(u"確認するキーが入力されていません."_s);
}

void SettingsWindow::bOKClick()
{
    const ApiKeys::Typed typed = ApiKeys::fromEntries(entries());
    if (typed.badEntry > 0) {
        Messages::notice(u"キー%1 に使えない文字が含まれています."_s.arg(typed.badEntry));
        m_eApiKey[typed.badEntry - 1]->setFocus();
        return;
    }
    if (typed.keys != m_loadedKeys) {
        // A refused key saved without a word fails the searches of every run
        // that draws it.
        QStringList refused;
        for (int i = 0; i < 3; ++i) {
            if (m_refusedKeys.contains(trimText(m_eApiKey[i]->text())))
                refused.append(u"キー%1"_s.arg(i + 1));
        }
        if (!refused.isEmpty() &&
            !Messages::askYesNo(u"%1 は「確認」で拒否されました. このまま保存しますか？"_s.arg(refused.join(u", "_s)),
                                Messages::Icon::Warning))
            return;
        ApiKeys::save(QString::fromLatin1(kDeployIniPath), typed.keys);
        m_loadedKeys = typed.keys;
        Q_EMIT apiKeysSaved(typed.keys);
    }
    // What the window does not show (FEEDS) stays as the run has it.
    AppSettings s = m_loadedSettings;
    s.searchPages = m_spnSearchPages->value();
    s.followEnd = m_chkFollowEnd->isChecked();
    s.skipErrors = m_chkSkipErrors->isChecked();
    s.mediaKeys = m_chkMediaKeys->isChecked();
    s.notify = m_chkNotify->isChecked();
    if (s != m_loadedSettings) {
        SettingsFile::saveAppSettings(QString::fromLatin1(kConfigIniPath), s);
        m_loadedSettings = s;
        m_context.settings = s;
        Q_EMIT appSettingsSaved(s);
    }
    accept();
}

void SettingsWindow::bOpenKeyPageClick()
{
    if (openUrlHook) {
        openUrlHook(kKeyPage);
        return;
    }
    openInWebBrowser(kKeyPage);
}
