// The stitch's placement tools: the "Settings:Tools:" buttons of a selected stitch (centre in the parent,
// point at the viewer, align with the parent, reset, copy and paste a placement) and the snapping of a
// picked point onto the parent's surface. Every tool writes the node's anchor rows and lets the next
// compute place the stitch from them.

#include "generators/stitch/StitchNode.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/RayCast.h"
#include "model/geometry/RegionCapture.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeAnchorRows.h"
#include "model/graph/NodeServices.h"

#include <cmath>

namespace
{
const EyeVec3 c_vStitchAxis(0.0f, 0.0f, 1.0f);

// One placement for the whole program: it survives switching stitches and documents.
struct SPlacementClipboard
{
    bool m_bValid = false;
    EyeVec3 m_vPosition;
    EyeMatrix3 m_mFrame;
};
SPlacementClipboard s_cPlacementClipboard;

// The anchor manipulator hands a picked point of a stitch to the stitch itself.
const bool s_bSnapRegistered = []
{
    g_sNodeServices.m_pfnSnapToSurfacePoint = [](CNode* pNode, const EyeVec3& vPoint, const EyeVec3& vView)
    {
        if (auto* pStitch = dynamic_cast<CStitchNode*>(pNode))
            pStitch->SnapToSurfacePoint(vPoint, vView);
    };
    return true;
}();

bool IsBusyWithDocument()
{
    return g_pSysApp != nullptr && (g_pSysApp->IsLoadingDocument() || g_pSysApp->IsRestoringUndo());
}

void RecordUndoStep(CStitchNode* pStitch, const char* szName)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pStitch, szName, false);
}

// A probe of the tube around vStart toward vToward; false when no fan found both walls.
bool ProbeTube(const CRayCast& rScene, const EyeVec3& vStart, const EyeVec3& vToward, EyeVec3& rvCentre,
               float& rfRadius)
{
    bool bFailed = false;
    rfRadius = 0.0f;
    rvCentre = ProbeRegionRadius(vStart, vToward, rScene, bFailed, rfRadius, nullptr, nullptr);
    return !bFailed && std::isfinite(rvCentre.x) && std::isfinite(rvCentre.y) && std::isfinite(rvCentre.z);
}

// A ray-cast scene for the length of one tool over the parent's whole level-0 surface: a copy of its skin
// with the triangles this stitch cut out of it given back (the tools probe where the stitch sits).
class CToolScene
{
  public:
    explicit CToolScene(CStitchNode& rStitch)
    {
        CNode* pParent = rStitch.GetParentGeometry();
        CSkin* pSkin = pParent != nullptr ? pParent->GetSkin(0, 0) : nullptr;
        if (pSkin == nullptr || pSkin->m_uiNumIndices < 3)
            return;
        m_cSkin = *pSkin;
        CStitchNode::STakenTriangles cTaken = rStitch.TakenTriangles(0, 0);
        if (cTaken.m_pSkin == pSkin)
        {
            cTaken.m_pSkin = &m_cSkin;
            CStitchNode::GiveBackTriangles(cTaken, &m_cSkin);
        }
        m_cScene.Build(&m_cSkin);
        m_bReady = m_cScene.HasGeometry();
    }
    ~CToolScene() { m_cScene.Release(); }
    CToolScene(const CToolScene&) = delete;
    CToolScene& operator=(const CToolScene&) = delete;
    bool IsReady() const { return m_bReady; }
    const CRayCast& Scene() const { return m_cScene; }

  private:
    CSkin m_cSkin;
    CRayCast m_cScene;
    bool m_bReady = false;
};
} // namespace

// ---- The buttons ---------------------------------------------------------------------------------------

namespace
{
// The tool records in the order of the button table.
constexpr CStitchNode::ERecord c_aeToolRecords[] = {
    CStitchNode::eToolCenter,        CStitchNode::eToolOrient,    CStitchNode::eToolAlignShort,
    CStitchNode::eToolAlignMedium,   CStitchNode::eToolAlignLong, CStitchNode::eToolReset,
    CStitchNode::eToolCopy,          CStitchNode::eToolPaste,     CStitchNode::eBandGenerateTextures,
    CStitchNode::eBandCreateMaterial};
} // namespace

int32_t CStitchNode::FindToolRecord(EyeProperty* pProperty)
{
    if (pProperty == nullptr || !m_bHasNodeProperties)
        return -1;
    TPropertyRecords& vRecords = GetPropertyRecords();
    for (ERecord eRecord : c_aeToolRecords)
        if (static_cast<size_t>(eRecord) < vRecords.size() &&
            GetRecordProperty(vRecords[eRecord]) == pProperty)
            return eRecord;
    return -1;
}

bool CStitchNode::IsDrivingProperty(EyeProperty* pProperty)
{
    return FindToolRecord(pProperty) >= 0 || CNode::IsDrivingProperty(pProperty);
}

