// The branch's handles in the viewport's edit tools: five arc handles on its spine (start angle twice,
// late noise, gravity, length), one for its radius and one arrow per force bound to the node, all
// placed on the LOD 0 spine so that they follow the branch when it is recomputed.

#include "generators/branch/BranchNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeForce.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"

namespace
{
// The arc limits of a handle are stored in radians, while the table and the frame rotations here
// work in degrees; only the start and end angles go through this factor, so 20 degrees becomes
// about 0.349.
constexpr float c_fHandleDegToRad = 0.017453292f;

// One table row per spine handle. FillSpineManipulators copies a row into the manipulator record,
// so a handle's look and drag response are changed here and not in the fill code.
struct SSpineHandle
{
    const char* szLabel;
    // Serves twice: it finds the property through GetHandleProperty and is stored as the record's
    // value index.
    int32_t nRecord;
    float fInner;
    float fOuter;
    // Half of the arc, in degrees: the handle runs from -fArc to +fArc, so 20 spans 40 degrees.
    // The step counts in the table are twice this figure less one, as in 39 for 20.
    float fArc;
    int32_t nSteps;
    // Degrees about X, applied after the frame shared by all five handles; this is what fans them
    // out around the spine.
    float fTurnX;
    // Goes into both drag scales. The start angle rows are negative, so their drag works in the
    // opposite sense to the other rows.
    float fDrag;
    bool bDragAcross;
    bool bAlongMiddle;
};

// The row order is the slot order for the first five. Rows 4 and 5 are alternatives for the fifth
// handle, so six rows give five handles, and a new row can't be inserted without changing the
// index choice in FillSpineManipulators.
const SSpineHandle c_aSpineHandles[6] = {
    {"Start angle", CBranchNode::eSpineStartAngle, 2.8f, 3.25f, 20.0f, 39, 120.0f, -500.0f, true, false},
    {"Start angle", CBranchNode::eSpineStartAngle, 2.8f, 3.25f, 20.0f, 39, 60.0f, -500.0f, true, false},
    {"Noise (late)", CBranchNode::eNoiseLateAmount, 3.4f, 3.625f, 6.0f, 11, 118.0f, 500.0f, true, true},
    {"Gravity", CBranchNode::eSpineGravity, 3.775f, 4.0f, 6.0f, 11, 125.0f, 500.0f, true, true},
    {"Length (absolute amount)", CBranchNode::eSpineLengthAbsolute, 2.95f, 3.7f, 5.0f, 9, 90.0f, 1.0f, false, true},
    {"Length (relative to length of parent)", CBranchNode::eSpineLengthPercentParent, 2.95f, 3.7f, 5.0f, 9, 90.0f,
     500.0f, true, true},
};

// The record at the cursor, or null with the warning when the cursor is past the list (or the slot
// holds no record).
SManipulator* HandleAt(SManipulator* const* apRecords, int32_t nCount, int32_t nCursor)
{
    if (nCursor >= 0 && nCursor < nCount && apRecords[nCursor] != nullptr)
        return apRecords[nCursor];
    EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", nCursor, nCount);
    return nullptr;
}
} // namespace

// Only reserves slots; FillManipulators writes them later. The count has to agree with
// GetManipulatorCount and with what the fill consumes: six for a spine that isn't hand drawn (five
// arcs and the radius) plus one per force. Two forces thus give 8 slots, or 2 on a hand-drawn
// branch.
void CBranchNode::AddManipulators(std::vector<void*>& vManipulators)
{
    if (m_sLod0.m_vSpine.empty())
    {
        // A negative first index makes FillManipulators return at once, so a branch without a
        // spine never writes into slots of other nodes.
        m_nFirstManipulator = -1;
        return;
    }
    // Called before the list grows, so the base class sees its size without this node's slots.
    CNode::AddManipulators(vManipulators);
    vManipulators.resize(vManipulators.size() + m_vForces.size() + (IsHandDrawn() ? 0u : 6u), nullptr);
}

size_t CBranchNode::GetManipulatorCount() const
{
    return m_sLod0.m_vSpine.empty() ? 0u : m_vForces.size() + (IsHandDrawn() ? 0u : 6u);
}

