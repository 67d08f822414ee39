#pragma once

#include "platform/xmldocument.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class TfrmMain;

inline constexpr char kChannelListPath[] = "etc/channel/channel.lst";

// The favourite channels, newest upload first. Made hidden at start-up;
// closing it only hides it.
class TfrmFevChannel final : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFevChannel(TfrmMain* main);

    void FormCreate();
    void FormDestroy();
    void Dsp_Form();
    void Load_List();
    void Save_List();

    void bChVeiwClick();
    void bChsyosaiClick();
    void bChDelClick();
    void bCloseClick();
    void bChRefreshClick();

    // Channel ID of row i (sub-item 1) and the others, for the main window.
    bool containsChannel(const QString& channelId) const;
    void addChannel(const QString& date, const QString& name, const QString& channelId);
    // The channel name of the first selected row, or empty.
    QString selectedChannelName() const;
    void showAtTopLeft();

    QLabel* Label2 = nullptr;
    QTreeWidget* lvItiran = nullptr;
    QPushButton* bChVeiw = nullptr;
    QPushButton* bChsyosai = nullptr;
    QPushButton* bChRefresh = nullptr;
    QPushButton* bChDel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblIng = nullptr;
    QPushButton* bClose = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    XmlDocument XMLDocument1;
    bool CancelF = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int firstSelectedRow() const;
    // The two checks of the page and feed buttons; the row's channel ID.
    std::optional<QString> selectedChannelId();

    TfrmMain* m_main;
};
