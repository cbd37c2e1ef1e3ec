#include "app/ui/main/MainView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/ui/inspector/InspectorToolbar.h"
#include "app/ui/inspector/InspectorView.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/DetailView.h"
#include "app/ui/main/RenderingToast.h"
#include "app/ui/main/SheetPresenter.h"
#include "app/ui/main/ToastView.h"
#include "app/ui/main/TopBar.h"

namespace mirvo::app {

namespace {

// The inspector column: a faint fill over the background and a hairline on its leading edge.
class SideColumn final : public QWidget {
  public:
    explicit SideColumn(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::sidePanelFill());
        painter.fillRect(QRect(0, 0, 1, height()), theme::cardStroke());
    }
};

}  // namespace

MainView::MainView(AppModel& model, Clock& clock, LivePreviewEngine* engine,
                   MusicSearchSheet musicSearch, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("mainView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new TopBar(m_model, this));
    m_detail = new DetailView(m_model, engine, this);
    column->addWidget(m_detail, 1);
    row->addLayout(column, 1);

    m_inspector = new SideColumn(this);
    m_inspector->setFixedWidth(InspectorView::kWidth);
    auto* side = new QVBoxLayout(m_inspector);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(new InspectorToolbar(m_model.mainWindowState(), m_inspector));
    side->addWidget(new InspectorView(m_model, std::move(musicSearch), m_inspector), 1);
    row->addWidget(m_inspector);

    new ToastView(m_model.status(), m_model.exportJobs(), clock, this);
    new RenderingToast(m_model.status(), m_model.exportJobs(), this);
    m_sheets = new SheetPresenter(m_model, *this);

    const auto showInspector = [this] {
        m_inspector->setVisible(m_model.mainWindowState().showInspector());
    };
    connect(&m_model.mainWindowState(), &MainWindowState::showInspectorChanged, this,
            showInspector);
    showInspector();
}

int MainView::detailTop() const {
    // The page's top, below the accessibility notice when it shows: measured from the column's
    // own top, the fit took the notice for room to spare and cut the timeline by its height.
    return m_detail->current()->mapTo(window(), QPoint(0, 0)).y();
}

void MainView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

}  // namespace mirvo::app
