// Computing a card: placement on the parent, material and mesh choice, season, size, flip, orientation,
// weld and sink, the mesh built through the shared leaf instancer and lit; its levels of detail, GPU
// batches and export batch.

#include "generators/card/CardNode.h"

#include "assets/Assets.h"
#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/LeafFrame.h"
#include "generators/common/LeafLighting.h"
#include "generators/common/LeafMeshInstancer.h"
#include "generators/common/LeafPuffiness.h"
#include "generators/common/MeshAnchors.h"
#include "generators/common/SeasonLight.h"
#include "generators/leaf/LeafMeshNode.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/LeafCollisionGroups.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265f;

// A box with no coordinate at +-FLT_MAX and its minimum at or below its maximum on every axis.
bool IsSetBox(const EyeBounds& cBox)
{
    for (float f : {cBox.vMin.x, cBox.vMin.y, cBox.vMin.z, cBox.vMax.x, cBox.vMax.y, cBox.vMax.z})
        if (std::fabs(f) >= FLT_MAX)
            return false;
    // A NaN coordinate passes the loop above, since its comparison with FLT_MAX is false, but it
    // fails here for the same reason.
    return cBox.vMin.x <= cBox.vMax.x && cBox.vMin.y <= cBox.vMax.y && cBox.vMin.z <= cBox.vMax.z;
}

