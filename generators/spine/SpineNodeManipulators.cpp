// The spine node's handles in node edit mode: two start-angle arcs, a roll arc, a length arc, the position
// arrow, the rotation arc and one arrow per force bound to the node.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <string>

namespace
{
// Puts a spine node's edit handles into a list of manipulator records and keeps the control points
// of a drawn spine in step with the node. AddManipulators reserves a run of null slots, which must
// hold records before PlaceManipulators passes the list to FillManipulators; that method writes
// the run from m_nFirstManipulator on and clears the rebuild flag only when it reaches the end.
// For drawn spines, RebuildControlPoints drops the point objects, RefreshControlPoints makes and
// lists them again, and FollowControlPoints moves them. The model holds plain pointers to these
// objects, so they are unlisted before they are destroyed.
constexpr float c_fSpineDegToRad = 0.017453292f;

// One arc of the table of handles: label, record, tilt of the base frame, ring, arc and drag.
struct SSpineArc
{
    const char* m_szLabel;
    int32_t m_nRecord;
    // 'x' tilts the frame about its x axis; any other letter tilts it about y.
    char m_cAxis;
    float m_fTurn;
    float m_fInner;
    float m_fOuter;
    int32_t m_nSegments;
    // Half the arc in degrees, laid out evenly on both sides of zero: 20 gives an arc from about
    // -0.349 to 0.349 radians.
    float m_fHalfArc;
    float m_fDrag;
    uint8_t m_uFlag;
};
} // namespace

// A node whose first level has no points in its first part gets no slots, and the index -1 makes
// FillManipulators return at once. That also protects the fallback there, which reads those points
// without testing them again.
void CSpineNode::AddManipulators(std::vector<void*>& vManipulators)
{
    if (m_vLods.empty() || m_vLods.front() == nullptr || m_vLods.front()->m_apParts[0] == nullptr ||
        m_vLods.front()->m_apParts[0]->m_vPoints.empty())
    {
        m_nFirstManipulator = -1;
        return;
    }
    CNode::AddManipulators(vManipulators);
    // Six fixed handles come first, then one per force. With two forces the node gets eight slots,
    // and the forces sit at offsets 6 and 7. FillManipulators counts on this same order.
    vManipulators.resize(vManipulators.size() + m_vForces.size() + 6, nullptr);
}

void CSpineNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    // The records follow the node only after it changed (or added them): otherwise they are current.
    if (!NeedsManipulatorRebuild())
        return;
    // The whole list is copied, not just this node's run, because m_nFirstManipulator is an index
    // into the full list. Each entry must be null or point to an SManipulator, since the cast is
    // unchecked.
    std::vector<SManipulator*> vRecords;
    vRecords.reserve(vManipulators.size());
    for (void* p : vManipulators)
        vRecords.push_back(static_cast<SManipulator*>(p));
    FillManipulators(vRecords.data(), static_cast<int32_t>(vRecords.size()));
}

// Goes from a record number to the node's own property through the record's m_nNodePropertyIndex.
// A negative or too large index at either step gives null, so a handle may end up with no property
// to edit.
EyeProperty* CSpineNode::GetNodeRow(int32_t nRecord)
{
    const TPropertyRecords& vRecords = GetPropertyRecords();
    if (!m_bHasNodeProperties || nRecord < 0 || static_cast<size_t>(nRecord) >= vRecords.size())
        return nullptr;
    const int32_t nIndex = vRecords[static_cast<size_t>(nRecord)].m_nNodePropertyIndex;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= GetPropertyCount())
        return nullptr;
    return GetProperty(static_cast<size_t>(nIndex));
}

