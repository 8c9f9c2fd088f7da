#pragma once
// CSkin: the mesh container every geometry node fills and the renderer, ray caster, exporters and
// documents read. One block of render vertices followed by as many side records, a triangle index
// array and an optional quad index array, each with a count and a capacity; growth frees and
// allocates exactly the requested size without copying.

#include "eye/EyeMath.h"
#include "model/geometry/SkinVertex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGpuBatch;
class EyeXMLInterface;

// Per-triangle data for closest-point queries; entry t belongs to the triangle whose first index
// sits at position 3t of the triangle index array.
struct STriangleCache
{
    std::vector<std::array<float, 4>> m_aPlanes; // unit normal and -(n . P0)
    std::vector<EyeVec3> m_aNormals;
    std::vector<EyeVec3> m_aEdges01;
    std::vector<EyeVec3> m_aEdges02;
};

// Vertex and triangle loops shorter than this run on the calling thread: starting a team and its
// spinning workers cost more than such a loop.
constexpr std::int64_t c_nMinParallelSkinItems = 16384;

class CSkin
{
  public:
    CSkin();
    CSkin(const CSkin& cSource);
    CSkin& operator=(const CSkin& cSource);
    ~CSkin();

    // Lifetime and sizing ------------------------------------------------------------------------
    // Frees every array, the triangle cache and the ambient-occlusion storage; anchor, bounds,
    // flags, strip state and batch data stay.
    void Release();
    // Counts and batch positions to 0; all memory kept.
    void Reset();
    // Grow by freeing and allocating exactly n slots when the capacity is smaller; contents are
    // never carried over. Then the count becomes n.
    void ResizeVertices(std::uint32_t uiCount);
    void ResizeTriangleIndices(std::uint32_t uiCount);
    void ResizeQuadIndices(std::uint32_t uiCount);
    void SetTriangleIndexCount(std::uint32_t uiCount) { m_uiNumIndices = uiCount; }
    // Lowers the vertex count to the number actually written; more than sized is an internal error.
    void TrimVertexCount(std::uint32_t uiUsed);
    void RemoveLastVertices(std::uint32_t uiCount);
    void ClearVertices(bool bRelease);
    void ClearTriangleIndices(bool bRelease);
    void ClearQuadIndices(bool bRelease);

    // Filling ------------------------------------------------------------------------------------
    void SetVertices(const std::vector<SSkinVertex>& aVertices);
    // Appends vertices (side records reset) and indices that already address the combined array.
    void AppendVertices(const std::vector<SSkinVertex>& aVertices,
                        const std::vector<std::uint32_t>& aIndices);
    // Triangles (a, b, c) and (a, c, d) per quad; with bKeep the quads are kept as well.
    void SetQuads(const std::vector<std::uint32_t>& aQuadIndices, bool bKeep);
    // Triangle-strip builder: start a strip, then feed its indices one by one.
    void ResetIdPair();
    void AddStripIndex(std::uint32_t uiIndex, std::uint32_t& uiWritePosition);

    // Whole-skin edits ---------------------------------------------------------------------------
    void SetAnchor(const EyeVec3& vAnchor, bool bOffset);
    void SetBounds(const EyeBounds& cBounds) { m_cBounds = cBounds; }
    void SetBoneIds(std::uint32_t uiBoneId);
    void SetLodDataW(float fValue);
    void ResetLodPositions();
    void RestoreLodPositions();
    void ParallelCopyVertices();
    void Translate(const EyeVec3& vOffset);
    void CollapseIndexedVertices();
    void ApplyAmbientOcclusion(bool bApplyDefault, bool bClear);

    // Windings -----------------------------------------------------------------------------------
    void FlipWinding();
    void TurnInsideOut();
    void MakeDoubleSided();
    void FixTriangleWinding(bool bMajority, bool* pFlipped, std::uint32_t uiStart, std::uint32_t uiEnd);

    // Queries ------------------------------------------------------------------------------------
    std::uint32_t GetTriangleCount() const { return m_uiNumIndices / 3; }
    void ComputeBounds(EyeBounds& cBounds) const;
    void ComputeTransformedBounds(EyeBounds& cBounds, const EyeMatrix4& mTransform) const;
    // Centre and radius into afSphere; answers the radius.
    float ComputeBoundingSphere(float afSphere[4]) const;

    // Upload to GPU batches ----------------------------------------------------------------------
    void CopyAnchorToVertices();
    void CopyToGpuVertices(SSkinVertex* pDestination, EyeBounds& cBatchBounds, std::uint32_t uiPickIndex,
                           bool bAltCoords);
    // The first half of CopyToGpuVertices without alternate coordinates: writes the anchor (unless the
    // vertices keep their own), the occlusion and the pick index into the skin's own vertices, which
    // then only need copying as they are.
    void StampGpuVertexFields(std::uint32_t uiPickIndex);
    void ReadBackFromBatch();