// The comparison is exact, without a tolerance, because it looks for the literal zeros that
// ClearSkinVertexData writes.
bool IsZero(const EyeVec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// ---- Compute pass -------------------------------------------------------------------------------------

void CCardNode::ComputeNode()
{
    m_bValidPosition = false;
    m_bHasSkin = false;
    // Clears the flip and weld bits and keeps the top two. PlaceCard sets the flip bit but does
    // not clear it, so without this a card flipped once would stay flipped after its seed or its
    // flip row changed.
    m_uFlags = static_cast<uint8_t>(m_uFlags & 0xC0u);
    m_matFrame = EyeMatrix3();
    // The further levels hold meshes built for the old placement. SetLodCount makes new ones and
    // ComputeLod fills them.
    m_vLods.clear();
    if (GetValueBool(eWeld))
    {
        m_uFlags |= eFlagWeld;
        if (!m_pWeldCache)
            m_pWeldCache = std::make_unique<SCardWeldCache>();
    }
    // The cache must exist by now: the parent records the attachment in it here, and PlaceCard
    // hands the same record back with the weld query. The pointer is null as long as weld has not
    // been on for this card.
    if (!ComputeStartFrame(m_pWeldCache.get()))
        m_sLod0.m_cFirst.Reset();
    // Works from the position, size and mesh of the last geometry build, since nothing above
    // changes them. ComputeGeometry sets the box again once the card has its new place.
    UpdateBounds();
}

// Has to agree with the weld test in PlaceCard. A card that queries the parent's surface there
// depends on that surface being built, while one at the parent's end skips the query even with
// weld on.
bool CCardNode::FollowsParentGeometry()
{
    return (m_uFlags & eFlagWeld) != 0 && !m_bAtParentEnd;
}

// Runs material, mesh, season, placement and mesh build in that order. A step that rules the card
// out clears m_bValidPosition and empties the LOD 0 skin instead of returning, so the season value
// and the frame are still brought up to date and the later steps skip themselves on the flag.
void CCardNode::ComputeGeometry()
{
    m_bHasSkin = false;
    // The rebuilt card is whole again: the next leaf-collision pass decides anew.
    m_bCulled = false;
    int32_t nMaterial = 0;
    int32_t nMesh = 0;
    // Not quiet: a card the season blows away, or whose materials all fail the season, says so.
    GetEditedSeasonMaterial(m_aNodeValues[eType], this, eType, m_vEdits, m_nAltOffset, nMaterial, nMesh);
    m_nMaterial = nMaterial;

    CTreeModel* pModel = GetTreeModel();
    int32_t nRunning = 0;
    // A result below 1 is turned into -3, the key FindMesh answers with the model's built-in card
    // and FindAnchors treats as a mesh without anchors.
    m_nMeshAsset =
        ResolveCutoutMesh(pModel != nullptr ? pModel->GetAssets() : nullptr, m_nMaterial, -10, nRunning);
    // No cut-out mesh (none, or no library to ask): the built-in card.
    if (m_nMeshAsset < 1)
        m_nMeshAsset = -3;

    // With this material value the card gets no mesh at all: placement and build are skipped below
    // and m_bHasSkin ends up false.
    if (m_nMaterial == -9)
    {
        m_bValidPosition = false;
        m_sLod0.m_cFirst.Reset();
    }
    const SNodeSeasonState sSeason = GetSeasonState();
    m_fSeasonValue = sSeason.m_fSeasonPosition;
    if (sSeason.m_bBlownAway)
    {
        m_bValidPosition = false;
        m_sLod0.m_cFirst.Reset();
    }
    // PlaceCard writes the colour just on a weld hit or when the parent is asked for it, so an old
    // colour would otherwise survive a rebuild.
    m_vParentColor = EyeVec3();
    // The final turns are applied to this copy. Turning m_matStartFrame itself would add them
    // again at the next geometry rebuild, and the export needs the unturned frame.
    m_matFrame = m_matStartFrame;
    if (m_bValidPosition && !PlaceCard(m_matFrame))
    {
        m_bValidPosition = false;
        m_sLod0.m_cFirst.Reset();
    }
    if (m_bValidPosition)
    {
        // ComputeLod may have marked LOD 0 as empty in an earlier pass, and the batch lists would
        // then skip the rebuilt mesh.
        m_sLod0.SetEmpty(false);
        BuildCardMesh(m_nMeshAsset, m_sLod0, 0.0f, m_matFrame);
        // PlaceCard may have changed the size and moved the card by weld and sink, so the box from
        // ComputeNode no longer fits.
        UpdateBounds();
    }
    m_bHasSkin = m_bValidPosition && m_sLod0.m_cFirst.m_uiNumVertices > 0;
}

// Scales the model's season by the card's time scale, shifts it and clamps it to 0..1. With season
// 0.5, scale 2 and shifts adding up to -0.25 the position is 0.75, so a drop time of 0.5 removes
// the card.
SNodeSeasonState CCardNode::GetSeasonState()
{
    CTreeModel* pModel = GetTreeModel();
    const float m = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    // The start offset, the offset inherited at placement and the push of season lights.
    const float v = GetValueFloat(eSeasonStartOffset) + GetChainOffset() +
                    ComputeSeasonLightShift(this, m_fAbsoluteStartPercent, true);
    SNodeSeasonState sState;
    sState.m_fSeasonPosition = std::clamp(m * GetValueFloat(eSeasonTimeScale) + v, 0.0f, 1.0f);
    // The comparison is strict and the position stops at 1, so a drop time of 1 or more keeps the
    // card through the whole season.
    sState.m_bBlownAway = sState.m_fSeasonPosition > GetValueFloat(eSeasonDropTime);
    return sState;
}

// The order matters: the weld ray is one card size long and runs along the turned frame, so size
// and orientation come first, and the sink comes last so that it counts from the welded position.
// The results go to m_vCardPosition, m_fCardSize, the flip bit and m_vParentColor, which
// BuildCardMesh reads.
bool CCardNode::PlaceCard(EyeMatrix3& rmatFrame)
{
    // Starts again from the attachment point, so weld and sink do not add up over repeated builds.
    // m_vecStart itself stays as placed.
    m_vCardPosition = m_vecStart;
    float fSize = GetValueFloat(eSize) * GetSizeScalar();
    // The curve value is a relative increase: at 0.5 a card of size 2 becomes 3. Without a curve
    // the size stays as it is.
    if (const EyeBezierSpline* pIncrease = GetProfileCurve(eSizeIncrease))
        fSize *= 1.0f + EvaluateCurve(pIncrease, 0.0f);
    m_fCardSize = fSize;

    // Flip: half of the cards are mirrored when "Leaves:Flip" is on; a node edit decides alone.
    SRandomStream stream = 0;
    // The draw depends on the node's seed alone, so a card keeps its side from one rebuild to the
    // next.
    ReduceSeed(stream, m_uiSeedId * 11u);
    const bool bDraw = NextRandom(stream) < 0.5f;
    bool bFlipped = m_aNodeValues[eFlip].GetRawBool() && bDraw;
    // An edited node ignores the generator's switch: code 1 flips, code 2 does not, and another
    // code follows the random draw even when the generator has flipping off.
    if (!m_aNodeValues[eFlip].IsUnedited())
    {
        const int32_t nCode = m_aNodeValues[eFlip].GetIntReplace(m_vEdits);
        bFlipped = nCode == 1 ? true : nCode == 2 ? false : bDraw;
    }
    if (bFlipped)
        m_uFlags |= eFlagFlipped;

    OrientLeafFrame(rmatFrame, GetValueFloat(eFinalUp), GetValueFloat(eFinalRight), GetValueFloat(eFinalOut),
                    0.0f, false, false);

    // Weld: along the ray from the card's tip back to its base onto the parent's surface.
    CNode* pParent = GetParentNode();
    bool bWeldHit = false;
    if ((m_uFlags & eFlagWeld) != 0 && !m_bAtParentEnd && pParent != nullptr)
    {
        // Row 1 of the frame is the card's length axis. For a card of size 2 standing upright at
        // height 0 the ray starts at height 2 and points straight down.
        const EyeVec3 vTip = m_vCardPosition + rmatFrame.GetRow(1) * fSize;
        // With size 0 the tip and the base coincide and the direction is zero. The length test
        // keeps it from being normalised, which would divide by zero.
        EyeVec3 vDirection = m_vCardPosition - vTip;
        if (vDirection.Length() > 0.0f)
            vDirection.Normalize();
        // The parent's weld query: the nearest hit on its surface, with the surface vertex there.
        SSkinVertex sVertex;
        // Filled by the query but not read afterwards; the weld needs just the position and the
        // colour of the hit.
        SSkinVertexExtra sExtra;
        if (pParent->IntersectSkin(vTip, vDirection, sVertex, sExtra, m_uiSeedId, fSize, m_pWeldCache.get()))
        {
            // On a miss the card keeps its attachment point and is still built.
            m_vCardPosition = sVertex.m_vPosition;
            // Red sits in the lowest byte and the top byte is ignored. 0x00FF8040 gives red
            // 64/255, green 128/255 and blue 1.
            const uint32_t c = sVertex.m_uiColor;
            m_vParentColor =
                EyeVec3(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
            bWeldHit = true;
        }
    }

    // The parent's own colour answer: without a weld hit when vertex colours or the Lumberyard wind
    // need it, and in the Lumberyard wind also over a weld hit's colour. A leaf-mesh parent answers at
    // the card's anchor.
    CTreeModel* pColorModel = GetTreeModel();
    const bool bVertexColors = pColorModel != nullptr && pColorModel->m_bComputeVertexColors;
    const bool bLumberyard = CTreeModel::GetWindMode(GetTreeModel()) == 8;
    if (pParent != nullptr && (bWeldHit ? bLumberyard : (bVertexColors || bLumberyard)))
    {
        // The parent's colour at the card's place: a branch at the card's position, a leaf mesh or card
        // at the card's anchor.
        m_vParentColor =
            pParent->GetReferencePoint(m_fAbsoluteStartPercent, m_nAnchorIndex, m_bAtParentEnd, &m_vecStart);
    }

    // Moves the whole card back along its length without shortening it, so the tip goes down by
    // the same amount as the base.
    m_vCardPosition -= rmatFrame.GetRow(1) * GetEffectiveSink();
    return true;
}

// Holds for the built-in card too. GenerateChildPlacements then finds no anchors and adds nothing.
bool CCardNode::ProvidesChildPlacements(size_t /*nCountSoFar*/)
{
    return true;
}

// The result points into the mesh's own level data and is not a copy, so it must not be kept
// beyond the mesh. Before ComputeGeometry has built the card it is null, which means children can
// be placed on anchors just after their parent card is built.
const std::vector<TMeshAnchorRecord>* CCardNode::FindAnchors()
{
    if (m_nMeshAsset == -3 || !m_bValidPosition || m_sLod0.m_cFirst.m_uiNumVertices == 0)
        return nullptr;
    const SMeshInfo* pMesh = FindMesh(m_nMeshAsset);
    if (pMesh == nullptr)
        return nullptr;
    // Has to be the choice BuildCardMesh makes for LOD 0, with the curve read at 0. The anchors
    // refer to triangles of that mesh level and would land on unrelated triangles of another one.
    const int32_t nLevel =
        ChooseMeshLevel(pMesh, pMesh->m_bDraftIsSimple, GetCurveValue(eLodMeshIndex, 0.0f));
    // Also turns away -2, the plain card, which has no anchors to offer.
    if (nLevel < 0 || nLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return nullptr;
    return &pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vAnchors;
}

void CCardNode::GenerateChildPlacements(std::vector<SPlacement>& vPlacements, CGenerator* pChildGenerator,
                                        uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors)
{
    if (const std::vector<TMeshAnchorRecord>* pAnchors = FindAnchors())
        AppendMeshAnchorPlacements(this, *pAnchors, pChildGenerator, nSeedAddend, fFirst, fLast, nAnchors,
                                   vPlacements);
}

// A child without an anchor is passed on to the card's parent with all its arguments unchanged.
// For an anchored child the point and frame come from the triangle of the LOD 0 skin, so they
// include the deformation and the flip. When an anchor fails, the caller's outputs are left
// untouched.
bool CCardNode::AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                            EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                            float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                            bool bFlag)
{
    if (nAnchorIndex == -1)
    {
        CNode* pParent = GetParentNode();
        return pParent != nullptr && pParent->AttachChild(fPercent, fAngle, nAnchorIndex, rvPosition,
                                                          rmatStartFrame, rmatAttachFrame, rfPathValue,
                                                          rfRadius, pContext, uiSeedId, pGenerator, bFlag);
    }
    const std::vector<TMeshAnchorRecord>* pAnchors = FindAnchors();
    // No anchor list is a quiet failure, unlike a list that is too short for the index, which
    // leaves a message for the user.
    if (pAnchors == nullptr)
        return false;
    if (nAnchorIndex < 0 || static_cast<size_t>(nAnchorIndex) >= pAnchors->size())
    {
        AddMessage(69);
        return false;
    }
    // A flipped card's winding is reversed: its triangles' last two corners trade places.
    const bool bFlipped = (m_uFlags & eFlagFlipped) != 0;
    EyeVec3 vPoint;
    EyeMatrix3 matFrame;
    if (!ComputeMeshAnchorFrame(m_sLod0.m_cFirst,
                                ReadMeshAnchor((*pAnchors)[static_cast<size_t>(nAnchorIndex)]), bFlipped,
                                bFlipped, fAngle, vPoint, matFrame))
    {
        AddMessage(69);
        return false;
    }
    rvPosition = vPoint;
    rmatStartFrame = matFrame;
    // A mesh anchor has a single frame, so the child starts and attaches with the same one.
    rmatAttachFrame = matFrame;
    // Adds the straight distance from the card's start to its own path value: a card at 3 with an
    // anchor 0.5 away gives the child 3.5.
    rfPathValue = (vPoint - m_vecStart).Length() + m_fPathValue;
    // A flat card has no radius to pass on, so the child gets a fixed 1.
    rfRadius = 1.0f;
    return true;
}

EyeVec3 CCardNode::GetReferencePoint(float /*fPosition*/, int32_t nAnchor, bool /*bFromExtension*/,
                                     const EyeVec3* /*pPoint*/)
{
    return GetVertexColorAt(nAnchor);
}

// Reads the colour from the built skin, not from the asset, so the card must have its mesh before
// its children ask. Black therefore stands both for a black surface and for no answer.
EyeVec3 CCardNode::GetVertexColorAt(int32_t nAnchor)
{
    const std::vector<TMeshAnchorRecord>* pAnchors = FindAnchors();
    if (pAnchors == nullptr || nAnchor < 0)
        return EyeVec3();
    const CSkin& rSkin = m_sLod0.m_cFirst;
    if (static_cast<size_t>(nAnchor) >= pAnchors->size())
    {
        AddMessage(69);
        return EyeVec3();
    }
    // A flipped card's triangles have their last two corners swapped, as for the child's attachment.
    EyeVec3 vColor;
    if (!ComputeMeshAnchorColor(rSkin, ReadMeshAnchor((*pAnchors)[static_cast<size_t>(nAnchor)]),
                                (m_uFlags & eFlagFlipped) != 0, vColor))
    {
        AddMessage(69);
        return EyeVec3();
    }
    return vColor;
}

// ---- Mesh ------------------------------------------------------------------------------------------------

const SMeshInfo* CCardNode::FindMesh(int32_t nMeshAsset) const
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return nullptr;
    // Both keys lead to the quad owned by the model. Other numbers go to the asset library, whose
    // answer can be null, so callers have to test the result.
    if (nMeshAsset == -3 || nMeshAsset == -10)
        return &pModel->m_sLeafMeshUp;
    CAssets* pAssets = pModel->GetAssets();
    return pAssets != nullptr ? pAssets->GetMeshInfo(nMeshAsset) : nullptr;
}

// Maps a resolution value to a mesh level, where a higher x gives a lower level index. The
// resolution curve scales x and counts as 1 when missing, and the offset is added after rounding.
// The result can be an index into an empty level list or belong to a null mesh, so callers still
// check it.
int32_t CCardNode::ChooseMeshLevel(const SMeshInfo* pMesh, bool bFallback, float x)
{
    const EyeBezierSpline* pResolution = GetProfileCurve(eMeshLod);
    const float b = pResolution != nullptr ? EvaluateCurve(pResolution, 0.0f) : 1.0f;
    const int32_t o = GetValueInt(eMeshLodOffset);
    const int32_t n = pMesh != nullptr ? static_cast<int32_t>(pMesh->m_vLods.size()) : 0;
    if (pMesh == nullptr || n == 3)
    {
        // A mesh with three levels takes the plain card whether or not the parent generators are
        // shown, unlike the case further down.
        if (b <= 0.0f && bFallback)
            return -2;
        // With b = 1 and no offset, x = 0 gives 2.75 and level 2, x = 0.5 gives 1.75 and level 1,
        // and x = 1 gives 0.75 and level 0. An offset of 1 lifts the middle case to 2, and the
        // clamp holds larger ones in range.
        return std::clamp(static_cast<int32_t>(std::trunc(2.0f - 2.0f * b * x + 0.75f)) + o, 0, 2);
    }
    // The plain card stands in for other assets only while every parent generator of the card's
    // generator is hidden (also when it has none).
    bool bParentsHidden = true;
    CTreeModel* pGraph = GetTreeModel();
    if (pGraph != nullptr && m_pGenerator != nullptr)
    {
        std::vector<CGenerator*> vParents;
        pGraph->GetParents(m_pGenerator, vParents);
        for (CGenerator* pParentGenerator : vParents)
            if (pParentGenerator != nullptr && !pParentGenerator->IsHidden())
                bParentsHidden = false;
    }
    if (b <= 0.0f && bFallback && bParentsHidden)
        return -2;
    const float fTop = static_cast<float>(n - 1);
    // Rounds to the nearest of n levels: with n = 5, b = 1 and x = 0.5 the sum is 2.5 and the
    // level 2. For a mesh without levels the upper limit is held at 0, since clamp needs a limit
    // that is not below the lower one.
    int32_t nLevel =
        std::clamp(static_cast<int32_t>(std::trunc(b * x * -fTop + fTop + 0.5f)) + o, 0, std::max(n - 1, 0));
    // Steps down past levels without vertices. Level 0 is accepted even when it is empty.
    while (nLevel >= 1 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
        --nLevel;
    return nLevel;
}

// Collects the leaf state, picks the mesh level, copies the indices, has the shared instancer
// write the vertices and then adjusts the lighting directions. It reads the position, size, flip
// bit and parent colour left by PlaceCard, so it must run after it. ComputeGeometry calls it for
// LOD 0 and ComputeLod for the further levels.
void CCardNode::BuildCardMesh(int32_t nMeshAsset, SCardLod& rLevel, float x, const EyeMatrix3& matFrame)
{
    // Emptied ahead of the early returns, so a build that finds no mesh or no level leaves an
    // empty skin and not the old one.
    rLevel.m_cFirst.Reset();
    rLevel.m_cSecond.Reset();
    const SMeshInfo* pMesh = FindMesh(nMeshAsset);
    if (pMesh == nullptr)
        return;
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    const int nWindMode = CTreeModel::GetWindMode(GetTreeModel());
    const bool bFlipped = (m_uFlags & eFlagFlipped) != 0;

    SLeafState s;
    SBranchWindBlock sWind;
    // The wind values come from the spot on the parent where the card sits; without a parent,
    // defaults for the wind mode take their place. The level the parent reports is not used here.
    if (CNode* pParent = GetParentNode())
    {
        int32_t nLevel = 0;
        pParent->GetBranchWind(sWind, m_fAbsoluteStartPercent, m_nAnchorIndex, nLevel);
    }
    else
        DefaultBranchWind(sWind, CTreeModel::GetWindMode(GetTreeModel()));
    std::copy(std::begin(sWind.m_afValues), std::end(sWind.m_afValues), s.m_aBranchWind);
    s.m_fSize = m_fCardSize;
    s.m_bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    s.m_vPosition = m_vCardPosition;
    // The same three-part pattern returns for noise and colour: the value, its profile curve, and
    // the profile of the node's own edit, which is null without an edit.
    s.m_fWindWeight = GetValueFloat(eWindScalar);
    s.m_pWindWeightCurve = GetProfileCurve(eWindScalar);
    s.m_pWindWeightProfile = GetEditProfile(eWindScalar);
    // Turns the mesh's wind vector with the card by weighting the frame's rows, then packs the
    // direction into one number. A vector of (0, 1, 0) becomes row 1.
    const EyeVec3 a = pMesh->m_vWind;
    s.m_fWindDirection =
        QuantizeDirectionKey(matFrame.GetRow(0) * a.x + matFrame.GetRow(1) * a.y + matFrame.GetRow(2) * a.z);
    SRandomStream sWindStream = 0;
    // Seeded by the property value and not by the node's seed, so cards with the same wind seed
    // get the same three numbers. The order of the draws matters: swapping them would change the
    // wind of existing cards.
    ReduceSeed(sWindStream, static_cast<uint32_t>(GetValueInt(eWindSeed)));
    s.m_fRandom1 = 100.0f * NextRandom(sWindStream);
    s.m_fRandom2 = 100.0f * NextRandom(sWindStream);
    s.m_fRandom = NextRandom(sWindStream);
    s.m_nNoiseSeed = GetValueInt(eVertexSeed);
    // Scaled by the card size, so that large and small cards deform in the same proportion.
    s.m_fNoiseAmount = GetValueFloat(eVertexAmount) * m_fCardSize;
    s.m_pNoiseCurve = GetProfileCurve(eVertexAmount);
    s.m_pNoiseProfile = GetEditProfile(eVertexAmount);
    s.m_fNoiseFrequency = GetValueFloat(eVertexNoise);
    s.m_bMirror = bFlipped;
    s.m_vScale = EyeVec3(GetValueFloat(eScaleX), GetValueFloat(eScaleY), GetValueFloat(eScaleZ));
    s.m_pNode = this;

    const bool bVertexColors = pModel != nullptr && pModel->m_bComputeVertexColors;
    if (bVertexColors)
    {
        const int32_t aStyles[3] = {eColorRedStyle, eColorGreenStyle, eColorBlueStyle};
        const int32_t aValues[3] = {eColorRedValue, eColorGreenValue, eColorBlueValue};
        const float afParent[3] = {m_vParentColor.x, m_vParentColor.y, m_vParentColor.z};
        float afOffset[3];
        float afValue[3];
        for (int c = 0; c < 3; ++c)
        {
            // Style 1 starts the channel from the parent's colour and the other styles from 0. The
            // two lists above must stay in red, green, blue order, since the results go into x, y
            // and z.
            afOffset[c] = GetValueChoice(aStyles[c]) == 1 ? afParent[c] : 0.0f;
            afValue[c] = GetValueFloat(aValues[c]);
            s.m_pColorCurves[c] = GetProfileCurve(aValues[c]);
            s.m_pColorProfiles[c] = GetEditProfile(aValues[c]);
        }
        s.m_vParentColor = EyeVec3(afOffset[0], afOffset[1], afOffset[2]);
        s.m_vColorValue = EyeVec3(afValue[0], afValue[1], afValue[2]);
        s.m_fAssetColorContribution = GetValueFloat(eColorContribution);
        s.m_bAddAssetColor = GetValueChoice(eColorAssetStyle) == 1;
        s.m_pContributionCurve = GetProfileCurve(eColorContribution);
        s.m_pContributionProfile = GetEditProfile(eColorContribution);
    }
    else if (nWindMode == 8)
        s.m_vParentColor = m_vParentColor;

    int32_t nLevel = ChooseMeshLevel(pMesh, pMesh->m_bDraftIsSimple, GetCurveValue(eLodMeshIndex, x));
    // The built-in quad knows nothing of the texture's proportions, so both uses below multiply
    // its width by this aspect: a width scale of 1 with aspect 2 becomes 2. A cut-out mesh keeps
    // its own shape. Without a library the aspect is 1.
    const float fAspect = pAssets != nullptr ? pAssets->GetMaterialAspect(m_nMaterial, -10) : 1.0f;
    if (nLevel == -2)
    {
        pMesh = FindMesh(-3);
        nLevel = 0;
        s.m_vScale.x *= fAspect;
    }
    else
    {
        // ChooseMeshLevel does not skip empty levels of a mesh with three levels, so that is done
        // here.
        while (nLevel > 0 && pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty())
            --nLevel;
        if (nMeshAsset == -3)
            s.m_vScale.x *= fAspect;
    }
    if (pMesh == nullptr || nLevel < 0 || nLevel >= static_cast<int32_t>(pMesh->m_vLods.size()))
        return;
    const SMeshData& rData = pMesh->m_vLods[static_cast<size_t>(nLevel)];

    CSkin& rSkin = rLevel.m_cFirst;
    rSkin.ResizeVertices(static_cast<uint32_t>(rData.m_vVertices.size()));
    // The copy below writes straight into the skin's buffer and does not grow it, so the size has
    // to be set first.
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(rData.m_vIndices.size()));
    std::copy(rData.m_vIndices.begin(), rData.m_vIndices.end(), rSkin.m_pIndices);
    if (s.m_bQuads && !rData.m_vQuadIndices.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(rData.m_vQuadIndices.size()));
        std::copy(rData.m_vQuadIndices.begin(), rData.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(true);
    // Mirroring turns the triangles inside out, and reversing their corner order brings the front
    // side back. It needs the indices in place, and the anchor functions above count on the
    // swapped corners.
    if (bFlipped)
        rSkin.FlipWinding();
    rSkin.m_vAnchor = EyeVec3();
    rSkin.m_bKeepVertexAnchors = true;
    InstanceLeafMesh(*pMesh, 0, rSkin, nLevel, matFrame, s, bVertexColors, nWindMode);

    // Lighting: bent away from an ancestor point, puffed from the centre, turned by three angles.
    const uint32_t n = rSkin.m_uiNumVertices;
    // The three lighting steps build on each other, each working on the normals left by the one
    // before, so their order affects the result. Vertex positions stay as they are.
    const float fParentPuff = GetValueFloat(eParentPuffinessAmount);
    EyeVec3 vAnchor;
    if (fParentPuff > 0.0f &&
        FindAncestorByDepthFraction(GetValueChoice(eParentPuffinessAnchor), vAnchor, 0.0f, 0.0f))
        PuffNormalsFromPoint(fParentPuff, m_vecStart, vAnchor, m_fCardSize, rSkin, 0, n);
    const float fPuff = GetValueFloat(ePuffiness);
    if (fPuff > 0.0f && n > 0)
        PuffNormalsFromCenter(fPuff, rSkin, 0, n);
    const float u = GetValueFloat(eLightingUp);
    const float o = GetValueFloat(eLightingOut);
    const float r = GetValueFloat(eLightingRight);
    // The values are fractions of a half turn: 0.5 turns by 90 degrees and 1 by 180, with the sign
    // reversed for the right axis.
    if (u != 0.0f || o != 0.0f || r != 0.0f)
    {
        EyeMatrix3 m;
        m.RotateX(180.0f * u);
        m.RotateZ(180.0f * o);
        m.RotateY(-180.0f * r);
        for (uint32_t i = 0; i < n; ++i)
        {
            SSkinVertex& v = rSkin.m_pVertices[i];
            // All three directions turn together, so the angles between them are kept and normal
            // maps still fit.
            v.m_vNormal = m.TransformVector(v.m_vNormal);
            v.m_vBinormal = m.TransformVector(v.m_vBinormal);
            v.m_vTangent = m.TransformVector(v.m_vTangent);
        }
    }
}

// Surrounds the card position with a cube whose size comes from a length and not from the frame,
// so turning the card does not change it. If the mesh has no usable first level, the box shrinks
// to the card position.
void CCardNode::UpdateBounds()
{
    EyeBounds cBox{EyeVec3(), EyeVec3()};
    const float s = m_fCardSize;
    if (m_nMeshAsset == 0)
    {
        const float h = std::sqrt(2.0f * s * s) * 0.5f;
        cBox = EyeBounds(EyeVec3(-h, -h, -h), EyeVec3(h, h, h));
    }
    else if (const SMeshInfo* pMesh = FindMesh(m_nMeshAsset))
    {
        if (!pMesh->m_vLods.empty() && IsSetBox(pMesh->m_vLods[0].m_cExtents) &&
            !pMesh->m_vLods[0].m_vVertices.empty())
        {
            const EyeBounds& rExtents = pMesh->m_vLods[0].m_cExtents;
            // With extents from (-1, -1, -1) to (1, 2, 2) and size 2 the longer corner is 3 away,
            // so R is 6.
            const float R = std::max(rExtents.vMax.Length(), rExtents.vMin.Length()) * s;
            cBox = EyeBounds(EyeVec3(-R, -R, -R), EyeVec3(R, R, R));
        }
    }
    SetBoundingBox(EyeBounds(cBox.vMin + m_vCardPosition, cBox.vMax + m_vCardPosition));
}

bool CCardNode::IsBuilt() const
{
    // A card removed by leaf collision still has its full vertex count, so the count alone cannot
    // tell; one vertex away from the origin is enough to count as built.
    const CSkin& rSkin = m_sLod0.m_cFirst;
    if (rSkin.m_uiNumVertices == 0)
        return false;
    // Leaf collision clears a card by zeroing its positions.
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        if (!IsZero(rSkin.m_pVertices[i].m_vPosition))
            return true;
    return false;
}

// Collapses the card to a point instead of resetting the skin. The buffers stay in place, so the
// vertex and index pointers handed out in the collision items remain valid.
void CCardNode::ClearSkinVertexData()
{
    CSkin& rSkin = m_sLod0.m_cFirst;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        rSkin.m_pVertices[i].m_vPosition = EyeVec3();
    CNode::ClearSkinVertexData();
}

// ---- Levels of detail --------------------------------------------------------------------------------

SCardLod* CCardNode::GetLevel(int32_t nLod)
{
    if (nLod == 0)
        return &m_sLod0;
    // The list starts at LOD 1, so an index equal to its size is still in range: with three
    // entries LOD 3 is the last.
    if (nLod < 0 || static_cast<size_t>(nLod) > m_vLods.size())
        return nullptr;
    return m_vLods[static_cast<size_t>(nLod - 1)].get();
}

int32_t CCardNode::GetLodStyle()
{
    return 2;
}

float CCardNode::GetSurfaceArea()
{
    const float r = m_fCardSize * 0.5f;
    return c_fPi * r * r;
}

float CCardNode::GetLodScale(int32_t /*nLod*/)
{
    return GetValueFloat(eLodWeight);
}

// The count includes LOD 0, so 4 makes three further levels and 0 or 1 makes none. The new levels
// have no mesh until ComputeLod runs, and pointers to the old ones become invalid.
void CCardNode::SetLodCount(int32_t nCount)
{
    m_vLods.clear();
    for (int32_t i = 1; i < nCount; ++i)
        m_vLods.push_back(std::make_unique<SCardLod>());
    m_sLod0.SetEmpty(false);
}

// Builds a further level from the stored placement and gives its vertices the position they morph
// to. Levels have to be computed in rising order: a removed level changes the morph targets of the
// one before it, and building that one later would overwrite them.
void CCardNode::ComputeLod(int32_t nLod)
{
    SCardLod* pLevel = GetLevel(nLod);
    CTreeModel* pModel = GetTreeModel();
    const SNodeLodState* pState = pModel != nullptr ? pModel->GetNodeLodState(this, nLod) : nullptr;
    if (pLevel == nullptr || pState == nullptr)
        return;
    // Looks at LOD 0, which speaks for the card as a whole: one that was dropped or removed by
    // collision gets no further levels either.
    if (!IsBuilt())
    {
        pLevel->SetEmpty(true);
        return;
    }
    if (nLod >= 1)
        BuildCardMesh(m_nMeshAsset, *pLevel, pState->m_fPosition, m_matFrame);
    const EyeVec3 C = pState->m_vCentre;
    if (pState->m_bRemoved)
    {
        pLevel->SetEmpty(true);
        SCardLod* pPrevious = nLod >= 1 ? GetLevel(nLod - 1) : nullptr;
        if (pPrevious != nullptr && !pPrevious->IsEmpty())
        {
            CSkin& rSkin = pPrevious->m_cFirst;
            // Lets the card shrink before it disappears: the last shown level morphs three
            // quarters of the way from each vertex's anchor to the centre. An anchor at 0 and a
            // centre at 4 give 3.
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
                rSkin.m_pVertices[i].m_vLodPosition =
                    rSkin.m_pVertices[i].m_vAnchor + (C - rSkin.m_pVertices[i].m_vAnchor) * 0.75f;
        }
        return;
    }
    pLevel->SetEmpty(false);
    // Sets how much of the model's growth the card takes on: 0 leaves both scales at 1 and 1 takes
    // it in full. A growth of 1.5 with factor 0.5 gives 1.25.
    const float g = GetValueFloat(eLodScaleFactor);
    const float h = (pState->m_fGrowNext - 1.0f) * g + 1.0f;
    const float k = (pState->m_fGrowHere - 1.0f) * g + 1.0f;
    CSkin& rSkin = pLevel->m_cFirst;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        if (h > 0.0f)
        {
            // Saved first because both results start from the unscaled position. The morph target
            // uses the next level's growth, so the card reaches the size at which the next level
            // begins.
            const EyeVec3 p = v.m_vPosition;
            v.m_vLodPosition = C + (p - C) * h;
            v.m_vPosition = C + (p - C) * k;
        }
        else
            v.m_vLodPosition = v.m_vPosition;
    }
}

// ---- Skins, GPU batches and export -------------------------------------------------------------------

void CCardNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool /*bIncludeHidden*/)
{
    // LOD 0 is listed whatever the card's state: the ranking of levels of detail weighs hidden cards
    // too. A further level lists only what is shown of it.
    SCardLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return;
    if (nLod != 0)
    {
        if (pLevel->IsEmpty() || m_bCulled || m_bDeleted || m_bRejected)
            return;
        if (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
            return;
    }
    // For LOD 0 the skin may have no vertices, which callers must allow for. The pointer to a
    // further level lasts until the levels are remade.
    vSkins.push_back(&pLevel->m_cFirst);
}

// Drops cards without vertices at LOD 0 too, unlike CollectSkins, but does not look at whether the
// card or its generator is hidden.
void CCardNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bCulled || m_bDeleted || m_bRejected)
        return;
    SCardLod* pLevel = GetLevel(nRow);
    if (pLevel != nullptr && !pLevel->IsEmpty() && pLevel->m_cFirst.m_uiNumVertices > 0)
        vSkins.push_back(&pLevel->m_cFirst);
}

