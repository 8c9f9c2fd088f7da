// The tree window: construction, identity, its document block and how changed window settings take
// effect. The property table itself is in TreeWindowProperties.cpp.
#include "render/TreeWindow.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeXMLInterface.h"
#include "render/3dDisplaySystem.h"

#include <algorithm>

CTreeWindow::CTreeWindow() : QObject(nullptr)
{
    SetName("New Grovix");
    m_vProperties.assign(eWindowPropertyCount, nullptr);
    CreateWindowProperties();
    m_p3dDisplaySystem = std::make_unique<C3dDisplaySystem>(static_cast<EyeSandboxIcon*>(this));
    m_p3dDisplaySystem->m_pTreeModel = &m_cTreeModel;
    m_p3dDisplaySystem->m_fnShowOverlay = [this] { return IsOverlayShown(); };
    m_p3dDisplaySystem->AddObject(&m_cTreeModel);
}

CTreeWindow::~CTreeWindow()
{
    // The properties belong to the container, which deletes them after this.
    m_vProperties.clear();
}

// ---------------------------------------------------------------------------------------------
// Identity

EyeGuid CTreeWindow::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0xBF, 0xB3, 0xA2, 0xC6, 0x74, 0xA2, 0xB1, 0x4B,
                                               0x82, 0x71, 0xF0, 0x16, 0xB2, 0x2D, 0x26, 0x29};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CTreeWindow::GetClassName() const
{
    return "Tree Window";
}

std::string CTreeWindow::GetHelpFile() const
{
    return "Scene_Graph_Renderer_User_Manual.chm";
}

bool CTreeWindow::IsManipulatorLocal()
{
    EyeProperty* pSpace = GetWindowProperty(ePropManipulatorSpace);
    return pSpace != nullptr && pSpace->GetInt() == 2;
}

bool CTreeWindow::ShowsProperty(EyeProperty* pProperty)
{
    return IsPropertyVisible(pProperty);
}

EyeProperty* CTreeWindow::GetWindowProperty(int nEntry) const
{
    if (nEntry < 0 || static_cast<size_t>(nEntry) >= m_vProperties.size())
        return nullptr;
    return m_vProperties[static_cast<size_t>(nEntry)];
}

// ---------------------------------------------------------------------------------------------
// Document block

void CTreeWindow::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    CTreeDocument::Save(pXml);
    m_p3dDisplaySystem->Save(pXml);
    pXml->WriteBool("RestoreLowDetailNavState", m_bRememberedLowDetailNav);
    pXml->WriteBool("RestoreInteractiveDegradationState", m_bRememberedDegradation);
    pXml->WriteInt("RestoreExtras", m_nRememberedExtras);
}

void CTreeWindow::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    CTreeDocument::Load(pXml);
    m_p3dDisplaySystem->Load(pXml);
    m_bRememberedLowDetailNav = pXml->ReadBool("RestoreLowDetailNavState", m_bRememberedLowDetailNav);
    m_bRememberedDegradation = pXml->ReadBool("RestoreInteractiveDegradationState", m_bRememberedDegradation);
    m_nRememberedExtras = pXml->ReadInt("RestoreExtras", m_nRememberedExtras);
}

// ---------------------------------------------------------------------------------------------
// Window properties

void CTreeWindow::Compute()
{
    if (m_vProperties.size() < eWindowPropertyCount)
        return;
    auto Modified = [this](int nEntry) { return m_vProperties[static_cast<size_t>(nEntry)]->IsModified(); };

    if (Modified(ePropConserveMemory) && m_cTreeModel.m_pRootNode != nullptr)
    {
        // Geometry is kept in other buffers now: everything is built again.
        m_cTreeModel.MarkAllDirty();
        RequestRedraw();
    }
    if (Modified(ePropBackgroundImage))
    {
        // An empty image drops the current one at the next frame.
        const std::string strImage = m_vProperties[ePropBackgroundImage]->GetString();
        m_p3dDisplaySystem->m_strPendingImage = strImage.empty() ? std::string("-*-") : strImage;
    }
    if (Modified(ePropShowOverlay))
        m_vProperties[ePropReportVertices]->SetEditable(m_vProperties[ePropShowOverlay]->GetBool());

    // Automatic clipping planes make the scales and the update button apply; manual ones the planes.
    const bool bAutomatic = m_vProperties[ePropAutomaticPlanes]->GetBool();
    m_vProperties[ePropUpdatePlanesNow]->SetEditable(bAutomatic);
    m_vProperties[ePropNearScale]->SetEditable(bAutomatic);
    m_vProperties[ePropFarScale]->SetEditable(bAutomatic);
    m_vProperties[ePropManualNear]->SetEditable(!bAutomatic);
    m_vProperties[ePropManualFar]->SetEditable(!bAutomatic);
    RequestRedraw();
}

void CTreeWindow::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty == nullptr || m_vProperties.size() < eWindowPropertyCount)
        return;
    if (pProperty == m_vProperties[ePropResetToDefaults])
        ResetViewportDefaults();
}

