// The build pass of the batched leaves: every placed leaf becomes one copy of its leaf type's mesh in its
// leaf set's front skin, attached to the parent, oriented, deformed, coloured and wind-coded by the shared
// leaf instancer; then the index lists and back faces of each leaf set. With an export list the same
// pass rebuilds the leaf sets for an export and records one item per leaf.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/ForceLanding.h"
#include "generators/common/LeafFrame.h"
#include "generators/common/LeafLighting.h"
#include "generators/common/LeafMeshInstancer.h"
#include "generators/common/LeafPuffiness.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
constexpr float c_fPi = 3.14159265f;
constexpr float c_fRadiansToDegrees = 57.295776f;
constexpr int32_t c_nSeasonLightForce = 8;
constexpr int32_t c_nSeasonWindForce = 9;
constexpr int32_t c_nGeometryForce = 6;

// A generator binding whose force is enabled and switched on and is a geometry force.
bool IsActiveGeometryBinding(const SGeneratorForce& rBinding)
{
    // The three switches are separate: the binding can lack a force, the binding itself can be
    // off, or the force object can be off. The generator's own forces switch is not consulted
    // here, so callers that must respect it test it themselves.
    return rBinding.m_pForce != nullptr && rBinding.IsEnabled() && rBinding.m_pForce->IsForceEnabled() &&
           rBinding.m_pForce->GetForceType() == c_nGeometryForce;
}

// The generator's forces switch ("Forces:Allow forces"); on when the generator has no such property.
bool GeneratorForcesOn(const CGenerator* pGenerator)
{
    // A generator without the property counts as switched on, so null is tested before the value
    // is read.
    return pGenerator->m_pAllowForcesProperty == nullptr || pGenerator->m_pAllowForcesProperty->GetBool();
}

// The red, green and blue bytes of a packed colour over 255.
EyeVec3 UnpackParentColor(uint32_t c)
{
    // Red sits in the lowest byte. For c = 0x00FF8040 the result is 0x40/255 = 0.251 for red,
    // 0x80/255 = 0.502 for green and 0xFF/255 = 1.0 for blue; the top byte is ignored.
    return EyeVec3(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                   static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
}

// What a build pass reads once, before its loop.
struct SBuildSettings
{
    // The weight and cross records follow the wind mode. Both start at the scalar record, and a
    // mode outside 0 to 8 leaves them there, so the same curve then serves as weight curve and
    // cross curve.
    int32_t m_nWeight = CBatchedLeafNode::eWindScalar;
    int32_t m_nCross = CBatchedLeafNode::eWindScalar;
    int m_nWindMode = 9;
    bool m_bFlip = true;
    bool m_bWeld = false;
    bool m_bKeepFailedWelds = true;
    bool m_bUseActualSize = false;
    bool m_bCross = false;
    bool m_bFixWinding = false;
    bool m_bSynchronized = false;
    bool m_bLegacyAnchors = true;
    int32_t m_nAlignStyle = 1;
    int32_t m_nSensitivityAnchor = 2;
    int32_t m_nPuffinessAnchor = 1;
    int32_t m_nUnification = 0;
    bool m_bAddColor = false;
    bool m_bHasForces = false;
    bool m_bQuads = false;
    bool m_bVertexColors = false;
    bool m_abOffsetColor[3] = {false, false, false};
};

bool IsZero(const EyeVec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// What an export rebuild keeps of the leaves as last displayed, vertex by vertex: whether the vertex
// was removed (a zero normal) and its collision displacement, where the collision pass moved it from
// the position the build left (kept in the side record). The rebuild overwrites the skin; these two
// are all it reads of the old one.
struct SDisplayedLeaves
{
    // Must run before the skin is resized for the rebuild, since it copies from the live vertex
    // and side arrays. Both arrays are read with the same index up to the vertex count.
    explicit SDisplayedLeaves(const CSkin& rSkin)
        : m_vDisplacement(rSkin.m_uiNumVertices), m_vRemoved(rSkin.m_uiNumVertices)
    {
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& rV = rSkin.m_pVertices[i];
            const float* pRest = rSkin.m_pVertexExtras[i].m_afGeneratorData2;
            // With a rest position of (1, 0, 0) and a displayed position of (1.2, 0, 0) the stored
            // displacement is (0.2, 0, 0). It can later be added to a freshly built vertex without
            // knowing how the collision pass arrived at it.
            m_vDisplacement[i] = rV.m_vPosition - EyeVec3(pRest[0], pRest[1], pRest[2]);
            m_vRemoved[i] = IsZero(rV.m_vNormal);
        }
    }
    uint32_t Count() const { return static_cast<uint32_t>(m_vDisplacement.size()); }

    std::vector<EyeVec3> m_vDisplacement;
    std::vector<bool> m_vRemoved;
};

// Moves the vertex to the origin instead of deleting it, so every leaf keeps the same number of
// vertices and the index arithmetic based on that number still holds. The rest position is cleared
// along with the position; otherwise a later export would read the difference between the two as a
// collision displacement.
void CollapseVertex(SSkinVertex& rV, SSkinVertexExtra& rX)
{
    rV.m_vPosition = EyeVec3();
    rV.m_vLodPosition = EyeVec3();
    rV.m_vAnchor = EyeVec3();
    rX.m_afGeneratorData2[0] = rX.m_afGeneratorData2[1] = rX.m_afGeneratorData2[2] = 0.0f;
}
} // namespace

// Runs BuildBatchGeometry over the batches dealt by the placement pass, then merges their results
// into the node. Without a list the batches may run in parallel; with one they run in order,
// because all of them append to the same vector. Exported items point into the placements, leaf
// sets and leaf types of this node, so those containers must not be rebuilt while the list is in
// use.
void CBatchedLeafNode::BuildBatches(std::vector<SBatchedLeafExportItem>* pExport)
{
    m_sDebugGeometry.ClearLines();
    m_fBaseLeafSize = GetPlainFloat(eSize);
    m_fLeafSize = 0.0f;
    const int nBatches = static_cast<int>(m_vBatches.size());
    if (pExport == nullptr)
    {
        // The vertices the leaves will have: a team shares the batches only when they make a skin's
        // worth of work (a few hundred leaves cost less than waking it); each batch builds on one
        // thread, whatever the team, so the result does not depend on it.
        int64_t nVertices = 0;
        // The estimate multiplies the assigned leaves by the vertices per leaf, so 400 leaves of a
        // 30-vertex mesh add 12000. The sum is 64 bits wide because the product over many leaves
        // can exceed a 32-bit integer. A vertex count below one is counted as one.
        for (const SBatchedLeafBatch& rBatch : m_vBatches)
            for (size_t t = 0; t < rBatch.m_vLeafSets.size() && t < m_vLeafTypes.size(); ++t)
                nVertices += static_cast<int64_t>(rBatch.m_vLeafSets[t]->m_nAssigned) *
                             std::max(m_vLeafTypes[t].m_nVertexCount, 1);
        // Sharing the loop works because a batch writes its sizes, bounds and counters into its
        // own leaf sets and not into node totals. Dynamic scheduling hands out one batch at a
        // time, which evens out batches of unequal cost.
        const bool bParallel = nBatches > 1 && nVertices >= c_nMinParallelSkinItems;
#pragma omp parallel for schedule(dynamic, 1) if (bParallel)
        for (int b = 0; b < nBatches; ++b)
            BuildBatchGeometry(m_vBatches[static_cast<size_t>(b)], nullptr);
    }
    else
    {
        // The export list comes out in batch, leaf-type and placement order: the batches are built one
        // after the other on this thread (the program's multithreading setting is left alone), and the
        // list is then ordered as one thread's batches would have it, whatever the thread count.
        // At most one item per assigned leaf: the list is sized once.
        size_t nAssigned = 0;
        for (const SBatchedLeafBatch& rBatch : m_vBatches)
            for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                nAssigned += static_cast<size_t>(std::max(pSet->m_nAssigned, 0));
        pExport->reserve(pExport->size() + nAssigned);
        for (int b = 0; b < nBatches; ++b)
            BuildBatchGeometry(m_vBatches[static_cast<size_t>(b)], pExport);
        OrderExportItemsAsOneThread(*pExport);
    }

    // The box and the leaf size are combined after the loop, in batch order: the same for any thread count.
    EyeBounds cBox;
    // Starts at zero, so a build that produces no leaf reports a leaf size of zero.
    float fLargest = 0.0f;
    for (const SBatchedLeafBatch& rBatch : m_vBatches)
        for (const std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            // A leaf set that built nothing still has the empty box it was reset to; merging it is
            // skipped so that it cannot disturb the overall box.
            if (pSet->m_sBounds.IsValid())
                cBox.Include(pSet->m_sBounds);
            fLargest = std::max(fLargest, pSet->m_fLargestLeafSize);
        }
    m_fLeafSize = fLargest;
    SetBoundingBox(cBox);
}

