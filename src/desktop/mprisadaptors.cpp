#include "desktop/mprisadaptors.h"

#include "app/apptitle.h"
#include "desktop/mediacontrol.h"
#include "desktop/mprisservice.h"

#include <QTimer>

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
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
    Q_EMIT m_service->raiseRequested();
}

void MprisRootAdaptor::Quit()
{
    // After the answer: the program may be gone once the window has closed.
    QTimer::singleShot(0, m_service, [service = m_service] { Q_EMIT service->quitRequested(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    connect(&service->media(), &MediaControl::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->media().positionUs();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->media().playing();
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->media().canPlay();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->media().playing();
}

void MprisPlayerAdaptor::Next()
{
    m_service->media().next();
}

void MprisPlayerAdaptor::Pause()
{
    // No pause in the embedded player's slot: pausing stops, as the stop button.
    m_service->media().stop();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->media().playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->media().stop();
}

void MprisPlayerAdaptor::Play()
{
    m_service->media().play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_service->media().seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_service->media().setPosition(TrackId.path(), Position);
}
