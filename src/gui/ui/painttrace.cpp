#include "ui/painttrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>

PaintTrace::PaintTrace()
{
    QCoreApplication::instance()->installEventFilter(this);
}

PaintTrace::~PaintTrace()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void PaintTrace::startIfAsked()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("POCOPLAY_PAINT_TRACE", &ok);
    if (!ok || seconds <= 0)
        return;
    auto* trace = new PaintTrace;
    trace->setParent(QCoreApplication::instance());
    trace->m_report.setInterval(seconds * 1000);
    connect(&trace->m_report, &QTimer::timeout, trace, [trace, seconds] {
        std::fprintf(stderr, "paint-trace: %d s, %s\n", seconds, qPrintable(trace->summary()));
        std::fflush(stderr);
        trace->reset();
    });
    trace->m_report.start();
}

QString PaintTrace::summary() const
{
    QList<std::pair<QString, int>> byCount;
    for (auto it = m_paints.cbegin(); it != m_paints.cend(); ++it)
        byCount.append({it.key(), it.value()});
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QString text = QStringLiteral("%1 flushes;").arg(m_flushes);
    for (const auto& [name, count] : byCount)
        text += QStringLiteral(" %1=%2").arg(name).arg(count);
    return text;
}

void PaintTrace::reset()
{
    m_paints.clear();
    m_flushes = 0;
}

bool PaintTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                            : w->objectName();
            ++m_paints[name];
        }
    } else if (event->type() == QEvent::UpdateRequest) {
        // A window's update request is one composition of it on the screen;
        // the toolkit hands it to the window, or to its top-level widget.
        auto* w = qobject_cast<QWidget*>(watched);
        if (qobject_cast<QWindow*>(watched) || (w && w->isWindow()))
            ++m_flushes;
    }
    return false;
}