// Works in two stages: settings and curves that are equal for the whole batch are read first, then
// the leaf types are handled one after another. For a type, each matching placement goes from
// attachment through orientation, forces and kill tests to a mesh copy in the front skin. The
// index lists and back faces come last, when the number of built leaves is known.
void CBatchedLeafNode::BuildBatchGeometry(SBatchedLeafBatch& rBatch,
                                          std::vector<SBatchedLeafExportItem>* pExport)
{
    const size_t np = rBatch.m_vPlacements.size();
    // An empty batch, a generator without leaf types or a node without a generator ends here; the
    // code below uses m_pGenerator without testing it again.
    if (np == 0 || m_vLeafTypes.empty() || m_pGenerator == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;

    SBuildSettings s;
    s.m_nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    switch (s.m_nWindMode)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        s.m_nWeight = eWindLegacyWeight;
        s.m_nCross = eWindLegacyCross;
        break;
    case 6:
        s.m_nWeight = eWindGamesWeight;
        s.m_nCross = eWindGamesCross;
        break;
    case 7:
        s.m_nWeight = eWindVfxWeight;
        s.m_nCross = eWindVfxCross;
        break;
    case 8:
        s.m_nWeight = eWindLumberyardWeight;
        s.m_nCross = eWindLumberyardCross;
        break;
    default:
        break;
    }
    s.m_bFlip = GetPlainBool(eFlip);
    s.m_bWeld = GetPlainBool(eWeld);
    s.m_bKeepFailedWelds = GetPlainBool(eKeepFailedWelds);
    s.m_bUseActualSize = GetPlainBool(eUseActualSize);
    s.m_bCross = GetPlainBool(eCross);
    s.m_bFixWinding = GetPlainBool(eFixWinding);
    s.m_bSynchronized = GetPlainInt(eInitialOrientation) == 1;
    s.m_bLegacyAnchors = GetPlainInt(eAnchorStyle) == 0;
    s.m_nAlignStyle = GetPlainInt(eAlignStyle);
    s.m_nSensitivityAnchor = GetPlainInt(eSensitivityAnchor);
    s.m_nPuffinessAnchor = GetPlainInt(ePuffinessAnchor);
    s.m_nUnification = GetPlainInt(eLocalUnification);
    s.m_bAddColor = GetPlainInt(eColorAssetStyle) == 1;
    // Forces bend and move leaves only while the generator's forces switch is on.
    if (GeneratorForcesOn(m_pGenerator))
        for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
            if (rBinding.m_pForce != nullptr && rBinding.IsEnabled() &&
                rBinding.m_pForce->GetForceType() != c_nSeasonLightForce)
                s.m_bHasForces = true;
    // BuildLeafSetIndices decides on quads by the same condition. The two must agree, or the quad
    // ranges written into the export items would not match the index list.
    s.m_bQuads = pModel != nullptr && pModel->UseQuadsForMeshes();
    s.m_bVertexColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    if (s.m_bVertexColors)
    {
        // The offset flags stay false when vertex colours are off, since they are used solely in
        // the vertex colour step.
        s.m_abOffsetColor[0] = GetPlainInt(eColorRedStyle) == 1;
        s.m_abOffsetColor[1] = GetPlainInt(eColorGreenStyle) == 1;
        s.m_abOffsetColor[2] = GetPlainInt(eColorBlueStyle) == 1;
    }
    const EyeBezierSpline* pWeightCurve = GetProfileCurve(s.m_nWeight);
    const EyeBezierSpline* pCrossCurve = GetProfileCurve(s.m_nCross);
    const EyeBezierSpline* pSizeIncrease = GetProfileCurve(eSizeIncrease);
    // The curve is read at its start, position 0, and gives one growth fraction for the whole
    // batch. Without a curve the fraction is zero and sizes stay as sampled.
    const float fSizeIncrease = pSizeIncrease != nullptr ? EvaluateCurve(pSizeIncrease, 0.0f) : 0.0f;

    for (size_t t = 0; t < m_vLeafTypes.size() && t < rBatch.m_vLeafSets.size(); ++t)
    {
        SBatchedLeafSet& L = *rBatch.m_vLeafSets[t];
        SBatchedLeafType& T = m_vLeafTypes[t];
        CSkin& rFront = L.m_sFrontSkin;
        CSkin& rBack = L.m_sBackSkin;
        for (CSkin* pSkin : {&rFront, &rBack})
        {
            // Both skins are prepared alike before any exit from this loop, so a type that ends
            // early still has its anchor settings in place.
            pSkin->m_vAnchor = EyeVec3();
            pSkin->m_bKeepVertexAnchors = true;
        }
        // Every pass counts afresh: an export rebuild does not add to the displayed counts.
        L.m_nBuilt = 0;
        L.m_nRejected = 0;
        L.m_sBounds.SetEmpty();
        L.m_fLargestLeafSize = 0.0f;
        L.m_vLeafOwners.clear();

        const SMeshInfo* pMesh = FindMesh(T.m_nMeshId);
        if (pMesh == nullptr)
        {
            rFront.ClearVertices(false);
            rFront.ClearTriangleIndices(false);
            rFront.ClearQuadIndices(false);
            continue;
        }
        rBack.ClearVertices(false);
        rBack.ClearTriangleIndices(false);
        rBack.ClearQuadIndices(false);

        // The result can be a level of this mesh or -2, which swaps the whole mesh for the
        // built-in leaf at level 0. The aspect correction further down depends on that swap, hence
        // the flag beside it.
        int32_t nLevel = GetMeshLodChoice(pMesh->m_bDraftIsSimple);
        bool bBuiltIn = T.m_nMeshId == -3;
        if (nLevel == -2)
        {
            pMesh = FindMesh(-3);
            nLevel = 0;
            bBuiltIn = true;
            if (pMesh == nullptr)
                continue;
        }
        const int32_t nLevels = static_cast<int32_t>(pMesh->m_vLods.size());
        // A choice beyond the last level falls to the last one, and empty levels are stepped over
        // downward: with three levels, a choice of 5 becomes 2, and if levels 2 and 1 have no
        // vertices, level 0 is used. A mesh without levels gives -1, which the vertex count below
        // turns into zero.
        nLevel = std::min(nLevel, nLevels - 1);
        while (nLevel > 0 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
            --nLevel;
        // Only the built-in leaf is stretched in X by the material's aspect. Other meshes keep the
        // factor 1.
        float fAspect = 1.0f;
        if (bBuiltIn && pAssets != nullptr)
            fAspect = pAssets->GetMaterialAspect(T.m_nMaterialId, -10);

        if (L.m_nAssigned == 0)
            continue;

        // The leaves as last displayed: an export keeps their collision displacement and removals.
        std::optional<SDisplayedLeaves> oDisplayed;
        if (pExport != nullptr)
            oDisplayed.emplace(rFront);

        // Vertices per leaf. It is the stride of the whole skin: leaf i owns vertices i * n to i *
        // n + n - 1. The range test covers the level -1 of a mesh without levels.
        const uint32_t n =
            nLevel >= 0 && nLevel < nLevels
                ? static_cast<uint32_t>(pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.size())
                : 0u;
        // Room is made for every assigned placement, although some may be rejected below; the
        // surplus is trimmed after the loop. The loop writes without a bounds check of its own, so
        // m_nAssigned must not be smaller than the number of placements carrying this type.
        rFront.ResizeVertices(static_cast<uint32_t>(L.m_nAssigned) * n);
        if (n == 0)
        {
            rFront.ClearVertices(false);
            rFront.ClearTriangleIndices(false);
            rFront.ClearQuadIndices(false);
            AddMessage(105);
            continue;
        }
        L.m_vLeafOwners.reserve(static_cast<size_t>(L.m_nAssigned));

        std::vector<uint32_t> vFlipBits;
        // One bit per leaf, rounded up to whole words: 100 placements need (100 + 31) / 32 = 4
        // words.
        if (s.m_bFlip)
            vFlipBits.reserve((np + 31) / 32);
        uint32_t nFlipCount = 0;
        const EyeVec3 vMeshWind = pMesh->m_vWind;

        // First vertex of the next leaf. It advances by n after a leaf is complete, so a placement
        // that is skipped or rejected leaves no gap and its slot goes to the next one.
        uint32_t M = 0;
        for (size_t k = 0; k < np; ++k)
        {
            // Taken by reference because a fallen leaf that finds no ground is marked rejected in
            // the placement itself. A later pass over the same placements, such as an export
            // rebuild, then skips it at once and numbers the remaining leaves the same way.
            SPlacement& S = rBatch.m_vPlacements[k];
            if (S.m_nVariant != static_cast<int32_t>(t) || S.m_bRejected)
                continue;
            CNode* P = S.m_pParentNode;
            if (P == nullptr)
                continue;

            // 1. Attachment.
            EyeVec3 Y;
            EyeMatrix3 V;
            EyeMatrix3 matSecond;
            float fPath = 0.0f;
            float fRadius = 0.0f;
            // A leaf at its parent's end sits on the end its extension index names (on a split parent,
            // one leaf on each limb); any other along the parent.
            const bool bAtLimbEnd = S.m_bExtension && S.m_nExtensionIndex >= 0;
            // Both the leaf's own attachment and the group attachment of step 3 go through this
            // call, differing in the turn alone. Sharing it ensures that the group frame comes
            // from the same limb end or the same place along the parent as the leaf.
            auto Attach = [&](float fTurn, EyeVec3& rvAt, EyeMatrix3& rmatAt, EyeMatrix3& rmatCopy,
                              float& rfPath, float& rfAtRadius)
            {
                const uint32_t uiSeed = static_cast<uint32_t>(k);
                return bAtLimbEnd
                           ? P->AttachChildAtEnd(S.m_nExtensionIndex, S.m_fAbsolutePercent, fTurn,
                                                 S.m_nAnchor, rvAt, rmatAt, rmatCopy, rfPath, rfAtRadius,
                                                 nullptr, uiSeed, m_pGenerator)
                           : P->AttachChild(S.m_fAbsolutePercent, fTurn, S.m_nAnchor, rvAt, rmatAt, rmatCopy,
                                            rfPath, rfAtRadius, nullptr, uiSeed, m_pGenerator, true);
            };
            if (!Attach(S.m_fAnglePercent, Y, V, matSecond, fPath, fRadius))
            {
                // Counted but not marked on the placement, so a rebuild tries the attachment
                // again. Nothing has been written to the skin yet.
                ++L.m_nRejected;
                continue;
            }
            // 2. Legacy anchors: the parent's mesh anchor frame.
            if (s.m_bLegacyAnchors && S.m_nAnchor >= 0)
            {
                // The call receives a copy of the position, so whatever it writes there is
                // dropped: the leaf takes over the frame of the mesh anchor but stays where the
                // attachment put it.
                EyeVec3 vAnchor = Y;
                P->GetMeshAnchorFrame(S.m_nAnchor, vAnchor, V);
            }
            // 3. Alignment to the forces, leaf by leaf or as a group around the parent.
            if (s.m_nAlignStyle == 1)
                AlignLeafToForces(false, Y, S, V, V);
            else if (s.m_nAlignStyle == 2)
            {
                // The group frame is the attachment at turn 0, which is shared by the leaves
                // around the parent at this place. If that attachment fails, the leaf stays
                // unaligned but is still built.
                EyeVec3 vGroupPosition;
                EyeMatrix3 matGroup;
                EyeMatrix3 matGroupSecond;
                float fGroupPath = 0.0f;
                float fGroupRadius = 0.0f;
                if (Attach(0.0f, vGroupPosition, matGroup, matGroupSecond, fGroupPath, fGroupRadius))
                    AlignLeafToForces(true, Y, S, V, matGroup);
            }
            // 4. The up direction as attached.
            const EyeVec3 u0 = V.GetRow(2);

            // 5. The leaf's own stream.
            const uint32_t uiLeafSeed = 3u * static_cast<uint32_t>(S.m_iSeed) +
                                        static_cast<uint32_t>(static_cast<int32_t>(
                                            std::trunc(233.0f * (S.m_fAbsolutePercent + S.m_fAnglePercent))));
            // One stream serves the leaf from here to its end. Draws and samples depend on their
            // order, so inserting, removing or moving one between existing calls can change the
            // look of leaves in existing trees.
            SRandomStream r = 0;
            ReduceSeed(r, uiLeafSeed);

            // 6. State.
            SLeafState st;
            SBranchWindBlock sWind;
            // Filled with defaults first, so that the state holds defined wind values before the
            // parent is asked for its own in step 9.
            DefaultBranchWind(sWind, CTreeModel::GetWindMode(GetTreeModel()));
            std::copy(std::begin(sWind.m_afValues), std::end(sWind.m_afValues), st.m_aBranchWind);
            st.m_fRandom1 = NextRandom(r) * 100.0f;
            st.m_fRandom2 = NextRandom(r) * 100.0f;
            st.m_vScale.x = SampleProperty(eScaleX, &r, S, P) * fAspect;
            st.m_vScale.y = SampleProperty(eScaleY, &r, S, P);
            st.m_vScale.z = SampleProperty(eScaleZ, &r, S, P);
            st.m_fRandom = NextRandom(r);
            const float q = NextRandom(r);
            // The sampled weight is scaled by a random draw, so leaves with equal settings differ:
            // a weight of 0.8 with a draw of 0.5 gives 0.4.
            st.m_fCollisionWeight = SampleProperty(eCollisionWeight, &r, S, P) * q;
            // Drawn whether or not flipping is on, so toggling the flip option does not shift the
            // draws that follow.
            const bool bMirrorCandidate = NextRandom(r) > 0.5f;

            // 7. A fallen leaf drops to the ground before anything else is oriented.
            const bool bFallen = S.m_bBatchFlag2 != 0;
            EyeVec3 vGroundNormal(0.0f, 0.0f, 1.0f);
            if (bFallen)
            {
                // The fall direction takes its random draws from a second stream, offset by 1000
                // from the leaf's seed, so those two draws do not advance r.
                SRandomStream r2 = 0;
                ReduceSeed(r2, uiLeafSeed + 1000u);
                // The fall starts straight down. Wind forces of the season type may bend it, then
                // the random spread tilts it sideways, and it is normalised last so that the tests
                // and the ground projection work on a unit direction.
                EyeVec3 f(0.0f, 0.0f, -1.0f);
                if (s.m_bHasForces)
                    for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
                    {
                        if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled() ||
                            rBinding.m_pForce->GetForceType() != c_nSeasonWindForce)
                            continue;
                        const float fStrength = rBinding.m_pStrengthProperty != nullptr
                                                    ? rBinding.m_pStrengthProperty->m_fValue
                                                    : 0.0f;
                        rBinding.m_pForce->ApplyForce(0, 0, fStrength, Y, V, Y, V, u0, u0, f, -1);
                    }
                const float fSpread = SampleProperty(eSeasonSpread, &r, S, P);
                const float d1 = NextRandom(r2);
                const float d2 = NextRandom(r2);
                // Maps the first draw to an angle from -pi to pi: a draw of 0.75 gives pi/2, a
                // drift along +Y. The second draw scales the distance, so with a spread of 0.4 and
                // d2 = 0.5 the drift is 0.2.
                const float a = (2.0f * d1 - 1.0f) * c_fPi;
                f.x += std::cos(a) * fSpread * d2;
                f.y += std::sin(a) * fSpread * d2;
                if (f.Length() > 0.0f)
                    f.Normalize();
                // The leaf lands on the nearest geometry force along its fall, or on the ground plane
                // without one.
                SForceLanding sLanding;
                if (s.m_bHasForces)
                    sLanding = FindForceLanding(
                        m_pGenerator->m_vGeneratorForces,
                        [](const SGeneratorForce& rBinding) -> CForceObject*
                        { return IsActiveGeometryBinding(rBinding) ? rBinding.m_pForce : nullptr; },
                        Y, f);
                if (sLanding.m_bGeometry)
                {
                    // With a geometry force present, a leaf that misses it is dropped rather than
                    // sent to the ground plane. The Z of a unit normal is the cosine of the slope,
                    // so a limit of 0.7 rejects a surface with normal Z 0.5, a 60 degree slope,
                    // and accepts flat ground with 1.0.
                    if (!sLanding.m_bHit ||
                        SampleProperty(eSeasonSlopeLimit, &r, S, P) > sLanding.m_vNormal.z)
                    {
                        S.m_bRejected = 1;
                        continue;
                    }
                    Y = sLanding.m_vPoint;
                    vGroundNormal = sLanding.m_vNormal;
                }
                else
                {
                    // Falls more than 60 degrees away from straight down are rejected, because the
                    // cosine of 60 degrees is 0.5. This also keeps the division below away from
                    // zero, and it catches a direction of zero length.
                    if (f.z > -0.5f)
                    {
                        S.m_bRejected = 1;
                        continue;
                    }
                    // Slides along the fall to height zero. From height 10 with f = (0.6, 0, -0.8)
                    // the factor is 12.5, so the leaf lands 7.5 further along X at Z = 0.
                    Y += f * (-Y.z / f.z);
                }
            }

            // 8. The direction of angle 0 around the parent.
            EyeMatrix3 matOut = matSecond;
            // Takes the leaf's own turn back out: an angle of 0.25 is undone by -90 degrees. The
            // resulting direction is the common reference for the flip test and the local
            // orientation.
            matOut.RotateZ(-360.0f * S.m_fAnglePercent);
            const EyeVec3 o = matOut.GetRow(0);

            // 9. The parent's branch wind at the attachment.
            {
                SBranchWindBlock sParentWind;
                std::copy(std::begin(st.m_aBranchWind), std::end(st.m_aBranchWind), sParentWind.m_afValues);
                int32_t nWindLevel = 0;
                P->GetBranchWind(sParentWind, S.m_fAbsolutePercent, S.m_nAnchor, nWindLevel);
                std::copy(std::begin(sParentWind.m_afValues), std::end(sParentWind.m_afValues),
                          st.m_aBranchWind);
            }

            // 10. Size.
            float sz = SampleProperty(eSize, &r, S, P);
            if (s.m_bUseActualSize)
                sz *= pMesh->m_vLods[static_cast<size_t>(nLevel)].m_fOrigScale;
            sz *= P->GetSizeScalar() * S.m_fSizeScalar;
            sz = (1.0f + fSizeIncrease) * sz * pMesh->m_fScale;
            // The leaf's size as grown: the box and the largest-leaf size count it even when a weld or a
            // geometry force kills the leaf later (a kill sets sz to 0 only for the mesh copy).
            const float fGrownSize = sz;

            // 12, 13. Turned a quarter about Y, then the flip rule.
            V.RotateY(90.0f);
            // A flip value of 1 turns the leaf in every case and 0 in none. Any other value turns
            // it when its Z axis, after the quarter turn, points against the angle 0 direction.
            // The result is remembered because later orientation steps depend on it.
            bool bFlipped = S.m_nFlip == 1 || (S.m_nFlip != 0 && V.GetRow(2).Dot(o) < 0.0f);
            if (bFlipped)
                V.RotateY(180.0f);

            // 14. Parent sensitivity anchor.
            float fSensitivity = SampleProperty(eSensitivityParent, &r, S, P);
            EyeVec3 vSensitivityPoint;
            // No ancestor search is made for a zero sensitivity. When the search fails the
            // sensitivity is reset to zero, so that the unset point is not used as a target.
            if (fSensitivity != 0.0f)
            {
                if (P->FindAncestorByDepthFraction(s.m_nSensitivityAnchor, vSensitivityPoint, 0.0f, 0.0f))
                    L.m_vSensitivityAnchor = vSensitivityPoint;
                else
                    fSensitivity = 0.0f;
            }

            // 15. Orientation samples.
            const float fSky = SampleProperty(eLocalSky, &r, S, P);
            const float fFold = SampleProperty(eLocalFold, &r, S, P);
            // An extension leaf gets full alignment in place of the sampled value.
            const float fAlign = S.m_bExtension ? 1.0f : SampleProperty(eLocalAlign, &r, S, P);
            const float fFace = SampleProperty(eLocalFace, &r, S, P);
            const float fSensitivitySky = SampleProperty(eSensitivitySky, &r, S, P);
            float fUp = SampleProperty(eFinalUp, &r, S, P);
            float fRight = SampleProperty(eFinalRight, &r, S, P);
            float fOutTurn = SampleProperty(eFinalOut, &r, S, P);
            float fDroop = SampleProperty(eSeasonDroop, &r, S, P);
            // The curve scales the droop by the placement's season value. Without a curve the
            // sampled droop is used unscaled.
            if (fDroop != 0.0f)
                if (const EyeBezierSpline* pDroop = GetProfileCurve(eSeasonDroop))
                    fDroop *= EvaluateCurve(pDroop, S.m_fBatchValue);

            // 16. Deformation with the season's curl and fold; a fallen leaf flattens.
            float fCurl = SampleProperty(eDeformCurl, &r, S, P);
            const float fSeasonCurl = SampleProperty(eSeasonCurl, &r, S, P);
            float fDeformFold = SampleProperty(eDeformFold, &r, S, P);
            const float fSeasonFold = SampleProperty(eSeasonFold, &r, S, P);
            float fTwist = SampleProperty(eDeformTwist, &r, S, P);
            if (fSeasonCurl != 0.0f || fSeasonFold != 0.0f || fCurl != 0.0f || fDeformFold != 0.0f)
            {
                const EyeBezierSpline* pSeasonCurl = GetProfileCurve(eSeasonCurl);
                const EyeBezierSpline* pSeasonFold = GetProfileCurve(eSeasonFold);
                // Season curl is added on top of the leaf's own: a curl of 0.2 plus a season curl
                // of 0.5 at a curve value of 0.4 gives 0.4. If the leaf has fallen and flatten is
                // 0.75, a quarter of that remains, 0.1. Fold works the same way, and a missing
                // curve counts as 1.
                fCurl += (pSeasonCurl != nullptr ? EvaluateCurve(pSeasonCurl, S.m_fBatchValue) : 1.0f) *
                         fSeasonCurl;
                fDeformFold += (pSeasonFold != nullptr ? EvaluateCurve(pSeasonFold, S.m_fBatchValue) : 1.0f) *
                               fSeasonFold;
                if (bFallen)
                {
                    const float fFlatten = SampleProperty(eSeasonFlatten, &r, S, P);
                    fCurl *= 1.0f - fFlatten;
                    fDeformFold *= 1.0f - fFlatten;
                    fTwist *= 1.0f - fFlatten;
                }
            }
            st.m_fNoiseAmount = SampleProperty(eVertexAmount, &r, S, P);
            st.m_fNoiseFrequency = SampleProperty(eVertexNoise, &r, S, P);

            // 17. Unification: the leaf faces away from the chosen ancestor.
            if (s.m_nUnification != 4)
            {
                EyeVec3 vUnify;
                // A leaf sitting exactly on the ancestor point has no direction away from it, so
                // it is left as it is instead of normalising a zero vector.
                if (P->FindAncestorByDepthFraction(s.m_nUnification, vUnify, 0.0f, 0.0f) && !(Y == vUnify))
                {
                    const EyeVec3 d = (Y - vUnify).Normalized();
                    const EyeVec3 z = V.GetRow(2).Normalized();
                    // More than a right angle between the two (exactly opposite included).
                    if (d.Dot(z) < 0.0f)
                    {
                        // The half turn about Y reverses the Z axis and leaves the growth
                        // direction alone. bFlipped is toggled with it, because the orientation
                        // calls below and the synchronized mirror rule read the flag and must see
                        // the actual side.
                        V.RotateY(180.0f);
                        bFlipped = !bFlipped;
                    }
                }
            }

            // 18, 19. Local orientation, sensitivity and the final adjustments (fallen: jumbled on the
            // ground).
            ApplyLocalOrientation(V, fSky, fFold, fAlign, fFace, bFlipped, o);
            if (!bFallen)
            {
                ApplyParentSensitivity(V, fSensitivitySky, fSensitivity, Y, vSensitivityPoint);
                OrientLeafFrame(V, fUp, fRight, fOutTurn, fDroop, bFlipped, false);
            }
            else
            {
                const float fJumble = SampleProperty(eSeasonJumble, &r, S, P);
                // Maps a draw to both signs: with a jumble of 30, a draw of 0.75 gives 15 and a
                // draw of 0.25 gives -15. The numbers mark the order of drawing, not the order in
                // which the turns are passed below.
                const float j1 = (2.0f * NextRandom(r) - 1.0f) * fJumble;
                const float j2 = (2.0f * NextRandom(r) - 1.0f) * fJumble;
                const float j3 = (2.0f * NextRandom(r) - 1.0f) * fJumble;
                // Undoes the quarter turn of step 12 first, so that the frame's Z axis is again
                // the one to lay along the ground normal. The jumble then tilts the leaf away from
                // that resting pose.
                V.RotateY(-90.0f);
                RotateByVectorToVector(vGroundNormal, V.GetRow(2), V);
                OrientLeafFrame(V, j1, j3, j2, 0.0f, bFlipped, false);
            }

            // 20. Forces turn the leaf's Y axis toward their sum.
            bool bGeometryForces = false;
            if (!bFallen && s.m_bHasForces)
            {
                for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
                    bGeometryForces = bGeometryForces || IsActiveGeometryBinding(rBinding);
                const EyeVec3 y = V.GetRow(1);
                // The sum starts with the leaf's own axis, which makes the forces compete with the
                // present direction. If they turn (0, 1, 0) into (1, 1, 0), the target is (0.707,
                // 0.707, 0) and the leaf turns 45 degrees. Season light and season wind are left
                // out of the sum.
                EyeVec3 vSum = y;
                for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
                {
                    if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled())
                        continue;
                    const int32_t nType = rBinding.m_pForce->GetForceType();
                    if (nType == c_nSeasonLightForce || nType == c_nSeasonWindForce)
                        continue;
                    const float fStrength = rBinding.m_pStrengthProperty != nullptr
                                                ? rBinding.m_pStrengthProperty->m_fValue
                                                : 0.0f;
                    rBinding.m_pForce->ApplyForce(0, 0, fStrength, Y, V, Y, V, V.GetRow(2), u0, vSum,
                                                  rBinding.m_nSetIndex);
                }
                if (vSum.Length() > 0.0f && y.Length() > 0.0f)
                {
                    const EyeVec3 vTarget = vSum.Normalized();
                    // Rounding can push the dot product of two unit vectors slightly past 1, where
                    // acos returns NaN; the clamp prevents that. A turn too small to matter is
                    // skipped below.
                    const float c = std::clamp(y.Normalized().Dot(vTarget), -1.0f, 1.0f);
                    const float fDegrees = std::acos(c) * c_fRadiansToDegrees;
                    if (fDegrees > 1e-7f)
                        RotateByVectorToVector(vTarget, y, V);
                }
            }

            // 21. Weld onto the parent's surface along the leaf's Y axis, taking the surface colour there.
            bool bKilled = false;
            bool bWeldColor = false;
            EyeVec3 vParentColor;
            const bool bWantsParentColor = s.m_bVertexColors || s.m_nWindMode == 8;
            if (s.m_bWeld && !bFallen && !S.m_bExtension)
            {
                // A parent without a spine owner, a skin without triangles and a ray that misses
                // all count as a failed weld. Such a leaf is killed unless failed welds are to be
                // kept, in which case it stays at its attachment point.
                CNode* pSurface = P->GetSpineOwner();
                const CSkin* pSurfaceSkin = pSurface != nullptr ? pSurface->GetSkin(0, 0) : nullptr;
                EyeVec3 vDirection = V.GetRow(1);
                if (vDirection.Length() > 0.0f)
                    vDirection.Normalize();
                SSkinVertex sHit;
                SSkinVertexExtra sHitExtra;
                if (pSurfaceSkin != nullptr && pSurfaceSkin->m_uiNumIndices > 0 &&
                    pSurfaceSkin->IntersectRay(Y, vDirection, sHit, sHitExtra, false))
                {
                    // Everything after this uses the point on the surface: the kill tests, the
                    // sink, the box and the mesh copy.
                    Y = sHit.m_vPosition;
                    if (bWantsParentColor)
                    {
                        vParentColor = UnpackParentColor(sHit.m_uiColor);
                        bWeldColor = true;
                    }
                }
                else
                    bKilled = !s.m_bKeepFailedWelds;
            }

            // 22. Geometry forces remove leaves that grow into them.
            if (!bKilled && bGeometryForces)
            {
                const EyeVec3 vDown = V.GetRow(1) * -1.0f;
                for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
                {
                    EyeVec3 vUnused;
                    if (IsActiveGeometryBinding(rBinding) &&
                        rBinding.m_pForce->IsNearGeometry(Y, vDown, 0.1f * sz, 0.0f, false, vUnused))
                    {
                        bKilled = true;
                        break;
                    }
                }
            }
            if (!bKilled && GetPlainInt(eKillAction) == 1)
            {
                // Quick test: a leaf whose tip reaches the geometry farther from its base than the
                // tolerance allows. It asks the geometry bindings themselves, fallen leaves included,
                // whatever the forces switch says.
                const float fTolerance = SampleProperty(eKillTolerance, nullptr, S, P);
                // The tip is one leaf size along Y from the base. For a size of 2 and a tolerance
                // of 0.5 the limit is 2 * 1.01 * 0.5 = 1.01, so geometry met 1.5 from the base
                // kills the leaf and geometry met 0.8 from it does not.
                const EyeVec3 vTip = Y + V.GetRow(1) * sz;
                const EyeVec3 vDown = V.GetRow(1) * -1.0f;
                for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
                {
                    EyeVec3 vClosest;
                    if (IsActiveGeometryBinding(rBinding) &&
                        rBinding.m_pForce->IsNearGeometry(vTip, vDown, sz, 0.0f, false, vClosest) &&
                        (vClosest - Y).Length() > sz * 1.01f * fTolerance)
                    {
                        bKilled = true;
                        break;
                    }
                }
            }
            // A killed leaf is not skipped: it goes on through the remaining steps with size zero.
            // It thereby keeps its vertices, flip bit, owner entry and export item, and the lists
            // stay in step with one another.
            if (bKilled)
                sz = 0.0f;

            // 23. The colour of the parent's surface where the leaf sits (its place along the parent, its
            // anchor, and whether it extends the parent).
            if (!bWeldColor && bWantsParentColor)
                vParentColor =
                    P->GetReferencePoint(S.m_fAbsolutePercent, S.m_nAnchor, S.m_bExtension != 0, &Y);

            // 24. Sink.
            if (!bFallen)
                Y -= V.GetRow(1) * S.m_fSinkAmount;

            // 11. The box of the leaf where it finally sits, and the largest leaf, both at the size the
            // leaf had before any kill.
            L.m_sBounds.Include(Y - EyeVec3(fGrownSize, fGrownSize, fGrownSize));
            L.m_sBounds.Include(Y + EyeVec3(fGrownSize, fGrownSize, fGrownSize));
            L.m_fLargestLeafSize = std::max(L.m_fLargestLeafSize, fGrownSize);

            // 25. Position, wind weight and the mesh's wind direction in the leaf frame.
            st.m_fSize = sz;
            st.m_bUseActualSize = s.m_bUseActualSize;
            st.m_bQuads = s.m_bQuads;
            st.m_vPosition = Y;
            float fWindWeight = SampleProperty(s.m_nWeight, &r, S, P);
            // A leaf on the ground keeps a twentieth of its wind: a sampled weight of 4 becomes
            // 0.2. The reduction is applied before the clamp to the range -10 to 10.
            if (bFallen)
                fWindWeight *= 0.05f;
            st.m_fWindWeight = std::clamp(fWindWeight, -10.0f, 10.0f);
            st.m_pWindWeightCurve = pWeightCurve;
            st.m_pWindCrossCurve = pCrossCurve;
            // Turns the mesh's own wind vector into model space by using the frame rows as axes. A
            // mesh without wind gives a zero vector, which is passed on as it is because it cannot
            // be normalised.
            const EyeVec3 vWindInFrame =
                V.GetRow(0) * vMeshWind.x + V.GetRow(1) * vMeshWind.y + V.GetRow(2) * vMeshWind.z;
            st.m_fWindDirection =
                QuantizeDirectionKey(vWindInFrame.Length() > 0.0f ? vWindInFrame.Normalized() : vWindInFrame);
            st.m_nNoiseSeed = static_cast<int32_t>(uiLeafSeed);
            st.m_pNoiseCurve = GetProfileCurve(eVertexAmount);
            st.m_fCurl = fCurl;
            st.m_fFold = fDeformFold;
            st.m_pFoldCurve = GetProfileCurve(eDeformFold);
            st.m_fTwist = fTwist;
            st.m_pTwistCurve = GetProfileCurve(eDeformTwist);
            st.m_pNode = P;
            st.m_bCross = s.m_bCross;

            // 26. Mirror.
            const uint32_t uiLeafNumber = M / n;
            if (s.m_bFlip)
            {
                // A new word starts at leaf 0, 32, 64 and so on. No step after this one abandons
                // the leaf, so the bit number equals the leaf number that BuildLeafSetIndices
                // looks up; a new early exit below this point would put the two out of step.
                if (nFlipCount % 32u == 0)
                    vFlipBits.push_back(0u);
                if (bMirrorCandidate)
                    vFlipBits.back() |= 1u << (nFlipCount % 32u);
                ++nFlipCount;
                st.m_bMirror = bMirrorCandidate;
            }
            else
                st.m_bMirror = bFlipped && s.m_bSynchronized;

            // 27. The export item.
            if (pExport != nullptr)
            {
                // The index ranges are predicted here, since the index lists are written after the
                // loop. Leaf 3 of a mesh with 36 indices starts at 108, which is where
                // BuildLeafSetIndices puts it. The item must therefore be recorded for every built
                // leaf, in skin order.
                const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];
                SBatchedLeafExportItem sItem;
                sItem.m_pPlacement = &S;
                sItem.m_pLeafSet = &L;
                sItem.m_pLeafType = &T;
                sItem.m_vPosition = Y;
                sItem.m_mFrame = V;
                sItem.m_fSize = sz;
                sItem.m_nFirstVertex = static_cast<int32_t>(M);
                sItem.m_nVertexCount = static_cast<int32_t>(n);
                sItem.m_nTriangleIndexCount = static_cast<int32_t>(rData.m_vIndices.size());
                sItem.m_nFirstTriangleIndex =
                    static_cast<int32_t>(uiLeafNumber) * sItem.m_nTriangleIndexCount;
                sItem.m_nQuadIndexCount = s.m_bQuads ? static_cast<int32_t>(rData.m_vQuadIndices.size()) : 0;
                sItem.m_nFirstQuadIndex = static_cast<int32_t>(uiLeafNumber) * sItem.m_nQuadIndexCount;
                sItem.m_nLod = 0;
                sItem.m_nMeshId = T.m_nMeshId;
                sItem.m_nMeshLevel = nLevel;
                pExport->push_back(sItem);
            }

            // 28. Colour.
            if (s.m_bVertexColors)
            {
                // Channels that are not offset from the parent take no parent colour.
                st.m_vParentColor = EyeVec3(s.m_abOffsetColor[0] ? vParentColor.x : 0.0f,
                                            s.m_abOffsetColor[1] ? vParentColor.y : 0.0f,
                                            s.m_abOffsetColor[2] ? vParentColor.z : 0.0f);
                st.m_vColorValue = EyeVec3(SampleProperty(eColorRedValue, &r, S, P),
                                           SampleProperty(eColorGreenValue, &r, S, P),
                                           SampleProperty(eColorBlueValue, &r, S, P));
                st.m_fAssetColorContribution = SampleProperty(eColorContribution, &r, S, P);
                st.m_bAddAssetColor = s.m_bAddColor;
                st.m_pColorCurves[0] = GetProfileCurve(eColorRedValue);
                st.m_pColorCurves[1] = GetProfileCurve(eColorGreenValue);
                st.m_pColorCurves[2] = GetProfileCurve(eColorBlueValue);
                st.m_pContributionCurve = GetProfileCurve(eColorContribution);
            }
            else
                st.m_vParentColor = s.m_nWindMode == 8 ? vParentColor : EyeVec3();

            // 29. The mesh copy.
            InstanceLeafMesh(*pMesh, M, rFront, nLevel, V, st, s.m_bVertexColors, s.m_nWindMode);

            // 30. The accurate test: any edge of the built leaf crossing the geometry too far from its base.
            if (!bKilled && GetPlainInt(eKillAction) == 2)
            {
                // The sample gets no stream, as in the quick test, so choosing a kill action does
                // not advance the leaf's stream and the samples after it keep their values.
                const float fTolerance = SampleProperty(eKillTolerance, nullptr, S, P);
                bKilled =
                    IsLeafCutByGeometry(rFront, M, nLevel, *pMesh, st.m_vPosition, sz * 1.01f * fTolerance);
            }

            // 31. A fallen leaf rests its lowest point on the ground point, without branch wind.
            if (bFallen)
            {
                // The lowest vertex is the one farthest against the ground normal. On flat ground
                // a vertex at Z = -0.3 scores 0.3 and beats one at Z = 0.1, which scores -0.1.
                // Starting from -FLT_MAX lets the first vertex win against nothing.
                uint32_t uiLowest = M;
                float fBest = -FLT_MAX;
                for (uint32_t i = M; i < M + n; ++i)
                {
                    SSkinVertex& rV = rFront.m_pVertices[i];
                    std::fill(std::begin(rV.m_sBranchWind.m_afWords), std::end(rV.m_sBranchWind.m_afWords),
                              0.0f);
                    const float d = -vGroundNormal.Dot(rV.m_vPosition);
                    if (d > fBest)
                    {
                        fBest = d;
                        uiLowest = i;
                    }
                }
                // Moves that vertex exactly onto the landing point. The LOD position, anchor and
                // rest position move along, so the shift is not mistaken for a collision
                // displacement by a later export.
                const EyeVec3 vShift = Y - rFront.m_pVertices[uiLowest].m_vPosition;
                for (uint32_t i = M; i < M + n; ++i)
                {
                    SSkinVertex& rV = rFront.m_pVertices[i];
                    rV.m_vPosition += vShift;
                    rV.m_vLodPosition += vShift;
                    rV.m_vAnchor += vShift;
                    float* pRest = rFront.m_pVertexExtras[i].m_afGeneratorData2;
                    pRest[0] += vShift.x;
                    pRest[1] += vShift.y;
                    pRest[2] += vShift.z;
                }
            }

            // 32. Normals leaning away from an ancestor point.
            const float fPuff = SampleProperty(eParentPuffiness, &r, S, P);
            if (fPuff > 0.0f)
            {
                // The shift values are sampled only for leaves that use them. The anchor is stored
                // in the leaf set when an ancestor is found, and later leaves overwrite it.
                const float fShiftPosition = SampleProperty(eShiftPosition, &r, S, P);
                const float fShiftAmount = SampleProperty(eShiftAmount, &r, S, P);
                EyeVec3 vPoint;
                if (P->FindAncestorByDepthFraction(s.m_nPuffinessAnchor, vPoint, fShiftPosition,
                                                   fShiftAmount))
                {
                    L.m_vPuffinessAnchor = vPoint;
                    PuffNormalsFromPoint(fPuff, Y, vPoint, sz, rFront, M, n);
                }
            }

            // 33. Normals bent outward from the leaf's own centre.
            const float fPuffiness = SampleProperty(ePuffiness, &r, S, P);
            if (fPuffiness > 0.0f)
                PuffNormalsFromCenter(fPuffiness, rFront, M, n);

            // 34. The export keeps what the display showed: collision displacement and removed leaves.
            if (oDisplayed.has_value() && oDisplayed->Count() >= M + n)
            {
                for (uint32_t i = M; i < M + n; ++i)
                {
                    SSkinVertex& rV = rFront.m_pVertices[i];
                    if (oDisplayed->m_vRemoved[i])
                    {
                        rV.m_vPosition = EyeVec3();
                        rV.m_vNormal = EyeVec3();
                        rV.m_vBinormal = EyeVec3();
                        rV.m_vTangent = EyeVec3();
                        rV.m_vWindExtraXY = EyeVec2();
                        std::fill(std::begin(rV.m_sBranchWind.m_afWords),
                                  std::end(rV.m_sBranchWind.m_afWords), 0.0f);
                        rV.m_fWindExtraZ = 0.0f;
                        continue;
                    }
                    rV.m_vPosition += oDisplayed->m_vDisplacement[i];
                }
            }

            // 35. A killed leaf stays as collapsed geometry.
            if (bKilled)
                for (uint32_t i = M; i < M + n; ++i)
                    CollapseVertex(rFront.m_pVertices[i], rFront.m_pVertexExtras[i]);

            // One entry per built leaf, killed ones included, so the owner list, the built count
            // and M / n stay equal. The leaf collision finds a leaf's parent by this position.
            L.m_vLeafOwners.push_back(P);
            M += n;
            ++L.m_nBuilt;
        }

        // Only the built leaves keep vertices.
        rFront.TrimVertexCount(M);
        // 12. Index lists, then the back faces.
        BuildLeafSetIndices(*pMesh, rFront, nLevel, static_cast<int32_t>(M / n), s.m_bFlip, vFlipBits,
                            s.m_bFixWinding);
        // The back skin is derived from the finished front skin, indices included, so it must
        // follow the index step. Without a back material it stays as cleared above.
        if (T.m_nBackMaterialId > 0)
            rBack.MakeBackside(rFront, T.m_fBackSpacing);
    }
}

