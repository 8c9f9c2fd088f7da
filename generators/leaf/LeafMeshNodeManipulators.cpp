// The eight manipulators of a leaf in node edit mode: six ring dials for the final adjustments, the
// size, fold and curl, and the position and rotation handles along the parent.

#include "generators/leaf/LeafMeshNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

#include <algorithm>
#include <functional>

namespace
{
// Gives a leaf its block of manipulator slots and fills them from its anchor on the parent.
// AddManipulators appends the slots; BuildManipulators, for records held by value, and
// PlaceManipulators, for records held by pointer, then pass a lookup and a slot count to
// WriteManipulators, so both share one layout. Counted from m_nFirstManipulator, slots 0 to 5
// follow the dial table and slots 6 and 7 are the handles. That index must name a slot below the
// count before either runs, or nothing is written.
constexpr float c_fDegreesToRadians = 0.017453292f;
constexpr float c_fHandleWidth = 0.05f;

// One dial of the table below.
struct SLeafDial
{
    const char* m_szName;
    int32_t m_nRecord;
    int32_t m_nValueIndex;
    int m_nBase;   // 0 the anchor frame G, 1 the up frame U, 2 the right frame R
    float m_fTilt; // degrees about X, times the side sign when m_bSided
    bool m_bSided;
    float m_fInner;
    float m_fOuter;
    float m_fArc; // half the arc, degrees
    // Twice m_fArc less one in each row: 25 gives 49, 12 gives 23, 6 gives 11.
    int32_t m_nSegments;
    float m_fDrag;
    bool m_bDragSided;
    uint8_t m_uDialMode;
};

// Row k fills slot k, so the row order fixes the slot order. The three rotations share one radius
// band and differ by base frame.
const SLeafDial c_aLeafDials[6] = {
    {"Up rotation", CLeafMeshNode::eFinalUp, -1, 1, 45.0f, false, 2.0f, 2.45f, 25.0f, 49, 500.0f, false, 0},
    {"Right rotation", CLeafMeshNode::eFinalRight, -1, 2, 45.0f, true, 2.0f, 2.45f, 25.0f, 49, -500.0f, true,
     0},
    {"Out rotation", CLeafMeshNode::eFinalOut, -1, 0, 45.0f, true, 2.0f, 2.45f, 25.0f, 49, 500.0f, true, 0},
    {"Size", CLeafMeshNode::eSize, 0, 0, 45.0f, true, 2.6f, 3.05f, 12.0f, 23, 100.0f, false, 1},
    {"Fold", CLeafMeshNode::eDeformFold, 14, 0, 30.0f, true, 3.2749999f, 3.725f, 6.0f, 11, 500.0f, false, 1},
    {"Curl", CLeafMeshNode::eDeformCurl, 15, 0, 45.0f, true, 3.4999998f, 3.9499998f, 6.0f, 11, 500.0f, false,
     1},
};
} // namespace

void CLeafMeshNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CLeafMeshNode::BuildManipulators(std::vector<SManipulator>& vList, void* /*pView*/)
{
    WriteManipulators(static_cast<int32_t>(vList.size()),
                      [&vList](int32_t i) { return &vList[static_cast<size_t>(i)]; });
}

void CLeafMeshNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    // The list holds the viewport's records; an empty slot ends the list as far as this node goes.
    int32_t n = static_cast<int32_t>(vManipulators.size());
    // The scan starts at this node's own first slot, so gaps left earlier in the list don't
    // matter; the max keeps a negative index from being used as a subscript.
    for (int32_t i = std::max(m_nFirstManipulator, 0); i < n; ++i)
        if (vManipulators[static_cast<size_t>(i)] == nullptr)
        {
            // With the first slot at 10 and a null at 14, n becomes 14: slots 10 to 13 are written
            // and the fifth dial reports the warning.
            n = i;
            break;
        }
    WriteManipulators(
        n, [&vManipulators](int32_t i) { return static_cast<SManipulator*>(vManipulators[static_cast<size_t>(i)]); });
}

