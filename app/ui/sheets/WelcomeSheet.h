#pragma once
// The first-run introduction: four pages on the application's background, each a tile, a title
// and lines of a chip and a sentence; below them Skip, the page dots and Next (Start on the last
// page, also by Return). A page change cross-fades the old page into the new one. Chips of
// shortcuts show the combination in force now (for a key that works anywhere, the one its hot key
// grabs), also after a rebinding while the sheet is open.
// Start and Skip finish the tour in the model (remembered for the next start) and close the sheet.
// GUI thread only; the model outlives the sheet.
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <vector>

class QLabel;
class QStackedLayout;

namespace mirvo::app {

class HotkeyBindings;
class MainWindowState;
class SettingsStore;
class GlowButton;
class WelcomeDots;

// A still picture of the page that goes, drawn at a falling opacity over the page that comes.
class PageFade final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

  public:
    PageFade(QPixmap picture, QWidget* parent);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};
struct WelcomeLine;

class WelcomeSheet final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 520;
    static constexpr int kPageHeight = 290;
    static constexpr int kPageCount = 4;
    static constexpr int kFadeMs = 200;

    WelcomeSheet(SettingsStore& settings, HotkeyBindings& hotkeys, MainWindowState& window,
                 QWidget* parent = nullptr);

    int page() const { return m_page; }
    // The page shown (fading in, when it is).
    QWidget* currentPage() const { return m_current; }
    // The picture of the page going while it fades; none otherwise.
    PageFade* fade() const { return m_fade; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The next page, or on the last one the end of the tour.
    void advance();
    void finish();
    // Puts page `m_page` on the stage; `fade`: cross-fades from the page shown.
    void showPage(bool fade);
    QWidget* makePage(int index);
    void showChips();

    SettingsStore& m_settings;
    HotkeyBindings& m_hotkeys;
    MainWindowState& m_window;
    int m_page = 0;
    QWidget* m_stage;
    QStackedLayout* m_pages;
    QWidget* m_current = nullptr;
    QPointer<PageFade> m_fade;
    // The chips of the current page, the slots that hold them and the lines they show.
    struct Chip {
        QLabel* label;
        QWidget* slot;
        const WelcomeLine* line;
    };
    std::vector<Chip> m_chips;
    WelcomeDots* m_dots;
    GlowButton* m_main;
};

}  // namespace mirvo::app