// Tests the vertices already written to the skin, so the curl, fold and other deformation count,
// unlike the quick test with its straight line to the tip. Must be called after the mesh copy; it
// returns at the first crossing beyond the limit.
bool CBatchedLeafNode::IsLeafCutByGeometry(const CSkin& rSkin, uint32_t uiFirst, int32_t nLevel,
                                           const SMeshInfo& sMesh, const EyeVec3& vBase,
                                           float fDistance) const
{
    if (m_pGenerator == nullptr || nLevel < 0 || static_cast<size_t>(nLevel) >= sMesh.m_vLods.size())
        return false;
    bool bAnyGeometry = false;
    for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
        bAnyGeometry = bAnyGeometry || IsActiveGeometryBinding(rBinding);
    // Leaves before walking the triangles when there is nothing to test against, since this runs
    // for each leaf.
    if (!bAnyGeometry)
        return false;
    // An edge from one corner toward another, its direction normalised when it has a length.
    struct SEdge
    {
        EyeVec3 vFrom;
        EyeVec3 vDirection;
        float fLength;
    };
    auto MakeEdge = [](const EyeVec3& vFrom, const EyeVec3& vTo)
    {
        // A zero-length edge, as in a leaf of size zero, keeps its zero direction instead of being
        // divided by its length.
        SEdge sEdge{vFrom, vTo - vFrom, (vTo - vFrom).Length()};
        if (sEdge.fLength > 0.0f)
            sEdge.vDirection = sEdge.vDirection * (1.0f / sEdge.fLength);
        return sEdge;
    };
    const std::vector<uint32_t>& vIndices = sMesh.m_vLods[static_cast<size_t>(nLevel)].m_vIndices;
    for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
    {
        const uint32_t a = uiFirst + vIndices[t], b = uiFirst + vIndices[t + 1],
                       c = uiFirst + vIndices[t + 2];
        // Triangles that reach past the skin's vertices are skipped, so a mesh index out of range
        // cannot read beyond the array.
        if (a >= rSkin.m_uiNumVertices || b >= rSkin.m_uiNumVertices || c >= rSkin.m_uiNumVertices)
            continue;
        const EyeVec3& vA = rSkin.m_pVertices[a].m_vPosition;
        const EyeVec3& vB = rSkin.m_pVertices[b].m_vPosition;
        const EyeVec3& vC = rSkin.m_pVertices[c].m_vPosition;
        const SEdge aEdges[3] = {MakeEdge(vB, vA), MakeEdge(vC, vA), MakeEdge(vC, vB)};
        for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
        {
            if (!IsActiveGeometryBinding(rBinding))
                continue;
            // The first edge whose ray hits decides for this force.
            for (const SEdge& rEdge : aEdges)
            {
                EyeVec3 vHit;
                if (rBinding.m_pForce->IsNearGeometry(rEdge.vFrom, rEdge.vDirection, rEdge.fLength, 0.0f,
                                                      false, vHit))
                {
                    // Geometry touching the leaf near its base is tolerated: with a limit of 1.01,
                    // a hit 0.4 from the base is ignored. The break then moves on to the next
                    // force, so the other edges of this triangle are not tried against the same
                    // force.
                    if ((vHit - vBase).Length() > fDistance)
                        return true;
                    break;
                }
            }
        }
    }
    return false;
}

