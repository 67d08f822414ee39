#include "desktop/mprisproperties.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QMetaProperty>

#include <optional>
#include <utility>

namespace {

QString interfaceOf(const QObject* adaptor)
{
    const QMetaObject* mo = adaptor->metaObject();
    const int i = mo->indexOfClassInfo("D-Bus Interface");
    return i < 0 ? QString() : QString::fromLatin1(mo->classInfo(i).value());
}

// The bus type a value came as, e.g. "d" or "a{sv}".
QByteArray signatureOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature().toLatin1();
    const char* s = QDBusMetaType::typeToSignature(value.metaType());
    return s ? QByteArray(s) : QByteArray();
}

std::optional<QMetaProperty> propertyOf(const QObject* adaptor, const QString& name)
{
    const QMetaObject* mo = adaptor->metaObject();
    const int i = mo->indexOfProperty(name.toUtf8().constData());
    if (i < QDBusAbstractAdaptor::staticMetaObject.propertyCount())
        return std::nullopt;
    return mo->property(i);
}

} // namespace

MprisPropertiesAdaptor::MprisPropertiesAdaptor(QObject* parent, QDBusContext& context, Check accepts)
    : QDBusAbstractAdaptor(parent), m_context(context), m_accepts(std::move(accepts))
{}

QObject* MprisPropertiesAdaptor::adaptorFor(const QString& interface, const QString& property) const
{
    for (QObject* child : parent()->children()) {
        if (child == this || !qobject_cast<QDBusAbstractAdaptor*>(child))
            continue;
        if (interface.isEmpty() ? bool(propertyOf(child, property)) : interfaceOf(child) == interface)
            return child;
    }
    if (interface.isEmpty())
        m_context.sendErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(property));
    else
        m_context.sendErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface %1").arg(interface));
    return nullptr;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString& interface_name, const QString& property_name)
{
    const QObject* adaptor = adaptorFor(interface_name, property_name);
    if (!adaptor)
        return {};
    const std::optional<QMetaProperty> p = propertyOf(adaptor, property_name);
    if (!p || !p->isReadable()) {
        m_context.sendErrorReply(QDBusError::UnknownProperty,
                                 QStringLiteral("No property %1 in %2").arg(property_name, interface_name));
        return {};
    }
    return QDBusVariant(p->read(adaptor));
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString& interface_name)
{
    QVariantMap all;
    for (QObject* child : parent()->children()) {
        if (child == this || !qobject_cast<QDBusAbstractAdaptor*>(child))
            continue;
        if (!interface_name.isEmpty() && interfaceOf(child) != interface_name)
            continue;
        const QMetaObject* mo = child->metaObject();
        for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (p.isReadable() && QDBusMetaType::typeToSignature(p.metaType()))
                all.insert(QString::fromLatin1(p.name()), p.read(child));
        }
        if (!interface_name.isEmpty())
            return all;
    }
    if (!interface_name.isEmpty())
        m_context.sendErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface %1").arg(interface_name));
    return all;
}

void MprisPropertiesAdaptor::Set(const QString& interface_name, const QString& property_name,
                                 const QDBusVariant& value)
{
    QObject* adaptor = adaptorFor(interface_name, property_name);
    if (!adaptor)
        return;
    const std::optional<QMetaProperty> p = propertyOf(adaptor, property_name);
    if (!p) {
        m_context.sendErrorReply(QDBusError::UnknownProperty,
                                 QStringLiteral("No property %1 in %2").arg(property_name, interface_name));
        return;
    }
    if (!p->isWritable()) {
        m_context.sendErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("%1 is read-only").arg(property_name));
        return;
    }
    QVariant v = value.variant();
    const QByteArray expected = QDBusMetaType::typeToSignature(p->metaType());
    if (signatureOf(v) != expected) {
        m_context.sendErrorReply(QDBusError::InvalidArgs,
                                 QStringLiteral("%1 takes a value of type %2").arg(property_name, QLatin1String(expected)));
        return;
    }
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QVariant plain{p->metaType()};
        if (!QDBusMetaType::demarshall(v.value<QDBusArgument>(), plain.metaType(), plain.data())) {
            m_context.sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unreadable value for %1").arg(property_name));
            return;
        }
        v = plain;
    }
    if (m_accepts) {
        if (const std::optional<Refusal> no = m_accepts(interfaceOf(adaptor), property_name, v)) {
            m_context.sendErrorReply(no->error, no->message);
            return;
        }
    }
    p->write(adaptor, v);
}
