#include "desktop/mprisservice.h"

#include "desktop/mediacontrol.h"
#include "desktop/mprisproperties.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}

QVariantMap mprisMetadataMap(const std::optional<MprisTrack::Metadata>& track)
{
    QVariantMap map;
    if (!track)
        return map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(track->trackId)));
    map.insert(QStringLiteral("xesam:title"), track->title);
    map.insert(QStringLiteral("xesam:artist"), track->artists);
    if (track->lengthUs)
        map.insert(QStringLiteral("mpris:length"), qlonglong(*track->lengthUs));
    map.insert(QStringLiteral("xesam:url"), track->url);
    if (!track->artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), track->artUrl);
    return map;
}

MprisService::MprisService(MediaControl& media, QObject* parent) : QObject(parent), m_media(media)
{
    new MprisRootAdaptor(this, *this);
    new MprisPlayerAdaptor(this, *this);
    // A loop status is one of the standard's three words.
    new MprisPropertiesAdaptor(this, *this, [](const QString& interface, const QString& name, const QVariant& value) {
        return interface != kPlayerInterface || name != u"LoopStatus" ||
               MprisTrack::loopChoice(value.toString(), {}).has_value();
    });
    m_announced = shownNow();
    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, this, &MprisService::announceChanges);
    connect(&media, &MediaControl::changed, &m_announce, qOverload<>(&QTimer::start));
}

MprisService::~MprisService()
{
    if (m_serviceName.isEmpty())
        return;
    m_bus.unregisterObject(QString::fromLatin1(kMprisPath));
    m_bus.unregisterService(m_serviceName);
}

bool MprisService::registerOn(const QDBusConnection& bus)
{
    if (!m_serviceName.isEmpty() || !bus.isConnected())
        return false;
    QString name = QString::fromLatin1(kMprisName);
    QDBusConnection connection = bus;
    if (!connection.registerService(name)) {
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!connection.registerService(name))
            return false;
    }
    if (!connection.registerObject(QString::fromLatin1(kMprisPath), this,
                                   QDBusConnection::ExportAdaptors)) {
        connection.unregisterService(name);
        return false;
    }
    m_bus = connection;
    m_serviceName = name;
    m_announced = shownNow();
    return true;
}

QString MprisService::playbackStatus() const
{
    // Playing comes with the row's metadata, never before it.
    return MprisTrack::playbackStatus(m_media.rowPlays(), m_media.paused());
}

QVariantMap MprisService::metadata() const
{
    return mprisMetadataMap(m_media.shown());
}

MprisService::Shown MprisService::shownNow() const
{
    return {playbackStatus(),     m_media.shown(),   m_media.canPlay(),
            m_media.canGoNext(),  m_media.canSeek(), m_media.canPause(),
            m_media.loopStatus(), m_media.volume()};
}

void MprisService::announceChanges()
{
    const Shown now = shownNow();
    QVariantMap changed;
    if (now.playbackStatus != m_announced.playbackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), now.playbackStatus);
    if (now.track != m_announced.track)
        changed.insert(QStringLiteral("Metadata"), mprisMetadataMap(now.track));
    if (now.canPlay != m_announced.canPlay)
        changed.insert(QStringLiteral("CanPlay"), now.canPlay);
    if (now.canGoNext != m_announced.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canSeek != m_announced.canSeek)
        changed.insert(QStringLiteral("CanSeek"), now.canSeek);
    if (now.canPause != m_announced.canPause)
        changed.insert(QStringLiteral("CanPause"), now.canPause);
    if (now.loopStatus != m_announced.loopStatus)
        changed.insert(QStringLiteral("LoopStatus"), now.loopStatus);
    if (now.volume != m_announced.volume)
        changed.insert(QStringLiteral("Volume"), now.volume);
    m_announced = now;
    if (changed.isEmpty() || m_serviceName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kMprisPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}
