// The OpenGL view of a display system: GL set-up, painting, size and mouse input.
#include "render/DisplaySystemWidget.h"
#include "eye/QtGuiLayer.h"
#include "eye/RenderCosts.h"
#include "eye/ShaderProgram.h"

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "platform/GLContext.h"
#include "render/TreeWindow.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace
{
// GLEW is initialised once per process; a failed attempt leaves it to the next view.
bool s_bGlewInitialized = false;

// The asset payloads a view accepts when they are dragged over it.
const char* const c_aszAssetMimeTypes[] = {"GX_ColorSet", "GX_Material", "GX_Mesh", "GX_Roughness",
                                           "GX_Mask"};
} // namespace

CDisplaySystemWidget::CDisplaySystemWidget(QWidget* pParent, const QSurfaceFormat& cFormat)
    : QOpenGLWidget(pParent), m_pMouseState(new EyeMouseState)
{
    setFormat(cFormat);
    // Moves arrive without a pressed button too.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_pMouseState->SetMode(4);
}

CDisplaySystemWidget::~CDisplaySystemWidget()
{
    if (m_pDisplaySystem == nullptr)
        return;
    // The display system may free GL objects of this view's context group.
    const bool bCurrent = context() != nullptr && isValid();
    if (bCurrent)
    {
        makeCurrent();
        // Its GL objects go while the context they live in is current.
        m_pDisplaySystem->ReleaseGraphics();
    }
    delete m_pDisplaySystem;
    m_pDisplaySystem = nullptr;
    if (bCurrent)
        doneCurrent();
}

bool CDisplaySystemWidget::IsGlewInitialized()
{
    return s_bGlewInitialized;
}

std::string CDisplaySystemWidget::GlewFailureMessage(uint32_t uiCode)
{
    const GLubyte* pText = glewGetErrorString(GLenum(uiCode));
    return std::string("<error> GLEW initialization failed: ") +
           (pText != nullptr ? reinterpret_cast<const char*>(pText) : "") + "\n";
}

// ---------------------------------------------------------------------------------------------
// GL set-up and painting

void CDisplaySystemWidget::initializeGL()
{
    if (!s_bGlewInitialized)
    {
        glewExperimental = GL_TRUE;
        const GLenum eResult = glewInit();
        // GLEW 2.x answers GLEW_ERROR_NO_GLX_DISPLAY for contexts it cannot query through GLX even
        // when the entry points loaded; a context that answers its version works all the same.
        if (eResult == GLEW_OK || glGetString(GL_VERSION) != nullptr)
        {
            glGetError(); // glewInit may leave GL_INVALID_ENUM behind on some drivers
            s_bGlewInitialized = true;
        }
        else
            EyePrintf(g_pSysApp, "%s", GlewFailureMessage(eResult).c_str());
    }
    // Without the GL entry points the display system is neither set up nor drawn.
    if (!s_bGlewInitialized)
        return;
    if (m_pDisplaySystem != nullptr)
    {
        const auto tStart = std::chrono::steady_clock::now();
        m_pDisplaySystem->InitializeGL();
        m_pDisplaySystem->InitResources();
        m_dSetUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    }
}

void CDisplaySystemWidget::resizeGL(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (m_pDisplaySystem != nullptr)
        m_pDisplaySystem->SetSize(nWidth, nHeight);
}

