// The four handles of a selected frond in node edit mode, at the tip of its (full-detail) spine: the
// roll, width, fold and curl of the frond.

#include "generators/frond/FrondNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

// Reserves empty handle slots for a frond and fills them with ring dials and a width handle placed
// around the last spine point. AddManipulators appends the null slots, and PlaceManipulators hands
// BuildFrondManipulators to the shared placement code. The slots count from m_nFirstManipulator in
// a fixed order: roll, width, fold, curl. Building stops at the first slot that does not fit.
void CFrondNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CFrondNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { BuildFrondManipulators(vList); });
}

void CFrondNode::BuildFrondManipulators(std::vector<SManipulator>& vList)
{
    const int32_t i = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    // With no valid first slot nothing is placed and no warning is printed.
    if (i < 0 || i >= n)
        return;
    // The spine kept on the node is always the full frond's (lower levels are built on it).
    EyeMatrix3 T = m_matStartFrame;
    // Without a spine both points fall back on the frond's start, so the handles still have a
    // place.
    EyeVec3 vPlus = m_vecStart;
    EyeVec3 vMinus = m_vecStart;
    if (!m_vSpinePoints.empty())
    {
        T = m_vSpinePoints.back().m_mOrientation;
        // Row 2 is the spine's direction, so the two points lie 0.75 beyond the tip and 0.75
        // before it.
        vPlus = m_vSpinePoints.back().m_vPosition + T.GetRow(2) * 0.75f;
        vMinus = m_vSpinePoints.back().m_vPosition - T.GetRow(2) * 0.75f;
    }
    // The dials grow with the frond: a maximum width of 2 gives r = 0.6 and a roll ring from 0.6
    // to 1.1625.
    const float r = 0.3f * m_fMaxWidth;
    // Half the sweep of the dials in radians: 75 degrees for roll, 35 for fold and curl.
    constexpr float c_f75 = 1.3089969f;
    constexpr float c_f35 = 0.61086524f;

    EyeMatrix3 matRoll = T;
    matRoll.RotateZ(90.0f);
    matRoll.RotateX(180.0f);
    matRoll.RotateY(90.0f);
    SManipulator sRoll = MakeRingDial(this, "Roll", eRoll, vPlus, matRoll, 0.75f, 0.0375f, r, r + 0.5625f,
                                      -c_f75, c_f75, 149, 500.0f);
    sRoll.m_nValueIndex = eRoll;
    vList[static_cast<size_t>(i)] = sRoll;

    if (i + 1 >= n)
    {
        EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                  GetName().c_str(), i + 1);
        return;
    }
    SManipulator sWidth;
    sWidth.m_strName = "Width scale";
    sWidth.m_pOwner = this;
    sWidth.m_nKind = 5;
    sWidth.m_pProperty = FindNodeRecordRow(this, eScaleWidth);
    sWidth.m_nValueIndex = eScaleWidth;
    sWidth.m_matFrame = m_matStartFrame;
    sWidth.m_vPosition = vPlus - T.GetRow(1) * 0.75f;
    sWidth.m_vLabelPoint = vPlus + T.GetRow(1) * 0.75f;
    sWidth.m_fSize = 0.375f;
    sWidth.m_fHandleWidth = 0.0375f;
    CNode* pParent = GetParentNode();
    // A drag is scaled by the parent's length, or by 1 where there is no parent to measure.
    sWidth.m_afDragScale[0] = pParent != nullptr ? 30.0f * pParent->GetLength() : 1.0f;
    sWidth.m_afDragScale[1] = -500.0f;
    sWidth.m_uActive = 1;
    vList[static_cast<size_t>(i + 1)] = sWidth;

    EyeMatrix3 matBend = T;
    matBend.RotateY(90.0f);
    const struct
    {
        const char* szName;
        int32_t nRecord;
        float fInner;
    } aBends[2] = {{"Fold", eFold, r}, {"Curl", eCurl, r + 0.9f}};
    // The curl ring starts 0.9 outside the fold ring, which is 0.5625 wide, so a gap of 0.3375
    // keeps the two apart around their shared centre.
    for (int k = 0; k < 2; ++k)
    {
        const int32_t j = i + 2 + k;
        if (j >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", j,
                      n);
            return;
        }
        SManipulator sBend =
            MakeRingDial(this, aBends[k].szName, aBends[k].nRecord, vMinus, matBend, 0.75f, 0.0375f,
                         aBends[k].fInner, aBends[k].fInner + 0.5625f, -c_f35, c_f35, 69, 500.0f);
        sBend.m_nValueIndex = aBends[k].nRecord;
        vList[static_cast<size_t>(j)] = sBend;
    }
    // Reached just when the four handles are placed; the early returns leave the rebuild mark as
    // it was.
    SetManipulatorRebuild(false);
}