// Returns false as soon as a slot is missing or null. Records written up to then stay written, but
// the rebuild flag stays set, so the next PlaceManipulators call tries again.
bool CSpineNode::FillManipulators(SManipulator* const* apRecords, int32_t nCount)
{
    const int32_t m = m_nFirstManipulator;
    if (m < 0 || m >= nCount || m_vLods.empty() || m_vLods.front() == nullptr)
        return false;

    // Base frame: the node's own place at a fifth of its length, its second axis rolled toward the
    // placement's up direction, then turned half around.
    EyeVec3 A;
    EyeMatrix3 F;
    EyeMatrix3 mScratch;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    if (!AttachChild(0.2f, 0.0f, -1, A, F, mScratch, fPath, fRadius, nullptr, static_cast<uint32_t>(-1), nullptr,
                     false))
    {
        const std::vector<SSpinePoint>& vPoints = m_vLods.front()->m_apParts[0]->m_vPoints;
        // When no attachment place is found, the second spine point supplies the frame and
        // position, or the only point if there is just one.
        const SSpinePoint& rPoint = vPoints[vPoints.size() > 1 ? 1 : 0];
        F = rPoint.m_mOrientation;
        A = rPoint.m_vPosition;
    }
    RollFrameTowardVector(m_matStartFrame.GetRow(2).Normalized(), F.GetRow(1), F.GetRow(2), F);
    F.RotateZ(180.0f);

    // The length handle edits a different record for each style: choice 0 uses eSpineLength with a
    // drag scale of 100, any other choice uses eSpineLengthPercent with 500.
    const bool bAbsolute = GetValueChoice(eSpineLengthStyle) == 0;
    const SSpineArc aArcs[4] = {
        {"Start angle", eSpineStartAngle, 'x', 120.0f, 2.8f, 3.25f, 39, 20.0f, 500.0f, 0},
        {"Start angle", eSpineStartAngle, 'x', 60.0f, 2.8f, 3.25f, 39, 20.0f, 500.0f, 0},
        {"Roll", eSpineRoll, 'y', 90.0f, 1.82f, 2.27f, 79, 40.0f, -500.0f, 0},
        {bAbsolute ? "Length (absolute)" : "Length (relative)", bAbsolute ? eSpineLength : eSpineLengthPercent, 'x',
         90.0f, 2.95f, 3.7f, 9, 5.0f, bAbsolute ? 100.0f : 500.0f, 1},
    };
    // Tests one slot before it is written and logs a warning if it can't be used. The index can't
    // be negative here, because m was checked above and only grows; bEarly merely picks which
    // warning text is printed.
    auto Fits = [&](int32_t i, bool bEarly)
    {
        if (i < nCount && apRecords[i] != nullptr)
            return true;
        if (bEarly)
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", i, nCount);
        else
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), i);
        return false;
    };
    for (int k = 0; k < 4; ++k)
    {
        const int32_t i = m + k;
        if (!Fits(i, true))
            return false;
        const SSpineArc& rArc = aArcs[k];
        SManipulator& r = *apRecords[i];
        // The record is reset first, so that nothing from an earlier fill survives in fields this
        // loop doesn't set.
        r = SManipulator();
        r.m_strName = rArc.m_szLabel;
        r.m_pOwner = this;
        r.m_nKind = 4;
        r.m_pProperty = GetNodeRow(rArc.m_nRecord);
        r.m_nValueIndex = rArc.m_nRecord;
        // The roll arc (k == 2) sits at the node's start, moved by the base frame's third axis.
        // The other three arcs sit at the place found a fifth along the spine.
        r.m_vPosition = k == 2 ? m_vecStart + F.GetRow(2) : A;
        r.m_matFrame = F;
        // The two start-angle arcs are tilted 120 and 60 degrees, which puts them 30 degrees to
        // either side of the length arc at 90.
        if (rArc.m_cAxis == 'x')
            r.m_matFrame.RotateX(rArc.m_fTurn);
        else
            r.m_matFrame.RotateY(rArc.m_fTurn);
        r.m_fSize = 1.0f;
        r.m_fHandleWidth = 0.015f;
        r.m_afDragScale[0] = r.m_afDragScale[1] = rArc.m_fDrag;
        r.m_uActive = 1;
        r.m_uDialMode = rArc.m_uFlag;
        r.m_fInnerRadius = rArc.m_fInner;
        r.m_fOuterRadius = rArc.m_fOuter;
        r.m_nSegments = rArc.m_nSegments;
        r.m_fStartAngle = -rArc.m_fHalfArc * c_fSpineDegToRad;
        r.m_fEndAngle = rArc.m_fHalfArc * c_fSpineDegToRad;
    }

    CNode* pParent = GetParentNode();
    // Both handles share one label point, a step along the start frame's third axis from the
    // node's start.
    const EyeVec3 vTarget = m_vecStart + m_matStartFrame.GetRow(2);
    for (int k = 4; k < 6; ++k)
    {
        const int32_t i = m + k;
        if (!Fits(i, false))
            return false;
        SManipulator& r = *apRecords[i];
        r = SManipulator();
        r.m_pOwner = this;
        r.m_vPosition = m_vecStart;
        r.m_vLabelPoint = vTarget;
        // These two handles belong to no property record, so the index is -1 and the property is
        // taken straight from the node's property array.
        r.m_nValueIndex = -1;
        r.m_fHandleWidth = 0.015f;
        if (k == 4)
        {
            r.m_strName = "Position";
            r.m_nKind = 5;
            r.m_matFrame = m_matStartFrame;
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropPosition] : nullptr;
            r.m_fSize = 0.25f;
            // Drag scale follows the parent's length, so a parent of length 10 gives 300. Without
            // a parent it is 1.
            r.m_afDragScale[0] = pParent != nullptr ? pParent->GetLength() * 30.0f : 1.0f;
            r.m_afDragScale[1] = 1000.0f;
        }
        else
        {
            r.m_strName = "Rotation";
            r.m_nKind = 4;
            r.m_matFrame = m_matStartFrame;
            r.m_matFrame.RotateY(90.0f);
            r.m_pProperty = m_apNodeProperties != nullptr ? m_apNodeProperties[ePropRotation] : nullptr;
            r.m_fSize = 1.0f;
            r.m_uActive = 1;
            r.m_afDragScale[0] = r.m_afDragScale[1] = -500.0f;
            r.m_fInnerRadius = 0.4f;
            r.m_fOuterRadius = 0.8f;
            r.m_nSegments = 90;
            // The ring covers 126 degrees in 90 segments, or 1.4 degrees per segment.
            r.m_fStartAngle = -63.0f * c_fSpineDegToRad;
            r.m_fEndAngle = 63.0f * c_fSpineDegToRad;
        }
    }

    // One arrow above each bound force.
    for (size_t k = 0; k < m_vForces.size(); ++k)
    {
        const int32_t i = m + 6 + static_cast<int32_t>(k);
        if (!Fits(i, false))
            return false;
        const SNodeForce& rBinding = m_vForces[k];
        SManipulator& r = *apRecords[i];
        r.m_pOwner = this;
        r.m_nKind = 5;
        r.m_matFrame = EyeMatrix3();
        // The force's position in m_vForces is stored only for a binding that is enabled by
        // default; otherwise the index is -1.
        r.m_nValueIndex = rBinding.m_bDefaultEnabled ? static_cast<int32_t>(k) : -1;
        r.m_pProperty = rBinding.m_pProperty;
        if (rBinding.m_pForce != nullptr)
        {
            // All measures of the arrow follow the force's x scale. A scale of 4 puts the arrow 4
            // above the force and its label 8 above, with size 1 and handle width 0.4.
            const float Z = rBinding.m_pForce->GetScale().x;
            r.m_vPosition = rBinding.m_pForce->GetTranslation() + EyeVec3(0.0f, 0.0f, Z);
            r.m_vLabelPoint = r.m_vPosition + EyeVec3(0.0f, 0.0f, Z);
            r.m_fSize = Z * 0.25f;
            r.m_fHandleWidth = Z * 0.1f;
            r.m_strName = rBinding.m_pForce->GetName();
        }
        r.m_afDragScale[0] = 10.0f;
    }
    // Every record is written: the handles match the node until its next update.
    SetManipulatorRebuild(false);
    return true;
}