// Yields null when the node has no properties of its own or the index is outside the record list;
// the handle is then still placed, but with a null property.
EyeProperty* CBranchNode::GetHandleProperty(int32_t nRecord)
{
    return m_bHasNodeProperties && m_apNodeProperties != nullptr && nRecord >= 0 && nRecord < c_nRecordCount
               ? FindProperty(GetPropertyRecords()[static_cast<size_t>(nRecord)].m_strName)
               : nullptr;
}

// Copies only the pointers into a typed list, so the fill writes straight into the caller's
// records.
void CBranchNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    std::vector<SManipulator*> vRecords;
    vRecords.reserve(vManipulators.size());
    for (void* p : vManipulators)
        vRecords.push_back(static_cast<SManipulator*>(p));
    FillManipulators(vRecords.data(), static_cast<int32_t>(vRecords.size()));
}

void CBranchNode::FillManipulators(SManipulator* const* apRecords, int32_t nCount)
{
    const int32_t n = nCount;
    if (m_nFirstManipulator < 0 || m_nFirstManipulator >= n || m_sLod0.m_vSpine.empty())
        return;
    // The cursor starts one slot early because each fill step increments it before use. With a
    // first index of 10, the arcs take 10 to 14, the radius 15 and the forces start at 16; on a
    // hand-drawn branch the forces start at 10.
    int32_t nCursor = m_nFirstManipulator - 1;
    if (!IsHandDrawn())
    {
        // A missing slot ends the fill here, before the rebuild request is cleared at the end of
        // the function.
        if (!FillSpineManipulators(apRecords, n, nCursor) || !FillRadiusManipulator(apRecords, n, nCursor))
            return;
    }
    for (size_t i = 0; i < m_vForces.size(); ++i)
    {
        const int32_t e = nCursor + 1 + static_cast<int32_t>(i);
        if (e >= n || apRecords[e] == nullptr)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), e);
            return;
        }
        // The arrow stands one drawing size above the force and points one more up.
        const SNodeForce& rForce = m_vForces[i];
        // A binding without a force still gets its record, with size 1 and an empty name, so that
        // the slots of later forces don't shift.
        const float s = rForce.m_pForce != nullptr ? rForce.m_pForce->GetDrawSize() : 1.0f;
        EyeVec3 p;
        if (rForce.m_pForce != nullptr)
        {
            const EyeMatrix4 M = rForce.m_pForce->GetWorldMatrix();
            // Elements 12 to 14 hold the translation. A force at height 5 with draw size 2 gets
            // its arrow at 7 and its label point at 9.
            p = EyeVec3(M[12], M[13], M[14] + s);
        }
        SManipulator& r = *apRecords[e];
        r = SManipulator();
        r.m_nKind = 5;
        r.m_pOwner = this;
        r.m_vPosition = p;
        r.m_vLabelPoint = p + EyeVec3(0.0f, 0.0f, s);
        r.m_pProperty = rForce.m_pProperty;
        // Force handles aren't tied to one of the branch's value records; the property and the
        // force index identify what they edit.
        r.m_nValueIndex = -1;
        // Generator edit mode edits the generator's entry only for a force bound by default.
        r.m_nForceIndex = rForce.m_bDefaultEnabled ? static_cast<int32_t>(i) : -1;
        r.m_strName = rForce.m_pForce != nullptr ? rForce.m_pForce->GetName() : std::string();
        r.m_fHandleWidth = s * 0.25f;
        r.m_afDragScale[0] = 10.0f;
        r.m_fTipExtra = s * 0.1f;
        r.m_uActive = 1;
    }
    // Every handle is written: they match the node until its next update.
    SetManipulatorRebuild(false);
}

