#include "UndoRegistrar.h"

#include <algorithm>

namespace mirvo::app {

UndoRegistrar::UndoRegistrar(UndoManager& manager, const Clock& clock,
                             std::function<bool()> suppressDirty)
    : m_manager(manager), m_clock(clock), m_suppressDirty(std::move(suppressDirty)) {}

void UndoRegistrar::clear() {
    m_manager.removeAllActions();
    m_bursts.clear();
}

bool UndoRegistrar::startsStep(const QString& name, const QString& property) {
    if (m_suppressDirty && m_suppressDirty()) return false;
    const double now = m_clock.now();
    auto burst = std::find_if(m_bursts.begin(), m_bursts.end(), [&](const Burst& b) {
        return b.name == name && b.property == property;
    });
    if (burst == m_bursts.end()) {
        m_bursts.push_back({name, property, now});
        return true;
    }
    // While undoing or redoing, the change is the inverse step and must always register. The
    // window is compared as `now < last + window` so that a gap of exactly the window, read off a
    // clock that was moved on by that much, never merges through rounding.
    const bool merges =
        !m_manager.isUndoing() && !m_manager.isRedoing() && now < burst->last + kMergeWindow;
    burst->last = now;
    return !merges;
}

void UndoRegistrar::add(const QString& name, std::function<void()> restoreOld) {
    // The burst is forgotten before the restore, so that the restore's own registration is not
    // merged, and after it, so that the next change of this name starts a new step. All the
    // name's properties are forgotten: right after an undo or redo, a change under the name
    // never joins an older step.
    m_manager.registerUndo([this, name, restoreOld = std::move(restoreOld)] {
        forgetBursts(name);
        restoreOld();
        forgetBursts(name);
    });
    m_manager.setActionName(name);
}

void UndoRegistrar::forgetBursts(const QString& name) {
    std::erase_if(m_bursts, [&](const Burst& b) { return b.name == name; });
}

}  // namespace mirvo::app