// ---- Control points of a drawn spine ------------------------------------------------------------------

namespace
{
// The placement of one control point: the drawing, the curve point and the unedited position.
struct SSpineControlPlace
{
    EyeVec3 m_vDrawn;
    EyeVec3 m_vCurve;
    EyeVec3 m_vReference;
};

// Takes the node's objects out of the model's list before they are deleted, so that the list never
// holds a point that is gone.
void UnlistControlPoints(CTreeModel* pModel, const std::vector<std::unique_ptr<CControlPoint>>& vObjects)
{
    if (pModel == nullptr)
        return;
    std::vector<CControlPoint*>& vListed = pModel->m_vControlPoints;
    // Objects are matched by address, and the points that remain keep their order in the model's
    // list.
    vListed.erase(std::remove_if(vListed.begin(), vListed.end(),
                                 [&vObjects](const CControlPoint* p)
                                 {
                                     return std::any_of(vObjects.begin(), vObjects.end(),
                                                        [p](const std::unique_ptr<CControlPoint>& q)
                                                        { return q.get() == p; });
                                 }),
                  vListed.end());
}
} // namespace

// Only throws the objects away. The next RefreshControlPoints finds a count that no longer matches
// the curve and builds the full set anew.
void CSpineNode::RebuildControlPoints()
{
    if (m_pHandDrawnCurve == nullptr)
        return;
    std::vector<std::unique_ptr<CControlPoint>>& vObjects = m_pHandDrawnCurve->m_vControlPointObjects;
    UnlistControlPoints(GetTreeModel(), vObjects);
    // Has to be read before the clear below, after which the list would be empty in every case and
    // the count always 0.
    m_pHandDrawnCurve->m_uiRefreshCount = vObjects.empty() ? 0u : 1u;
    vObjects.clear();
}