CSkin* CCardNode::GetSkin(int32_t nLod, int32_t nSkin)
{
    SCardLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr)
        return nullptr;
    return nSkin == 0 ? &pLevel->m_cFirst : nSkin == 1 ? &pLevel->m_cSecond : nullptr;
}

// Adds the card to its generator's batch at most once unless forced. The uploaded mark is set at
// the very end, so a card turned away by one of the tests is tried again at the next call.
void CCardNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                               bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    // A card waiting for a recompute is held back, as its present mesh is out of date.
    if (m_bCulled || m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Spreads the nodes over the buckets by index: with 4 buckets node 7 goes into bucket 3. A
    // count of 0 means no split.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SCardLod* pLevel = GetLevel(nRow);
    if (pLevel == nullptr || pLevel->IsEmpty() || pLevel->m_cFirst.m_uiNumVertices == 0)
        return;
    // The card's one box serves whichever level is uploaded.
    pLevel->m_cFirst.SetBounds(GetBoundingBox());
    const int32_t nKind = GetValueChoice(eWindGroup) != 0 ? 9 : 7;
    m_pGenerator->AddToGeometryBatch(nKind, static_cast<uint32_t>(nNodeIndex), eType, nRow, nBucket,
                                     static_cast<uint32_t>(m_nMaterial), &pLevel->m_cFirst, 0, 0, 0);
    m_bGeometryUploaded = true;
}

void CCardNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SCardLod* pLevel = GetLevel(nLod);
    if (pLevel == nullptr || pLevel->IsEmpty() || pLevel->m_cFirst.m_uiNumIndices == 0)
        return;
    // A card that leaf collision cleared (positions zeroed) is not exported.
    if (!IsBuilt())
        return;
    // The card's reference: its bounding sphere and its start frame as a rotation (the quaternion of
    // the frame, carried as axis and angle); the scale is the card size, three sphere radii.
    float afSphere[4];
    GetLeafDimensions(afSphere);
    // The start frame does not contain the final turns made by PlaceCard; those are found in the
    // built vertices.
    const EyeAxisAngle cRotation = m_matStartFrame.ToAxisAngle();
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportCameraFacingLeaves;
    sBatch.m_bWindLeaf2 = GetValueChoice(eWindGroup) == 1 ? 1 : 0;
    sBatch.m_nMaterial = m_nMaterial;
    sBatch.m_nMeshId = m_nMeshAsset;
    // The batch holds pointers to the skin and, below, to the node's lightmap value, so the card
    // must not be recomputed or deleted while the export uses it.
    sBatch.m_pSkin = &pLevel->m_cFirst;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aNodeValues[eLightmapWeight];
    sBatch.m_vLeafPosition = EyeVec3(afSphere[0], afSphere[1], afSphere[2]);
    sBatch.m_vLeafRotationAxis = cRotation.vAxis;
    sBatch.m_fLeafRotationAngle = cRotation.fAngle;
    sBatch.m_fScale = 3.0f * afSphere[3];
    sBatch.m_vBoundingSphereCentre = EyeVec3(afSphere[0], afSphere[1], afSphere[2]);
    sBatch.m_fBoundingSphereRadius = afSphere[3];
    sBatch.m_qStartFrame = m_matStartFrame.ToQuaternion();
    // The card sways with the physics bone of its parent where it sits.
    pLevel->m_cFirst.SetBoneIds(static_cast<uint32_t>(FindSpinePointAt(0.0f, m_uiSeedId)));
    pContext->AddBatch(sBatch);
}

