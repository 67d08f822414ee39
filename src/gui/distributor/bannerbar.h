#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ClickLabel;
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
};
