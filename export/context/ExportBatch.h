#pragma once
// The records one export run collects from the nodes: geometry batches, bones, collision objects and
// the texture files it writes.

#include "eye/EyeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CGenerator;
class CNode;
class CSkin;
class EyeBezierSpline;
class EyeDisplayObject;
struct SEditableValue;

// Geometry types of batches and export vertices; the names are the objects' names in type grouping.
enum EExportGeometryType : int32_t
{
    eExportBranches = 0,
    eExportSubDivBranches = 1,
    eExportCaps = 2,
    eExportFronds = 3,
    eExportLeaves = 4,
    eExportCameraFacingLeaves = 5,
    eExportMeshes = 6,
    eExportTypeUnset = 7
};
// "Branches" ... "Meshes"; an empty text for any other value.
const char* GetExportGeometryTypeName(int32_t eType);

// One piece of geometry of one node (or scene object) at one level of detail, drawn with one material.
struct SExportBatch
{
    int32_t m_nLod = 0;
    CNode* m_pNode = nullptr;
    // Stands in for the node's parent in hierarchy grouping; null: the node's parent node.
    CNode* m_pHierarchyParent = nullptr;
    // Owner of geometry that is not a node's (geometry forces): names its object, gives its transform.
    EyeDisplayObject* m_pSceneObject = nullptr;
    CGenerator* m_pGenerator = nullptr;
    int32_t m_eGeometryType = eExportTypeUnset;
    // Tells apart the batches of one node; -1 on blend copies.
    int32_t m_nPart = 0;
    int32_t m_nMeshId = 0;
    int32_t m_nMeshLod = 0;
    int32_t m_nSubMaterial = -1;
    uint8_t m_bWindLeaf2 = 0;
    // Material id; colour variants have ids of their own (MaterialVariantId).
    int32_t m_nMaterial = -1;
    CSkin* m_pSkin = nullptr;
    // Index ranges of the skin's triangle and quad lists; -1, -1 = all.
    int32_t m_nFirstTriangleIndex = -1;
    int32_t m_nEndTriangleIndex = -1;
    int32_t m_nFirstQuadIndex = -1;
    int32_t m_nEndQuadIndex = -1;
    // Leaf references: position, rotation axis and angle (degrees), scale.
    EyeVec3 m_vLeafPosition;
    EyeVec3 m_vLeafRotationAxis;
    float m_fLeafRotationAngle = 0.0f;
    float m_fScale = 1.0f;
    // Leaf cards: the node's bounding sphere and its start frame as a rotation quaternion (the frame's
    // rows are the images of the X, Y and Z axes).
    EyeVec3 m_vBoundingSphereCentre;
    float m_fBoundingSphereRadius = 0.0f;
    EyeQuaternion m_qStartFrame;
    // Blend geometry where the node meets its parent, drawn with the parent's material.
    int32_t m_nBlendMaterial = -1;
    CSkin* m_pBlendSkin = nullptr;
    float m_fLightmapScalar = 0.0f;
    SEditableValue* m_pLightmapScalarValue = nullptr;
    EyeBezierSpline* m_pLightmapScalarCurve = nullptr;
    // The node's geometry record of this level of detail; its first member is its spine-point vector.
    void* m_pLodGeometry = nullptr;
    EyeVec2 m_vTexCoordOffset;
    uint8_t m_bBlendCopy = 0;
    int32_t m_nStitchBlendA = -1;
    int32_t m_nStitchBlendB = -1;
    uint8_t m_bStitchBlend = 0;
    // Preview and original texture coordinates appended by the atlas preview.
    std::vector<EyeVec2> m_vExtraA;
    std::vector<EyeVec2> m_vExtraB;
};

struct SExportBone
{
    uint32_t m_nId = 0;
    // 0 = none.
    uint32_t m_nParentId = 0;
    CNode* m_pNode = nullptr;
    EyeVec3 m_vStart;
    EyeVec3 m_vEnd;
    float m_fRadius = 0.0f;
    float m_fMass = 0.0f;
    std::vector<uint32_t> m_vChildren;
};

struct SExportCollisionObject
{
    EyeVec3 m_vPos1;
    EyeVec3 m_vPos2;
    float m_fRadius = 0.0f;
    std::string m_strName;
};

struct SExportTextureMap
{
    uint32_t m_nMaterialId = 0;
    std::string m_strFile;
    std::string m_strFormat;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
