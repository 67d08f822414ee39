#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusContext;

// org.freedesktop.DBus.Properties for the adaptors beside it, in place of
// the bus library's own: that one converts a written value of another type
// as far as it can (the text "0.3" for a number) and answers one it cannot
// convert with an internal error. Here a write must be of the property's
// own type, else the caller gets org.freedesktop.DBus.Error.InvalidArgs.
class MprisPropertiesAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // The bus library describes this interface itself, once.
    Q_CLASSINFO("D-Bus Introspection", "")
public:
    // An error answered for a write, and why.
    struct Refusal
    {
        QString error;
        QString message;
    };
    // Refuses a value of the right type that a property does not take, or
    // not now; none takes the write.
    using Check = std::function<std::optional<Refusal>(const QString& interface,
                                                       const QString& name, const QVariant& value)>;
    // `context` is the object the adaptors are exported on.
    MprisPropertiesAdaptor(QObject* parent, QDBusContext& context, Check accepts = {});

public Q_SLOTS:
    QDBusVariant Get(const QString& interface_name, const QString& property_name);
    QVariantMap GetAll(const QString& interface_name);
    void Set(const QString& interface_name, const QString& property_name, const QDBusVariant& value);

private:
    // The adaptor of that interface, or, for an empty name, the first with
    // that property; none after an error was answered.
    QObject* adaptorFor(const QString& interface, const QString& property) const;

    QDBusContext& m_context;
    Check m_accepts;
};
