#pragma once

#include "desktop/mprisadaptors.h"
#include "rules/mpristrack.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class MediaControl;

inline constexpr char kMprisPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kMprisName[] = "org.mpris.MediaPlayer2.pocoplay";

// The program as a media player on the session bus (MPRIS 2): the shell's
// media widget shows the row that plays and drives the player through it.
// The two interfaces are adaptors on this object; what changes is announced
// here, since the bus library does not announce adaptor properties itself.
class MprisService final : public QObject, public MprisPlayerSide, public QDBusContext
{
    Q_OBJECT
public:
    explicit MprisService(MediaControl& media, QObject* parent = nullptr);
    ~MprisService() override;
    Q_DISABLE_COPY_MOVE(MprisService)

    // Takes the name (with ".instance<pid>" when another copy holds it) and
    // the object path on `bus`. False, with nothing left on the bus, when
    // either fails: then nothing is shown, and nothing else changes.
    bool registerOn(const QDBusConnection& bus);
    QString serviceName() const { return m_serviceName; }

    MediaControl& media() const override { return m_media; }
    QVariantMap metadata() const override;
    QString playbackStatus() const override;
    void raise() override { Q_EMIT raiseRequested(); }
    bool canQuit() const override;
    void quit() override { Q_EMIT quitRequested(); }

Q_SIGNALS:
    // The desktop's Raise and Quit.
    void raiseRequested();
    void quitRequested();

private:
    struct Shown
    {
        QString playbackStatus;
        std::optional<MprisTrack::Metadata> track;
        bool canPlay = false;
        bool canGoNext = false;
        bool canSeek = false;
        bool canPause = false;
        QString loopStatus;
        double volume = 1.0;
        bool canQuit = true;
    };
    Shown shownNow() const;
    void announceChanges();

    MediaControl& m_media;
    QDBusConnection m_bus{QString()};
    QString m_serviceName;
    Shown m_announced;
    // Changes within one handler (a list emptied and filled again) are told
    // once, as where they ended.
    QTimer m_announce;
};

// The metadata map as the bus carries it; empty for none.
QVariantMap mprisMetadataMap(const std::optional<MprisTrack::Metadata>& track);