void CDisplaySystemWidget::paintGL()
{
    if (m_bPainting || m_pDisplaySystem == nullptr || m_nWidth == 0 || m_nHeight == 0 || !s_bGlewInitialized)
        return;
    m_bPainting = true;
    EyeDisplaySystem::SetViewport(0, 0, m_nWidth, m_nHeight, m_nWidth, m_nHeight);
    EyeDisplaySystem::ApplyViewport(0, 0, m_nWidth, m_nHeight);
    if (m_nStartFrames > 0)
    {
        // A few plain grey frames while the window settles before the first real one; a tree's view
        // says that it is being prepared (the first real frame builds its programs and uploads its
        // textures, which takes seconds without a graphics card).
        glClearColor(0.4f, 0.4f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (dynamic_cast<CTreeWindow*>(m_pDisplaySystem) != nullptr)
        {
            QPainter cPainter(this);
            cPainter.setPen(QColor(235, 235, 235));
            cPainter.drawText(rect(), Qt::AlignCenter, "Preparing the view of the tree ...");
        }
        --m_nStartFrames;
        update();
    }
    else
    {
        if (!m_pDisplaySystem->ClearsOwnBackground())
        {
            const std::array<float, 4> afColor = m_pDisplaySystem->GetBackgroundColor();
            glClearColor(afColor[0], afColor[1], afColor[2], afColor[3]);
            glClear(m_pDisplaySystem->GetClearMask());
            glDisable(GL_SCISSOR_TEST);
        }
        const auto tStart = std::chrono::steady_clock::now();
        const SRenderCosts sBefore = RenderCosts();
        const int nBuiltBefore = GetBuiltProgramCount();
        m_pDisplaySystem->Render();
        const bool bBuiltPrograms = GetBuiltProgramCount() != nBuiltBefore;
        // A hidden view (one that prepares programs, or draws a picture) reports nothing.
        if (!m_bFirstFrameReported && isVisible())
        {
            m_bFirstFrameReported = true;
            if (CTreeWindow* pTreeWindow = dynamic_cast<CTreeWindow*>(m_pDisplaySystem))
            {
                // What the first frame spent on building shader programs and uploading textures.
                const auto tEnd = std::chrono::steady_clock::now();
                const SRenderCosts& rAfter = RenderCosts();
                EyePrintf(
                    g_pSysApp,
                    "View of '%s' ready after %.2f s (view set-up %.2f s, first frame %.2f s: %d shader "
                    "programs %.2f s, %d textures %.2f s).\n",
                    pTreeWindow->GetName().c_str(), std::chrono::duration<double>(tEnd - m_tCreated).count(),
                    m_dSetUpSeconds, std::chrono::duration<double>(tEnd - tStart).count(),
                    rAfter.m_nPrograms - sBefore.m_nPrograms,
                    rAfter.m_dProgramSeconds - sBefore.m_dProgramSeconds,
                    rAfter.m_nTextures - sBefore.m_nTextures,
                    rAfter.m_dTextureSeconds - sBefore.m_dTextureSeconds);
            }
        }
        if (bBuiltPrograms)
            emit ProgramsBuilt();
    }
    m_bPainting = false;
}

// ---------------------------------------------------------------------------------------------
// Input

void CDisplaySystemWidget::StoreMouseEvent(QMouseEvent* pEvent)
{
    const QPoint cPos = pEvent->pos();
    m_pMouseState->SetPosition(
        EyeVec2(static_cast<float>(cPos.x()), static_cast<float>(height() - cPos.y())));
    const Qt::MouseButtons eButtons = pEvent->buttons();
    m_pMouseState->SetButton(0, (eButtons & Qt::LeftButton) != 0);
    m_pMouseState->SetButton(2, (eButtons & Qt::RightButton) != 0);
    m_pMouseState->SetButton(1, (eButtons & Qt::MiddleButton) != 0);
}

void CDisplaySystemWidget::ReportButtonChanges(Qt::MouseButtons eButtons)
{
    static const Qt::MouseButton c_aeButtons[3] = {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton};
    for (int nButton = 0; nButton < 3; ++nButton)
    {
        m_pMouseState->SetMode(nButton);
        const bool bDown = (eButtons & c_aeButtons[nButton]) != 0;
        if (bDown && !m_abButtonDown[nButton])
            m_pDisplaySystem->OnMouseDown(m_pMouseState.get());
        else if (!bDown && m_abButtonDown[nButton])
            m_pDisplaySystem->OnMouseUp(m_pMouseState.get());
        m_abButtonDown[nButton] = bDown;
    }
}

bool CDisplaySystemWidget::event(QEvent* pEvent)
{
    switch (pEvent->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    {
        QMouseEvent* pMouseEvent = static_cast<QMouseEvent*>(pEvent);
        if (m_pDisplaySystem != nullptr)
        {
            StoreMouseEvent(pMouseEvent);
            m_bDoubleClickHeld = false;
            // A press of a button still held here lost its release to a pop-up menu that ran from the
            // last press: that release is reported first, so that the press counts again.
            if (pEvent->type() == QEvent::MouseButtonPress)
                ReportButtonChanges(pMouseEvent->buttons() & ~pMouseEvent->button());
            ReportButtonChanges(pMouseEvent->buttons());
        }
        return true;
    }
    case QEvent::MouseMove:
    {
        QMouseEvent* pMouseEvent = static_cast<QMouseEvent*>(pEvent);
        mouseMoveEvent(pMouseEvent);
        // A button change whose press or release event never came is reported here, marked so.
        if (m_pDisplaySystem != nullptr)
        {
            StoreMouseEvent(pMouseEvent);
            m_pMouseState->SetUserValue(c_nUnreportedButtonValue, m_bDoubleClickHeld ? 0 : 1);
            m_bDoubleClickHeld = false;
            ReportButtonChanges(pMouseEvent->buttons());
            m_pMouseState->SetUserValue(c_nUnreportedButtonValue, 0);
        }
        return true;
    }
    case QEvent::KeyPress:
    {
        if (!isEnabled())
            break;
        QKeyEvent* pKeyEvent = static_cast<QKeyEvent*>(pEvent);
        const bool bReturn = pKeyEvent->key() == Qt::Key_Return || pKeyEvent->key() == Qt::Key_Enter;
        if (bReturn && (pKeyEvent->modifiers() & Qt::AltModifier) != 0)
        {
            // Alt+Return belongs to the windows around the view.
            pKeyEvent->ignore();
            return false;
        }
        // Every other key, Tab included, stays with the view: it is not passed on to the parents, so
        // Tab never moves the focus out of the view.
        keyPressEvent(pKeyEvent);
        pKeyEvent->accept();
        return true;
    }
    case QEvent::DragEnter:
    {
        QDragEnterEvent* pDragEvent = static_cast<QDragEnterEvent*>(pEvent);
        const QMimeData* pData = pDragEvent->mimeData();
        for (const char* szType : c_aszAssetMimeTypes)
        {
            if (pData != nullptr && pData->hasFormat(szType))
            {
                pDragEvent->acceptProposedAction();
                break;
            }
        }
        return true;
    }
    case QEvent::DragMove:
        if (CQtGuiLayer* pLayer = GuiLayer())
            pLayer->OnDragMove(static_cast<QDragMoveEvent*>(pEvent));
        static_cast<QDropEvent*>(pEvent)->acceptProposedAction();
        return true;
    case QEvent::Drop:
        if (CQtGuiLayer* pLayer = GuiLayer())
            pLayer->OnDrop(static_cast<QDropEvent*>(pEvent));
        static_cast<QDropEvent*>(pEvent)->acceptProposedAction();
        return true;
    default:
        break;
    }
    return QOpenGLWidget::event(pEvent);
}

void CDisplaySystemWidget::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr || !window()->isActiveWindow())
        return;
    const EyeVec2 vPosition(static_cast<float>(pEvent->pos().x()),
                            static_cast<float>(height() - pEvent->pos().y()));
    if (m_bResyncMouse)
    {
        m_pMouseState->SetPosition(vPosition);
        m_bResyncMouse = false;
    }
    const EyeVec2 vStored = m_pMouseState->GetPosition();
    if (vStored.x == vPosition.x && vStored.y == vPosition.y)
        return;
    const EyeVec2 vDelta = vPosition - vStored;
    m_pMouseState->SetPosition(vPosition);
    makeCurrent();
    bool bResync = false;
    if (!m_pDisplaySystem->OnMouseMove(m_pMouseState.get(), vDelta, &bResync))
        return;
    if (bResync)
        m_bResyncMouse = true;
    if (g_pSysApp == nullptr)
        return;
    if (dynamic_cast<CTreeWindow*>(m_pDisplaySystem) != nullptr)
        g_pSysApp->RequestRedraw();
    else
        g_pSysApp->RequestUpdate(0);
}

