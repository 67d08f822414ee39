#pragma once

#include "config/settingsfile.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class WindowContext;

// The settings window: the user's API keys with their check and today's
// searches, the search's pages, the player's and the desktop's switches. The keys live in etc/deploy.ini, the switches
// in etc/config.ini [pocoplay]; each save changes only its own lines.
class SettingsWindow final : public QDialog
{
    Q_OBJECT
public:
    // FirstStart: at the keys, with a word for a new user on top.
    enum class Section { All, Keys, FirstStart };

    SettingsWindow(WindowContext& context, QWidget* parent);

    // Fills the window from the files and the run's switches, then runs it
    // modally; at Keys the first key has the focus.
    void run(Section section);

    void bShowKeysClick();
    void bCheckKeysClick();
    void bOKClick();
    // Opens the page where keys are made in the user's web browser.
    void bOpenKeyPageClick();
    // Tests catch the address here instead of a browser opening.
    std::function<void(const QString&)> openUrlHook;

    // Tests cannot answer a modal loop: with a runner set, run() hands the
    // filled window over instead, not shown and not modal.
    using Runner = std::function<void(SettingsWindow&)>;
    static void setRunner(Runner runner);

Q_SIGNALS:
    // New keys were saved; the run's key is to be drawn again from them.
    void apiKeysSaved(const QStringList& keys);
    // The switches were saved (and are in the window context).
    void appSettingsSaved(const AppSettings& settings);

private:
    void load();
    void setKeysShown(bool shown);
    QStringList entries() const;
    // What this machine searched today with the key of an entry.
    void showCount(int entry);

    WindowContext& m_context;
    QStringList m_loadedKeys;
    AppSettings m_loadedSettings;
    bool m_keysShown = false;
    QStringList m_refusedKeys; // the API refused them at this opening's checks

    QGroupBox* m_gbApiKeys;
    QLabel* m_lblFirstStart;
    QLabel* m_lblKeyHelp;
    QLineEdit* m_eKeyPage;
    QPushButton* m_bOpenKeyPage;
    QLabel* m_lblQuota;
    std::array<QLineEdit*, 3> m_eApiKey{};
    std::array<QLabel*, 3> m_lblCount{};
    std::array<QLabel*, 3> m_lblCheck{};
    QPushButton* m_bShowKeys;
    QPushButton* m_bCheckKeys;
    QLabel* m_lblKeyNote;
    QGroupBox* m_gbSearch;
    QSpinBox* m_spnSearchPages;
    QLabel* m_lblSearchPages;
    QGroupBox* m_gbPlayer;
    QCheckBox* m_chkFollowEnd;
    QCheckBox* m_chkSkipErrors;
    QGroupBox* m_gbDesktop;
    QCheckBox* m_chkMediaKeys;
    QCheckBox* m_chkNotify;
    QPushButton* m_bOK;
    QPushButton* m_bCancel;
};
