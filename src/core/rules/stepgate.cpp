#include "rules/stepgate.h"

#include <QMetaObject>

#include <utility>

StepGate::Hold::~Hold()
{
    release();
}

StepGate::Hold::Hold(Hold&& other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr)), m_step(other.m_step)
{
}

StepGate::Hold& StepGate::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        m_gate = std::exchange(other.m_gate, nullptr);
        m_step = other.m_step;
    }
    return *this;
}

bool StepGate::Hold::stopped() const
{
    // A hold whose gate has gone has nothing left to run for.
    return !m_gate || m_gate->m_stop[std::size_t(m_step)];
}

void StepGate::Hold::release()
{
    if (StepGate* gate = m_gate.data()) {
        m_gate = nullptr;
        gate->leave(m_step);
    }
}

StepGate::StepGate(QObject* parent) : QObject(parent) {}

bool StepGate::windowStepRuns() const
{
    for (int i = 0; i < kSteps; ++i) {
        if (Step(i) != Step::UpdateCheck && m_count[std::size_t(i)] > 0)
            return true;
    }
    return false;
}

bool StepGate::anyRuns() const
{
    return windowStepRuns() || running(Step::UpdateCheck);
}

bool StepGate::mayStart(Step step) const
{
    if (m_closing)
        return false;
    switch (step) {
    case Step::UpdateCheck:
        // Its rows are written by place: nothing may add rows meanwhile, and
        // an offer adds one and sorts the list again once its feed is in.
        return !running(Step::UpdateCheck) && !running(Step::ChannelImport) && !running(Step::Offer);
    case Step::ChannelImport:
        return !windowStepRuns() && !running(Step::UpdateCheck);
    default:
        return !windowStepRuns();
    }
}

StepGate::Hold StepGate::enter(Step step)
{
    if (!mayStart(step))
        return {};
    m_stop[std::size_t(step)] = false;
    ++m_count[std::size_t(step)];
    Q_EMIT changed();
    return Hold(this, step);
}

void StepGate::leave(Step step)
{
    --m_count[std::size_t(step)];
    if (m_count[std::size_t(step)] == 0)
        m_stop[std::size_t(step)] = m_closing;
    Q_EMIT changed();
    scheduleWaiting();
}

StepGate::Locks StepGate::locks() const
{
    Locks l;
    l.playing = running(Step::Playback);
    l.starts = windowStepRuns() || m_closing;
    l.rows = l.playing || running(Step::Add) || running(Step::Import);
    return l;
}

void StepGate::requestStop(Step step)
{
    if (running(step))
        m_stop[std::size_t(step)] = true;
}

void StepGate::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_stop.fill(true);
    m_waiting.clear();
    Q_EMIT changed();
}

bool StepGate::freeFor(const Waiting& w) const
{
    return !m_closing && !m_runningAction && !windowStepRuns() &&
           !(w.alsoUpdateCheck && running(Step::UpdateCheck));
}

void StepGate::whenFree(QObject* context, std::function<void()> action, bool alsoUpdateCheck)
{
    if (m_closing)
        return;
    m_waiting.append({context, std::move(action), alsoUpdateCheck});
    scheduleWaiting();
}

void StepGate::scheduleWaiting()
{
    if (m_waiting.isEmpty() || m_runScheduled)
        return;
    m_runScheduled = true;
    // From the event loop, never inside the step that has just ended.
    QMetaObject::invokeMethod(this, &StepGate::runWaiting, Qt::QueuedConnection);
}

void StepGate::runWaiting()
{
    m_runScheduled = false;
    for (qsizetype i = 0; i < m_waiting.size();) {
        if (!m_waiting.at(i).context) {
            m_waiting.removeAt(i);
            continue;
        }
        if (!freeFor(m_waiting.at(i))) {
            // In the order asked: a later one that is free waits too, unless
            // only the update check holds this one back.
            if (m_closing || m_runningAction || windowStepRuns())
                return;
            ++i;
            continue;
        }
        const Waiting w = m_waiting.takeAt(i);
        // One at a time: a box it opens runs an event loop, in which the
        // next one must not come up over it.
        m_runningAction = true;
        struct Done
        {
            StepGate* gate;
            ~Done()
            {
                gate->m_runningAction = false;
                gate->scheduleWaiting();
            }
        } done{this};
        w.action();
        return;
    }
}
