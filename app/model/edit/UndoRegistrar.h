#pragma once
// The model's rule for registering a change with its undo manager: nothing while a recording
// loads, and changes of one property under one undo name less than 0.8 s apart form one step,
// which restores the value from before the first of them. Bursts are told apart by property as
// well as by name, so that moving the start and then the end of the trim makes two steps instead
// of the end dropping out of undo. GUI thread only.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "app/model/edit/UndoManager.h"
#include "app/model/system/Clock.h"

namespace mirvo::app {

class UndoRegistrar {
  public:
    static constexpr double kMergeWindow = 0.8;  // seconds

    // `manager` and `clock` must outlive the registrar, and the registrar every undo or redo of
    // the steps it registered. `suppressDirty` says whether a recording is being loaded.
    UndoRegistrar(UndoManager& manager, const Clock& clock, std::function<bool()> suppressDirty);

    // Called after `property` was assigned, with the value it had before. `restore(old)` assigns
    // the old value back through the same path, so that the undo registers its own inverse.
    template <class T, class Restore>
    void registerUndo(const QString& name, const QString& property, T old, Restore restore) {
        if (!startsStep(name, property)) return;
        add(name, [restore = std::move(restore), old = std::move(old)] { restore(old); });
    }

    // Forgets the undo history and the bursts (a recording was selected).
    void clear();

  private:
    struct Burst {
        QString name;
        QString property;
        double last = 0;  // time of the last change registered or merged
    };

    bool startsStep(const QString& name, const QString& property);
    void add(const QString& name, std::function<void()> restoreOld);
    void forgetBursts(const QString& name);

    UndoManager& m_manager;
    const Clock& m_clock;
    std::function<bool()> m_suppressDirty;
    std::vector<Burst> m_bursts;  // a handful of properties: a list searched in order is enough
};

}  // namespace mirvo::app
