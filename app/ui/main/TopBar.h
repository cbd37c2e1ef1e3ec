#pragma once
// The bar over the detail column: Recordings and Move to Trash, the undo and redo pair on the
// left; Share and Export on the right, Export with an orange dot while its file was made with
// older settings. Help texts name the current key combinations. Enabled states follow the model:
// no recording selected or a busy application disables what acts on the recording, and a
// recording being rendered or made into a GIF cannot be moved to the Trash. GUI thread only.
#include <QAbstractButton>
#include <QWidget>

#include "app/ui/kit/IconSet.h"

namespace mirvo::app {

class AppModel;
class GlowButton;

// A symbol in a 32 × 28 rounded square; `bare` draws neither fill nor border (the button sits in a
// group that draws them).
class TopBarIconButton final : public QAbstractButton {
    Q_OBJECT

  public:
    TopBarIconButton(IconSet::Symbol icon, const QString& label, bool bare, QWidget* parent);
    QSize sizeHint() const override { return {32, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    IconSet::Symbol m_icon;
    bool m_bare;
};

class TopBar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 52;

    explicit TopBar(AppModel& model, QWidget* parent = nullptr);

    // Whether there is a selected recording and the model lets it go to the Trash now (not while
    // it is being exported); the File menu's entry follows the same answer.
    static bool canMoveToTrash(const AppModel& model);

    // Whether the orange mark over Export shows.
    bool staleMarkShown() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showState();
    void placeStaleMark();

    AppModel& m_model;
    TopBarIconButton* m_recordings = nullptr;
    TopBarIconButton* m_trash = nullptr;
    TopBarIconButton* m_undo = nullptr;
    TopBarIconButton* m_redo = nullptr;
    TopBarIconButton* m_sidebar = nullptr;
    GlowButton* m_share = nullptr;
    GlowButton* m_export = nullptr;
    QWidget* m_staleMark = nullptr;
};

}  // namespace mirvo::app
