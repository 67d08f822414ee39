#pragma once

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The answer of an asynchronous call that a caller waits for a limited time.
// The engine may still answer after the wait gave up (a page whose script
// thread was busy, a page going away): the answer's state is shared with the
// callback, never a reference into the finished call, and an answer that
// comes after its wait is dropped.
class PendingAnswer final
{
public:
    PendingAnswer();
    ~PendingAnswer();
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    // The callback to hand to the asynchronous call; it may outlive this object.
    std::function<void(const QVariant&)> receiver() const;
    // Sleeps in the event loop until the answer comes or maxMs pass, or
    // until `giveUp` (asked after each wake) says the caller has no use for
    // it any more. After it has returned empty, no later answer is taken.
    std::optional<QVariant> wait(int maxMs, const std::function<bool()>& giveUp = {});
    // Answers that came after their wait and were dropped.
    int droppedAnswers() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
