#include "desktop/mprisadaptors.h"

#include "config/apptitle.h"
#include "desktop/mediacontrol.h"

#include <QTimer>

MprisRootAdaptor::MprisRootAdaptor(QObject* parent, MprisPlayerSide& side)
    : QDBusAbstractAdaptor(parent), m_side(side)
{}

QString MprisRootAdaptor::identity() const
{
    return QString::fromUtf16(kProductTitle);
}

QString MprisRootAdaptor::desktopEntry() const
{
    // The installed desktop file's name, without ".desktop".
    return QStringLiteral("pocoplay");
}

void MprisRootAdaptor::Raise()
{
    m_side.raise();
}

void MprisRootAdaptor::Quit()
{
    if (!m_side.canQuit())
        return;
    // After the answer: the program may be gone once the window has closed.
    QTimer::singleShot(0, this, [this] { m_side.quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, MprisPlayerSide& side)
    : QDBusAbstractAdaptor(parent), m_side(side)
{
    connect(&side.media(), &MediaControl::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_side.playbackStatus();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // A speed of none, as the standard has it.
    if (rate == 0.0)
        m_side.media().pause();
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_side.media().loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    m_side.media().setLoopStatus(status);
}

double MprisPlayerAdaptor::volume() const
{
    return m_side.media().volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_side.media().setVolume(volume);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_side.metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_side.media().positionUs();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_side.media().canGoNext();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_side.media().canPlay();
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_side.media().canPause();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_side.media().canSeek();
}

void MprisPlayerAdaptor::Next()
{
    m_side.media().next();
}

void MprisPlayerAdaptor::Pause()
{
    m_side.media().pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_side.media().playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_side.media().stop();
}

void MprisPlayerAdaptor::Play()
{
    m_side.media().play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_side.media().seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_side.media().setPosition(TrackId.path(), Position);
}
