#include "desktop/mprisservice.h"

#include "desktop/mediacontrol.h"
#include "desktop/mprisproperties.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A write the window cannot take now (a box of the program waits for an
// answer), or one with nothing to act on.
const QString kNotNow = QStringLiteral("io.github.pocoplay.Error.NotNow");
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
    new MprisPropertiesAdaptor(
        this, *this,
        [this](const QString& interface, const QString& name,
               const QVariant& value) -> std::optional<MprisPropertiesAdaptor::Refusal> {
            if (interface != kPlayerInterface)
                return std::nullopt;
            if (name == u"LoopStatus") {
                const QString status = value.toString();
                // One of the standard's three words.
                if (!MprisTrack::loopChoice(status, 1))
                    return MprisPropertiesAdaptor::Refusal{
                        QDBusError::errorString(QDBusError::InvalidArgs),
                        QStringLiteral("LoopStatus takes no such value")};
                if (!m_media.takesLoopStatus(status))
                    return MprisPropertiesAdaptor::Refusal{
                        kNotNow, m_media.takesInput()
                                     ? QStringLiteral("No row to repeat")
                                     : QStringLiteral("The window takes no input now")};
            }
            if (name == u"Volume" && !m_media.takesVolume())
                return MprisPropertiesAdaptor::Refusal{
                    kNotNow, QStringLiteral("The window takes no input now")};
            return std::nullopt;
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

bool MprisService::canQuit() const
{
    return m_media.canQuit();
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
            m_media.loopStatus(), m_media.volume(),  m_media.canQuit()};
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
    QVariantMap rootChanged;
    if (now.canQuit != m_announced.canQuit)
        rootChanged.insert(QStringLiteral("CanQuit"), now.canQuit);
    m_announced = now;
    if (m_serviceName.isEmpty())
        return;
    for (const auto& [interface, properties] :
         {std::pair{kPlayerInterface, changed}, std::pair{kRootInterface, rootChanged}}) {
        if (properties.isEmpty())
            continue;
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kMprisPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << interface << properties << QStringList();
        m_bus.send(signal);
    }
}
