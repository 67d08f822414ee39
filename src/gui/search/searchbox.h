#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include "base/httpclient.h"
#include "rules/stepgate.h"
#include "site/searchmemory.h"

#include <optional>

class KeyEdit;
class Navigator;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class SearchRound;
class WindowContext;

// The keyword search: the keyword box, its order and length choices, the
// search button and the result box. A pick from the results opens its watch
// page through the navigator.
class SearchBox final : public QObject
{
    Q_OBJECT
public:
    SearchBox(WindowContext& context, Navigator& navigator, QObject* parent);

    // The controls, for the main window's layout.
    QWidget* Label1() const;
    QWidget* eKwd() const;
    QWidget* bYkensaku() const;
    QWidget* Label6() const;
    QWidget* cboOrder() const;
    QWidget* Label7() const;
    QWidget* cboLength() const;
    QWidget* Label2() const;
    QWidget* cboMv() const;
    // Its keyboard stops, for the window's Tab order (which reads them by
    // where they are shown).
    QList<QWidget*> tabChain() const;

    // Searches; while a search runs, stops it. The same search again on the
    // same Pacific day lists what this run found, unless Shift is held.
    void bYkensakuClick();
    void eKwdKeyPress(QChar key);
    void GetMv();
    void cboMvChange();
    // The next page of the results shown, from the box's last row.
    void loadMore();
    // The box's last row asks for the next page; it is no result.
    bool isMoreRow(int row) const;

    // The start state: no keyword, the first choices, no results.
    void reset();
    // What runs locks the search: a list that plays, all of it; any other
    // step, its button.
    void setLocked(const StepGate::Locks& locks);
    // The records found (title, tab, video ID), parallel to the result box.
    const QStringList& mlstVideoList() const { return m_videoList; }
    void clearVideoList() { m_videoList.clear(); }

Q_SIGNALS:
    // A search was asked for without an API key; the user was told.
    void apiKeyMissing();
    // What the search does, for the status bar: that it runs, then its
    // count, that it found nothing or that it was stopped; empty after one
    // that failed (a box says why).
    void statusChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The lengths of one page's results, from one videos request with the
    // key that found them; a failure leaves them out and nothing else.
    void readLengths(const QStringList& records, const QString& key);
    // The user stopped the search, or the window closes: it ends at its
    // next look.
    bool stopped() const;
    // A request of the search, given up once it is stopped.
    QString get(const QString& url, HttpClient::ErrorBody errorBody);
    // One page of results, asked with the round's keys in turn; none when it
    // failed, and then `failure` says why where the user is to be told.
    std::optional<QString> askPage(SearchRound& round, const QString& pageToken, QString* failure);
    // A reply's results into the records and the box, with their lengths.
    void addPage(const QString& reply, const QString& key);
    // Rows for the records from `from` on, before the last row.
    void listRows(qsizetype from);
    void setMoreRow(bool shown);
    // The search's end: its count, and the first result opened unless the
    // user picked one meanwhile.
    void endListed(const QString& typed, const QString& note);
    void endStopped();
    void remember();

    struct Search
    {
        SearchMemory::Query query;
        bool complete = false; // every page asked came: the memory may keep it
    };

    WindowContext& m_context;
    Navigator& m_navigator;
    QLabel* m_Label1;
    KeyEdit* m_eKwd;
    QPushButton* m_bYkensaku;
    QLabel* m_Label6;
    QComboBox* m_cboOrder;
    QLabel* m_Label7;
    QComboBox* m_cboLength;
    QLabel* m_Label2;
    QComboBox* m_cboMv;
    QStringList m_videoList;
    // What the records shown came with, and the page to ask on demand.
    QHash<QString, ResultLine::Snippet> m_snippets;
    QHash<QString, qint64> m_lengths;
    QString m_nextToken;
    Search m_shown;
    SearchMemory m_memory;
    bool m_forceNew = false; // Shift: past the memory
    bool m_picked = false;   // the user opened a result while the search ran
    int m_shownRow = -1;     // the result the box showed before its last row was chosen
};
