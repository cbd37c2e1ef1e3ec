#pragma once
// Opens the main window's sheets from the model's flags: each flag that is set shows its own
// window-modal dialog (opened with open(), so hiding the application ends none), and a sheet that
// the user closes (its buttons, Escape, the window manager) writes false, or none, back. The
// welcome sheet waits until the screen, input and accessibility grants are all there. A sheet
// whose flag the model clears closes without writing anything. The rename sheet and the window
// picker open over the library sheet while it shows. GUI thread only.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/model/recording/WindowList.h"

class QDialog;
class QWidget;

namespace mirvo::app {

class AppModel;

class SheetPresenter final : public QObject {
    Q_OBJECT

  public:
    // `window`: the sheets' parent, which outlives the presenter. `windowSource`: where the window
    // pickers find the windows they offer.
    SheetPresenter(AppModel& model, QWidget& window,
                   WindowSourceFactory windowSource = x11WindowSource());
    ~SheetPresenter() override;

    // The open sheet of a flag, by the flag's model name ("showLibrary", "renaming", …); null
    // when it is not showing.
    QDialog* sheet(const QString& flag) const;

  private:
    struct Sheet {
        QString flag;
        std::function<bool()> wanted;        // the flag, as the sheet reads it
        std::function<void()> closedByUser;  // writes false, or none, back
        std::function<QDialog*()> make;      // a new dialog parented to the window or a sheet
        QPointer<QDialog> dialog;
        bool closingForModel = false;
    };
    void add(Sheet sheet);
    // Where a sheet that may be asked for over the library opens: the library sheet while it is
    // open, else the window.
    QWidget& sheetParent() const;
    // A window picker whose choice, or none, goes to `onPick`.
    QDialog* windowPicker(std::function<void(std::optional<std::uint32_t>)> onPick,
                          QWidget& parent) const;
    void follow(Sheet& sheet);

    AppModel& m_model;
    QWidget& m_window;
    WindowSourceFactory m_windowSource;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

}  // namespace mirvo::app
