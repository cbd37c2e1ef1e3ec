#include "app/ui/capture/WindowPickerView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/model/recording/WindowList.h"
#include "app/ui/capture/WindowGrid.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kMargin = 20;
constexpr int kSpacing = 12;

}  // namespace

WindowPickerView::WindowPickerView(OnPick onPick, QWidget* parent, std::unique_ptr<WindowList> list)
    : QDialog(parent),
      m_onPick(std::move(onPick)),
      m_list(list ? std::move(list) : std::make_unique<WindowList>()) {
    // The same title whether the window is recorded or captured as a screenshot.
    const QString title = QStringLiteral("Choose a window to record");
    setWindowTitle(title);
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);
    QLabel* heading =
        theme::plainLabel(title, theme::pixelFont(font(), 13, QFont::DemiBold), Qt::white, this);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    m_grid = new WindowGrid(this);
    m_grid->setObjectName(QStringLiteral("windows"));
    m_grid->setAccessibleName(QStringLiteral("Windows"));
    column->addWidget(m_grid, 1);

    auto* cancel = new GlowButton(QStringLiteral("Cancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    connect(cancel, &QAbstractButton::clicked, this, &WindowPickerView::reject);
    connect(m_grid, &WindowGrid::picked, this, [this](std::uint32_t id) {
        pick(id);
        // The presenter closes the sheet from onPick; a sheet used on its own closes here.
        if (isVisible()) accept();
    });
    connect(m_list.get(), &WindowList::windowsChanged, this,
            [this] { m_grid->setWindows(m_list->windows()); });
    m_grid->setWindows(m_list->windows());
}

WindowPickerView::~WindowPickerView() = default;

void WindowPickerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_list->refresh();
}

void WindowPickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppBackground::paint(painter, QRectF(rect()));
}

void WindowPickerView::reject() {
    // Escape, "Cancel", the close box and a presenter closing the sheet all end here.
    pick(std::nullopt);
    // onPick may have closed the sheet already (the presenter does): closing twice would report
    // the end twice.
    if (isVisible()) QDialog::reject();
}

void WindowPickerView::pick(std::optional<std::uint32_t> id) {
    if (m_picked) return;
    m_picked = true;
    if (m_onPick) m_onPick(id);
}

}  // namespace mirvo::app
