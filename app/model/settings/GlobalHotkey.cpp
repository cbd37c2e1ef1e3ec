#include "app/model/settings/GlobalHotkey.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QMetaObject>
#include <map>
#include <utility>

#include "app/model/system/QtXConnection.h"
#include "platform/x11/X11KeyGrab.h"

namespace mirvo::app {

// Hands Qt's X events to the live hot keys. One for all of them, installed by the first
// registration and kept for the life of the application, so that no press waits on an
// installation and none is read twice.
class GlobalHotkey::Filter final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
        for (const auto& [id, hotkey] : live) {
            switch (hotkey->m_grab->handle(message)) {
                case platform::X11KeyGrab::Meaning::unrelated:
                    continue;
                case platform::X11KeyGrab::Meaning::press:
                    // Run after the filter returns: the callback may drop hot keys, this one
                    // included, or open windows.
                    QMetaObject::invokeMethod(qApp, hotkey->m_callback, Qt::QueuedConnection);
                    return true;
                case platform::X11KeyGrab::Meaning::held:
                    return true;
            }
        }
        return false;
    }

    // The registered instances by id; it does not keep them alive.
    std::map<std::uint32_t, GlobalHotkey*> live;
};

bool GlobalHotkey::available() {
    return qtXConnection() != nullptr;
}

std::uint32_t GlobalHotkey::s_nextID = 1;
// Owned by the application object it is installed on.
GlobalHotkey::Filter* GlobalHotkey::s_filter = nullptr;

GlobalHotkey::GlobalHotkey(std::uint32_t keysym, std::uint32_t modifiers,
                           std::function<void()> callback)
    : m_id(s_nextID++), m_keysym(keysym), m_modifiers(modifiers), m_callback(std::move(callback)) {
    void* connection = qtXConnection();
    if (!connection) return;
    if (!s_filter) {
        s_filter = new Filter;
        QCoreApplication::instance()->installNativeEventFilter(s_filter);
        // The filter lives as long as the application that calls it.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [] { delete std::exchange(s_filter, nullptr); });
    }
    // The server would let this process grab its own combination twice and give both presses to
    // whichever asked first: refuse a second one as another application's would be refused.
    for (const auto& [id, hotkey] : s_filter->live)
        if (hotkey->m_keysym == keysym && hotkey->m_modifiers == modifiers) return;
    m_grab = std::make_unique<platform::X11KeyGrab>(connection, keysym, modifiers);
    m_registered = m_grab->grabbed();
    if (m_registered) s_filter->live[m_id] = this;
}

GlobalHotkey::~GlobalHotkey() {
    if (s_filter) s_filter->live.erase(m_id);
}

}  // namespace mirvo::app
