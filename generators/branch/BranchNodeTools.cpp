// The bend and twist tool of a branch: each drag adds one bend (or twist) record to the node's
// freehand data, later steps of the same drag update it, and every compute replays the bends in
// effect onto the freshly built spine. A bend stores its drag in the frame of its pivot segment, so it
// keeps its shape when the branch is rebuilt with other settings.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "eye/PolylineFit.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
// The spine index of a fraction of N points.
int32_t BendIndex(int32_t N, float f)
{
    return EyeTruncToInt(std::floor(static_cast<float>(N - 1) * f + 0.5f));
}

// The rotation turning (0, 0, 1) into d, rolled about d so that its first axis lines up with vFirst.
EyeMatrix3 BendSegmentFrame(const EyeVec3& d, const EyeVec3& vFirst)
{
    EyeMatrix3 M;
    RotateByVectorToVector(d, EyeVec3(0.0f, 0.0f, 1.0f), M);
    RollFrameTowardVector(vFirst, M.GetRow(0), d, M);
    return M;
}

EyeVec3 BendUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

// Lays the points of vIn out again at equal arc-length steps along their polyline, as many as there
// were: point j at j / (n - 1) of the measured length, the input point there or the blend of its two
// neighbours (frames, radii, wind blocks and all, for the wind mode). Answers the measured length; with
// fewer than two points or no length, 0 and vOut untouched.
float RespaceSpineEvenly(const std::vector<SSpinePoint>& vIn, std::vector<SSpinePoint>& vOut, float fLength,
                         int nWindMode)
{
    const size_t n = vIn.size();
    if (n < 2 || !(fLength > 0.0f))
        return 0.0f;
    std::vector<float> vAt(n, 0.0f);
    for (size_t i = 1; i < n; ++i)
        vAt[i] = vAt[i - 1] + (vIn[i].m_vPosition - vIn[i - 1].m_vPosition).Length();
    const float fMeasured = vAt.back();
    if (!(fMeasured > 0.0f))
        return 0.0f;
    std::vector<SSpinePoint> vEven(n);
    size_t k = 0;
    for (size_t j = 0; j < n; ++j)
    {
        const float d = fMeasured * static_cast<float>(j) / static_cast<float>(n - 1);
        while (k + 2 < n && vAt[k + 1] < d)
            ++k;
        const float fSpan = vAt[k + 1] - vAt[k];
        const float t = fSpan > 0.0f ? std::clamp((d - vAt[k]) / fSpan, 0.0f, 1.0f) : 0.0f;
        if (t <= 0.0f)
            vEven[j] = vIn[k];
        else if (t >= 1.0f)
            vEven[j] = vIn[k + 1];
        else
            SSpinePoint::Interpolate(vEven[j], vIn[k], vIn[k + 1], t, nWindMode);
    }
    vOut.swap(vEven);
    return fMeasured;
}
// Opens the node's bend list for a drag step at spine index h of N points. A new drag whose pivot lies at
// or past the last spine point records nothing and keeps the bends beyond the current index for redoing
// (null); otherwise a new drag records one "Bend" undo step, and the bends beyond the current index go.
std::vector<SBend>* OpenBendList(CBranchNode& rNode, bool bNew, int32_t N, int32_t h)
{
    if (bNew && (N < 2 || h >= N - 1))
        return nullptr;
    if (bNew && g_pSysApp != nullptr)
        g_pSysApp->AddUndo(&rNode, "Bend", false);
    if (rNode.m_pFreeHand == nullptr)
        rNode.m_pFreeHand = new SFreeHandData();
    std::vector<SBend>& vBends = rNode.m_pFreeHand->m_vBends;
    const size_t uiKept = static_cast<size_t>(std::max(rNode.m_pFreeHand->m_nCurrentBendIndex, 0));
    if (uiKept < vBends.size())
        vBends.resize(uiKept);
    return &vBends;
}
} // namespace

