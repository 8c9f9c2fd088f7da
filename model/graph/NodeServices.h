#pragma once
// Services of the viewport, the property bar and the wind object that nodes and generators call. Those
// subsystems sit above the model, so they register their implementations here at start-up; until they
// do, the defaults below run (no anchor handles, neutral wind blocks).

#include "eye/EyeMath.h"

class CNode;
class EyePropertyContainer;
struct SBranchWindBlock;

struct SNodeServices
{
    // The active tree window drops and deletes the anchor manipulator attached to the node.
    void (*m_pfnRemoveAnchorManipulator)(CNode* pNode) = nullptr;
    // The active tree window updates the node's anchor handles (nothing when bSkip is set).
    void (*m_pfnUpdateAnchorHandles)(CNode* pNode, bool bSkip) = nullptr;
    // Fills a branch-wind block with the defaults of the current wind mode (optional).
    void (*m_pfnDefaultBranchWind)(SBranchWindBlock& rBlock) = nullptr;
    // Raises the tree windows' anchor-refresh flag: their anchors follow their nodes again at the next
    // frame and the manipulators are rebuilt.
    void (*m_pfnRequestAnchorRefresh)() = nullptr;
    // A node that joins its parent's geometry (a stitch) placed at a picked point, seen along the view
    // direction; registered by that kind, nothing without it.
    void (*m_pfnSnapToSurfacePoint)(CNode* pNode, const EyeVec3& vPoint,
                                    const EyeVec3& vViewDirection) = nullptr;
    // The object is about to free some of its property objects (a node deselected, reset or read back
    // from an undo step; a force binding of a node or generator released; collection switches made
    // anew) or, with bObjectGoes, is being destroyed: whatever shows them lets go of them first (and of
    // the object itself when it goes). Callable from any thread; a compute worker's call is taken up
    // by the GUI thread after the team. Registered by the property bar.
    void (*m_pfnReleaseShownProperties)(EyePropertyContainer* pObject, bool bObjectGoes) = nullptr;
    // The node is being destroyed: every subdivision cage that lists it as a source lets go of it.
    // Callable from any thread; registered by the cage kind.
    void (*m_pfnForgetCageSource)(CNode* pNode) = nullptr;
};

extern SNodeServices g_sNodeServices;

// The defaults of the wind mode nWindMode (the node's model's, CTreeModel::GetWindMode): the registered
// wind defaults, else those of the render vertex.
void DefaultBranchWind(SBranchWindBlock& rBlock, int nWindMode);

// Rotates the frame's rows about vAxis by the smaller angle that brings vTurn (usually one of the rows)
// toward the projection of vTarget onto the plane normal to the axis; nothing for 0.001 degrees or less.
void RollFrameTowardVector(const EyeVec3& vTarget, const EyeVec3& vTurn, const EyeVec3& vAxis,
                           EyeMatrix3& rmatFrame);
// Rotates the frame's rows by the rotation that carries vSource onto vTarget; nothing when either has
// zero length or the angle is 0.001 degrees or less; opposite vectors turn 180 degrees.
void RotateByVectorToVector(const EyeVec3& vTarget, const EyeVec3& vSource, EyeMatrix3& rmatFrame);
// Turns the frame's rows so that vSource taken in the frame (vSource * frame) turns toward vTarget by
// fFraction of the angle between them (1: onto it); nothing when either has zero length or the angle
// is 0.001 degrees or less; opposite vectors turn about an axis normal to them.
void RotateVectorTowards(const EyeVec3& vTarget, const EyeVec3& vSource, float fFraction,
                         EyeMatrix3& rmatFrame);