bool CTreeWindow::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr || m_vProperties.size() < eWindowPropertyCount)
        return false;
    return pProperty == m_vProperties[ePropUpdatePlanesNow] || pProperty == m_vProperties[ePropResetToDefaults];
}

bool CTreeWindow::IsConservingGraphicsMemory()
{
    EyeProperty* pConserve = GetWindowProperty(ePropConserveMemory);
    return pConserve != nullptr && pConserve->GetBool();
}

bool CTreeWindow::IsOverlayShown()
{
    EyeProperty* pOverlay = GetWindowProperty(ePropShowOverlay);
    return pOverlay != nullptr && pOverlay->GetBool();
}

// ---------------------------------------------------------------------------------------------
// Display system

void CTreeWindow::InitializeGL()
{
    m_cTreeModel.InitResources();
    m_p3dDisplaySystem->InitializeGraphics();
    m_p3dDisplaySystem->Resize(uint32_t(std::max(m_nWidth, 1)), uint32_t(std::max(m_nHeight, 1)));
    m_bRedrawPending = true;
}

void CTreeWindow::ReleaseGraphics()
{
    m_p3dDisplaySystem->ReleaseGraphics();
    CTreeDocument::ReleaseGraphics();
}

void CTreeWindow::Render()
{
    C3dDisplaySystem& rSystem = *m_p3dDisplaySystem;
    const std::array<float, 4> afBackground = GetBackgroundColor();
    rSystem.SetBackgroundColor(afBackground.data());
    rSystem.m_nBackgroundStyle = m_vProperties[ePropBackgroundStyle]->GetInt();
    rSystem.SetPanoramaAdjustments(float(m_vProperties[ePropPanoramaContrast]->GetReal()),
                                   float(m_vProperties[ePropPanoramaBrightness]->GetReal()),
                                   float(m_vProperties[ePropPanoramaRotation]->GetReal()));
    if (m_cTreeModel.m_bRenderModesDirty)
        m_cTreeModel.BuildRenderModeShaders();
    const bool bFirstCompute = !m_cTreeModel.m_bHasComputed;
    m_cTreeModel.RenderPass(rSystem.GetActiveViewState());
    // The first computed tree is framed in every view.
    if (bFirstCompute && m_cTreeModel.m_bHasComputed)
        rSystem.ZoomAll();
    rSystem.DrawFrame();
    if (rSystem.Animate())
        RequestRedraw();
    m_bRedrawPending = false;
}

void CTreeWindow::OnMouseDown(EyeMouseState* pMouse)
{
    m_p3dDisplaySystem->OnMouseDown(pMouse);
}

void CTreeWindow::OnMouseUp(EyeMouseState* pMouse)
{
    m_p3dDisplaySystem->OnMouseUp(pMouse);
}

void CTreeWindow::OnMouseDoubleClick(EyeMouseState* pMouse)
{
    m_p3dDisplaySystem->OnMouseDoubleClick(pMouse);
}

void CTreeWindow::OnMouseWheel(EyeMouseState* pMouse, int32_t nDelta)
{
    m_p3dDisplaySystem->OnMouseWheel(pMouse, int16_t(std::clamp(nDelta, -32768, 32767)));
}

bool CTreeWindow::OnMouseMove(EyeMouseState* pMouse, EyeVec2 vDelta, bool* pResetReference)
{
    bool bJump = false;
    const bool bRedraw = m_p3dDisplaySystem->OnMouseMove(pMouse, vDelta.x, vDelta.y, bJump, 1.0f);
    if (bJump && pResetReference != nullptr)
        *pResetReference = true;
    return bRedraw;
}

void CTreeWindow::SetSize(int32_t nWidth, int32_t nHeight)
{
    CTreeDocument::SetSize(nWidth, nHeight);
    m_p3dDisplaySystem->Resize(uint32_t(std::max(nWidth, 1)), uint32_t(std::max(nHeight, 1)));
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // A window without height keeps its last ratio instead of an infinite or undefined one.
    if (nHeight != 0)
        m_dAspect = static_cast<double>(nWidth) / static_cast<double>(nHeight);
}

void CTreeWindow::Activate()
{
    RequestRedraw();
}

bool CTreeWindow::ReservedQuery16()
{
    return true;
}

bool CTreeWindow::ReservedQuery17()
{
    return true;
}

void CTreeWindow::SetRedrawPending(int32_t)
{
    m_bRedrawPending = true;
}

std::array<float, 4> CTreeWindow::GetBackgroundColor()
{
    EyeProperty* pColor = GetWindowProperty(ePropBackgroundColor);
    const uint32_t uColor = pColor != nullptr ? pColor->GetColor() : 0xFF8E7E6Fu;
    return {static_cast<float>(uColor & 0xFFu) / 255.0f, static_cast<float>((uColor >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((uColor >> 16) & 0xFFu) / 255.0f, static_cast<float>((uColor >> 24) & 0xFFu) / 255.0f};
}
