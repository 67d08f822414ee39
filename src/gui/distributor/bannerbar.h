#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "rules/stepgate.h"

#include <functional>
#include <memory>
#include <optional>

class ClickLabel;
class QIODevice;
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
    // A download into `out` that gives the reply's header lines; raises AppError.
    using Download = std::function<QList<QByteArray>(const QString& url, QIODevice& out)>;
    static Advert fetchAdvert(const Download& download, const QString& imageUrl, const QString& etcFolder);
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
    // the order the window has always made them: the advertisement, the
    // warm-up, then the support routine's usage report and version check.
    // They begin as soon as the profile is known to be good, before the
    // window is built; what each brings is shown on the window's thread in
    // the same order: the advertisement, then the version question, the
    // greeting and the first page. takeBackground takes the place of
    // dsp_Kokoku, the warm-up request and startSupport; the routine then
    // runs once its answers are in, unless stopSupport came first.
    struct Background;
    static std::shared_ptr<Background> beginInBackground(const WindowContext& context, const QString& etcFolder);
    void takeBackground(std::shared_ptr<Background> background);
    // Shows what has come in so far, from inside the window's creation: the
    // advertisement, and the first page when nothing is to be asked or said
    // before it. The rest waits for the event loop.
    void takeAnswersSoFar();
    // True until the requests made in the background have all been answered.
    bool backgroundBusy() const;
    // True while the silent check of the support routine runs.
    bool mblnUDCheck() const { return m_silentCheck; }

    // The start state of the controls.
    void reset();
    // Playback locks the channel button: its page would replace the player's;
    // so does any step, inside which its page wait would run.
    void setLocked(const StepGate::Locks& locks);

    // Opens an address in the user's web browser (http and https only);
    // tests catch it here.
    void openInBrowser(const QString& address);
    std::function<void(const QString&)> openUrlHook;
    // The version check's read time-out, set on every check; tests make it shorter.
    static constexpr int kVersionCheckReadTimeoutMs = 30000;
    int versionCheckReadTimeoutMs = kVersionCheckReadTimeoutMs;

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
    static std::optional<QString> fetchUpdateList(const std::function<QString(const QString&)>& get,
                                                  const QString& url);
    void answerUpdateList(const std::optional<QString>& list);
    // The check itself, inside the step of whoever asked for it.
    void checkVersion();
    // The support routine after its requests: the first page, or the greeting.
    void finishSupport();
    static bool isLaterRun();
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
    bool m_collecting = false;   // inside takeAnswersSoFar
    std::shared_ptr<Background> m_background;

    friend class BannerBarPeer;
};