void CStitchNode::OnPropertyChanged(EyeProperty* pProperty)
{
    if (IsBusyWithDocument())
        return;
    switch (FindToolRecord(pProperty))
    {
    case eToolCenter:
        CenterStitch();
        break;
    case eToolOrient:
        OrientToLookVector(g_pSysApp != nullptr ? g_pSysApp->GetViewDirection() : EyeVec3(0.0f, 1.0f, 0.0f));
        break;
    case eToolAlignShort:
        AlignWithParent(3);
        break;
    case eToolAlignMedium:
        AlignWithParent(7);
        break;
    case eToolAlignLong:
        AlignWithParent(15);
        break;
    case eToolReset:
        ResetPlacement();
        break;
    case eToolCopy:
        CopyPlacement();
        break;
    case eToolPaste:
        PastePlacement();
        break;
    case eBandGenerateTextures:
        GenerateBandTextures();
        break;
    case eBandCreateMaterial:
        CreateBandMaterial();
        break;
    default:
        break;
    }
    CNode::OnPropertyChanged(pProperty);
}

// ---- Writing the anchor rows ---------------------------------------------------------------------------

EyeMatrix3 CStitchNode::GetAnchorBaseFrame()
{
    return NodeAnchorBaseFrame(*this);
}

void CStitchNode::SetAnchorRow(int32_t nCommonProperty, float fValue)
{
    SetNodeAnchorRow(*this, nCommonProperty, fValue);
}

void CStitchNode::MoveAnchorTo(const EyeVec3& vTarget, const EyeMatrix3& matBase)
{
    if (m_apNodeProperties == nullptr)
        RefreshNodeProperties();
    const EyeVec3 vOffset(GetCommonEditFloat(eEditAnchorX), GetCommonEditFloat(eEditAnchorY),
                          GetCommonEditFloat(eEditAnchorZ));
    WriteNodeAnchorOffset(*this,
                          vOffset + matBase.GetInverse().TransformVector(vTarget - GetStartPosition()));
    EyePropertyContainer::Update();
}

void CStitchNode::WriteAnchorRotation(const EyeMatrix3& matFrame, const EyeMatrix3& matBase)
{
    if (m_apNodeProperties == nullptr)
        RefreshNodeProperties();
    // The rotation that turns the base frame into the wanted one.
    WriteNodeAnchorRotation(*this, matBase.GetInverse().Multiply(matFrame));
    EyePropertyContainer::Update();
}