    // Debug drawing (immediate mode, current OpenGL context) -------------------------------------
    void DrawDebugLines(bool bAddAnchor, const EyeMatrix4* pTransform, bool bIgnoreVertexAnchors,
                        float fScale);
    void DrawDebugPoints();
    void DrawImmediate(bool bAllAttributes);

    // Geometry operations ------------------------------------------------------------------------
    // This skin becomes the back face of source; a positive thickness pushes both apart, so source
    // changes as well.
    void MakeBackside(CSkin& cSource, float fThickness);
    void ComputeTangentFrames();
    void RecomputeNormals(float fAmount, bool bNegateTangents);
    void BuildTriangleCache();
    // Position of the first index of the closest triangle, -1 when none qualifies.
    std::int32_t FindClosestTriangle(const EyeVec3& vPoint, EyeVec3& vClosest, float& fDistance,
                                     bool bAllTriangles);
    float ComputeSurfaceArea() const;
    // Maps texture coordinates from the unit square into the area with corners A, B, C, D
    // (eight floats, u then v each).
    void RemapTexCoords(const float afCorners[8]);
    void BuildQuadIndices();

    // Tiling and refinement ----------------------------------------------------------------------
    // One skin per texture tile into the list (grown or shrunk to the tile count); this skin stays.
    void Tessellate(float fTolerance, int nWindMode, std::vector<std::unique_ptr<CSkin>>& aTiles) const;
    void Refine(float fDensity);

    // Documents and files ------------------------------------------------------------------------
    void WriteXml(bool bWhole, EyeXMLInterface& cDocument, const std::string& strPrefix, int nMaterial,
                  bool bWindExtra) const;
    void WriteAmbientOcclusionXml(EyeXMLInterface& cDocument, const std::string& strPrefix) const;
    void ReadXml(EyeXMLInterface& cDocument, const std::string& strPrefix, const std::string& strSecondPrefix,
                 bool bWhole);
    // Binary skin file: vertex count, vertices, index count, indices. False (with a message for a
    // damaged file) when the file cannot be read; the skin is then unchanged.
    bool ReadBinaryFile(const std::string& strPath);

    // Brute-force ray tests over every triangle (implemented with the ray casting).
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& sVertex,
                      SSkinVertexExtra& sExtra, bool bAddAnchor) const;
    bool IntersectRayFrom(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& sVertex,
                          SSkinVertexExtra& sExtra, float& fDistance, float fLimit,
                          std::uint32_t uiFirstIndex, bool bAddAnchor, bool bStopEarly,
                          float fFacingLimit) const;

  public:
    SSkinVertex* m_pVertices;          // vertex slots, followed in the same block by the side records
    SSkinVertexExtra* m_pVertexExtras; // points into the vertex block; never allocated by itself
    std::uint32_t* m_pIndices;         // three per triangle
    std::uint32_t* m_pQuadIndices;     // four per quad; may be null
    std::uint32_t m_uiNumVertices;
    // The count ResizeVertices last set; a later reduction of the count in use leaves it (vertex
    // edits compare it to tell a changed mesh from one with vertices added on top).
    std::uint32_t m_uiComputedVertexCount = 0;
    std::uint32_t m_uiVertexCapacity;
    std::uint32_t m_uiNumIndices;
    std::uint32_t m_uiIndexCapacity;
    std::uint32_t m_uiNumQuadIndices;
    std::uint32_t m_uiQuadIndexCapacity;
    EyeVec3 m_vAnchor;
    std::vector<std::array<float, 4>> m_aAmbientOcclusion; // pending records, one per vertex
    std::int32_t m_iStripLast;
    std::int32_t m_iStripPrevious;
    std::unique_ptr<STriangleCache> m_pTriangleCache;
    EyeBounds m_cBounds;
    std::uint32_t m_uiBatchIndexStart;
    std::uint32_t m_uiBatchIndexEnd;
    std::uint32_t m_uiBatchVertexStart;
    std::uint32_t m_uiBatchVertexEnd;
    CGpuBatch* m_pBatch; // not owned
    std::uint32_t m_uiInstanceIndexCount;
    std::uint32_t m_uiInstanceQuadIndexCount;
    std::int32_t m_iTileU;
    std::int32_t m_iTileV;
    bool m_bHasWindExtra : 1;
    bool m_bStripParity : 1;
    bool m_bAnchorOffset : 1;      // positions are relative to m_vAnchor
    bool m_bKeepVertexAnchors : 1; // every vertex keeps its own anchor

  private:
    void FreeVertexBlock();
    void FreeTriangleIndices();
    void FreeQuadIndices();
    EyeVec3 WorldPosition(std::uint32_t uiVertex) const;
};
