// The six handles of a card in node edit mode: the final-adjustment and size dials at the card's spot on
// its parent, and the position and rotation handles along the parent.

#include "generators/card/CardNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

#include <algorithm>

// Handle slots are made in one step and filled in another: this method lets the base class add its
// slots, then appends c_nManipulatorCount null ones, and BuildManipulators later overwrites
// records by index, counting from m_nFirstManipulator. Offsets 0 to 3 are ring dials around the
// card's spot, offset 4 slides the position and the rest turn the card about its parent. Both
// groups use the same clamped place on the parent, and handle sizes derive mainly from half the
// card size.
void CCardNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CCardNode::BuildManipulators(std::vector<SManipulator>& vList, void* /*pView*/)
{
    const int32_t k = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    // A negative first index means no slots are assigned, so the list stays untouched.
    if (k < 0)
        return;
    // Widths and dial radii scale with half the card size: a size of 4 gives m = 2, w = 0.1 and
    // rotation rings from radius 4 to 4.9.
    const float m = 0.5f * m_fCardSize;
    const float w = 0.05f * m;
    CNode* pParent = GetParentNode();
    // The edit is added to the start percent and the sum kept on the parent: 0.9 + 0.25 = 1.15
    // becomes 1.0.
    const float fPlace = std::clamp(m_fAbsoluteStartPercent + GetCommonEditFloat(eEditPosition), 0.0f, 1.0f);

    // The card's spot on its parent and the frame there.
    EyeMatrix3 F = m_matStartFrame;
    EyeVec3 P;
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        EyeMatrix3 matCopy;
        float fPath = 0.0f, fRadius = 0.0f;
        if (!AttachToParent(fPlace, m_fAngleStartPercent + GetCommonEditFloat(eEditRotation), -1, P, F,
                            matCopy, fPath, fRadius, nullptr))
            P = m_vCardPosition;
    }
    // Up and Right must be copied after the attachment above, which may have replaced F.
    EyeMatrix3 Up = F;
    Up.RotateY(90.0f);
    EyeMatrix3 Right = F;
    Right.RotateX(90.0f);
    Right.RotateY(90.0f);
    struct SCardDial
    {
        const char* m_szName;
        int32_t m_nRecord;
        const EyeMatrix3* m_pFrame;
        float m_fDrag;
        float m_fInner, m_fOuter;
        int32_t m_nSegments;
        float m_fArc;
        int32_t m_nHandleCode;
        uint8_t m_uSecondFlag;
    };
    // Arcs are half-angles in radians: 0.436 is 25 degrees either side, 0.209 is 12. The size ring
    // starts at 2.6, outside the rotation rings' 2.45, so they don't overlap.
    const SCardDial aDials[4] = {
        {"Up rotation", eFinalUp, &Up, 500.0f, 2.0f, 2.45f, 49, 0.43633232f, -1, 0},
        {"Right rotation", eFinalRight, &Right, -500.0f, 2.0f, 2.45f, 49, 0.43633232f, -1, 0},
        {"Out rotation", eFinalOut, &F, 500.0f, 2.0f, 2.45f, 49, 0.43633232f, -1, 0},
        {"Size", eSize, &F, 100.0f, 2.6f, 3.05f, 23, 0.20943952f, 0, 1},
    };
    for (int j = 0; j < 4; ++j)
    {
        const int32_t i = k + j;
        // Running out of slots ends the whole build, so the position and rotation handles are
        // skipped too.
        if (i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", i, n);
            return;
        }
        const SCardDial& d = aDials[j];
        EyeMatrix3 matFrame = *d.m_pFrame;
        // The tilt goes on a copy because the Out and Size dials share F.
        matFrame.RotateX(45.0f);
        SManipulator r = MakeRingDial(this, d.m_szName, d.m_nRecord, P, matFrame, m, w, d.m_fInner * m,
                                      d.m_fOuter * m, -d.m_fArc, d.m_fArc, d.m_nSegments, d.m_fDrag);
        r.m_nHandleCode = d.m_nHandleCode;
        r.m_uSecondFlag = d.m_uSecondFlag;
        vList[static_cast<size_t>(i)] = r;
    }

    // The position and rotation handles at the card's start on the parent.
    EyeVec3 Q = m_vecStart;
    float fScale = 0.5f * m;
    float fLength = 1.0f;
    if (pParent != nullptr)
    {
        EyeMatrix3 matFrame, matCopy;
        float fPath = 0.0f;
        float fRadius = 0.0f;
        // On success the parent's radius replaces the card-based fallback scale.
        if (AttachToParent(fPlace, 0.0f, -1, Q, matFrame, matCopy, fPath, fRadius, nullptr))
            fScale = fRadius;
        fLength = 30.0f * pParent->GetLength();
    }
    // The rotation ring starts half a radius outside the parent: radius 0.4 gives 0.6.
    const float H = 1.5f * fScale;
    const EyeVec3 vUp = m_matStartFrame.GetRow(2);
    for (int j = 4; j < c_nManipulatorCount; ++j)
    {
        const int32_t i = k + j;
        if (i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), i);
            return;
        }
        SManipulator r;
        r.m_pOwner = this;
        r.m_vPosition = Q;
        r.m_uActive = 1;
        r.m_fHandleWidth = w;
        if (j == 4)
        {
            r.m_strName = "Position";
            r.m_nKind = 5;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_matFrame = m_matStartFrame;
            r.m_fSize = 0.25f * m;
            r.m_afDragScale[0] = fLength;
            r.m_afDragScale[1] = 500.0f;
            r.m_vLabelPoint = Q + vUp * m;
        }
        else
        {
            r.m_strName = "Rotation";
            r.m_nKind = 4;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            r.m_matFrame = m_matStartFrame;
            r.m_matFrame.RotateY(90.0f);
            r.m_fSize = m;
            r.m_afDragScale[0] = r.m_afDragScale[1] = -500.0f;
            r.m_fInnerRadius = H;
            r.m_fOuterRadius = H + 0.25f * m;
            r.m_nSegments = 90;
            // The arc runs from 135 to 225 degrees, so 90 segments take one degree each.
            r.m_fStartAngle = 2.3561945f;
            r.m_fEndAngle = 3.926991f;
            r.m_vLabelPoint = m_vecStart + vUp * m;
        }
        vList[static_cast<size_t>(i)] = r;
    }
}
