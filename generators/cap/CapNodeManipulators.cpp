// The seven dials of a cap in node edit mode, around the end of the branch it closes.

#include "generators/cap/CapNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"
#include "model/graph/SpinePoint.h"

namespace
{
// Pi / 4 radians, so the Angle dial's arc runs from -45 to +45 degrees; the table's other arc
// limits are radians too, while its frame turns are degrees.
constexpr float c_fQuarterPi = 0.78539816f;

struct SCapDial
{
    const char* m_szName;
    // Also becomes the dial's handle code, so the two Slope rows carry the same code and act on
    // the same record.
    int32_t m_nRecord;
    // The frame turn: about Z by m_fZ - phi (degrees), then about Y by m_fY, then about Z by m_fZ2.
    float m_fZ;
    float m_fY;
    float m_fZ2;
    float m_fDrag;
    float m_fInner, m_fOuter;
    int32_t m_nSegments;
    float m_fFrom, m_fTo;
    uint8_t m_uSecondFlag;
};

// Row k fills slot m_nFirstManipulator + k, so row order is slot order. The two Slope arcs mirror
// each other about 90 degrees: 45 to 81 and 99 to 135.
const SCapDial c_aCapDials[CCapNode::c_nManipulatorCount] = {
    {"Angle", CCapNode::eAngle, 0.0f, 90.0f, 0.0f, 500.0f, 2.16f, 2.7f, 24, -c_fQuarterPi, c_fQuarterPi, 0},
    {"Slope", CCapNode::eSlope, 90.0f, 0.0f, 0.0f, -250.0f, 2.16f, 2.7f, 24, 0.7853982f, 1.4137167f, 0},
    {"Slope", CCapNode::eSlope, 90.0f, 0.0f, 0.0f, -250.0f, 2.16f, 2.7f, 24, 1.7278761f, 2.3561945f, 0},
    {"Displacement", CCapNode::eDisplacementAmount, 90.0f, 0.0f, 0.0f, 500.0f, 2.52f, 3.06f, 24, 1.4765486f,
     1.6650441f, 1},
    {"Offset", CCapNode::eOffset, 90.0f, 0.0f, 0.0f, 500.0f, 2.16f, 2.43f, 24, 1.4765486f, 1.6650441f, 1},
    {"Lip thickness", CCapNode::eLipThickness, 0.0f, 90.0f, 0.0f, -500.0f, 0.9f, 1.44f, 12, 2.9059732f,
     3.3772123f, 1},
    {"Lip height", CCapNode::eLipHeight, 90.0f, 0.0f, 90.0f, 250.0f, 0.9f, 1.44f, 24, 0.45867252f, 1.0995576f,
     1},
};
} // namespace

void CCapNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    // Appended after the base's entries, as null placeholders, one for each table row.
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CCapNode::BuildManipulators(std::vector<SManipulator>& vList, void* /*pView*/)
{
    const int32_t m = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pSkin = nullptr;
    // GetParentSpineAndSkin must run before the pointer tests because it sets pSpine. For a
    // non-branch parent it can succeed with a null spine, hence the separate check.
    if (m < 0 || GetParentNode() == nullptr || !GetParentSpineAndSkin(0, pSpine, pSkin) || pSpine == nullptr ||
        pSpine->empty())
        return;
    const SSpinePoint& E = pSpine->back();
    const float fPhi = GetValueFloat(eAngle) * 360.0f;
    // The offset is a multiple of the end radius: radius 2 and offset 0.5 move the dials 1 unit
    // along the axis, as BuildSurface does with the cap.
    const EyeVec3 vPosition =
        E.m_vPosition + E.m_mOrientation.GetRow(2) * (E.m_fRadius * GetValueFloat(eOffset));
    for (int k = 0; k < c_nManipulatorCount; ++k)
    {
        const int32_t i = m + k;
        // Dials already stored before the list runs out stay in place.
        if (i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), i);
            return;
        }
        const SCapDial& d = c_aCapDials[k];
        EyeMatrix3 matFrame = E.m_mOrientation;
        // The angle is a fraction of a turn, so 0.25 turns a row with m_fZ 90 by 90 - 90 = 0
        // degrees. This turn has to come before the Y turn, since rotations do not commute.
        matFrame.RotateZ(d.m_fZ - fPhi);
        if (d.m_fY != 0.0f)
            matFrame.RotateY(d.m_fY);
        if (d.m_fZ2 != 0.0f)
            matFrame.RotateZ(d.m_fZ2);
        SManipulator r = MakeRingDial(this, d.m_szName, d.m_nRecord, vPosition, matFrame, 1.8f, 0.027f,
                                      d.m_fInner, d.m_fOuter, d.m_fFrom, d.m_fTo, d.m_nSegments, d.m_fDrag);
        r.m_nHandleCode = d.m_nRecord;
        r.m_uSecondFlag = d.m_uSecondFlag;
        vList[static_cast<size_t>(i)] = r;
    }
}
