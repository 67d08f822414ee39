#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include "base/httpclient.h"
#include "rules/stepgate.h"

class KeyEdit;
class Navigator;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class WindowContext;

namespace ResultLine {
struct Snippet;
}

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

    // Searches; while a search runs, stops it.
    void bYkensakuClick();
    void eKwdKeyPress(QChar key);
    void GetMv();
    void cboMvChange();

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

private:
    // The lengths of one page's results, from one videos request; a failure
    // leaves them out and nothing else.
    void readLengths(const QStringList& records, QHash<QString, qint64>& lengths);
    // The user stopped the search, or the window closes: it ends at its
    // next look.
    bool stopped() const;
    // A request of the search, given up once it is stopped.
    QString get(const QString& url, HttpClient::ErrorBody errorBody);
    // The records found into the result box, the first one chosen.
    void listResults(const QHash<QString, ResultLine::Snippet>& snippets, const QHash<QString, qint64>& lengths);
    void endStopped();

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
};
