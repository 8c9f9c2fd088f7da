// The three handles of a (deprecated) leaf in node edit mode: the size dial at the leaf's spot on its
// parent, and the position and rotation handles at its start.

#include "generators/leaf/LeafNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

#include <algorithm>

// Reserves this leaf's part of the shared handle list. c_nManipulatorCount null slots go on the
// end, and BuildManipulators later finds them by counting from m_nFirstManipulator.
void CLeafNode::AddManipulators(std::vector<void*>& vManipulators)
{
    // A leaf without skins has nothing to hold a handle.
    if (m_vSkinSlots.empty())
    {
        // A negative index makes BuildManipulators return at its first test, so an index left from
        // an earlier call cannot write into slots of another node.
        m_nFirstManipulator = -1;
        return;
    }
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CLeafNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { BuildManipulators(vList, nullptr); });
}

void CLeafNode::BuildManipulators(std::vector<SManipulator>& vList, void* /*pView*/)
{
    const int32_t m = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    // This test covers only the size dial's slot; the loop below tests each later slot for itself.
    if (m < 0 || m >= n)
        return;
    CNode* pParent = GetParentNode();
    const EyeMatrix3& F = m_matStartFrame;

    // The leaf's spot on its parent and the frame there.
    EyeVec3 P;
    EyeMatrix3 G = F;
    if (pParent != nullptr && pParent->GetLength() > 0.0f)
    {
        // The node's edit shifts the generated position and may not leave the parent: a start of
        // 0.9 with an edit of 0.3 gives 1.2, held at 1. The angle is a plain sum without a limit.
        const float p = std::clamp(GetCommonEditFloat(eEditPosition) + m_fAbsoluteStartPercent, 0.0f, 1.0f);
        const float a = GetCommonEditFloat(eEditRotation) + m_fAngleStartPercent;
        EyeMatrix3 matCopy;
        float fPath = 0.0f, fRadius = 0.0f;
        // If the attachment fails, the dial falls back to the last computed leaf position and
        // start frame, overwriting whatever the call left in P and G.
        if (!AttachToParent(p, a, -1, P, G, matCopy, fPath, fRadius, nullptr))
        {
            P = m_vLeafPosition;
            G = F;
        }
    }
    EyeMatrix3 matSize = G;
    matSize.RotateX(90.0f);
    SManipulator rSize =
        MakeRingDial(this, "Size", eSize, P, matSize, 1.0f, 0.015f, 1.5f, 1.95f, -0.61086524f, 0.61086524f, 69,
                     500.0f);
    rSize.m_pProperty = GetNodeRow(eSize);
    rSize.m_nValueIndex = 0;
    rSize.m_uDialMode = 1;
    vList[static_cast<size_t>(m)] = rSize;

    // The drag scale of the position handle grows with the parent: a parent of length 2 gives 60.
    // Without a parent it is 1.
    const float fLength = pParent != nullptr ? 30.0f * pParent->GetLength() : 1.0f;
    for (int k = 1; k < c_nManipulatorCount; ++k)
    {
        const int32_t i = m + k;
        if (i >= n)
        {
            // Handles already written, the size dial among them, stay in the list when this stops
            // the loop.
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), i);
            return;
        }
        SManipulator r;
        r.m_pOwner = this;
        r.m_vPosition = m_vecStart;
        r.m_vLabelPoint = m_vecStart + F.GetRow(2);
        r.m_fHandleWidth = 0.015f;
        r.m_matFrame = F;
        if (k == 1)
        {
            r.m_strName = "Position";
            r.m_nKind = 5;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_fSize = 0.25f;
            r.m_afDragScale[0] = fLength;
            r.m_afDragScale[1] = 1000.0f;
            r.m_uActive = 0;
        }
        else
        {
            r.m_strName = "Rotation";
            r.m_nKind = 4;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            // Turned after the frame is copied, so the shared start frame F stays as it is.
            r.m_matFrame.RotateY(90.0f);
            r.m_fSize = 1.0f;
            r.m_afDragScale[0] = r.m_afDragScale[1] = -500.0f;
            r.m_fInnerRadius = 0.4f;
            r.m_fOuterRadius = 0.8f;
            r.m_fStartAngle = -1.0995574f;
            r.m_fEndAngle = 1.0995574f;
            r.m_nSegments = 90;
            r.m_uActive = 1;
        }
        vList[static_cast<size_t>(i)] = r;
    }
}
