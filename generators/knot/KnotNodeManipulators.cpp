// The knot's seven viewport handles: arcs around its anchor for the outer size, rotation and offset
// and the inner and core sizes, an arrow for its position along the parent and an arc for its turn
// about the surface normal. Every handle drags in screen pixels, and has its scale per scene unit for
// a drag in scene units.

#include "generators/knot/KnotNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

namespace
{
constexpr float c_fDegree = 0.017453292f;
constexpr float c_fHandleWidth = 0.015f;

// An arc handle of the knot around vCentre between the two radii over -fHalfArc..fHalfArc degrees.
SManipulator KnotArc(CKnotNode* pKnot, const char* szName, int32_t nRecord, const EyeVec3& vCentre,
                     const EyeMatrix3& matFrame, float fInner, float fOuter, float fHalfArc, int32_t nPoints,
                     float fScreenDivisor, bool bRadial, float fWorldDivisor = 500.0f)
{
    SManipulator r =
        MakeRingDial(pKnot, szName, nRecord, vCentre, matFrame, 1.0f, c_fHandleWidth, fInner, fOuter,
                     -fHalfArc * c_fDegree, fHalfArc * c_fDegree, nPoints, 1.0f / fScreenDivisor);
    r.m_nValueIndex = nRecord;
    r.m_fWorldDragScale = 1.0f / fWorldDivisor;
    r.m_uUseScreenAmount = 1;
    r.m_uDragAcross = bRadial ? 1 : 0;
    return r;
}
} // namespace

float CKnotNode::GetRadiusAt(float /*fPercent*/, uint32_t /*uiSeedId*/, float& rfSecond)
{
    rfSecond = m_fParentRadius;
    return m_fParentRadius;
}

void CKnotNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CKnotNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { BuildKnotManipulators(vList); });
}

void CKnotNode::BuildKnotManipulators(std::vector<SManipulator>& vList)
{
    CNode* pParent = GetParentNode();
    const int32_t h = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    if (pParent == nullptr || h < 0 || h >= n)
        return;
    const float m = GetLength();
    const EyeMatrix3& F = m_matStartFrame;
    EyeMatrix3 Fz = F;
    Fz.RotateZ(90.0f);
    auto Turned = [&Fz](float fDegrees)
    {
        EyeMatrix3 M = Fz;
        M.RotateX(fDegrees);
        return M;
    };

    vList[static_cast<size_t>(h)] = KnotArc(this, "Outer size", eOuterSize, m_vAnchor, Turned(90.0f), m,
                                            m + 0.45f, 16.0f, 31, 250.0f, true);
    for (int32_t i = h + 1; i < h + c_nManipulatorCount; ++i)
    {
        if (i >= n)
        {
            if (i <= h + 4)
                EyePrintf(g_pSysApp,
                          "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", i, n);
            else
                EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                          GetName().c_str(), i);
            return;
        }
        SManipulator& r = vList[static_cast<size_t>(i)];
        switch (i - h)
        {
        case 1:
            r = KnotArc(this, "Outer rotation", eOuterRotation, m_vAnchor, Turned(90.0f), m + 1.05f, m + 1.5f,
                        30.0f, 59, 250.0f, false);
            break;
        case 2:
            r = KnotArc(this, "Outer offset", eOuterOffset, m_vAnchor, F, m, m + 0.45f, 12.0f, 23, 100.0f,
                        true);
            break;
        case 3:
            r = KnotArc(this, "Inner size %", eInnerSize, m_vAnchor, Turned(210.0f), m, m + 0.45f, 16.0f, 31,
                        250.0f, true);
            break;
        case 4:
            r = KnotArc(this, "Core size %", eCoreSize, m_vAnchor, Turned(330.0f), m, m + 0.45f, 16.0f, 31,
                        250.0f, true);
            break;
        case 5:
        {
            // Along the parent: an arrow out along the frame's third axis.
            r = SManipulator();
            r.m_strName = "Position";
            r.m_pOwner = this;
            r.m_nKind = 5;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_matFrame = F;
            r.m_vPosition = m_vAnchor;
            r.m_vLabelPoint = m_vAnchor + F.GetRow(2) * 1.5f;
            r.m_fSize = 0.35f;
            r.m_fHandleWidth = c_fHandleWidth;
            r.m_afDragScale[0] = r.m_afDragScale[1] = 1.0f / 10000.0f;
            // Dragged in scene units: one unit of position per thirty lengths of the parent.
            r.m_fWorldDragScale = pParent->GetLength() > 0.0f ? 1.0f / (30.0f * pParent->GetLength()) : 0.0f;
            r.m_uUseScreenAmount = 1;
            r.m_uActive = 1;
            break;
        }
        default:
        {
            // The turn about the surface normal: an arc across the parent, in the plane of the normal.
            // It runs outside the ring of the size and offset arcs (m .. m + 0.45) and inside the outer
            // rotation's (from m + 1.05): near the anchor it would lie under the move handle's dot,
            // which is picked first, and under the offset arc.
            EyeMatrix3 R = F;
            R.RotateY(90.0f);
            r = KnotArc(this, "Rotation", -1, m_vAnchor, R, m + 0.6f, m + 0.95f, 45.0f, 32, -5000.0f, false,
                        -500.0f);
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            r.m_vLabelPoint = m_vAnchor + F.GetRow(2);
            break;
        }
        }
    }
    SetManipulatorRebuild(false);
}
