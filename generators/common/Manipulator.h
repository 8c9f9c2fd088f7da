#pragma once
// One manipulator of a node in node edit mode: a ring dial (kind 4) or a position handle (kind 5)
// bound to one of the node's node-level properties. The node writes its records into the viewport's
// list from its first manipulator index on; the viewport draws them and turns drags into value
// changes of the bound property.

#include "eye/EyeMath.h"
#include "model/graph/NodeValue.h"

#include <cstdint>
#include <string>
#include <vector>

class CNode;
class EyeProperty;

struct SManipulator
{
    std::string m_strName;
    CNode* m_pOwner = nullptr;
    // 4 ring dial or rotation handle, 5 position handle.
    int32_t m_nKind = 0;
    EyeVec3 m_vPosition;
    EyeMatrix3 m_matFrame;
    EyeProperty* m_pProperty = nullptr;
    // The node value the dial edits, -1 none.
    int32_t m_nValueIndex = -1;
    float m_fSize = 1.0f;
    float m_fHandleWidth = 0.0f;
    // Value change per unit of drag (a scene unit, or a pixel with m_uUseScreenAmount) along the two
    // drag directions.
    float m_afDragScale[2] = {0.0f, 0.0f};
    // Value change per scene unit along the drag direction for a handle that drags in scene units
    // while its drag scales count pixels; 0: the drag scale of the direction.
    float m_fWorldDragScale = 0.0f;
    uint8_t m_uActive = 0;
    // 1: the dial edits a value of the node's own (size, fold, curl) rather than a turn.
    uint8_t m_uDialMode = 0;
    // The viewport's own bytes, cleared by the node kinds that leave them to the viewport: a drag
    // adds its screen amount (pixels along the drag direction) instead of its world amount, and the
    // viewport's property drag leaves the handle alone.
    uint8_t m_uUseScreenAmount = 0;
    uint8_t m_uNoPropertyDrag = 0;
    uint8_t m_uReserved = 0;
    // Ring dials: the ring between the two radii over the arc from the start to the end angle
    // (radians), drawn with the segment count.
    float m_fInnerRadius = 0.0f;
    float m_fOuterRadius = 0.0f;
    float m_fStartAngle = 0.0f;
    float m_fEndAngle = 0.0f;
    int32_t m_nSegments = 0;
    // Where the label (or the handle's grip) is drawn.
    EyeVec3 m_vLabelPoint;
    // Which part of the kind's shape the handle edits (-1 none); the viewport picks its drag rule by it.
    int32_t m_nHandleCode = -1;
    // The handle drags along its ring's normal rather than around it.
    uint8_t m_uSecondFlag = 0;
    // The drag direction of an arc handle is the arc's tangent at its middle, not at the point grabbed.
    uint8_t m_uDragAlongMiddle = 0;
    // A drag changes the value by its second measure (across the handle) instead of its first.
    uint8_t m_uDragAcross = 0;
    // The entry of the generator's forces a force arrow edits in generator edit mode (-1 none).
    int32_t m_nForceIndex = -1;
    // Extra length at a force arrow's tip (m_vLabelPoint), for the arrow head.
    float m_fTipExtra = 0.0f;
};

// The node-level property of record nRecord of the node's kind (its records vRecords); null while the
// node has no node-level properties.
EyeProperty* FindNodeRecordRow(const CNode* pNode, const TPropertyRecords& vRecords, int32_t nRecord);
// The same with the records the node's kind declares.
EyeProperty* FindNodeRecordRow(CNode* pNode, int32_t nRecord);

// A ring dial (kind 4) of the node at vPosition in the frame's plane, between the radii over the arc
// (radians), drawn with the segment count, turning drags into value changes by the two drag scales;
// active, bound to the record's node-level property.
SManipulator MakeRingDial(CNode* pOwner, const char* szName, int32_t nRecord, const EyeVec3& vPosition,
                          const EyeMatrix3& matFrame, float fSize, float fHandleWidth, float fInnerRadius,
                          float fOuterRadius, float fStartAngle, float fEndAngle, int32_t nSegments,
                          float fDragScale);

// Places a kind's records into the viewport's manipulator list, whose slots each point to an
// SManipulator: the records are read, the kind's builder (taking the records as a list) writes its own
// from nFirst on, and those are written back. The list ends at the first empty slot from nFirst on, so
// that the builder warns about records that do not fit.
template <class TBuild>
void PlaceBuiltManipulators(std::vector<void*>& vSlots, int32_t nFirst, TBuild build)
{
    if (nFirst < 0)
        return;
    size_t nEnd = static_cast<size_t>(nFirst);
    while (nEnd < vSlots.size() && vSlots[nEnd] != nullptr)
        ++nEnd;
    std::vector<SManipulator> vList(nEnd);
    for (size_t i = 0; i < nEnd; ++i)
        if (vSlots[i] != nullptr)
            vList[i] = *static_cast<SManipulator*>(vSlots[i]);
    build(vList);
    for (size_t i = static_cast<size_t>(nFirst); i < nEnd; ++i)
        *static_cast<SManipulator*>(vSlots[i]) = vList[i];
}
