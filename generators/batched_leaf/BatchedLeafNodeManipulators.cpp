// The eleven ring dials of a batched-leaf generator in node edit mode: local orientation, final
// adjustments, sensitivities, deformation and size, laid out in rings around the node's frame.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"

namespace
{
// Gives a leaf node eleven ring dials, each tied to one property record, by filling reserved slots
// in a shared manipulator list. AddManipulators widens that list with empty slots after the base
// class has added its own. PlaceManipulators passes the list and m_nFirstManipulator on with a
// callback into BuildManipulators, which turns each table row into a dial and stores it at that
// first index plus the row number.
constexpr float c_fDegreesToRadians = 0.017453292f;

struct SBatchedDial
{
    const char* m_szName;
    int32_t m_nRecord;
    int m_nFrame; // 0 A, 1 B, 2 C
    float m_fTilt;
    // With a base leaf size of 4, t is 2, so the Fold dial's 2.0 to 2.75 becomes a ring from 4 to
    // 5.5.
    float m_fInner; // in units of t
    float m_fOuter;
    float m_fHalfAngle; // degrees
    float m_fDrag;
    uint8_t m_uDialMode;
};

const SBatchedDial c_aBatchedDials[CBatchedLeafNode::c_nManipulatorCount] = {
    {"Fold", CBatchedLeafNode::eLocalFold, 1, 45.0f, 2.0f, 2.75f, 35.0f, 500.0f, 0},
    {"Face", CBatchedLeafNode::eLocalFace, 2, 45.0f, 2.0f, 2.75f, 35.0f, -500.0f, 0},
    {"Align", CBatchedLeafNode::eLocalAlign, 0, 45.0f, 2.0f, 2.75f, 35.0f, 500.0f, 0},
    {"Up rotation", CBatchedLeafNode::eFinalUp, 1, 45.0f, 2.9f, 3.125f, 25.0f, 500.0f, 0},
    {"Right rotation", CBatchedLeafNode::eFinalRight, 2, 45.0f, 2.9f, 3.125f, 25.0f, -500.0f, 0},
    {"Out rotation", CBatchedLeafNode::eFinalOut, 0, 45.0f, 2.9f, 3.125f, 25.0f, 500.0f, 0},
    {"Sky sensitivity", CBatchedLeafNode::eSensitivitySky, 2, 75.0f, 3.275f, 3.725f, 12.0f, 500.0f, 1},
    {"Parent sensitivity", CBatchedLeafNode::eSensitivityParent, 2, 55.0f, 3.275f, 3.725f, 6.0f, -500.0f, 1},
    {"Fold (deformation)", CBatchedLeafNode::eDeformFold, 1, 30.0f, 3.275f, 3.725f, 6.0f, 500.0f, 1},
    {"Size", CBatchedLeafNode::eSize, 0, 45.0f, 3.275f, 3.725f, 6.0f, 100.0f, 1},
    {"Curl", CBatchedLeafNode::eDeformCurl, 1, 45.0f, 3.5f, 3.95f, 6.0f, 500.0f, 1},
};
} // namespace

void CBatchedLeafNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + c_nManipulatorCount, nullptr);
}

void CBatchedLeafNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    PlaceBuiltManipulators(vManipulators, m_nFirstManipulator,
                           [this](std::vector<SManipulator>& vList) { BuildManipulators(vList, nullptr); });
}

void CBatchedLeafNode::BuildManipulators(std::vector<SManipulator>& vList, void* /*pView*/)
{
    const int32_t m = m_nFirstManipulator;
    const int32_t n = static_cast<int32_t>(vList.size());
    // A first slot outside the list means there is no room for the dials, so the list stays as it
    // is.
    if (m < 0 || m >= n)
        return;
    const float t = m_fBaseLeafSize / 2.0f;
    // The three ring planes: A the node frame turned -90 degrees about Y, B the node frame, C A turned
    // 90 degrees about X and then about Y.
    EyeMatrix3 A = m_matStartFrame;
    A.RotateY(-90.0f);
    EyeMatrix3 B = A;
    B.RotateY(90.0f);
    EyeMatrix3 C = A;
    C.RotateX(90.0f);
    C.RotateY(90.0f);
    const EyeMatrix3* apFrames[3] = {&A, &B, &C};
    for (int k = 0; k < c_nManipulatorCount; ++k)
    {
        const int32_t i = m + k;
        // If the list is too short, the dials that fit are kept: with m = 5 and n = 12, rows 0 to
        // 6 are stored and row 7 stops the loop.
        if (i >= n)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", i, n);
            return;
        }
        const SBatchedDial& d = c_aBatchedDials[k];
        // The tilt goes into a copy, because several dials share a frame and would otherwise add
        // up their tilts.
        EyeMatrix3 matFrame = *apFrames[d.m_nFrame];
        matFrame.RotateX(d.m_fTilt);
        const float fHalf = d.m_fHalfAngle * c_fDegreesToRadians;
        // A half angle of 35 degrees gives an arc of about -0.61 to 0.61 radians and an integer
        // argument of 69.
        SManipulator r = MakeRingDial(this, d.m_szName, d.m_nRecord, m_vecStart, matFrame, t, 0.05f * t,
                                      d.m_fInner * t, d.m_fOuter * t, -fHalf, fHalf,
                                      static_cast<int32_t>(2.0f * d.m_fHalfAngle) - 1, d.m_fDrag);
        r.m_nValueIndex = d.m_nRecord;
        r.m_uDialMode = d.m_uDialMode;
        vList[static_cast<size_t>(i)] = r;
    }
}
