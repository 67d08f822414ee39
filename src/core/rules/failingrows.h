#pragma once

#include <QList>
#include <QString>

// Rows that could not play, counted to stop a list the site refuses as a
// whole (it refuses every embed of a computer it asks to prove itself):
// such a list would otherwise load an embed every few seconds for ever.
// Playback stops after a whole pass of failures, or after 5 failures in a
// row; one row that plays resets the count.
class FailingRows final
{
public:
    static constexpr int kInARow = 5;

    // A pass over the chosen rows begins: `rows` of them.
    void startPass(int rows);
    // A row played (its video was heard playing, or it ran to its end
    // without an error).
    void played();
    // A row failed with the player's error; true when playback must stop.
    bool failed(int error);

    // The errors heard in the failures counted, each once, in the order
    // first heard.
    const QList<int>& errors() const { return m_errors; }
    // The box said once when playback stops for them; its first line also
    // goes to the status bar.
    QString stopMessage() const;

private:
    int m_passRows = 0;
    int m_passFailures = 0;
    bool m_passPlayed = false;
    int m_inARow = 0;
    QList<int> m_errors;
};
