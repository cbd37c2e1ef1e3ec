#include "UndoManager.h"

#include <utility>

namespace mirvo::app {

UndoManager::UndoManager(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

UndoManager::~UndoManager() {
    closeOpenGroup();
}

void UndoManager::registerUndo(std::function<void()> action) {
    if (m_mode != Mode::Idle) {
        m_inverse.actions.push_back(std::move(action));
        return;
    }
    bool notify = !m_redo.empty();
    m_redo.clear();
    if (!m_groupOpen) {
        m_undo.push_back(Group{});
        m_groupOpen = true;
        // A zero delay runs on the next pass of the event loop, after the handler that is
        // registering now has returned: everything it registers lands in this group.
        m_closeTimer = m_clock.schedule(0, [this] {
            m_groupOpen = false;
            m_closeTimer = 0;
        });
        notify = true;
    }
    m_undo.back().actions.push_back(std::move(action));
    if (notify) emit changed();
}

void UndoManager::setActionName(const QString& name) {
    if (m_mode != Mode::Idle) return;
    if (m_undo.empty() || m_undo.back().name == name) return;
    m_undo.back().name = name;
    emit changed();
}

bool UndoManager::canUndo() const {
    return !m_undo.empty();
}

bool UndoManager::canRedo() const {
    return !m_redo.empty();
}

void UndoManager::undo() {
    if (m_mode != Mode::Idle) return;
    closeOpenGroup();
    if (m_undo.empty()) return;
    run(m_undo, m_redo, Mode::Undoing);
}

void UndoManager::redo() {
    if (m_mode != Mode::Idle) return;
    closeOpenGroup();
    if (m_redo.empty()) return;
    run(m_redo, m_undo, Mode::Redoing);
}

QString UndoManager::undoActionName() const {
    return m_undo.empty() ? QString() : m_undo.back().name;
}

QString UndoManager::redoActionName() const {
    return m_redo.empty() ? QString() : m_redo.back().name;
}

void UndoManager::removeAllActions() {
    closeOpenGroup();
    const bool had = !m_undo.empty() || !m_redo.empty();
    m_undo.clear();
    m_redo.clear();
    m_inverse.actions.clear();
    if (had) emit changed();
}

void UndoManager::closeOpenGroup() {
    if (!m_groupOpen) return;
    m_clock.cancel(m_closeTimer);
    m_groupOpen = false;
    m_closeTimer = 0;
}

void UndoManager::run(std::vector<Group>& from, std::vector<Group>& to, Mode mode) {
    Group step = std::move(from.back());
    from.pop_back();
    m_inverse = Group{step.name, {}};
    m_mode = mode;
    {
        // Even when an action throws, the manager leaves the undo or redo and keeps what the
        // actions that ran registered.
        struct Finish {
            UndoManager& manager;
            std::vector<Group>& to;
            ~Finish() {
                manager.m_mode = Mode::Idle;
                if (!manager.m_inverse.actions.empty()) to.push_back(std::move(manager.m_inverse));
                manager.m_inverse = Group{};
            }
        } finish{*this, to};
        for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) (*it)();
    }
    emit changed();
}

}  // namespace mirvo::app