void CBatchedLeafNode::AlignLeafToForces(bool bGrouped, const EyeVec3& vPosition,
                                         const SPlacement& rPlacement, EyeMatrix3& rmatFrame,
                                         const EyeMatrix3& matGroup) const
{
    // Unlike the kill tests, alignment respects the generator's forces switch.
    if (m_pGenerator == nullptr || !GeneratorForcesOn(m_pGenerator) ||
        m_pGenerator->m_vGeneratorForces.empty())
        return;
    // A stream of its own, seeded from the placement, keeps the alignment sample from touching the
    // leaf's main stream, so turning alignment on does not change the other random values of the
    // leaf.
    SRandomStream stream = 0;
    ReduceSeed(stream, static_cast<uint32_t>(rPlacement.m_iSeed));
    CNode* P = rPlacement.m_pParentNode;
    const float fAmount = SampleProperty(eAlignAmount, &stream, rPlacement, P);
    const bool bMatch = GetPlainBool(eAlignMatchParent);
    if (fAmount == 0.0f)
        return;
    // The roll variant is used when matching is switched on and the parent is a branch; otherwise
    // the frame takes the direct rotation.
    const bool bRoll = P != nullptr && P->IsBranchKind() && bMatch;
    // Ungrouped, this is a reference to the frame that is about to be changed, which is why its Y
    // and Z axes are copied before any rotation.
    const EyeMatrix3& G = bGrouped ? matGroup : rmatFrame;
    const EyeVec3 yG = G.GetRow(1);
    const EyeVec3 zG = G.GetRow(2);
    EyeVec3 vSum;
    bool bApplied = false;
    for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
    {
        CForceObject* pForce = rBinding.m_pForce;
        // Written as a negated comparison, so a strength that is not a number is skipped together
        // with zero and negative ones.
        if (pForce == nullptr || !rBinding.IsEnabled() || !(pForce->GetAlignStrength() > 0.0f))
            continue;
        EyeVec3 vOut;
        pForce->ApplyForce(1, 0, pForce->GetAlignStrength(), vPosition, rmatFrame, vPosition, G, zG, zG, vOut,
                           rBinding.m_nSetIndex);
        vSum += vOut;
        bApplied = true;
    }
    // Without a contributing force the frame is left untouched.
    if (!bApplied)
        return;
    const float fLength = vSum.Length();
    // The strength of the pull is the length of the sum times the amount: 0.6 * 0.5 = 0.3 moves
    // the axis three tenths of the way to the force direction. Values above 1 stop at the full
    // direction instead of overshooting.
    const float t = std::clamp(fLength * fAmount, 0.0f, 1.0f);
    const EyeVec3 vUnit = fLength > 0.0f ? vSum * (1.0f / fLength) : vSum;
    EyeVec3 vTarget = yG + (vUnit - yG) * t;
    if (vTarget.Length() > 0.0f)
        vTarget.Normalize();
    if (!bGrouped)
    {
        if (bRoll)
            RollFrameTowardVector(vTarget, yG, zG, rmatFrame);
        else
            RotateByVectorToVector(vTarget, yG, rmatFrame);
        return;
    }
    // Works on a copy because the original group frame is needed again for its inverse. Combining
    // the two isolates the turn of the group, so each leaf keeps its own angle relative to the
    // group while the whole ring turns together.
    EyeMatrix3 matTurned = G;
    if (bRoll)
        RollFrameTowardVector(vTarget, yG, zG, matTurned);
    else
        RotateByVectorToVector(vTarget, yG, matTurned);
    // The group's turn carried over to the leaf frame (rows as axes): V inverse(G) G'.
    rmatFrame = matTurned.Multiply(G.GetInverse().Multiply(rmatFrame));
}