void CDisplaySystemWidget::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr)
        return;
    const Qt::MouseButton eButton = pEvent->button();
    m_pMouseState->SetMode((eButton & Qt::LeftButton) != 0 ? 0 : (eButton & Qt::RightButton) != 0 ? 2 : 1);
    StoreMouseEvent(pEvent);
    m_pDisplaySystem->OnMouseDoubleClick(m_pMouseState.get());
    m_bDoubleClickHeld = true;
}

void CDisplaySystemWidget::wheelEvent(QWheelEvent* pEvent)
{
    if (m_pDisplaySystem == nullptr)
        return;
    m_pMouseState->SetMode(1);
    m_pDisplaySystem->OnMouseWheel(m_pMouseState.get(), pEvent->angleDelta().y());
}

CQtGuiLayer* CDisplaySystemWidget::GuiLayer() const
{
    return dynamic_cast<CQtGuiLayer*>(m_pDisplaySystem);
}

void CDisplaySystemWidget::keyPressEvent(QKeyEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = GuiLayer())
        pLayer->OnKeyPress(pEvent);
}

void CDisplaySystemWidget::keyReleaseEvent(QKeyEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = GuiLayer())
        pLayer->OnKeyRelease(pEvent);
}

void CDisplaySystemWidget::focusInEvent(QFocusEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = GuiLayer())
        pLayer->OnFocusIn(pEvent);
}

void CDisplaySystemWidget::focusOutEvent(QFocusEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = GuiLayer())
        pLayer->OnFocusOut(pEvent);
}

void CDisplaySystemWidget::leaveEvent(QEvent* pEvent)
{
    if (CQtGuiLayer* pLayer = GuiLayer())
        pLayer->OnLeave(pEvent);
}