bool CBranchNode::FillSpineManipulators(SManipulator* const* apRecords, int32_t nCount, int32_t& rnCursor)
{
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const SSpinePoint& rSecond = GetSpinePointClamped(1, vSpine);
    EyeVec3 vPlace;
    EyeMatrix3 F, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    // Only the frame of this attachment at 0.2 is used; the handles themselves sit on the second
    // spine point. If the attachment fails, that point's own orientation takes over.
    if (!AttachChild(0.2f, 0.0f, -1, vPlace, F, matAttach, fPath, fRadius, nullptr, m_uiSeedId, m_pGenerator, false))
        F = rSecond.m_mOrientation;
    EyeVec3 z = m_matStartFrame.GetRow(2);
    // Normalizing is skipped for a zero vector, which has no direction to keep.
    if (z.Length() > 0.0f)
        z.Normalize();
    RollFrameTowardVector(z, F.GetRow(1), F.GetRow(2), F);
    F.RotateZ(180.0f);
    const bool bAbsolute = GetValueFloat(eSpineLengthAbsolute) > 0.0f;
    for (int k = 0; k < 5; ++k)
    {
        SManipulator* pRecord = HandleAt(apRecords, nCount, ++rnCursor);
        if (pRecord == nullptr)
            return false;
        // The fifth handle edits whichever length is in force: an absolute length above zero
        // selects row 4, otherwise row 5 edits the length relative to the parent.
        const SSpineHandle& h = c_aSpineHandles[k == 4 && !bAbsolute ? 5 : k];
        SManipulator& r = *pRecord;
        // Resetting first keeps values of an earlier fill out of the fields that aren't assigned
        // below.
        r = SManipulator();
        r.m_strName = h.szLabel;
        r.m_nKind = 4;
        r.m_pOwner = this;
        r.m_vPosition = rSecond.m_vPosition;
        r.m_matFrame = F;
        r.m_matFrame.RotateX(h.fTurnX);
        r.m_fHandleWidth = 1.0f;
        r.m_pProperty = GetHandleProperty(h.nRecord);
        r.m_nValueIndex = h.nRecord;
        r.m_fInnerRadius = h.fInner;
        r.m_fOuterRadius = h.fOuter;
        r.m_fStartAngle = -h.fArc * c_fHandleDegToRad;
        r.m_fEndAngle = h.fArc * c_fHandleDegToRad;
        r.m_nSegments = h.nSteps;
        r.m_afDragScale[0] = r.m_afDragScale[1] = h.fDrag;
        r.m_uDragAcross = h.bDragAcross ? 1 : 0;
        r.m_uDragAlongMiddle = h.bAlongMiddle ? 1 : 0;
        r.m_uActive = 1;
    }
    return true;
}

bool CBranchNode::FillRadiusManipulator(SManipulator* const* apRecords, int32_t nCount, int32_t& rnCursor)
{
    SManipulator* pRecord = HandleAt(apRecords, nCount, ++rnCursor);
    if (pRecord == nullptr)
        return false;
    const std::vector<SSpinePoint>& vSpine = m_sLod0.m_vSpine;
    const SSpinePoint& rSecond = GetSpinePointClamped(1, vSpine);
    EyeVec3 vPlace;
    EyeMatrix3 F, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    // Unlike the arc handles, this one takes its position from the attachment too, so the fallback
    // has to supply both frame and position.
    if (!AttachChild(0.1f, 0.0f, -1, vPlace, F, matAttach, fPath, fRadius, nullptr, m_uiSeedId, m_pGenerator, false))
    {
        F = rSecond.m_mOrientation;
        vPlace = rSecond.m_vPosition;
    }
    F.RotateZ(-90.0f);
    CNode* pParent = GetParentNode();
    // A branch directly under the start node has no parent radius to relate to, so it edits the
    // absolute radius. The same test picks the label, the half turn, the record and the drag
    // scales; a null parent counts as relative.
    const bool bTrunk = pParent != nullptr && pParent->IsStartNode();
    SManipulator& r = *pRecord;
    r = SManipulator();
    r.m_strName = bTrunk ? "Radius (absolute)" : "Radius (relative to parent)";
    r.m_nKind = 4;
    r.m_pOwner = this;
    r.m_vPosition = vPlace;
    r.m_matFrame = F;
    r.m_matFrame.RotateZ(bTrunk ? 0.0f : 180.0f);
    r.m_matFrame.RotateY(90.0f);
    r.m_fHandleWidth = 0.5f;
    r.m_fInnerRadius = 0.95f;
    r.m_fOuterRadius = 1.325f;
    r.m_fStartAngle = -10.0f * c_fHandleDegToRad;
    r.m_fEndAngle = 10.0f * c_fHandleDegToRad;
    r.m_nSegments = 19;
    const int32_t nRecord = bTrunk ? eRadiusAbsolute : eRadiusRelative;
    r.m_pProperty = GetHandleProperty(nRecord);
    r.m_nValueIndex = nRecord;
    r.m_afDragScale[0] = bTrunk ? 10.0f : 50.0f;
    r.m_afDragScale[1] = bTrunk ? 1.0f : 10.0f;
    r.m_uDragAcross = 0;
    r.m_uDragAlongMiddle = 1;
    r.m_uActive = 1;
    return true;
}
