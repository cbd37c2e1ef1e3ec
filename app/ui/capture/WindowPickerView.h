#pragma once
// The sheet in which the user chooses another application's window by its thumbnail: the title,
// the grid of windows and "Cancel". It only reports: onPick runs once, with the chosen window's
// id, or with none for "Cancel", Escape or any other close. The list is read again each time the
// sheet shows. GUI thread only.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mirvo::app {

class WindowGrid;
class WindowList;

class WindowPickerView final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 460;
    using OnPick = std::function<void(std::optional<std::uint32_t>)>;

    // `list`: where the windows come from; by default the X server's.
    WindowPickerView(OnPick onPick, QWidget* parent = nullptr,
                     std::unique_ptr<WindowList> list = nullptr);
    ~WindowPickerView() override;

    WindowList& list() const { return *m_list; }
    WindowGrid& grid() const { return *m_grid; }

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void pick(std::optional<std::uint32_t> id);

    OnPick m_onPick;
    bool m_picked = false;
    std::unique_ptr<WindowList> m_list;
    WindowGrid* m_grid = nullptr;
};

}  // namespace mirvo::app
