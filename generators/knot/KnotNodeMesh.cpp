// A knot part's ring grid turned into its skin (vertex frames from the grid, the texture seam closed,
// triangle strips between rings, quads when the model wants them), then its vertex edits, texture tiles
// and UV area.

#include "generators/knot/KnotNode.h"

#include "assets/Assets.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

namespace
{
// The mean frame of a ring, normalised or plain.
struct SFrame
{
    EyeVec3 m_vNormal;
    EyeVec3 m_vBinormal;
    EyeVec3 m_vTangent;
};

// Sums the vertex frames and divides by the count, with a divisor of at least 1 so that an empty
// ring doesn't divide by zero.
SFrame MeanFrame(const SKnotRing& rRing, bool bNormalise)
{
    SFrame f;
    for (const SSkinVertex& v : rRing.m_vVertices)
    {
        f.m_vNormal += v.m_vNormal;
        f.m_vBinormal += v.m_vBinormal;
        f.m_vTangent += v.m_vTangent;
    }
    const float fCount = static_cast<float>(std::max<size_t>(rRing.m_vVertices.size(), 1));
    f.m_vNormal = f.m_vNormal * (1.0f / fCount);
    f.m_vBinormal = f.m_vBinormal * (1.0f / fCount);
    f.m_vTangent = f.m_vTangent * (1.0f / fCount);
    // A plain mean is shorter than unit length when the frames differ: normals (1, 0, 0) and (0,
    // 1, 0) give (0.5, 0.5, 0), about 0.71 long. Normalising brings it back to 1.
    if (bNormalise)
    {
        f.m_vNormal.Normalize();
        f.m_vBinormal.Normalize();
        f.m_vTangent.Normalize();
    }
    return f;
}

// Gives all vertices of the ring one frame, so it is shaded as if flat; positions and texture
// coordinates stay.
void SetFrame(SKnotRing& rRing, const SFrame& f)
{
    for (SSkinVertex& v : rRing.m_vVertices)
    {
        v.m_vNormal = f.m_vNormal;
        v.m_vBinormal = f.m_vBinormal;
        v.m_vTangent = f.m_vTangent;
    }
}
} // namespace

