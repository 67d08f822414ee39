#include "base/pendinganswer.h"

#include "text/toolstd.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <climits>

struct PendingAnswer::State
{
    bool answered = false;
    bool abandoned = false;
    int dropped = 0;
    QVariant value;
};

PendingAnswer::PendingAnswer() : m_state(std::make_shared<State>()) {}

PendingAnswer::~PendingAnswer()
{
    m_state->abandoned = true;
}

std::function<void(const QVariant&)> PendingAnswer::receiver() const
{
    return [state = m_state](const QVariant& value) {
        if (state->abandoned || state->answered) {
            ++state->dropped;
            return;
        }
        state->value = value;
        state->answered = true;
    };
}

std::optional<QVariant> PendingAnswer::wait(int maxMs, const std::function<bool()>& giveUp)
{
    const QDeadlineTimer deadline(std::max(maxMs, 0));
    while (!m_state->answered && !m_state->abandoned && !deadline.hasExpired() && !(giveUp && giveUp())) {
        // Woken by the answer; the bound lets `giveUp` be asked again soon.
        const qint64 left = deadline.remainingTime();
        sleepInEventLoop(int(std::clamp<qint64>(giveUp ? std::min<qint64>(left, 100) : left, 1, INT_MAX)));
    }
    if (!m_state->answered) {
        m_state->abandoned = true;
        return std::nullopt;
    }
    return m_state->value;
}

int PendingAnswer::droppedAnswers() const
{
    return m_state->dropped;
}
