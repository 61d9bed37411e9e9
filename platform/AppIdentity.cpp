/*
 * Works out the application's display name and a reverse-domain identifier from Qt's application
 * metadata, falling back to the kernel's process name, and caches each in a function-local static
 * fixed by the first call.
 */
#include "platform/AppIdentity.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QVariant>

namespace Platform {
namespace {

QString processName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromUtf8(comm.readAll()).trimmed();
    return {};
}

QString computeAppName() {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        // QGuiApplication publishes the display name as a property; QtCore alone has none.
        const QVariant display = app->property("applicationDisplayName");
        if (display.isValid() && display.metaType().id() == QMetaType::QString)
            return display.toString();
        return QCoreApplication::applicationName();
    }
    return processName();
}

QString computeBundleID() {
    const QString domain = QCoreApplication::organizationDomain();
    const QString name = QCoreApplication::applicationName();
    if (domain.isEmpty() || name.isEmpty())
        return QStringLiteral("app");
    // Empty labels are dropped, so the domain "example.org" with the name "Tool" gives
    // "org.example.Tool".
    QStringList parts = domain.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    parts.append(name);
    return parts.join(QLatin1Char('.'));
}

} // namespace

const QString& appName() {
    // The static is initialised once even under concurrent first calls, so later changes to the
    // metadata are never seen.
    static const QString value = computeAppName();
    return value;
}

const QString& bundleID() {
    static const QString value = computeBundleID();
    return value;
}

} // namespace Platform
