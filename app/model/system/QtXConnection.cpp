#include "app/model/system/QtXConnection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

namespace mirvo::app {

void* qtXConnection() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace mirvo::app
