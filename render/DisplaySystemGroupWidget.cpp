// The frame of a display widget: tool bar, ribbon and the OpenGL view.
#include "render/DisplaySystemGroupWidget.h"

#include "render/DisplaySystemWidget.h"
#include "widgets/FlowLayout.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

CDisplaySystemGroupWidget::CDisplaySystemGroupWidget(EyeDisplaySystem* pDisplaySystem, QWidget* pParent,
                                                     const QSurfaceFormat& cFormat, QOpenGLWidget* pShareView)
    : QWidget(pParent), m_pShareView(pShareView)
{
    setObjectName("DisplaySystem");
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(1);
    pLayout->setContentsMargins(0, 4, 0, 4);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pToolBar->setIconSize(QSize(19, 19));
    if (m_pToolBar->layout() != nullptr)
        m_pToolBar->layout()->setSpacing(1);

    // The owner fills the ribbon with button groups; they wrap into further rows when the window is
    // too narrow for one.
    m_pRibbon = new QWidget(this);
    m_pRibbon->setObjectName("Ribbon");
    CFlowLayout* pRibbonLayout = new CFlowLayout(m_pRibbon, 4, 1, 1);
    pRibbonLayout->setContentsMargins(4, 4, 4, 4);
    m_pRibbon->setContentsMargins(0, 0, 0, 0);
    // A narrow window clips a group that does not fit a row instead of widening the whole view.
    m_pRibbon->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    QFrame* pFrame = new QFrame(this);
    pFrame->setFrameStyle(static_cast<int>(QFrame::Box) | static_cast<int>(QFrame::Sunken));
    QVBoxLayout* pFrameLayout = new QVBoxLayout(pFrame);
    pFrameLayout->setContentsMargins(4, 4, 4, 4);

    // Every view shares the program's one context group (the application attribute set at start),
    // which includes the share view's context.
    m_pDisplayWidget = new CDisplaySystemWidget(pFrame, cFormat);
    m_pDisplayWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pDisplayWidget->SetDisplaySystem(pDisplaySystem);
    pFrameLayout->addWidget(m_pDisplayWidget);

    pLayout->addWidget(m_pToolBar);
    pLayout->addWidget(m_pRibbon);
    pLayout->addWidget(pFrame);
}

CDisplaySystemGroupWidget::~CDisplaySystemGroupWidget() = default;

QSize CDisplaySystemGroupWidget::sizeHint() const
{
    return QSize(300, 400);
}

void CDisplaySystemGroupWidget::closeEvent(QCloseEvent* pEvent)
{
    pEvent->ignore();
}
