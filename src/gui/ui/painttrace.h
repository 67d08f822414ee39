#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

// What the program draws, for the benchmarks and for finding what repaints
// when nothing should: each widget's paints, by its object name (its class
// when it has none), and each window's flushes to the screen. Counts every
// window of the application while it lives.
//
// POCOPLAY_PAINT_TRACE=<seconds> in the environment starts one at start-up
// that writes a line to standard error every that many seconds:
// "paint-trace: <seconds> s, <n> flushes; name=count …", then starts over.
class PaintTrace final : public QObject
{
    Q_OBJECT
public:
    PaintTrace();
    ~PaintTrace() override;

    static void startIfAsked();

    int flushes() const { return m_flushes; }
    QMap<QString, int> paints() const { return m_paints; }
    // "<n> flushes; name=count …", the most painted first.
    QString summary() const;
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMap<QString, int> m_paints;
    int m_flushes = 0;
    QTimer m_report;
};