// Expects rings of equal size, counted from the first one, with the last slice repeating the first
// at the seam. bKeepFirstFrames leaves ring 0 with the frames it came with; the outer part uses
// this to keep the parent's own shading at its edge.
void CKnotNode::BuildSkinFromRings(CSkin& rSkin, const std::vector<SKnotRing>& vInput, bool bKeepFirstFrames,
                                   bool bWrapU, bool bRingStyleFrames, bool bCloseLastRing, float fULow,
                                   float fUHigh)
{
    // Reset comes before the size test, so too few rings or slices leave an empty skin instead of
    // the previous build.
    rSkin.Reset();
    const int32_t N = static_cast<int32_t>(vInput.size());
    const int32_t S = N > 0 ? static_cast<int32_t>(vInput[0].m_vVertices.size()) : 0;
    if (N < 2 || S < 2)
        return;
    // The frames are worked out on a copy: the ring lists stay as the builders left them.
    std::vector<SKnotRing> vRings = vInput;
    // The width of one texture turn on the parent, read from the first vertex and used for the
    // whole grid.
    const EyeVec2 vRange = vRings[0].m_vExtras[0].m_vSpineRange;
    const float Wp = vRange.y - vRange.x;
    auto P = [&vRings](int32_t i, int32_t j) -> const EyeVec3&
    { return vRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)].m_vPosition; };

    for (int32_t i = 0; i < N; ++i)
    {
        SKnotRing& rRing = vRings[static_cast<size_t>(i)];
        bool bDegenerate = false;
        if (i > 0 || !bKeepFirstFrames)
        {
            // At the first and last ring the neighbour index is clamped, so the slope there is
            // taken from one side.
            const int32_t nPrev = std::max(i - 1, 0);
            const int32_t nNext = std::min(i + 1, N - 1);
            for (int32_t j = 0; j < S; ++j)
            {
                SSkinVertex& v = rRing.m_vVertices[static_cast<size_t>(j)];
                // Clamped in the same way at the seam instead of wrapping round, so slices 0 and S
                // - 1 get different frames, which the seam step below has to merge.
                EyeVec3 vCirc = P(i, std::min(j + 1, S - 1)) - P(i, std::max(j - 1, 0));
                EyeVec3 vProf = P(nNext, j) - P(nPrev, j);
                // The vectors are normalised before the length test, so the 0.01 limit doesn't
                // depend on the size of the knot: it catches directions that could not be brought
                // to unit length.
                vCirc.Normalize();
                vProf.Normalize();
                v.m_vNormal = vCirc.Cross(vProf).Normalized();
                // Two neighbours in one place (the core's closing ring): no frame to take from the grid.
                if (vCirc.Length() < 0.01f || vProf.Length() < 0.01f)
                    bDegenerate = true;
                // The flag holds for the rest of the ring, not for one vertex: the whole ring gets
                // a mean frame further down, so working out more of them would be wasted.
                if (bDegenerate)
                    continue;
                if (bRingStyleFrames)
                {
                    v.m_vTangent = vProf;
                    v.m_vBinormal = vCirc;
                }
                else
                {
                    // Keeps the direction of the binormal the vertex came with: the tangent is
                    // made from it and the new normal, then the binormal is made square to both.
                    // Swapping the two lines would lose that.
                    v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal).Normalized();
                    v.m_vBinormal = v.m_vNormal.Cross(v.m_vTangent).Normalized();
                }
                if (j == S - 1)
                {
                    // The seam: first and last slice share one frame.
                    SSkinVertex& rFirst = rRing.m_vVertices[0];
                    // Done at the last slice, when slice 0 has its frame. Without the shared frame
                    // a shading line would show along the seam.
                    const EyeVec3 n = (v.m_vNormal + rFirst.m_vNormal).Normalized();
                    const EyeVec3 t = (v.m_vTangent + rFirst.m_vTangent).Normalized();
                    const EyeVec3 b = (v.m_vBinormal + rFirst.m_vBinormal).Normalized();
                    v.m_vNormal = rFirst.m_vNormal = n;
                    v.m_vTangent = rFirst.m_vTangent = t;
                    v.m_vBinormal = rFirst.m_vBinormal = b;
                }
            }
        }
        // Shifts by one width at most. With a width of 1 and a range of 0.8 to 1.3, a u of 0.1
        // becomes 1.1 and lies next to its neighbours again.
        if (bWrapU && Wp > 0.0f)
            for (SSkinVertex& v : rRing.m_vVertices)
            {
                if (v.m_vTexCoords.x < fULow)
                    v.m_vTexCoords.x += Wp;
                else if (v.m_vTexCoords.x > fUHigh)
                    v.m_vTexCoords.x -= Wp;
            }
        // A closing ring takes the normalised mean frame of the ring before it; any other ring whose
        // neighbours coincide takes that ring's plain mean.
        if (bCloseLastRing && i == N - 1)
            SetFrame(rRing, MeanFrame(vRings[static_cast<size_t>(N - 2)], true));
        else if (bDegenerate && i > 0)
            SetFrame(rRing, MeanFrame(vRings[static_cast<size_t>(i - 1)], false));
    }

    const uint32_t uS = static_cast<uint32_t>(S);
    const uint32_t uN = static_cast<uint32_t>(N);
    rSkin.ResizeVertices(uN * uS);
    for (uint32_t i = 0; i < uN; ++i)
        for (uint32_t j = 0; j < uS; ++j)
        {
            // Vertex (i, j) lies at i * uS + j; the triangle and quad indices below depend on this
            // layout.
            SSkinVertex& rVertex = rSkin.m_pVertices[i * uS + j];
            rVertex = vRings[i].m_vVertices[j];
            rVertex.m_fLodDataW = 1.0f;
            rVertex.m_vLodPosition = rVertex.m_vPosition;
            rSkin.m_pVertexExtras[i * uS + j] = vRings[i].m_vExtras[j];
        }
    // Two triangles per cell: 5 slices and 3 rings make 4 x 2 cells and (30 - 6) * 2 = 48 indices.
    rSkin.ResizeTriangleIndices((6 * uS - 6) * (uN - 1));
    uint32_t uiWritten = 0;
    for (uint32_t i = 0; i + 1 < uN; ++i)
    {
        // Starts a new strip for each band, so no triangle joins the end of one band to the start
        // of the next.
        rSkin.ResetIdPair();
        for (uint32_t j = 0; j < uS; ++j)
        {
            rSkin.AddStripIndex((i + 1) * uS + j, uiWritten);
            rSkin.AddStripIndex(i * uS + j, uiWritten);
        }
    }
    // The reserved size is an upper limit; the count is cut to what AddStripIndex wrote.
    rSkin.SetTriangleIndexCount(uiWritten);

    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->UseQuadsForBranches())
    {
        rSkin.ResizeQuadIndices(4 * (uS - 1) * (uN - 1));
        uint32_t q = 0;
        for (uint32_t i = 0; i + 1 < uN; ++i)
            for (uint32_t j = 0; j + 1 < uS; ++j)
            {
                // v is the cell's corner on ring i and slice j + 1. With 5 slices the first cell
                // has v = 1 and the corners 6, 5, 0, 1.
                const uint32_t v = i * uS + j + 1;
                rSkin.m_pQuadIndices[q++] = v + uS;
                rSkin.m_pQuadIndices[q++] = v + uS - 1;
                rSkin.m_pQuadIndices[q++] = v - 1;
                rSkin.m_pQuadIndices[q++] = v;
            }
    }
    else
        rSkin.ClearQuadIndices(true);
}

