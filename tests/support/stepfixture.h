#pragma once

#include "guitest.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class FakeSite;
class TfrmFevChannel;
class TfrmMain;

// The tests of what comes inside a step: each test gets a window of its
// own, since a close leaves a window closing for good.
class StepFixture : public QObject
{
protected:
    StepFixture();
    ~StepFixture() override;

    // Before each test: the service's behaviours and log cleared, every box
    // answered OK or No, none yet shown.
    void resetSiteAndBoxes();
    // A window on a new program folder pointed at the test service, as the
    // tests start one, or as the entry routine does with the start-up's
    // requests aside (its question and greeting once their answers are in);
    // with its favourite window, a short tick and no repeat.
    void openWindow(const QString& extraIni, bool inBackground = false);
    void closeWindow();
    // `count` rows of length 0 in the category shown.
    void loadRows(int count);
    // A box whose text starts so was shown.
    static bool asked(const QString& start);

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TfrmFevChannel> m_fav;
    // Every address the pane was asked to show.
    QStringList m_navigations;

private:
    QString m_savedCwd;
};