void CLeafMeshNode::WriteManipulators(int32_t n, const std::function<SManipulator*(int32_t)>& Record)
{
    const int32_t m = m_nFirstManipulator;
    if (m < 0 || m >= n)
        return;
    CNode* pParent = GetParentNode();

    // The anchor frame and point of the dials: the leaf's spot on its parent.
    EyeMatrix3 G = m_matStartFrame;
    EyeVec3 P;
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        // The sum is held on the parent: an edit of 0.3 on a start of 0.9 gives 1.2, clamped to 1.
        const float p = std::clamp(GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent, 0.0f, 1.0f);
        const float a = GetCommonEditFloat(eEditRotation) + m_fAngleStartPercent;
        EyeMatrix3 matCopy;
        float fPath = 0.0f, fRadius = 0.0f;
        if (!AttachToParent(p, a, -1, P, G, matCopy, fPath, fRadius, nullptr))
            P = m_vLeafPosition;
    }
    const bool bUpsideDown = (m_uFlags & eFlagUpsideDown) != 0;
    // The side sign mirrors tilts and drags for an upside-down leaf, so the Right dial's tilt goes
    // from 45 to -45 and its drag from -500 to 500.
    const float s = bUpsideDown ? -1.0f : 1.0f;
    if (bUpsideDown)
        G.RotateY(180.0f);
    EyeMatrix3 U = G;
    U.RotateY(90.0f);
    EyeMatrix3 R = G;
    // X before Y: these turns don't commute, so swapping them would give another right frame.
    R.RotateX(s * 90.0f);
    R.RotateY(s * 90.0f);
    // Indexed by m_nBase, so this order must match the values in the table.
    const EyeMatrix3* apBase[3] = {&G, &U, &R};

    for (int k = 0; k < 6; ++k)
    {
        const int32_t i = m + k;
        if (i >= n)
        {
            if (k > 0)
                EyePrintf(g_pSysApp,
                          "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", i, n);
            return;
        }
        const SLeafDial& d = c_aLeafDials[k];
        SManipulator& r = *Record(i);
        // A fresh record drops what the slot held before; fields not set below keep their
        // defaults.
        r = SManipulator();
        r.m_strName = d.m_szName;
        r.m_pOwner = this;
        r.m_nKind = 4;
        r.m_vPosition = P;
        r.m_fSize = 1.0f;
        r.m_fHandleWidth = c_fHandleWidth;
        r.m_pProperty = GetNodeRow(d.m_nRecord);
        r.m_nValueIndex = d.m_nValueIndex;
        r.m_fInnerRadius = d.m_fInner;
        r.m_fOuterRadius = d.m_fOuter;
        r.m_fStartAngle = -d.m_fArc * c_fDegreesToRadians;
        r.m_fEndAngle = d.m_fArc * c_fDegreesToRadians;
        r.m_nSegments = d.m_nSegments;
        r.m_afDragScale[0] = r.m_afDragScale[1] = d.m_bDragSided ? d.m_fDrag * s : d.m_fDrag;
        r.m_uDialMode = d.m_uDialMode;
        r.m_matFrame = *apBase[d.m_nBase];
        r.m_matFrame.RotateX(d.m_bSided ? s * d.m_fTilt : d.m_fTilt);
        r.m_uActive = 1;
    }

    // The handles sit at the leaf's start on the parent's surface.
    EyeVec3 vStart = m_vecStart;
    // Radius and length used when the leaf has no parent.
    float fRadius = 0.5f;
    float fLength = 1.0f;
    if (pParent != nullptr)
    {
        EyeMatrix3 matFrame, matCopy;
        float fPath = 0.0f;
        AttachToParent(GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent, 0.0f, -1, vStart,
                       matFrame, matCopy, fPath, fRadius, nullptr);
        // Position drag grows with the parent: a length of 2 gives 60.
        fLength = 30.0f * pParent->GetLength();
    }
    const EyeVec3 vLabel = vStart + m_matStartFrame.GetRow(2);
    for (int k = 6; k < 8; ++k)
    {
        const int32_t i = m + k;
        if (i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), i);
            return;
        }
        SManipulator& r = *Record(i);
        r = SManipulator();
        r.m_pOwner = this;
        r.m_vPosition = vStart;
        r.m_vLabelPoint = vLabel;
        r.m_uActive = 1;
        r.m_nValueIndex = -1;
        r.m_fHandleWidth = c_fHandleWidth;
        if (k == 6)
        {
            r.m_strName = "Position";
            r.m_nKind = 5;
            r.m_matFrame = m_matStartFrame;
            // Without a property array the handle is still written, with a null property.
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_fSize = 0.25f;
            r.m_afDragScale[0] = fLength;
            r.m_afDragScale[1] = 500.0f;
        }
        else
        {
            r.m_strName = "Rotation";
            r.m_nKind = 4;
            r.m_matFrame = m_matStartFrame;
            r.m_matFrame.RotateY(90.0f);
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            r.m_fSize = 1.0f;
            r.m_afDragScale[0] = r.m_afDragScale[1] = -500.0f;
            // A quarter circle centred on 180 degrees, one segment per degree.
            r.m_fStartAngle = 135.0f * c_fDegreesToRadians;
            r.m_fEndAngle = 225.0f * c_fDegreesToRadians;
            // The ring clears the parent's surface: a radius of 0.4 gives a band from 0.6 to 0.85.
            r.m_fInnerRadius = 1.5f * fRadius;
            r.m_fOuterRadius = 1.5f * fRadius + 0.25f;
            r.m_nSegments = 90;
        }
    }
}
