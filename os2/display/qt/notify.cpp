// A desktop notification through the freedesktop notification service on
// the session bus, as every desktop's notification daemon offers it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "os2/display/qt/served.h"

namespace qtd {

std::string Notify(const QString &line)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return "no desktop notification: no session bus (" + bus.lastError().message().toStdString() + ")";
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
    call << QString("Quenrick") << 0u << QString("quenrick") << QString("Quenrick") << line << QStringList()
         << QVariantMap() << -1;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return "no desktop notification: " + reply.errorMessage().toStdString();
    return "";
}

}  // namespace qtd
