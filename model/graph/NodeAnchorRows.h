#pragma once
// A node's anchor rows ("Common:Anchor:" offsets and rotation) as the anchor gizmo and the kinds' own
// placement tools read and write them. The node's frame is its placement frame turned by the anchor
// rotation; the offsets are measured in the frame without that turn.

#include "eye/EyeMath.h"

class CNode;

// The anchor rotation of the node's rows: identity without an angle or without an axis.
EyeMatrix3 NodeAnchorRotation(const CNode& rNode);
// The node's frame without its anchor rotation.
EyeMatrix3 NodeAnchorBaseFrame(const CNode& rNode);
// Sets one of the node's anchor rows (a CNode::eProp... index); nothing while the node has no rows.
void SetNodeAnchorRow(CNode& rNode, int nCommonProperty, float fValue);
// Writes a rotation relative to the base frame as the four axis-angle rows (degrees); axis components
// below 1e-7 are written as 0.
void WriteNodeAnchorRotation(CNode& rNode, const EyeMatrix3& matLocal);
// Writes the three offset rows.
void WriteNodeAnchorOffset(CNode& rNode, const EyeVec3& vLocal);