// Repeats the mesh's index list once per built leaf, shifted by the leaf's first vertex. It
// depends on the leaves lying in the skin without gaps, and on nLevel being a valid level, which
// the caller has made sure of by finding vertices in it.
void CBatchedLeafNode::BuildLeafSetIndices(const SMeshInfo& sMesh, CSkin& rSkin, int32_t nLevel,
                                           int32_t nLeaves, bool bFlip,
                                           const std::vector<uint32_t>& vFlipBits, bool bFixWinding) const
{
    const SMeshData& rData = sMesh.m_vLods[static_cast<size_t>(nLevel)];
    const uint32_t T = static_cast<uint32_t>(rData.m_vIndices.size());
    const uint32_t Vn = static_cast<uint32_t>(rData.m_vVertices.size());
    const uint32_t N = static_cast<uint32_t>(std::max(nLeaves, 0));
    // Leaf 37 is bit 5 of word 1. Leaves beyond the stored words count as not flipped, which also
    // covers an empty list.
    auto IsFlipped = [&](uint32_t i)
    { return bFlip && i / 32u < vFlipBits.size() && (vFlipBits[i / 32u] & (1u << (i % 32u))) != 0; };

    rSkin.ResizeTriangleIndices(N * T);
    // The index count per leaf is stored with the skin, so a single leaf's range can be found
    // again as leaf number times this count.
    rSkin.m_uiInstanceIndexCount = T;
    for (uint32_t i = 0; i < N; ++i)
    {
        const uint32_t uiBase = i * Vn;
        uint32_t* pOut = rSkin.m_pIndices + i * T;
        const bool bFlipped = IsFlipped(i);
        for (uint32_t j = 0; j + 2 < T; j += 3)
        {
            const uint32_t a = rData.m_vIndices[j] + uiBase;
            const uint32_t b = rData.m_vIndices[j + 1] + uiBase;
            const uint32_t c = rData.m_vIndices[j + 2] + uiBase;
            pOut[j] = a;
            // Swapping the last two corners reverses the winding, which a mirrored leaf needs to
            // keep facing the right way. In leaf 2 of a 4-vertex mesh, triangle (0, 1, 2) becomes
            // (8, 9, 10), or (8, 10, 9) when flipped.
            pOut[j + 1] = bFlipped ? c : b;
            pOut[j + 2] = bFlipped ? b : c;
        }
        // Runs after the swap and covers this leaf's indices alone, from i * T up to but not
        // including (i + 1) * T.
        if (bFixWinding)
            rSkin.FixTriangleWinding(true, nullptr, i * T, (i + 1) * T);
    }

    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->UseQuadsForMeshes())
    {
        const uint32_t Q = static_cast<uint32_t>(rData.m_vQuadIndices.size());
        // The quads are a second index list over the same vertices, built beside the triangles and
        // not in place of them.
        rSkin.ResizeQuadIndices(N * Q);
        rSkin.m_uiInstanceQuadIndexCount = Q;
        for (uint32_t i = 0; i < N; ++i)
        {
            const uint32_t uiBase = i * Vn;
            uint32_t* pOut = rSkin.m_pQuadIndices + i * Q;
            const bool bFlipped = IsFlipped(i);
            for (uint32_t j = 0; j + 3 < Q; j += 4)
            {
                pOut[j] = rData.m_vQuadIndices[j] + uiBase;
                // Exchanging the second and fourth corner reverses a quad: (0, 1, 2, 3) becomes
                // (0, 3, 2, 1), the same outline walked the other way.
                pOut[j + 1] = rData.m_vQuadIndices[bFlipped ? j + 3 : j + 1] + uiBase;
                pOut[j + 2] = rData.m_vQuadIndices[j + 2] + uiBase;
                pOut[j + 3] = rData.m_vQuadIndices[bFlipped ? j + 1 : j + 3] + uiBase;
            }
        }
    }
    else
    {
        // Clears what an earlier build with quads may have left, so that the skin does not keep
        // quad indices for vertices that have since changed.
        rSkin.ClearQuadIndices(false);
        rSkin.m_uiInstanceQuadIndexCount = 0;
    }
    // Only the built leaves are drawn: the vertices past them stay unindexed.
    rSkin.ApplyAmbientOcclusion(true, false);
}
