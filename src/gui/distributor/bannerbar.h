#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AsideQueue;
class ClickLabel;
class HttpClient;
class Navigator;
class QPushButton;
class QTimer;
class QWidget;
class WindowContext;

// The distributor's services: the banner bar's pictures and links, the
// distributor's channel button, the version label with its check, and the
// start-up support routine that runs once the window is up.
class BannerBar final : public QObject
{
    Q_OBJECT
public:
    // executableFolder: where the updater sits (the program's own folder).
    BannerBar(WindowContext& context, Navigator& navigator, const QString& executableFolder, QObject* parent);
    ~BannerBar() override;

    // The controls, for the main window's layout.
    QWidget* ImgAd2() const;
    QWidget* imgLPLink() const;
    QWidget* ImgKokoku1() const;
    QWidget* bHaifuCh() const;
    QWidget* lblVer() const;
    // Its keyboard stops, for the window's Tab order (which reads them by
    // where they are shown).
    QList<QWidget*> tabChain() const;

    // The advertisement picture, fetched while the window is made.
    void dsp_Kokoku();
    // What the advertisement's download brought: whether the control shows,
    // and its picture (none: shown empty). Fetched on any thread.
    struct Advert
    {
        bool shown = false;
        QImage picture;
    };
    static Advert fetchAdvert(HttpClient& client, const QString& imageUrl, const QString& etcFolder);
    void ImgKokoku1Click();
    void ImgAd2Click();
    void imgLPLinkClick();
    void bHaifuChClick();

    // The start-up support routine runs from the event loop's first turn.
    void startSupport();
    void stopSupport();
    bool supportPending() const;
    void timerSupTimer();
    void lblVerClick();

    // The start-up's requests off the window's thread, one after another in
    // the order the window makes them: the advertisement, the warm-up, then
    // the support routine's usage report and version check. What each
    // brings is shown from the event loop in the same order: the
    // advertisement, then the version question, the greeting and the first
    // page. Each takes the place of its step: dsp_Kokoku, the warm-up
    // request, startSupport (then the routine runs once its answers are in,
    // from the event loop, unless stopSupport came first).
    void advertInBackground();
    void warmUpInBackground(const QString& url);
    void supportInBackground();
    // True until the requests made so far in the background have all ended.
    bool backgroundBusy() const;
    // True while the silent check of the support routine runs.
    bool mblnUDCheck() const { return m_silentCheck; }
    void setUDCheck(bool silent) { m_silentCheck = silent; }

    // The start state of the controls.
    void reset();
    // Playback locks the channel button: its page would replace the player's.
    void setLocked(bool playing);

    // Opens an address in the user's web browser (http and https only);
    // tests catch it here.
    void openInBrowser(const QString& address);
    std::function<void(const QString&)> openUrlHook;
    // The version check's read time-out, set on every check; tests make it shorter.
    int versionCheckReadTimeoutMs = 30000;

Q_SIGNALS:
    // The user accepted an update and the updater runs: the program ends.
    void updaterStarted();
    // The support routine has run, the greeting (on a first run) closed.
    void supportFinished();

private:
    void clearAdvert();
    void showAdvert(const Advert& advert);
    // The version check's request and what follows from its answer (none:
    // the request failed).
    static std::optional<QString> fetchUpdateList(HttpClient& client, const QString& url);
    void answerUpdateList(const std::optional<QString>& list);
    // The support routine after its requests: the first page, or the greeting.
    void finishSupport();
    AsideQueue& aside();
    bool startUpdater(const QString& program, const QStringList& arguments, const QString& folder);

    WindowContext& m_context;
    Navigator& m_navigator;
    QString m_executableFolder;
    ClickLabel* m_ImgAd2;
    ClickLabel* m_imgLPLink;
    ClickLabel* m_ImgKokoku1;
    QPushButton* m_bHaifuCh;
    ClickLabel* m_lblVer;
    QTimer* m_timerSup;
    QString m_adImageUrl; // psADImgURL
    QString m_adLinkUrl;  // psADLinkURL
    bool m_silentCheck = false;
    bool m_updating = false;
    bool m_supportAside = false; // the support routine runs in the background
    int m_asideOpen = 0;         // background requests whose answer is not yet shown
    // The background's clients, used on its thread only; the queue goes first.
    std::unique_ptr<HttpClient> m_asideWeb;
    std::unique_ptr<HttpClient> m_asideMaker;
    std::unique_ptr<AsideQueue> m_aside;
};