// Runs after BuildSkinFromRings, with nMesh 0 outer, 1 inner or 2 core; it indexes the arrays
// unchecked. The edits come before the split into tiles, so the tiles carry the edited shape.
void CKnotNode::FinishPart(int32_t nMesh, SKnotLodGeometry& rLevel, int32_t nLod)
{
    CSkin* apSkins[3] = {&rLevel.m_cOuter, &rLevel.m_cInner, &rLevel.m_cCore};
    std::vector<std::unique_ptr<CSkin>>* apTiles[3] = {&rLevel.m_vOuterTiles, &rLevel.m_vInnerTiles,
                                                       &rLevel.m_vCoreTiles};
    CSkin& rSkin = *apSkins[nMesh];
    std::vector<std::unique_ptr<CSkin>>& vTiles = *apTiles[nMesh];

    if (SVertexEdits* pEdits = GetMeshEdits(nMesh, nLod, true))
    {
        // The edits are bound to the new mesh before they are applied, since the skin has just
        // been rebuilt. Moves go before rotations.
        if (pEdits->BindToMesh(this, &rSkin, static_cast<uint32_t>(nMesh), static_cast<uint32_t>(nLod)))
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }

    CTreeModel* pModel = GetTreeModel();
    const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // Maps a skin into UV area nArea of a material, when the material has that area.
    auto MapIntoArea = [pAssets](CSkin& rTarget, int32_t nMaterial, int32_t nArea)
    {
        // -10 stands for no area and leaves the texture coordinates alone, as does an index beyond
        // the material's list.
        if (nArea == -10 || pAssets == nullptr)
            return;
        std::vector<CAssets::SUVArea> vAreas;
        pAssets->GetMaterialUvAreas(nMaterial, vAreas);
        if (nArea >= 0 && static_cast<size_t>(nArea) < vAreas.size())
            rTarget.RemapTexCoords(vAreas[static_cast<size_t>(nArea)].m_afCorners);
    };
    // These two serve the inner and core parts; the outer part takes material and area from the
    // parent for each tile.
    const int32_t nPartMaterial = nMesh == 1 ? m_nInnerMaterial : m_nCoreMaterial;
    const int32_t nPartArea = nMesh == 1 ? m_nInnerUvArea : m_nCoreUvArea;

    CNode* pParent = GetParentNode();
    // Without cutout data the part stays one skin: inner and core are mapped into their area
    // whole, while the outer part keeps the parent's coordinates.
    if (pParent != nullptr && pParent->HasCutoutData())
    {
        // One skin per texture tile of the parent's surface.
        rSkin.Tessellate(5e-05f, CTreeModel::GetWindMode(pModel), vTiles);
        if (nMesh == 0)
        {
            // Sized after Tessellate, so there is one material per tile. The draw and export code
            // uses the outer tiles only while the two counts agree.
            rLevel.m_vOuterTileMaterials.assign(vTiles.size(), SMaterialCandidate{0, 1.0f, -10});
            for (size_t i = 0; i < vTiles.size(); ++i)
            {
                SMaterialCandidate& rTile = rLevel.m_vOuterTileMaterials[i];
                // The tile numbers go in as V first, then U.
                pParent->GetRingRange(rTile, vTiles[i]->m_iTileV, vTiles[i]->m_iTileU);
                MapIntoArea(*vTiles[i], rTile.m_nMaterial, rTile.m_nUvArea);
            }
        }
        else
            for (std::unique_ptr<CSkin>& pTile : vTiles)
                MapIntoArea(*pTile, nPartMaterial, nPartArea);
    }
    else if (nMesh != 0)
        MapIntoArea(rSkin, nPartMaterial, nPartArea);
}
