#pragma once
// Children on the mesh points of a leaf-like node (leaf meshes, cards): the anchor records of a mesh
// level, one placement per anchor inside a window, and the point and frame of a child sitting on an
// anchor of the node's built skin.

#include "eye/EyeMath.h"
#include "model/geometry/MeshInfo.h"

#include <cstdint>
#include <vector>

class CGenerator;
class CNode;
class CSkin;
struct SPlacement;

// One mesh anchor: the position of its triangle's first entry in the level's triangle index list, its
// place value, the barycentric weights of the point and of a second point giving the child's
// direction, its group id and its side byte.
struct SMeshAnchor
{
    int32_t m_nTriangle = 0;
    float m_fParameter = 0.0f;
    float m_afPoint[3] = {};
    float m_afDirection[3] = {};
    int32_t m_nAnchorId = 0;
    uint8_t m_uSide = 0;
};

// The anchor as the mesh asset format stores it (40 bytes).
SMeshAnchor ReadMeshAnchor(const TMeshAnchorRecord& rRecord);
// The placement fields of a frame record (a point with its own local frame): its triangle, place value,
// point weights and anchor id; side 0.
SMeshAnchor ReadMeshFrameRecord(const SMeshLeafReference& rRecord);

// Appends one placement of the child generator per anchor whose place value lies in [fFirst, fLast]
// (and whose group is nAnchors unless that is 0): size and sink from the child generator's curves,
// pruned by its pruning curve, the anchor's position in the list as the placement's anchor.
void AppendMeshAnchorPlacements(CNode* pNode, const std::vector<TMeshAnchorRecord>& vAnchors,
                                CGenerator* pChildGenerator, uint32_t nSeedAddend, float fFirst, float fLast,
                                int32_t nAnchors, std::vector<SPlacement>& vPlacements);
// The same over a mesh level's attachment points: its frame records when it has any (flip mode 2), else
// its anchors.
void AppendMeshPointPlacements(CNode* pNode, const SMeshData& rLevel, CGenerator* pChildGenerator,
                               uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors,
                               std::vector<SPlacement>& vPlacements);

// The point and frame of an anchor on a built skin: the weighted corners of its triangle (the last two
// swapped when bSwapCorners, for a skin whose winding was reversed), the frame's Y along the direction
// point, turned about Y by -90 degrees and about Z by fAngle quarter turns. False when the triangle lies
// outside the skin's index list.
bool ComputeMeshAnchorFrame(const CSkin& rSkin, const SMeshAnchor& rAnchor, bool bSwapCorners, bool bFlipped,
                            float fAngle, EyeVec3& rvPoint, EyeMatrix3& rmatFrame);
// The same frame from the anchor triangle's three corners A, B, C (in the coordinates they are given in).
EyeMatrix3 MeshAnchorFrameFromCorners(const EyeVec3& A, const EyeVec3& B, const EyeVec3& C,
                                      const SMeshAnchor& rAnchor, bool bFlipped, float fAngle);

// The vertex colour (red, green, blue in 0..1) of an anchor on a built skin: its triangle's corner colours
// weighted by the anchor's point weights (the last two corners swapped when bSwapCorners), each channel
// clamped to 0..1. False when the triangle lies outside the skin's index list.
bool ComputeMeshAnchorColor(const CSkin& rSkin, const SMeshAnchor& rAnchor, bool bSwapCorners,
                            EyeVec3& rvColor);

// The point and frame of a frame record on a built skin whose node frame is matNodeFrame: the weighted
// corners of its triangle (the last two swapped for a flipped node), the node frame turned so that the
// record's local direction meets the face normal and rolled toward its second direction, under the
// record's local frame, turned about Y by -90 degrees. False when the triangle lies outside the skin's
// index list.
bool ComputeMeshFrameRecordFrame(const CSkin& rSkin, const SMeshLeafReference& rRecord, bool bFlipped,
                                 const EyeMatrix3& matNodeFrame, EyeVec3& rvPoint, EyeMatrix3& rmatFrame);
// The child frame of a frame record under a node frame alone: the record's local frame times the node
// frame, turned about Y by -90 degrees, orthonormalised.
EyeMatrix3 MeshFrameRecordChildFrame(const SMeshLeafReference& rRecord, const EyeMatrix3& matNodeFrame);