void CStitchNode::FinishPlacementEdit(bool bRedraw)
{
    Invalidate();
    if (CNode* pParent = GetParentNode())
        pParent->Invalidate();
    if (g_sNodeServices.m_pfnRequestAnchorRefresh != nullptr)
        g_sNodeServices.m_pfnRequestAnchorRefresh();
    if (bRedraw && g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---- The tools -------------------------------------------------------------------------------------------

bool CStitchNode::CenterStitch()
{
    CToolScene cScene(*this);
    if (!cScene.IsReady())
        return false;
    const EyeVec3 vStart = GetStartPosition();
    EyeVec3 vCentre;
    float fRadius = 0.0f;
    if (!ProbeTube(cScene.Scene(), vStart, vStart - m_matStartFrame.GetRow(2), vCentre, fRadius))
        return false;
    m_fToolRadius = fRadius;
    RecordUndoStep(this, "Center stitch");
    MoveAnchorTo(vCentre, GetAnchorBaseFrame());
    FinishPlacementEdit(true);
    return true;
}

bool CStitchNode::AverageParentDirection(float fStepFactor, int32_t nSteps, const EyeVec3& vStart,
                                         EyeVec3& rvSum)
{
    if (!m_bValidPosition)
        return false;
    CToolScene cScene(*this);
    if (!cScene.IsReady())
        return false;
    const float fStep = fStepFactor * m_fToolRadius;
    EyeVec3 P = m_vCenter;
    EyeVec3 D = vStart;
    int32_t nSuccesses = 0;
    for (int32_t n = 0; n < nSteps; ++n)
    {
        const EyeVec3 O = P - D * fStep;
        EyeVec3 vCentre;
        float fRadius = 0.0f;
        if (!ProbeTube(cScene.Scene(), O, O - D, vCentre, fRadius))
            continue;
        EyeVec3 E = P - vCentre;
        if (E.LengthSquared() != 0.0f)
            E.Normalize();
        // vStart may be the sum itself: then each step is compared with the running sum.
        if (E.Dot(vStart) > 0.0f)
            rvSum += E;
        P = vCentre;
        D = E;
        ++nSuccesses;
    }
    if (nSuccesses == 0)
        return false;
    if (rvSum.LengthSquared() != 0.0f)
        rvSum.Normalize();
    return true;
}

bool CStitchNode::AlignWithParent(int32_t nSteps)
{
    if (!m_bValidPosition)
        return false;
    const EyeVec3 D = m_matStartFrame.GetRow(2);
    EyeVec3 vSum(0.0f, 0.0f, 0.0f);
    if (!AverageParentDirection(0.2f, nSteps, D, vSum) || vSum.LengthSquared() == 0.0f)
        return false;
    RecordUndoStep(this, "Align stitch with parent");
    EyeMatrix3 M = m_matStartFrame;
    RotateByVectorToVector(vSum, M.TransformVector(c_vStitchAxis), M);
    WriteAnchorRotation(M, GetAnchorBaseFrame());
    FinishPlacementEdit(true);
    return true;
}

void CStitchNode::OrientToLookVector(const EyeVec3& vViewDirection)
{
    EyeVec3 V = vViewDirection * -1.0f;
    if (V.LengthSquared() == 0.0f)
        return;
    V.Normalize();
    RecordUndoStep(this, "Orient stitch to look vector");
    EyeMatrix3 M = m_matStartFrame;
    RotateByVectorToVector(V, M.TransformVector(c_vStitchAxis), M);
    WriteAnchorRotation(M, GetAnchorBaseFrame());
    FinishPlacementEdit(true);
}

void CStitchNode::ResetPlacement()
{
    RecordUndoStep(this, "Reset stitch");
    if (CNode* pParent = GetParentNode())
        m_fGizmoOffset = 0.75f * pParent->GetLength();
    if (m_apNodeProperties == nullptr)
        RefreshNodeProperties();
    for (int32_t nRow : {ePropAnchorX, ePropAnchorY, ePropAnchorZ, ePropAnchorAxisX, ePropAnchorAxisY})
        SetAnchorRow(nRow, 0.0f);
    SetAnchorRow(ePropAnchorAxisZ, 1.0f);
    SetAnchorRow(ePropAnchorAngle, 0.0f);
    EyePropertyContainer::Update();
    FinishPlacementEdit(false);
}

void CStitchNode::CopyPlacement()
{
    s_cPlacementClipboard.m_vPosition = GetStartPosition();
    s_cPlacementClipboard.m_mFrame = m_matStartFrame;
    s_cPlacementClipboard.m_bValid = true;
}

bool CStitchNode::PastePlacement()
{
    if (!s_cPlacementClipboard.m_bValid)
        return false;
    RecordUndoStep(this, "Paste stitch placement");
    RefreshNodeProperties();
    // Both in the frame the anchor rotation turns (the position does not turn with it).
    const EyeMatrix3 matBase = GetAnchorBaseFrame();
    WriteAnchorRotation(s_cPlacementClipboard.m_mFrame, matBase);
    MoveAnchorTo(s_cPlacementClipboard.m_vPosition, matBase);
    FinishPlacementEdit(false);
    return true;
}

bool CStitchNode::HasCopiedPlacement()
{
    return s_cPlacementClipboard.m_bValid;
}

void CStitchNode::ForgetCopiedPlacement()
{
    s_cPlacementClipboard = SPlacementClipboard();
}

bool CStitchNode::SnapToSurfacePoint(const EyeVec3& vPoint, const EyeVec3& vViewDirection)
{
    CNode* pGeometry = GetParentNode();
    if (pGeometry == nullptr)
        return false;
    EyeVec3 u = vPoint - pGeometry->GetStartPosition();
    if (u.LengthSquared() != 0.0f)
        u.Normalize();
    EyeVec3 v = vViewDirection;
    if (v.LengthSquared() != 0.0f)
        v.Normalize();

    CToolScene cScene(*this);
    if (!cScene.IsReady())
        return false;
    // Halfway through the branch under the point, seen along the view.
    EyeVec3 C = vPoint + v * 0.01f;
    SRayHit sHit;
    if (cScene.Scene().Intersect(vPoint - v * 0.01f, v, sHit, FLT_MAX))
    {
        EyeVec3 n = sHit.m_vGeometricNormal;
        if (n.LengthSquared() != 0.0f)
            n.Normalize();
        SRayHit sThrough;
        if (cScene.Scene().Intersect(vPoint - n * 0.01f, n * -1.0f, sThrough, FLT_MAX))
            C = (sThrough.m_vPosition + vPoint) * 0.5f;
    }
    EyeVec3 K;
    float fRadius = 0.0f;
    if (!ProbeTube(cScene.Scene(), C, C - u, K, fRadius))
        return false;
    m_fToolRadius = fRadius;
    // The gizmo's drag and the click that placed the point record the undo step.
    const EyeMatrix3 matBase = GetAnchorBaseFrame();
    MoveAnchorTo(K, matBase);
    m_vCenter = K;
    // The axis follows the parent's tube from the point (the walk's answer is not needed: without
    // a step the axis stays where the point lies from the parent's start).
    AverageParentDirection(0.2f, 4, u, u);
    EyeMatrix3 M = m_matStartFrame;
    RotateByVectorToVector(u, M.TransformVector(c_vStitchAxis), M);
    WriteAnchorRotation(M, matBase);
    FinishPlacementEdit(true);
    return true;
}
