#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

// The one answer to "may this start now". The window's long steps wait in
// the event loop, so any handler may run inside them; a step started there
// would run inside the other one and hold it. So one step of the window
// runs at a time (the update check, which works on threads of its own,
// runs beside them), what the program opens by itself waits until nothing
// runs, and a close stops what runs and lets nothing new start.
class StepGate final : public QObject
{
    Q_OBJECT
public:
    enum class Step {
        Search,
        Playback,
        PageWait,   // a page opened and waited for (and the download's page work)
        Import,     // a play list from a file or the site into the play list
        ChannelImport,
        KeyCheck,
        Add,        // the shown video into the play list
        Offer,      // the favourite channel offer after an add
        PlayerCheck, // the shown video tried in the site's player, till it says
        VersionCheck,
        UpdateCheck, // the favourite channels' check, beside the rest
    };
    static constexpr int kSteps = int(Step::UpdateCheck) + 1;

    // A step that runs, from enter() until it goes. Empty when refused.
    class Hold final
    {
    public:
        Hold() = default;
        ~Hold();
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        explicit operator bool() const { return m_gate != nullptr; }
        // A stop was asked for this step (or the window closes): it checks
        // this after each of its waits and ends.
        bool stopped() const;
        // Goes now rather than at the end of the scope.
        void release();

    private:
        friend class StepGate;
        Hold(StepGate* gate, Step step) : m_gate(gate), m_step(step) {}
        QPointer<StepGate> m_gate;
        Step m_step = Step::Search;
    };

    explicit StepGate(QObject* parent = nullptr);

    bool mayStart(Step step) const;
    // The step runs from now, when it may start; otherwise an empty hold.
    [[nodiscard]] Hold enter(Step step);

    bool running(Step step) const { return m_count[std::size_t(step)] > 0; }
    // A step of the window runs (anything but the update check).
    bool windowStepRuns() const;
    // Anything runs, the update check included.
    bool anyRuns() const;

    // What the window locks now: while a list plays, what playback locks;
    // while any step runs, the controls that would start one (or open a
    // modal window inside it); while a step writes the play list's rows,
    // its editing controls.
    struct Locks
    {
        bool playing = false;
        bool starts = false;
        bool rows = false;
        bool operator==(const Locks&) const = default;
    };
    Locks locks() const;

    // Asks the step that runs to end (its hold says stopped()).
    void requestStop(Step step);
    bool stopRequested(Step step) const { return m_stop[std::size_t(step)]; }
    // The window closes: every step is asked to stop, nothing starts any
    // more and what waits to be opened is dropped.
    void close();
    bool closing() const { return m_closing; }

    // Something the program opens by itself (a question, a greeting, an
    // offer): runs from the event loop once no step of the window runs
    // and, with `alsoUpdateCheck`, no update check either; in the order
    // asked. Dropped when `context` goes or the window closes.
    void whenFree(QObject* context, std::function<void()> action, bool alsoUpdateCheck = false);
    // Actions waiting.
    int waitingActions() const { return int(m_waiting.size()); }

Q_SIGNALS:
    // A step started or ended, or the window began to close.
    void changed();

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> action;
        bool alsoUpdateCheck = false;
    };
    void leave(Step step);
    bool freeFor(const Waiting& w) const;
    void scheduleWaiting();
    void runWaiting();

    std::array<int, kSteps> m_count{};
    std::array<bool, kSteps> m_stop{};
    bool m_closing = false;
    bool m_runScheduled = false;
    bool m_runningAction = false; // one of m_waiting runs now
    QList<Waiting> m_waiting;
};