void CBranchNode::ApplyBendAt(float fPivot, float fGrab, const EyeVec3& vGrabPoint, const EyeVec3& vBendPoint,
                              bool bNewDrag, float fCurvature, bool bStretch)
{
    const int32_t N = static_cast<int32_t>(m_vSpine.size());
    const std::vector<SBend>* pBends = m_pFreeHand != nullptr ? &m_pFreeHand->m_vBends : nullptr;
    bool bNew = bNewDrag || pBends == nullptr || pBends->empty();
    if (!bNew)
    {
        const SBend& rLast = pBends->back();
        bNew = rLast.m_fPivot != fPivot || rLast.m_fGrab != fGrab || rLast.m_fCurvature != fCurvature ||
               !(rLast.m_vecGrabAtBend == vGrabPoint) || rLast.m_bShift != bStretch ||
               !(rLast.m_vecStartPos == m_vecStart);
    }
    const int32_t h = BendIndex(N, fPivot);
    std::vector<SBend>* pList = OpenBendList(*this, bNew, N, h);
    if (pList == nullptr)
        return;
    std::vector<SBend>& vBends = *pList;
    if (bNew)
    {
        SBend sBend;
        sBend.m_fPivot = fPivot;
        sBend.m_fGrab = fGrab;
        sBend.m_fCurvature = fCurvature;
        sBend.m_vecGrabAtBend = vGrabPoint;
        sBend.m_bShift = bStretch;
        sBend.m_matStartWhenApplied = m_matStartFrame;
        sBend.m_matInverseWhenApplied = m_matStartFrame.GetInverse();
        sBend.m_vecStartPos = m_vecStart;
        const EyeVec3 d = BendUnit(m_vSpine[static_cast<size_t>(h) + 1].m_vPosition -
                                   m_vSpine[static_cast<size_t>(h)].m_vPosition);
        const EyeMatrix3 M = BendSegmentFrame(d, m_matStartFrame.GetRow(0));
        sBend.m_matPivotWhenApplied = M;
        sBend.m_matPivotInverseWhenApplied = M.GetInverse();
        sBend.m_vecPivotPosWhenApplied = m_vSpine[static_cast<size_t>(h)].m_vPosition;
        vBends.push_back(sBend);
    }
    if (vBends.empty())
        return;
    m_pFreeHand->m_nCurrentBendIndex = static_cast<int32_t>(vBends.size());
    vBends.back().m_vecBendPos = vBendPoint;
    Invalidate();
}

void CBranchNode::ApplyBendSpan(float fPivot, float fGrab, float fTwist, bool bNewDrag, float fCurvature)
{
    const int32_t N = static_cast<int32_t>(m_vSpine.size());
    const std::vector<SBend>* pBends = m_pFreeHand != nullptr ? &m_pFreeHand->m_vBends : nullptr;
    bool bNew = bNewDrag || pBends == nullptr || pBends->empty();
    if (!bNew)
    {
        const SBend& rLast = pBends->back();
        bNew = rLast.m_fPivot != fPivot || rLast.m_fGrab != fGrab || rLast.m_fCurvature != fCurvature;
    }
    const int32_t h = BendIndex(N, fPivot);
    std::vector<SBend>* pList = OpenBendList(*this, bNew, N, h);
    if (pList == nullptr)
        return;
    std::vector<SBend>& vBends = *pList;
    if (bNew)
    {
        SBend sBend;
        sBend.m_fPivot = fPivot;
        sBend.m_fGrab = fGrab;
        sBend.m_fCurvature = fCurvature;
        sBend.m_fTwist = fTwist;
        sBend.m_bTwist = true;
        vBends.push_back(sBend);
    }
    if (vBends.empty())
        return;
    m_pFreeHand->m_nCurrentBendIndex = static_cast<int32_t>(vBends.size());
    vBends.back().m_fTwist = fTwist;
    Invalidate();
}

bool CBranchNode::SupportsBends()
{
    return true;
}

void CBranchNode::CollectSpineRange(float fStart, float fEnd, std::vector<EyeVec3>& vPoints)
{
    const int32_t N = static_cast<int32_t>(m_vSpine.size());
    if (N == 0)
        return;
    const int32_t nLast = BendIndex(N, fEnd);
    for (int32_t i = BendIndex(N, fStart); nLast - 1 >= i && i < N - 1; ++i)
    {
        vPoints.push_back(m_vSpine[static_cast<size_t>(i)].m_vPosition);
        vPoints.push_back(m_vSpine[static_cast<size_t>(i) + 1].m_vPosition);
    }
}