// Objects are reused while their number equals the curve's number of control points; then they are
// only moved. A different number replaces them all and links and lists the new ones.
void CSpineNode::RefreshControlPoints()
{
    if (m_pHandDrawnCurve == nullptr || m_pHandDrawn == nullptr || m_bDeleted)
        return;
    SHandDrawnCurve& rCurve = *m_pHandDrawnCurve;
    SHandDrawnData& rData = *m_pHandDrawn;
    rCurve.m_uiRefreshCount = 0;
    const size_t n = rCurve.m_vControlPoints.size();
    const bool bCreate = rCurve.m_vControlPointObjects.size() != n;
    if (bCreate)
    {
        // Objects of another chain length are replaced as a whole: the model forgets the old ones first.
        UnlistControlPoints(GetTreeModel(), rCurve.m_vControlPointObjects);
        rCurve.m_vControlPointObjects.clear();
        rCurve.m_vControlPointObjects.resize(n);
        rData.m_vControlPointOffsets.resize(n);
    }
    // Styles already chosen are kept when the count changes; added points get style 0.
    if (rData.m_vControlPointStyles.size() != n)
        rData.m_vControlPointStyles.resize(n, 0);
    // Must run before the chain is gathered, because the slots resized above are still null and
    // this call creates the objects in them.
    FollowControlPoints();
    if (!bCreate)
        return;
    std::vector<CControlPoint*> vChain;
    vChain.reserve(n);
    for (std::unique_ptr<CControlPoint>& rObject : rCurve.m_vControlPointObjects)
        vChain.push_back(rObject.get());
    CControlPoint::LinkChain(vChain);
    // Reached only for newly made objects, so a point that is merely moved isn't added to the
    // model a second time.
    if (CTreeModel* pModel = GetTreeModel())
        for (CControlPoint* p : vChain)
            pModel->AddControlPoint(p);
}

// Does nothing while the object count differs from the curve's, so it can't index past the
// objects; RefreshControlPoints brings the counts together first.
void CSpineNode::FollowControlPoints()
{
    if (m_pHandDrawnCurve == nullptr || m_pHandDrawn == nullptr)
        return;
    SHandDrawnCurve& rCurve = *m_pHandDrawnCurve;
    const SHandDrawnData& rData = *m_pHandDrawn;
    const size_t n = rCurve.m_vControlPoints.size();
    if (rCurve.m_vControlPointObjects.size() != n)
        return;

    // The drawing in model space: start frame then placement frame, scaled as the node grew since the
    // stroke, from the node's start.
    const EyeMatrix3 T = m_matStartFrame.Multiply(GetHandDrawnFrame());
    // A node of size 3 whose stroke was drawn at size 2 gives K = 1.5. A stored start size of zero
    // leaves the plain size scalar and avoids a division by zero.
    float K = GetSizeScalar();
    if (rData.m_fStartSizeScalar != 0.0f)
        K /= rData.m_fStartSizeScalar;
    // The sink lowers the drawn spine along its second point's growth axis; the handles stay on the
    // curve as drawn, so they are drawn that far back.
    EyeVec3 O;
    if (!m_vLods.empty() && m_vLods.front() != nullptr && m_vLods.front()->m_apParts[0] != nullptr &&
        m_vLods.front()->m_apParts[0]->m_vPoints.size() >= 2)
        O = m_vLods.front()->m_apParts[0]->m_vPoints[1].m_mOrientation.GetRow(2) * GetEffectiveSink();

    for (size_t i = 0; i < n; ++i)
    {
        std::unique_ptr<CControlPoint>& rObject = rCurve.m_vControlPointObjects[i];
        if (rObject == nullptr)
            rObject = std::make_unique<CControlPoint>();
        CControlPoint& rPoint = *rObject;
        SSpineControlPlace sPlace;
        // The transformed points may be fewer than the curve's points; the surplus falls back to a
        // default vector instead of reading past the end.
        sPlace.m_vDrawn = i < rData.m_vTransformedControlPoints.size() ? rData.m_vTransformedControlPoints[i] : EyeVec3();
        sPlace.m_vCurve = rCurve.m_vControlPoints[i];
        // If T changes nothing, a drawn point (0, 0, 2) with K = 1.5 and a start at (1, 0, 0)
        // lands at (1, 0, 3).
        sPlace.m_vReference = T.TransformVector(sPlace.m_vDrawn) * K + m_vecStart;
        rPoint.m_pOwnerNode = this;
        rPoint.m_nIndex = static_cast<int32_t>(i);
        rPoint.m_strName = "cp." + std::to_string(i);
        rPoint.Place(sPlace.m_vDrawn, sPlace.m_vCurve, sPlace.m_vReference);
        rPoint.SetStyle(i < rData.m_vControlPointStyles.size() ? rData.m_vControlPointStyles[i] : 0);
        rPoint.SetBasis(rCurve.m_mDrawFrame, rData.m_matStart);
        rPoint.m_vDrawOffset = O * -1.0f;
    }
}
