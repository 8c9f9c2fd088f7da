#pragma once
// What the kinds that lay a mesh asset onto their parent's surface (mesh details, decals) share: their
// record values with the node's edits, the parent's size, colour and wind at the place, the skin of one
// level filled from a level of the asset, and the upload, edge drawing and export of that skin.

#include "model/graph/Node.h"

#include <cstdint>

class CExportContext;
class CSkin;
class CTreeModel;
struct SMeshData;

// The base of the kinds that lay a mesh asset onto their parent's surface: the values of their records
// (the kind's own value array, which it hands the node as its derived values) with the node's edits.
class CAttachedMeshNode : public CNode
{
  public:
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
    // The generator's profile of a record at t (clamped to 0..1), with the node's edit profile added when
    // the node's edit of the record has one; 1 when the generator has no profile for the record.
    float GetCurveValue(int32_t nRecord, float t) const;
    // The generator's profile of a record at t alone (no node edit); 1 without one.
    float GetGeneratorCurveValue(int32_t nRecord, float t) const;
    // The mesh-size basis Q: the parent's radius at the place on a branch (stored by the placement), else
    // the parent's length; 0 without a parent.
    float GetParentSizeBasis() const;
};

// The parent's vertex colour and wind at the node's place, taken once for every vertex of a level.
struct SAttachedLook
{
    // Packed RGBA8, red in the lowest byte; white unless the model computes vertex colours (or runs the
    // wind mode that carries them).
    uint32_t m_uiColor = 0xFFFFFFFFu;
    SBranchWindBlock m_sWind;
};
SAttachedLook SampleAttachedLook(CNode& rNode, CTreeModel* pModel);

// The triangle indices of the source level into rSkin, and its quad indices when the model draws meshes
// as quads and the level has them (else the skin's quads are cleared).
void CopyAttachedIndices(CSkin& rSkin, const SMeshData& rSource, const CTreeModel* pModel);
// The vertices of the source level (rSkin already sized for them) placed in the frame at vPlace: position
// frame x (source x s) + vPlace + vOffset, directions turned into the frame, the look's colour and wind,
// the side records (rest position, reference vPlace); rBounds grows by every position.
void FillAttachedVertices(CSkin& rSkin, const SMeshData& rSource, const EyeMatrix3& matFrame, float s,
                          const EyeVec3& vPlace, const EyeVec3& vOffset, const SAttachedLook& rLook,
                          EyeBounds& rBounds);

// Whether a node's level may go to its generator's batches now: not uploaded yet (or forced), computed,
// shown and placed, in the bucket asked for, and neither the node nor its generator hidden or isolated.
bool AttachedReadyForUpload(CNode& rNode, int32_t nNodeIndex, int32_t nBucket, int32_t nBucketCount,
                            bool bForce);
// The viewport draw: with the mesh-edges draw flag, the edges of pSkin (may be null) of a selected node
// (or one of a selected generator); then the children when bChildren.
void DrawAttachedMesh(CNode& rNode, CSkin* pSkin, bool bChildren, int32_t nPass, int32_t nLod,
                      void* pDrawContext);
// The skin of the context's level as one branch batch, part 1, of material nMaterial, bound to the
// parent's bone at the place; nothing for an unselected node in a selected-only export, a node not
// visible in the tree or not placed, or a skin without triangles.
void ExportAttachedMesh(CNode& rNode, CExportContext* pContext, CSkin& rSkin, int32_t nMaterial);