void CBranchNode::ApplyBends()
{
    m_vBendSamples.clear();
    if (m_pFreeHand == nullptr || m_pFreeHand->m_vBends.empty() || m_vSpine.size() < 2)
        return;
    // The spine before the bends, resampled as the level-of-detail 0 spine is (kept for the kinks of
    // "Before bend edits"). A spine that would need too many segments is not bent at all.
    {
        SBranchLodData sSamples;
        SampleSpine(sSamples, 0.0f);
        if (!m_bValidPosition)
            return;
        m_vBendSamples = std::move(sSamples.m_vSpine);
    }
    const std::vector<SBend>& vBends = m_pFreeHand->m_vBends;
    const size_t nApplied =
        std::min(static_cast<size_t>(std::max(m_pFreeHand->m_nCurrentBendIndex, 0)), vBends.size());
    for (size_t k = 0; k < nApplied; ++k)
    {
        const SBend& rBend = vBends[k];
        const int32_t N = static_cast<int32_t>(m_vSpine.size());
        const int32_t E = N - 1;
        const int32_t m = BendIndex(N, rBend.m_fPivot);
        int32_t g = EyeTruncToInt(std::floor(static_cast<float>(E) * rBend.m_fGrab + 0.5f));
        if (g == m)
            g = m + 1;
        const int32_t nStop = std::min(E, g);
        if (m < 0 || m >= nStop)
            continue;
        const float s = static_cast<float>(nStop - m);
        const float p = 9.0f * rBend.m_fCurvature + 1.0f;
        auto W = [&](int32_t i) { return std::pow(static_cast<float>(i - m) / s, p); };
        auto Position = [this](int32_t i) -> EyeVec3&
        { return m_vSpine[static_cast<size_t>(i)].m_vPosition; };
        auto Frame = [this](int32_t i) -> EyeMatrix3&
        { return m_vSpine[static_cast<size_t>(i)].m_mOrientation; };

        if (rBend.m_bTwist)
        {
            for (int32_t i = m; i < N; ++i)
                Frame(i).RotateZ(std::min(1.0f, W(i)) * rBend.m_fTwist);
            continue;
        }

        std::vector<float> vLengths(static_cast<size_t>(nStop - m + 1), 0.0f);
        for (int32_t i = m; i <= nStop; ++i)
            vLengths[static_cast<size_t>(i - m)] = i > 0 ? (Position(i) - Position(i - 1)).Length() : 0.0f;
        const EyeVec3 b = BendUnit(Position(nStop) - Position(nStop - 1));
        const EyeVec3 vOld = Position(nStop);

        const EyeMatrix3 F =
            BendSegmentFrame(BendUnit(Position(m + 1) - Position(m)), m_matStartFrame.GetRow(0));
        const EyeVec3 vDrag = rBend.m_vecBendPos - rBend.m_vecGrabAtBend;
        const EyeVec3 D = F.TransformVector(rBend.m_matPivotInverseWhenApplied.TransformVector(vDrag));
        for (int32_t i = m + 1; i <= nStop; ++i)
            Position(i) = Position(i) + D * W(i);
        if (!rBend.m_bShift)
        {
            // Each moved segment keeps its length along its new direction.
            std::vector<EyeVec3> vDirections;
            for (int32_t i = m + 1; i <= nStop; ++i)
                vDirections.push_back(BendUnit(Position(i) - Position(i - 1)));
            for (int32_t i = m + 1; i <= nStop; ++i)
                Position(i) = Position(i - 1) + vDirections[static_cast<size_t>(i - m - 1)] *
                                                    vLengths[static_cast<size_t>(i - m)];
        }
        // The rest of the spine follows rigidly.
        const EyeVec3 v = BendUnit(Position(nStop) - Position(nStop - 1));
        EyeMatrix3 R;
        RotateByVectorToVector(v, b, R);
        for (int32_t i = nStop + 1; i < N; ++i)
            Position(i) = R.TransformVector(Position(i) - vOld) + Position(nStop);

        for (int32_t i = m + 1; i < N - 1; ++i)
            Frame(i) = BendSegmentFrame(BendUnit(Position(i) - Position(i - 1)), Frame(i - 1).GetRow(0));
        Frame(N - 1) = Frame(N - 2);
        if (rBend.m_bShift)
        {
            // A stretch changes the length: the whole points (frames, radii, wind) are spaced evenly
            // along the new spine.
            std::vector<SSpinePoint> vEven;
            const float fLength =
                RespaceSpineEvenly(m_vSpine, vEven, m_fSpineLength, CTreeModel::GetWindMode(GetTreeModel()));
            if (fLength > 0.0f)
            {
                m_vSpine.swap(vEven);
                m_fSpineLength = fLength;
                m_fSpineLength2 = fLength;
            }
        }
    }
}
