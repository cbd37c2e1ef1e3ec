#pragma once
// The model's undo history. Registrations made while handling one pass of the event loop form one
// group, the step that one undo or redo runs as a whole, newest action first. What a group's
// actions register while it is undone becomes its redo step, and while it is redone its undo step,
// so an action that restores a value by assigning it (and registering the value it replaces) is
// all a change needs. GUI thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "app/model/system/Clock.h"

namespace mirvo::app {

class UndoManager final : public QObject {
    Q_OBJECT

  public:
    // `clock` closes a group on the next pass of the event loop; it must outlive the manager.
    explicit UndoManager(Clock& clock, QObject* parent = nullptr);
    ~UndoManager() override;

    // Adds `action` to the open group, opening one when none is. Outside undo and redo this also
    // drops the redo history.
    void registerUndo(std::function<void()> action);
    // Names the newest undo step; a step takes the last name set. Ignored while undoing or
    // redoing: the step that an undo or redo builds keeps the name of the step it reverses, so
    // "Undo Delete Zoom" turns into "Redo Delete Zoom" whatever order its actions name things in.
    void setActionName(const QString& name);

    bool canUndo() const;
    bool canRedo() const;
    // Closes a group still open, then runs the newest undo step's actions in reverse order. Does
    // nothing when there is no step, or when called from inside an undo or redo.
    void undo();
    void redo();
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }

    // Empty when there is no step or it was never named.
    QString undoActionName() const;
    QString redoActionName() const;

    // Forgets both histories (a recording was selected).
    void removeAllActions();

  signals:
    // Whether undo or redo is possible, or the name of either step, may have changed.
    void changed();

  private:
    struct Group {
        QString name;
        std::vector<std::function<void()>> actions;
    };
    enum class Mode { Idle, Undoing, Redoing };

    void closeOpenGroup();
    void run(std::vector<Group>& from, std::vector<Group>& to, Mode mode);

    Clock& m_clock;
    std::vector<Group> m_undo;  // newest last
    std::vector<Group> m_redo;  // newest last
    bool m_groupOpen = false;   // the newest undo step still takes this pass's registrations
    Clock::TimerId m_closeTimer = 0;
    Mode m_mode = Mode::Idle;
    Group m_inverse;  // the step that the running undo or redo builds
};

}  // namespace mirvo::app