// ---- Leaf collision ---------------------------------------------------------------------------------------

void CCardNode::SetCulled(bool bCulled)
{
    // Recomputes just on the change from culled to not culled, so repeating the same state costs
    // nothing. ComputeGeometry clears the mark directly, since a rebuild must not request another
    // one.
    const bool bWasCulled = m_bCulled;
    m_bCulled = bCulled;
    if (bWasCulled && !bCulled)
        Invalidate();
}

// Describes the card as one item for the collision pass and files it under a group; whether the
// card stays is not decided here. Collision style 3 keeps the card out of the pass entirely.
void CCardNode::ComputeLeafCollision(void* pCollisionContext)
{
    SLeafCollisionContext* pContext = static_cast<SLeafCollisionContext*>(pCollisionContext);
    if (pContext == nullptr)
        return;
    const int32_t nStyle = GetValueChoice(eCollisionStyle);
    CSkin& rSkin = m_sLod0.m_cFirst;
    if (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated()) ||
        m_bCulled || m_bDeleted || m_bRejected || nStyle == 3 || m_sLod0.IsEmpty() ||
        rSkin.m_uiNumVertices == 0)
        return;
    // Must come before the box is measured, which reads the vertex positions.
    if (pContext->m_bRestore)
        rSkin.ParallelCopyVertices();

    SLeafCollisionItem sItem;
    // The weight varies per card by a draw seeded from where the card starts and its turn.
    const EyeVec3 s = m_vecStart;
    // The parts are cut to whole numbers: a start of (1.234, 0, 2.5) with a turn of 0.5 gives 123
    // + 0 + 250 + 250 = 623. The weight thus stays the same over recomputes until the card moves
    // or turns.
    const int32_t nSeed = static_cast<int32_t>(100.0f * s.x) + static_cast<int32_t>(100.0f * s.y) +
                          static_cast<int32_t>(100.0f * s.z) +
                          static_cast<int32_t>(500.0f * m_fAngleStartPercent);
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, static_cast<uint32_t>(nSeed));
    sItem.m_fWeight = GetValueFloat(eCollisionWeight) * NextRandom(uiStream);

    // The box: the card position widened by the largest side of the indexed vertices' box.
    EyeBounds cIndexed;
    cIndexed.SetEmpty();
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        cIndexed.Include(rSkin.m_pVertices[rSkin.m_pIndices[i]].m_vPosition);
    // Stays 0 for a skin without indices, which makes the box a single point.
    float c = 0.0f;
    if (rSkin.m_uiNumIndices > 0 && cIndexed.IsValid())
    {
        // Sides of 1, 2 and 0.5 give c = 2: the box then reaches 2 to either side of the card
        // position and the radius is 4.
        const EyeVec3 e = cIndexed.GetSize();
        c = std::max({e.x, e.y, e.z});
    }
    sItem.m_sBounds.vMin = m_vCardPosition - EyeVec3(c, c, c);
    sItem.m_sBounds.vMax = m_vCardPosition + EyeVec3(c, c, c);
    sItem.m_fRadius = 2.0f * c;
    sItem.m_nFirstIndex = 0;
    sItem.m_bIgnoreSiblings = nStyle == 1 ? 1 : 0;
    sItem.m_bKnockOutOthersOnly = nStyle == 2 ? 1 : 0;
    sItem.m_bTakeParent = GetValueBool(eCollisionTakeParent) ? 1 : 0;
    const float t = GetValueFloat(eCollisionSphereThreshold);
    // The fourth power gives fine control at the low end: a threshold of 0.5 becomes 0.0625, while
    // 0 and 1 stay as they are.
    sItem.m_fSphereFactor = t * t * t * t;
    // Cards always use the sphere test.
    sItem.m_bSpherical = 1;
    CNode* pParent = GetParentNode();
    sItem.m_pOwner = pParent;
    sItem.m_pNode = this;
    sItem.m_nIndexCount = static_cast<int32_t>(rSkin.m_uiNumIndices);
    // These point into the LOD 0 skin, so it must not be resized or rebuilt until the pass is done
    // with the item.
    sItem.m_pVertices = rSkin.m_pVertices;
    sItem.m_pIndices = rSkin.m_pIndices;
    sItem.m_bQuads = 0;

    // The group is that of the branch the card's parent grows on, so cards on neighbouring twigs
    // of one branch meet in the same group.
    CNode* pBranch = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    // The key is the branch's start position, not its address, so branches starting at exactly the
    // same point share a group. Cards without such a branch gather under the origin.
    const EyeVec3 vKey = pBranch != nullptr ? pBranch->GetStartPosition() : EyeVec3();
    pContext->m_mapGroups[vKey].m_vItems.push_back(sItem);
}
