// The spine node's branch tube: ring layout and ring vertices (radius, roll, flares, weld tilt and
// spread), spine point reduction, texture coordinates with displacement and jaggedness, vertex frames
// and the triangle and quad lists; the texture-coordinate settings of both layers.

#include "generators/spine/SpineNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fSkinPi = 3.14159265f;
// Degrees per radian. SkinAngle answers in degrees, while ring angles, flare centres and flare
// widths stay in radians, so values of the two kinds must be converted before they meet.
constexpr float c_fSkinRadToDeg = 57.2957764f;

// Returns degrees from 0 to 180. A zero-length vector gives 0, the same answer as parallel
// vectors, so callers that must tell the two apart check the lengths themselves.
float SkinAngle(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN; both ends are
    // answered directly instead.
    return c >= 1.0f ? 0.0f : c <= -1.0f ? 180.0f : std::acos(c) * c_fSkinRadToDeg;
}

// A zero vector comes back as zero rather than being divided by its length, so a caller can still
// test the result's length to see whether it holds a direction.
EyeVec3 SkinUnit(const EyeVec3& v)
{
    return v.Length() > 0.0f ? v.Normalized() : v;
}

// A frame applied to a local vector: x times the first axis plus y the second plus z the third.
EyeVec3 ApplyFrame(const EyeMatrix3& F, const EyeVec3& v)
{
    return F.GetRow(0) * v.x + F.GetRow(1) * v.y + F.GetRow(2) * v.z;
}

// Rotates every row of the frame about the axis by the angle in degrees (right hand).
void RotateFrameRows(EyeMatrix3& F, const EyeVec3& vAxis, float fDegrees)
{
    EyeMatrix3 R;
    R.RotateAxisAngle({vAxis, fDegrees});
    F = R.Multiply(F);
}

float SampleDisplacementMap(CTreeModel* pModel, int32_t nSource, int32_t nMaterial, float s, float t)
{
    // A coordinate made infinite or NaN by a broken value samples nothing: no displacement.
    if (pModel == nullptr || pModel->GetAssets() == nullptr || !std::isfinite(s) || !std::isfinite(t))
        return 0.5f;
    // The callers subtract 0.5 from the sample, so 0.5 is the neutral value: it cancels jaggedness
    // and leaves the displacement amount with nothing but the branch offset.
    return pModel->GetAssets()->SampleDisplacement(nSource, nMaterial, s, t);
}

// The ring's cumulative edge lengths spread its inner U values between the first and the last.
void CorrectRingU(SSkinVertex* pRing, int32_t c)
{
    // With two vertices or fewer there is no inner vertex to move.
    if (c <= 2)
        return;
    // Entry k is the distance walked along the ring from vertex 0 to vertex k, so the first entry
    // is 0 and the last is the whole way round.
    std::vector<float> vLengths(static_cast<size_t>(c), 0.0f);
    for (int32_t k = 1; k < c; ++k)
        vLengths[static_cast<size_t>(k)] =
            vLengths[static_cast<size_t>(k) - 1] + (pRing[k].m_vPosition - pRing[k - 1].m_vPosition).Length();
    const float fTotal = vLengths.back();
    // The negated test also catches NaN. A ring shrunk to a point has no length to share out and
    // keeps its even U values.
    if (!(fTotal > 0.0f))
        return;
    const float u0 = pRing[0].m_vTexCoords.x;
    const float u1 = pRing[c - 1].m_vTexCoords.x;
    // Both end values stay put, which preserves the tiling at the seam. With lengths 0, 1, 4 and U
    // running from 0 to 2, the middle vertex gets 2 * 1 / 4 = 0.5 instead of 1.
    for (int32_t k = 1; k + 1 < c; ++k)
        pRing[k].m_vTexCoords.x = u0 + (u1 - u0) * vLengths[static_cast<size_t>(k)] / fTotal;
}
} // namespace

// Gives one flare's share of extra radius at a ring angle and spine distance; BuildRings sums the
// shares and multiplies the radius by 1 plus the sum. Without curves or bias, a flare of width
// 0.5, height 2 and length 0.8, read 0.25 rad off centre at distance 1, gives 0.5 * 0.8 * 0.5 =
// 0.2, or 20 percent more radius. pNode must not be null once the flare is in range.
float ComputeAngularFalloff(const SSpineFlare& sFlare, float fAngle, float fDistance,
                            const SEditableValue& rShape, const EyeBezierSpline* pShapeCurve,
                            const SEditableValue& rReach, const EyeBezierSpline* pReachCurve,
                            const CNode* pNode, float fBias, float fTurns)
{
    float a = fAngle + fTurns * 2.0f * c_fSkinPi;
    float c = sFlare.m_fCentre;
    // Angles that lie close together across the 0 / 2 pi seam look far apart, so the smaller is
    // raised by full turns until they are within half a turn. For a = 0.1 and c = 6.2, a becomes
    // about 6.38 and the gap about 0.18.
    while (std::fabs(a - c) > c_fSkinPi)
    {
        if (a < c)
            a += 2.0f * c_fSkinPi;
        else
            c += 2.0f * c_fSkinPi;
    }
    const float f = std::fabs(a - c);
    // Passing this test means the width is greater than a gap that cannot be negative, so the
    // divisions by width below are sound. The height test does the same for the division by
    // height.
    if (!(sFlare.m_fWidth > f) || sFlare.m_fHeight == 0.0f)
        return 0.0f;
    // q falls from 1 at distance 0 to 0 at the flare's height; from there on the flare adds
    // nothing.
    const float q = 1.0f - fDistance / sFlare.m_fHeight;
    if (!(q > 0.0f))
        return 0.0f;
    const TNodeEdits& vEdits = pNode->m_vEdits;
    // The profile curve is read from 0 at the flare's centre to 1 at its edge, and it scales a
    // linear fall-off that is already there. A missing curve counts as 1.
    const float fShape =
        pShapeCurve != nullptr ? rShape.EvaluateCurve(f / sFlare.m_fWidth, pShapeCurve, vEdits) : 1.0f;
    const float fAngular = (1.0f - f / sFlare.m_fWidth) * fShape;
    // The reach curve runs along the spine, 0 at the base and 1 at the flare's height. The clamp
    // covers a negative distance, for which q exceeds 1.
    const float fReachCurve =
        pReachCurve != nullptr ? rReach.EvaluateCurve(std::clamp(1.0f - q, 0.0f, 1.0f), pReachCurve, vEdits)
                               : 1.0f;
    return (fAngular - fBias) * sFlare.m_fLength * fReachCurve * q;
}

// Fills the base layer's settings. The style number packs two choices: 0 makes both directions
// relative, 1 makes V absolute, 2 makes U absolute and 3 both.
void CSpineNode::GetBaseUvSettings(SUvLayerSettings& rSettings)
{
    const int32_t s = GetValueChoice(eUvBaseStyle);
    rSettings.m_bUAbsolute = s == 2 || s == 3;
    rSettings.m_fUTile = GetValueFloat(eUvBaseUTile);
    rSettings.m_fUOffset = GetValueFloat(eUvBaseUOffset);
    rSettings.m_fVTile = GetValueFloat(eUvBaseVTile);
    rSettings.m_bVAbsolute = s == 1 || s == 3;
    // The sign is turned here once, so code that uses the setting adds the offset.
    rSettings.m_fVOffset = -GetValueFloat(eUvBaseVOffset);
    rSettings.m_fTwist = GetValueFloat(eUvBaseTwist);
    // Nodes with an even seed id twist the other way, so the direction depends on the node and
    // stays the same from build to build.
    if (GetValueBool(eUvBaseFlipTwist) && (m_uiSeedId & 1u) == 0)
        rSettings.m_fTwist = -rSettings.m_fTwist;
    // Relative V is later multiplied by distance along the spine. Dividing by the size scalar
    // offsets distances that grow with it: at size 2 a tile value of 1 becomes 0.5. A size of 0
    // gives a tile of 0, which holds V constant.
    if (!rSettings.m_bVAbsolute)
    {
        const float fSize = GetSizeScalar();
        rSettings.m_fVTile = fSize != 0.0f ? rSettings.m_fVTile / fSize : 0.0f;
    }
}

// Fills the detail layer's texture settings, with the same style numbers as GetBaseUvSettings. It
// adds clamping and has no twist flip. BuildTexCoords takes the V tile, V offset and V mode from
// the result.
void CSpineNode::GetSpineStyle(SUvLayerSettings& rSettings)
{
    const int32_t s = GetValueChoice(eUvDetailStyle);
    rSettings.m_bUAbsolute = s == 2 || s == 3;
    rSettings.m_fUTile = GetValueFloat(eUvDetailUTile);
    rSettings.m_fUOffset = GetValueFloat(eUvDetailUOffset);
    rSettings.m_fVTile = GetValueFloat(eUvDetailVTile);
    rSettings.m_bVAbsolute = s == 1 || s == 3;
    rSettings.m_fVOffset = -GetValueFloat(eUvDetailVOffset);
    rSettings.m_fTwist = GetValueFloat(eUvDetailTwist);
    if (!rSettings.m_bVAbsolute)
    {
        const float fSize = GetSizeScalar();
        rSettings.m_fVTile = fSize != 0.0f ? rSettings.m_fVTile / fSize : 0.0f;
    }
    // Clamp style 0 clamps both directions, 1 clamps U alone, 2 clamps V alone, and other values
    // clamp neither. The four limits are filled in whatever the style.
    const int32_t c = GetValueChoice(eUvDetailClampStyle);
    rSettings.m_bClampU = c == 0 || c == 1;
    rSettings.m_bClampV = c == 0 || c == 2;
    rSettings.m_fClampLeft = GetValueFloat(eUvDetailClampLeft);
    rSettings.m_fClampRight = GetValueFloat(eUvDetailClampRight);
    rSettings.m_fClampBottom = GetValueFloat(eUvDetailClampBottom);
    rSettings.m_fClampTop = GetValueFloat(eUvDetailClampTop);
}

// Runs the skin passes for one level of detail, and their order matters. Positions are settled
// first by rings, welding and displacement; frames are then derived from those positions, and
// index lists come after the spine points have been thinned. Part 0 is the main tube and parts 1
// and 2 are the arms, which exist for a bifurcated spine and depend on results of part 0.
void CSpineNode::BuildBranchSkin(SSpineLod& rLevel, float fLodPosition)
{
    // The main part goes first because its pass leaves the fork's ring count in m_nForkRingCount,
    // which the first two rings of each arm then adopt.
    BuildRings(rLevel, fLodPosition, 0);
    if (m_bBifurcated)
    {
        BuildRings(rLevel, fLodPosition, 1);
        BuildRings(rLevel, fLodPosition, 2);
        BlendBifurcationWeb(rLevel);
        ComputeJunctionPoints(rLevel);
    }
    if (m_bWelding)
        WeldToParent(rLevel, fLodPosition);
    // Thinning comes before texture coordinates, so V is summed over the points that remain and no
    // displacement is sampled for removed rings.
    ReduceSpinePoints(rLevel, fLodPosition);
    // The drawing's one-shot request is consumed by the first level's skin.
    if (m_pHandDrawn != nullptr && m_pHandDrawn->m_bOneShot && !m_vLods.empty() &&
        m_vLods.front().get() == &rLevel)
        m_pHandDrawn->m_bOneShot = false;
    // The main part must come first here as well: each arm starts its V from the main part's last
    // spine point.
    BuildTexCoords(rLevel, fLodPosition, 0);
    if (m_bBifurcated)
    {
        BuildTexCoords(rLevel, fLodPosition, 1);
        BuildTexCoords(rLevel, fLodPosition, 2);
        ShapeLeftArmWeb(rLevel);
        ShapeRightArmWeb(rLevel);
    }
    // Caps are prepared once displacement has moved the rings, and before the index lists, which
    // test the part's cap and its border to decide on a cap band.
    PrepareCap(rLevel, fLodPosition, 0);
    if (m_bBifurcated)
    {
        PrepareCap(rLevel, fLodPosition, 1);
        PrepareCap(rLevel, fLodPosition, 2);
    }
    CTreeModel* pModel = GetTreeModel();
    const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    const int nParts = m_bBifurcated ? 3 : 1;
    for (int p = 0; p < nParts; ++p)
    {
        // Normals are taken from neighbouring vertex positions, so this has to follow each pass
        // above that moves ring vertices.
        ComputeSkinFrames(rLevel, p);
        // BuildRings keeps an existing skin object, so quads from an earlier build have to be
        // dropped when quads are no longer wanted.
        if (!bQuads)
            rLevel.m_apParts[static_cast<size_t>(p)]->m_pBranchSkin->ClearQuadIndices(true);
        BuildTriangles(rLevel, p);
        if (bQuads)
            BuildQuads(rLevel, p);
    }
    // A loop of its own, so that every part has its frames and index lists before the first cap
    // skin is built.
    for (int p = 0; p < nParts; ++p)
        BuildCapSkin(rLevel, fLodPosition, p);
    if (m_bBifurcated)
        StitchBifurcation(rLevel);
    if (!m_vLods.empty() && m_vLods.front().get() == &rLevel)
        m_bHasSkin = true;
}

// Works in two passes. The first gives each spine point its vertex count and its start in one
// shared vertex array; the second places the vertices. Splitting them lets the array be sized once
// before anything is written to it.
void CSpineNode::BuildRings(SSpineLod& rLevel, float fLodPosition, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pBranchSkin == nullptr)
        rPart.m_pBranchSkin = std::make_unique<CSkin>();
    CSkin& rSkin = *rPart.m_pBranchSkin;
    rSkin.SetAnchor(m_vecStart, false);

    const float fSize = GetSizeScalar();
    // Styles 1 and 3 use the set number of sides, plus one because the last vertex repeats the
    // first at the seam. Other styles scale the number by twice the square root of relative
    // radius: 16 sides at a radius of 0.25 of the size give 16 * 0.5 * 2 = 16, and at 0.0625 they
    // give 8.
    const int32_t nStyle = GetValueChoice(eSegmentsStyle);
    int32_t b = 0;
    if (nStyle == 1 || nStyle == 3)
        b = GetValueInt(eSegmentsRadial) + 1;
    else
        b = EyeTruncToInt(
            static_cast<float>(GetValueInt(eSegmentsRadial)) *
            (fSize != 0.0f ? std::sqrt(std::max(0.0f, m_fReferenceRadius / fSize)) : 0.0f) * 2.0f);
    if (b > 10000)
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL] radial segments exceed usable value.\n");
        b = 10000;
    }
    // Every conversion saturates (NaN gives 0), and a ring keeps to the usable bound whatever the
    // multipliers, so that a broken or huge value read from a file cannot overflow a count.
    b = EyeTruncToInt(static_cast<float>(b) * GetCurveValue(eLodRadialSegments, fLodPosition));
    // Four vertices are the least that close a tube, three sides plus the repeated seam vertex.
    const int32_t f = std::clamp(EyeTruncToInt(static_cast<float>(b) * GetValueFloat(eSegmentsMultiplier) *
                                               GetCurveValue(eLodSegmentMultiplier, fLodPosition)),
                                 4, c_nMostRingVertices);
    BuildFlares(rLevel, nPart);

    CTreeModel* pModel = GetTreeModel();
    const bool bQuads = pModel != nullptr && pModel->UseQuadsForBranches();
    std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    int32_t nTotal = 0;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        int32_t c = 0;
        // Quads can join only rings of equal count, so the radial curve is left out and each ring
        // takes the same odd count of at least 5; f = 8 becomes 9. Otherwise the curve blends
        // between 4 and f: with f = 12 and a curve value of 0.5 the ring gets 8 * 0.5 + 4 = 8.
        if (bQuads)
            c = std::max(5, f % 2 == 1 ? f : f + 1);
        else
            c = std::clamp(
                EyeTruncToInt(
                    static_cast<float>(f - 4) * GetCurveValue(eSegmentsRadial, vPoints[i].m_fPercent) + 4.0f),
                4, c_nMostRingVertices);
        if (m_bBifurcated)
        {
            if (nPart == 0)
            {
                // An odd count puts a vertex exactly opposite the seam: of 9 vertices, number 4
                // lies at half a turn. Each ring overwrites m_nForkRingCount, so the last ring's
                // count, the one at the fork, is what remains for the arms.
                if (c % 2 == 0)
                    ++c;
                m_nForkRingCount = c;
            }
            else if (i < 2)
                c = m_nForkRingCount;
        }
        vPoints[i].m_nRingStart = nTotal;
        vPoints[i].m_nRingCount = c;
        nTotal += c;
    }
    // Room for one more ring directly after the last one. The cap band in BuildTriangles and
    // BuildQuads indexes it as the last ring's start plus its count.
    if (!vPoints.empty() && GetValueBool(eTypesCap))
        nTotal += vPoints.back().m_nRingCount;
    rSkin.ResizeVertices(static_cast<uint32_t>(nTotal));

    // A roll of 1 is half a turn, so 0.5 gives 90 degrees.
    const float fRoll = GetValueFloat(eBranchRoll) * 180.0f;
    const EyeVec3 vUp(0.0f, 0.0f, 1.0f);
    // Third axis of the start frame, the reference direction for the weld tilt and for the upper
    // and lower spread.
    const EyeVec3 u = ApplyFrame(m_matStartFrame, vUp);
    const float fWeldDistance = GetValueFloat(eWeldingDistance) * m_fBaseRadius;
    const CSplineProperty* pLength = GetGeneratorCurve(eFlaresLength);
    const CSplineProperty* pHeight = GetGeneratorCurve(eFlaresHeight);
    for (size_t j = 0; j < vPoints.size(); ++j)
    {
        SSpinePoint& rPoint = vPoints[j];
        float r = std::max(0.0f, GetCurveValue(eBranchRadius, rPoint.m_fPercent) * m_fBaseRadius);
        if (std::isnan(r))
            r = 0.0f;
        rPoint.m_fRadius = r;
        rPoint.m_fUnscaledRadius = r;
        // A point at exactly the zero position gets at least a ten-thousandth of the spine length
        // as radius, so its ring does not collapse. A length of 5 gives 0.0005.
        if (rPoint.m_vPosition == EyeVec3())
        {
            const float fLeast = m_fSpineLength * 0.0001f;
            rPoint.m_fRadius = std::max(rPoint.m_fRadius, fLeast);
            rPoint.m_fUnscaledRadius = std::max(rPoint.m_fUnscaledRadius, fLeast);
        }
        // F is a copy: the roll turns the ring's vertices and leaves the stored orientation, which
        // later passes read, without it. A bifurcated spine is not rolled.
        EyeMatrix3 F = rPoint.m_mOrientation;
        if (!m_bBifurcated && fRoll != 0.0f)
            F.RotateZ(fRoll);
        if (m_bBifurcated && nPart > 0)
        {
            // The common scale plus the arm's own offset is multiplied by the scale of that side
            // and held to 0..1, so an arm is not widened by it. m_fUnscaledRadius keeps the value
            // from before.
            float s = nPart == 1 ? (GetValueFloat(eBifurcationRadiusScale) + m_fLeftArmRadiusOffset) *
                                       GetValueFloat(eBifurcationLeftRadiusScale)
                                 : (GetValueFloat(eBifurcationRadiusScale) + m_fRightArmRadiusOffset) *
                                       GetValueFloat(eBifurcationRightRadiusScale);
            s = std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 1.0f);
            rPoint.m_fRadius *= s;
        }
        // Tilts the stored orientation of the welded base point. On generator level 1 the axis is
        // first flattened to the horizontal, unless it is vertical and flattening would leave
        // nothing. F was copied earlier and keeps the frame from before the tilt.
        if (j == 0 && nPart == 0 && m_bWelding)
        {
            EyeVec3 v = ApplyFrame(rPoint.m_mOrientation, vUp);
            if (m_pGenerator != nullptr && m_pGenerator->GetLevel() == 1 && (v.x != 0.0f || v.y != 0.0f))
                v = EyeVec3(v.x, v.y, 0.0f);
            v = SkinUnit(v);
            // w is the part of u at right angles to v, and the frame is turned by the angle that
            // brings w onto u. With v 30 degrees from u, that angle is 60. If v is parallel to u,
            // w is zero, SkinAngle answers 0 and no turn is made.
            const EyeVec3 w = SkinUnit(u - v * v.Dot(u));
            const float a = SkinAngle(w, u);
            const EyeVec3 vAxis = SkinUnit(w.Cross(u));
            if (a != 0.0f && vAxis.Length() > 0.0f)
                RotateFrameRows(rPoint.m_mOrientation, vAxis, a);
        }
        const int32_t n = rPoint.m_nRingCount;
        for (int32_t k = 0; k < n; ++k)
        {
            // Dividing by n - 1 places the last vertex on the first after a full turn: five
            // vertices lie at 0, 90, 180, 270 and 360 degrees. Counts are at least 4 here, so the
            // divisor is not zero.
            const float theta = static_cast<float>(k) / static_cast<float>(n - 1) * 2.0f * c_fSkinPi;
            float t = rPoint.m_fRadius;
            if (nPart == 0 && !rPart.m_vFlares.empty())
            {
                // Overlapping flares add up before they scale the radius: shares of 0.2 and 0.1
                // widen the ring by 30 percent.
                float fSum = 0.0f;
                for (const SSpineFlare& rFlare : rPart.m_vFlares)
                    fSum += ComputeAngularFalloff(
                        rFlare, theta, rPoint.m_fDistance, m_aDerivedValues[eFlaresLength],
                        pLength != nullptr ? pLength->m_pProfileCurve.Get() : nullptr,
                        m_aDerivedValues[eFlaresHeight],
                        pHeight != nullptr ? pHeight->m_pProfileCurve.Get() : nullptr, this, 0.0f, 0.0f);
                t *= 1.0f + fSum;
            }
            if (j == 0 && m_bWelding && fWeldDistance != 0.0f)
            {
                const EyeVec3 d = ApplyFrame(F, EyeVec3(std::cos(theta), std::sin(theta), 0.0f));
                // c is 1 at the spine's start and reaches 0 at the weld distance, so a first ring
                // farther out than that gets no spread. The caller's test has already ruled out a
                // zero divisor.
                const float c = std::clamp(1.0f - rPoint.m_fDistance / fWeldDistance, 0.0f, 1.0f);
                const float p = GetCurveValue(eWeldingDistance, 1.0f - c);
                // The fourth power gathers the spread around the upper direction: a vertex
                // pointing straight along u gets 1, one at 45 degrees gets 0.0625, and one at 90
                // degrees or more gets 0. gDown does the same for the opposite direction.
                const float gUp = std::pow(1.0f - std::min(90.0f, SkinAngle(d, u)) / 90.0f, 4.0f);
                t += gUp * rPoint.m_fRadius * GetValueFloat(eWeldingUpperSpread) * c * p;
                const float gDown = std::pow(1.0f - std::min(90.0f, SkinAngle(d, u * -1.0f)) / 90.0f, 4.0f);
                t += gDown * rPoint.m_fRadius * GetValueFloat(eWeldingLowerSpread) * c * p;
            }
            SSkinVertex& rVertex = rSkin.m_pVertices[rPoint.m_nRingStart + k];
            SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[rPoint.m_nRingStart + k];
            // The skin object may come from an earlier build, so both records are reset before
            // their fields are filled.
            rVertex = SSkinVertex();
            rExtra = SSkinVertexExtra();
            rVertex.m_vPosition =
                ApplyFrame(F, EyeVec3(t * std::cos(theta), t * std::sin(theta), 0.0f)) + rPoint.m_vPosition;
            rVertex.m_fLodDataW = 1.0f;
            rVertex.m_fBinormalW = 0.0f;
            rVertex.m_vWindExtraXY = EyeVec2();
            rVertex.m_fWindExtraZ = 0.0f;
            rVertex.m_uiColor = 0;
            rExtra.m_vAmbientOcclusion[3] = 0.0f;
            rExtra.m_afGeneratorData0[0] = rPoint.m_vOffset.x;
            rExtra.m_afGeneratorData0[1] = rPoint.m_vOffset.y;
            rExtra.m_afGeneratorData0[2] = rPoint.m_vOffset.z;
            GrowBounds(rVertex.m_vPosition);
        }
    }
    if (m_bBifurcated && nPart == 0 && !vPoints.empty())
        rLevel.m_vBifurcationPoint = vPoints.back().m_vPosition +
                                     rLevel.m_vBifurcationDirection *
                                         (GetValueFloat(eBifurcationDistance) * rLevel.m_fBifurcationScale);
}

// Flares are drawn from a stream seeded by the flare seed, so the same settings give the same
// flares. The order of draws is part of the result: the common rotation, all positions, then
// width, height and length for each flare. An added or moved draw changes every flare after it.
void CSpineNode::BuildFlares(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    rPart.m_vFlares.clear();
    const int32_t n = GetValueInt(eFlaresNumber);
    // A negative count from a node edit gives no flares.
    if (n <= 0)
        return;
    const CSplineProperty* pLength = GetGeneratorCurve(eFlaresLength);
    const CSplineProperty* pWidth = GetGeneratorCurve(eFlaresWidth);
    const CSplineProperty* pHeight = GetGeneratorCurve(eFlaresHeight);
    if (pLength == nullptr || pWidth == nullptr || pHeight == nullptr)
        return;
    SRandomStream stream = 0;
    ReduceSeed(stream, static_cast<uint32_t>(GetValueInt(eFlaresSeed)));
    const float fRotation = NextRandom(stream) * 2.0f * c_fSkinPi;
    std::vector<float> vPositions(static_cast<size_t>(n));
    for (float& rfPosition : vPositions)
        rfPosition = NextRandom(stream) * 0.9f + 0.1f;
    const float fSize = GetSizeScalar();
    rPart.m_vFlares.resize(static_cast<size_t>(n));
    for (SSpineFlare& rFlare : rPart.m_vFlares)
    {
        // The value with node edits minus the value without them leaves the change made by the
        // edits alone, which is added to the curve's own value and variance below.
        const float fWidthEdit =
            GetValueFloat(eFlaresWidth) - m_aDerivedValues[eFlaresWidth].GetFloat(TNodeEdits());
        // Width is measured against an even share of the circle: a value of 1 with four flares
        // gives a quarter turn, about 1.57 rad, to each side of the centre.
        rFlare.m_fWidth =
            (pWidth->m_fValue + fWidthEdit + pWidth->m_fVariance * (2.0f * NextRandom(stream) - 1.0f)) *
            2.0f * c_fSkinPi / static_cast<float>(n);
        const float fHeight = GetValueFloat(eFlaresHeight) * fSize + fSize * pHeight->m_fValue +
                              fSize * pHeight->m_fVariance * (2.0f * NextRandom(stream) - 1.0f);
        // A height of 0 makes ComputeAngularFalloff return 0, so a negative height switches the
        // flare off.
        rFlare.m_fHeight = fHeight < 0.0f ? 0.0f : fHeight;
        rFlare.m_fLength = GetValueFloat(eFlaresLength) + pLength->m_fValue +
                           pLength->m_fVariance * (2.0f * NextRandom(stream) - 1.0f);
    }
    // Sorting lets position k be paired with the even slot k / n, so balancing moves flares toward
    // the slots in order around the trunk.
    std::sort(vPositions.begin(), vPositions.end());
    const float B = GetValueFloat(eFlaresBalance);
    for (int32_t k = 0; k < n; ++k)
    {
        const float p = vPositions[static_cast<size_t>(k)];
        // Balance 0 keeps the random position and 1 gives even spacing. For n = 4, k = 1, p = 0.5
        // and balance 0.5 the centre lies at 0.5 + (0.25 - 0.5) * 0.5 = 0.375 of a turn, plus the
        // rotation.
        float c =
            (p + (static_cast<float>(k) / static_cast<float>(n) - p) * B) * 2.0f * c_fSkinPi + fRotation;
        // One subtraction brings a sum of up to two turns back into the first;
        // ComputeAngularFalloff evens out whole turns that are left.
        if (c > 2.0f * c_fSkinPi)
            c -= 2.0f * c_fSkinPi;
        rPart.m_vFlares[static_cast<size_t>(k)].m_fCentre = c;
    }
}

// Removes inner spine points where the spine hardly bends. The first and last point of each part
// stay, since the loop runs strictly between them.
void CSpineNode::ReduceSpinePoints(SSpineLod& rLevel, float fLodPosition)
{
    const float T0 = GetValueFloat(eSegmentsOptimization) * 15.0f;
    const float T1 = GetValueFloat(eLodOptimization) * 15.0f * GetCurveValue(eLodOptimization, fLodPosition);
    // The stronger of the node's own and the level's optimization wins. A setting of 1 stands for
    // 15 degrees, so 0.4 gives a limit of 6, which the curve below scales again for each point.
    const float T = std::max(T0, T1);
    for (int p = 0; p < (m_bBifurcated ? 3 : 1); ++p)
    {
        SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(p)];
        std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
        for (size_t j = 1; j + 1 < vPoints.size();)
        {
            // These points stay whatever their bend: those inside the weld, an arm's second point,
            // whose ring shares the fork's count, and the two points that the frond indices refer
            // to.
            const bool bKeep = (p == 0 && m_bWelding && static_cast<int32_t>(j) < rLevel.m_nWeldPointCount) ||
                               (p > 0 && j == 1) || j == rPart.m_uiFrondStart || j == rPart.m_uiFrondEnd;
            if (!bKeep)
            {
                // The bend is measured from the last point kept, so small bends add up. With a
                // limit of 6 degrees and steps of 4, the first point goes, and the next, now 8
                // degrees from its predecessor, stays.
                const float fBend =
                    SkinAngle(vPoints[j].m_mOrientation.GetRow(2), vPoints[j - 1].m_mOrientation.GetRow(2));
                if (fBend < GetCurveValue(eSegmentsOptimization, vPoints[j].m_fPercent) * T)
                {
                    // Erasing moves later points down by one, so a frond index beyond j has to
                    // follow to keep naming the same point. One equal to j cannot occur here
                    // because such a point is kept.
                    if (rPart.m_uiFrondStart > j)
                        --rPart.m_uiFrondStart;
                    if (rPart.m_uiFrondEnd > j)
                        --rPart.m_uiFrondEnd;
                    // The removed ring's vertices are reset but stay in the array, so the ring
                    // starts of the remaining points are still valid.
                    if (rPart.m_pBranchSkin != nullptr && rPart.m_pBranchSkin->m_uiNumVertices > 0 &&
                        vPoints[j].m_nRingStart >= 0)
                        for (int32_t k = 0; k < vPoints[j].m_nRingCount; ++k)
                            rPart.m_pBranchSkin->m_pVertices[vPoints[j].m_nRingStart + k].InitWhite();
                    vPoints.erase(vPoints.begin() + static_cast<std::ptrdiff_t>(j));
                    // The next point has slid into slot j, so j must not advance.
                    continue;
                }
            }
            ++j;
        }
    }
}

// First runs V along the spine points, then gives each ring its U, displaces its vertices and
// closes its seam. The base layer's coordinates feed the displacement lookup, which is why they
// are set before any vertex moves.
void CSpineNode::BuildTexCoords(SSpineLod& rLevel, float /*fLodPosition*/, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pBranchSkin == nullptr)
        return;
    CSkin& rSkin = *rPart.m_pBranchSkin;
    std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    SUvLayerSettings sBase;
    SUvLayerSettings sDetail;
    GetBaseUvSettings(sBase);
    GetSpineStyle(sDetail);
    CTreeModel* pModel = GetTreeModel();

    const float A = GetValueFloat(eDisplacementBranchAmount);
    const float fJagged = GetValueFloat(eDisplacementBranchJaggedness);
    const float fJaggedTile = GetValueFloat(eDisplacementBranchJaggednessTile);
    const float fOffset = GetValueFloat(eDisplacementBranchOffset);
    const float fUOffset = GetValueFloat(eDisplacementBranchUOffset);
    const float fVOffset = GetValueFloat(eDisplacementBranchVOffset);
    const float fUTile = static_cast<float>(GetValueInt(eDisplacementBranchUTile));
    const float fVTile = GetValueFloat(eDisplacementBranchVTile);
    const bool bOverride = GetValueChoice(eDisplacementBranchMapping) == 1;
    const int32_t nSource = GetValueChoice(eDisplacementBranchSource);
    const bool bULock = GetValueBool(eUvBaseULock);
    const int32_t nCorrection = GetValueInt(eUvBaseUCorrection);
    const float fSize = GetSizeScalar();
    // Base V advances faster on an arm in inverse proportion to its radius scale: scales of 0.5
    // and 0.8 give 1 / 0.4 = 2.5. The offsets added to the arm radius in BuildRings play no part
    // in it.
    const float fPartScale =
        nPart == 0
            ? 1.0f
            : 1.0f / (GetValueFloat(nPart == 1 ? eBifurcationLeftRadiusScale : eBifurcationRightRadiusScale) *
                      GetValueFloat(eBifurcationRadiusScale));

    // V along the spine.
    float fStretch = 1.0f;
    const std::vector<SSpinePoint>* pMain = nPart > 0 ? &rLevel.m_apParts[0]->m_vPoints : nullptr;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        SSpinePoint& rPoint = vPoints[i];
        float pb = 0.0f;
        float pd = 0.0f;
        float d = 0.0f;
        // Relative V is a running sum, so each point continues from the one before. An arm's first
        // point takes over the main part's last V with d left at 0, which keeps the texture
        // unbroken across the fork.
        if (i > 0)
        {
            pb = vPoints[i - 1].m_fTexVBase;
            pd = vPoints[i - 1].m_fTexVDetail;
            d = rPoint.m_fDistance - vPoints[i - 1].m_fDistance;
        }
        else if (nPart == 0)
        {
            pb = sBase.m_fVOffset;
            pd = sDetail.m_fVOffset;
            d = rPoint.m_fDistance;
        }
        else if (pMain != nullptr && !pMain->empty())
        {
            pb = pMain->back().m_fTexVBase;
            pd = pMain->back().m_fTexVDetail;
        }
        if (!(sBase.m_bVAbsolute && sDetail.m_bVAbsolute))
        {
            // Compares the radius with the step just taken. With base radius 0.1, spine length 10,
            // radius 0.1, step 1 and a curve value of 0.5, the stretch is 1 + 0.01 / 0.1 * 0.5 =
            // 1.05. A curve value of 1 means no stretch, and a zero radius carries on the stretch
            // of the point before.
            const float q = d != 0.0f ? rPoint.m_fRadius / d : 1.0f;
            if (q != 0.0f && m_fSpineLength != 0.0f)
                fStretch = 1.0f + (m_fBaseRadius / m_fSpineLength) / q *
                                      (1.0f - GetCurveValue(eUvBaseVTile, rPoint.m_fPercent));
        }
        // Absolute V depends on the point's place along the spine; relative V adds the step's
        // length. A step of 2 with stretch 1, tile 1 and part scale 1 adds 0.15. The factor 0.075
        // is used again where jaggedness corrects V, and the two must agree.
        rPoint.m_fTexVBase = sBase.m_bVAbsolute ? GetCurveValue(eUvBaseVTile, rPoint.m_fPercent) *
                                                          rPoint.m_fPercent * sBase.m_fVTile +
                                                      sBase.m_fVOffset
                                                : pb + d * fStretch * sBase.m_fVTile * 0.075f * fPartScale;
        rPoint.m_fTexVDetail = sDetail.m_bVAbsolute
                                   ? sDetail.m_fVTile * rPoint.m_fPercent + sDetail.m_fVOffset
                                   : pd + d * fStretch * sDetail.m_fVTile * 0.075f;
        rPoint.m_fTexV = rPoint.m_fTexVBase;
    }

    // Per ring.
    const float fRoot = fSize != 0.0f ? std::sqrt(std::max(0.0f, m_fReferenceRadius / fSize)) : 0.0f;
    for (size_t i = 0; i < vPoints.size(); ++i)
    {
        SSpinePoint& rPoint = vPoints[i];
        const int32_t c = rPoint.m_nRingCount;
        // A ring of one vertex would divide by c - 1 = 0 below.
        if (rPoint.m_nRingStart < 0 || c <= 1)
            continue;
        SSkinVertex* pRing = rSkin.m_pVertices + rPoint.m_nRingStart;
        SSkinVertexExtra* pExtras = rSkin.m_pVertexExtras + rPoint.m_nRingStart;
        // Locking rounds to a whole number of tiles so that the pattern meets itself at the seam:
        // 2.6 becomes 3. A value that ends up 0, such as 0.3 rounded, is raised to 1 tile below.
        float fTiles = bULock
                           ? std::floor((sBase.m_bUAbsolute ? sBase.m_fUTile : fRoot * sBase.m_fUTile) + 0.5f)
                           : (sBase.m_bUAbsolute ? sBase.m_fUTile : fRoot * sBase.m_fUTile);
        if (fTiles == 0.0f)
            fTiles = 1.0f;
        for (int32_t k = 0; k < c; ++k)
        {
            // The twist shifts U in step with V, so the pattern winds around the tube as V grows.
            pRing[k].m_vTexCoords.x = fTiles * static_cast<float>(k) / static_cast<float>(c - 1) +
                                      sBase.m_fUOffset + sBase.m_fTwist * rPoint.m_fTexVBase;
            pRing[k].m_vTexCoords.y = rPoint.m_fTexVBase;
        }
        // Correction 1 measures the ring before displacement, and the corrected U also steers the
        // displacement lookup. Correction 2, after the vertex loop, measures the displaced ring
        // instead.
        if (nCorrection == 1)
            CorrectRingU(pRing, c);

        // Limit on how far jaggedness may slide a vertex along the spine: half the smaller gap to
        // a neighbouring ring, so that rings do not cross. Gaps of 1.0 and 0.6 give 0.3. The first
        // two rings keep a limit of 0 and do not slide.
        float g = 0.0f;
        if (i >= 2)
        {
            float fPrev = rPoint.m_fDistance - vPoints[i - 1].m_fDistance;
            float fNext = i + 1 < vPoints.size() ? vPoints[i + 1].m_fDistance - rPoint.m_fDistance : fPrev;
            g = 0.5f * std::min(fPrev, fNext);
        }
        const EyeVec3 vJagged = ApplyFrame(rPoint.m_mOrientation, EyeVec3(0.0f, 0.0f, 1.0f));
        const float a = GetCurveValue(eDisplacementBranchAmount, rPoint.m_fPercent);
        const float r = GetCurveValue(eBranchRadius, rPoint.m_fPercent) * fJagged;
        const float h = GetCurveValue(eDisplacementBranchJaggedness, rPoint.m_fPercent);
        // With welding on, a part's first ring is left where the earlier passes put it; neither
        // displacement nor jaggedness moves it.
        const bool bWeldRing = m_bWelding && i == 0;
        for (int32_t k = 0; k < c; ++k)
        {
            SSkinVertex& rVertex = pRing[k];
            // With the override, the lookup uses the vertex's share of the ring and the point's
            // share of the spine, so it does not depend on the base layer's tiling or twist.
            const float s =
                bOverride ? static_cast<float>(k) / static_cast<float>(c - 1) : rVertex.m_vTexCoords.x;
            const float t = bOverride ? fVTile * rPoint.m_fPercent : fVTile * rVertex.m_vTexCoords.y;
            if (A != 0.0f && !bWeldRing)
            {
                const float m = SampleDisplacementMap(pModel, nSource, m_nBranchMaterial,
                                                      fUTile * s + fUOffset, t - fVOffset);
                // Moves the vertex along the line from its spine point. A sample of 0.75 with no
                // offset, amount 0.4, curve 1 and scale 1 gives 0.25 * 0.4 + 1 = 1.1, or 10
                // percent farther out.
                const float fFactor = ((m - 0.5f + fOffset) * A * a) * rPoint.m_fDisplacementScale + 1.0f;
                rVertex.m_vPosition =
                    rPoint.m_vPosition + (rVertex.m_vPosition - rPoint.m_vPosition) * fFactor;
            }
            if (r != 0.0f && !bWeldRing)
            {
                const float m = SampleDisplacementMap(pModel, nSource, m_nBranchMaterial,
                                                      (fUTile * s + fUOffset) * fJaggedTile,
                                                      (t - fVOffset) * fJaggedTile);
                // The limit applies before the curve value h: a sample of 0.9 with r = 1 and g =
                // 0.3 gives 0.4, cut to 0.3, then multiplied by h.
                const float z = std::clamp((m - 0.5f) * r, -g, g) * h;
                rVertex.m_vPosition += vJagged * z;
                // V follows the slide so that the texture is not stretched: in proportion to
                // distance in absolute mode, by the step rule of relative V otherwise.
                rVertex.m_vTexCoords.y =
                    sBase.m_bVAbsolute && rPoint.m_fDistance != 0.0f
                        ? (z + rPoint.m_fDistance) / rPoint.m_fDistance * rVertex.m_vTexCoords.y
                        : rVertex.m_vTexCoords.y + z * sBase.m_fVTile * 0.075f;
            }
            // The seam's two vertices may have sampled the map at different U values. The last
            // takes the position and V of the first, already final by now, so the tube closes; it
            // keeps its own U so the tiling runs to its end.
            if (k == c - 1)
            {
                rVertex.m_vPosition = pRing[0].m_vPosition;
                rVertex.m_vTexCoords.y = pRing[0].m_vTexCoords.y;
            }
            rVertex.m_vLodPosition = m_bBranchLodPositions ? rPoint.m_vPosition : rVertex.m_vPosition;
            std::copy(std::begin(rPoint.m_sBranchWind), std::end(rPoint.m_sBranchWind),
                      rVertex.m_sBranchWind.m_afWords);
        }
        if (nCorrection == 2)
            CorrectRingU(pRing, c);
        for (int32_t k = 0; k < c; ++k)
            pExtras[k].m_vSpineRange = EyeVec2(pRing[0].m_vTexCoords.x, pRing[c - 1].m_vTexCoords.x);
    }
}

// Derives each vertex's normal, tangent and binormal from the edge along its ring and the edge
// between the neighbouring rings. Rings are taken from the base up, because with welding the later
// ones lean toward the frames of the base ring.
void CSpineNode::ComputeSkinFrames(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pBranchSkin == nullptr)
        return;
    CSkin& rSkin = *rPart.m_pBranchSkin;
    const std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    const float S = GetValueFloat(eBranchLightSeamReduction);
    const size_t nCount = vPoints.size();
    for (size_t i = 0; i < nCount; ++i)
    {
        const SSpinePoint& rPoint = vPoints[i];
        if (rPoint.m_nRingStart < 0)
            continue;
        // Inner rings look at both neighbours; the first and last have one side missing and use
        // themselves in its place.
        const size_t prev = i == 0 ? 0 : i - 1;
        const size_t next = i == 0 ? std::min<size_t>(1, nCount - 1) : (i + 1 < nCount ? i + 1 : i);
        const EyeVec3 s = SkinUnit(vPoints[next].m_vPosition - vPoints[prev].m_vPosition);
        // e blends from the spine direction at 0 to the surface normal at 1. With seam reduction 0
        // it is the curve value alone; with 0.5, at 0.4 of the spine and a curve value of 1, it is
        // 0.2 + 0.5 = 0.7.
        const float e = (S * rPoint.m_fPercent + (1.0f - S)) *
                        GetCurveValue(eBranchLightSeamReduction, rPoint.m_fPercent);
        // Held just below 1 so that a ring keeps a trace of its own frame in the blend.
        const float b = std::clamp(GetCurveValue(eWeldingNormalBlending, i == 0 ? 0.0f : rPoint.m_fPercent),
                                   0.0f, 0.99999f);
        const int32_t nRing = rPoint.m_nRingCount;
        SSkinVertex* pRing = rSkin.m_pVertices + rPoint.m_nRingStart;
        bool bCollapsed = false;
        // A last ring whose vertices all coincide has no edge to take a tangent from; its vertices
        // borrow the orientation of the spine point before it.
        if (i + 1 == nCount)
        {
            bCollapsed = true;
            for (int32_t k = 1; k < nRing; ++k)
                if (!(pRing[k].m_vPosition == pRing[0].m_vPosition))
                    bCollapsed = false;
        }
        // The welded base ring already carries the frames it must keep. The loop overwrites them,
        // so they are saved here and put back after it, before the next ring is handled.
        const bool bWeldRing = m_bWelding && nPart == 0 && i == 0;
        std::vector<SSkinVertex> vSaved;
        if (bWeldRing)
            vSaved.assign(pRing, pRing + nRing);
        const int32_t nNextCount = i + 1 < nCount ? vPoints[i + 1].m_nRingCount : 0;
        // Steps through the larger of this ring and the next, the same pairing BuildTriangles
        // uses. With 5 vertices here and 9 above, steps 1 and 2 both reach vertex 1; the later
        // step's result stands, since the frame is set afresh each time.
        const int32_t m = std::max(nRing, nNextCount);
        const SSkinVertex* pPrevRing = rSkin.m_pVertices + vPoints[prev].m_nRingStart;
        const SSkinVertex* pNextRing = rSkin.m_pVertices + vPoints[next].m_nRingStart;
        const int32_t nPrevCount = vPoints[prev].m_nRingCount;
        const int32_t nNextRingCount = vPoints[next].m_nRingCount;
        for (int32_t k = 0; k < m && nRing > 1; ++k)
        {
            const float a = m > 1 ? static_cast<float>(k) / static_cast<float>(m - 1) : 0.0f;
            const int32_t q = static_cast<int32_t>(a * static_cast<float>(nRing - 1) + 0.5f);
            SSkinVertex& rVertex = pRing[q];
            // Vertices 0 and nRing - 1 share one position, so both take vertices 1 and nRing - 2
            // as neighbours. Their ring edges then agree, and no crease shows along the seam.
            const int32_t qPlus = q == 0 || q == nRing - 1 ? 1 : q + 1;
            const int32_t qMinus = q == 0 || q == nRing - 1 ? nRing - 2 : q - 1;
            const EyeVec3 x =
                pRing[std::min(qPlus, nRing - 1)].m_vPosition - pRing[std::max(qMinus, 0)].m_vPosition;
            const EyeVec3 y =
                pNextRing[static_cast<int32_t>(static_cast<float>(nNextRingCount - 1) * a + 0.5f)]
                    .m_vPosition -
                pPrevRing[static_cast<int32_t>(static_cast<float>(nPrevCount - 1) * a + 0.5f)].m_vPosition;
            EyeVec3 n = x.Cross(y);
            if (n.Length() > 0.0f)
                n.Normalize();
            else
                n = SkinUnit(pRing[0].m_vPosition - rPoint.m_vPosition);
            EyeVec3 vNormal = SkinUnit(s + (n - s) * e);
            if (bCollapsed || x.LengthSquared() < 1e-20f)
            {
                const EyeMatrix3& rPrev = vPoints[prev].m_mOrientation;
                rVertex.m_vNormal = rPrev.GetRow(1);
                rVertex.m_vTangent = rPrev.GetRow(0);
                rVertex.m_vBinormal = rPrev.GetRow(2);
            }
            else
            {
                rVertex.m_vNormal = vNormal;
                rVertex.m_vBinormal = SkinUnit(vNormal.Cross(x));
                rVertex.m_vTangent = SkinUnit(x);
            }
            // Every ring but the welded base ring itself, on the main part and on the arms, leans
            // toward the base ring's frames so that light runs on smoothly from the parent.
            if (m_bWelding && !bWeldRing)
            {
                SSkinVertex sBase;
                SSkinVertexExtra sBaseExtra;
                SampleBaseRing(rLevel, a, 0, sBase, sBaseExtra);
                // An arm's first ring gets here too with welding on; its normal is left alone and
                // just its binormal is blended.
                if (i > 0)
                    rVertex.m_vNormal =
                        SkinUnit(rVertex.m_vNormal + (sBase.m_vNormal - rVertex.m_vNormal) * b);
                const EyeVec3 vBinormal =
                    SkinUnit(rVertex.m_vBinormal + (sBase.m_vBinormal - rVertex.m_vBinormal) * b);
                // Blending leaves the axes out of square, so the tangent is rebuilt from binormal
                // and normal, and the binormal from those two.
                rVertex.m_vTangent = SkinUnit(vBinormal.Cross(rVertex.m_vNormal));
                rVertex.m_vBinormal = SkinUnit(rVertex.m_vNormal.Cross(rVertex.m_vTangent));
            }
        }
        if (bWeldRing)
            for (int32_t k = 0; k < nRing; ++k)
            {
                pRing[k].m_vNormal = vSaved[static_cast<size_t>(k)].m_vNormal;
                pRing[k].m_vBinormal = vSaved[static_cast<size_t>(k)].m_vBinormal;
                pRing[k].m_vTangent = vSaved[static_cast<size_t>(k)].m_vTangent;
            }
    }
}

// Joins each pair of neighbouring rings with a zigzag strip, written out as triangles, and adds a
// band to the extra ring when the cap has a border.
void CSpineNode::BuildTriangles(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pBranchSkin == nullptr)
        return;
    CSkin& rSkin = *rPart.m_pBranchSkin;
    std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    const bool bCapBand = rPart.m_pCap != nullptr && rPart.m_pCap->m_fBorder != 0.0f && !vPoints.empty();
    uint32_t uiCapacity = 0;
    // Rings of nA and nB vertices are joined by nA - 1 + nB - 1 triangles, hence 3 * nA + 3 * nB -
    // 6 indices: two rings of 5 need 24, for 8 triangles.
    for (size_t j = 0; j + 1 < vPoints.size(); ++j)
        uiCapacity +=
            static_cast<uint32_t>(3 * vPoints[j].m_nRingCount + 3 * vPoints[j + 1].m_nRingCount - 6);
    if (bCapBand)
        uiCapacity += static_cast<uint32_t>(6 * vPoints.back().m_nRingCount - 6);
    rSkin.ResizeTriangleIndices(uiCapacity);
    uint32_t uiWrite = 0;
    for (size_t j = 0; j + 1 < vPoints.size(); ++j)
    {
        vPoints[j].m_uiFirstIndex = uiWrite;
        // Each band starts a new strip; without the reset its first triangles would use vertices
        // from the band before.
        rSkin.ResetIdPair();
        const SSpinePoint& rA = vPoints[j];
        const SSpinePoint& rB = vPoints[j + 1];
        // The larger ring sets the number of steps, and the smaller one repeats its nearest
        // vertex, so rings of different counts join without gaps.
        const int32_t m = std::max(rA.m_nRingCount, rB.m_nRingCount);
        for (int32_t k = 0; k < m; ++k)
        {
            const float a = m > 1 ? static_cast<float>(k) / static_cast<float>(m - 1) : 0.0f;
            // The farther ring comes first in each step, here and in the cap band. This order sets
            // which way the triangles face.
            rSkin.AddStripIndex(static_cast<uint32_t>(
                                    rB.m_nRingStart +
                                    static_cast<int32_t>(static_cast<float>(rB.m_nRingCount - 1) * a + 0.5f)),
                                uiWrite);
            rSkin.AddStripIndex(static_cast<uint32_t>(
                                    rA.m_nRingStart +
                                    static_cast<int32_t>(static_cast<float>(rA.m_nRingCount - 1) * a + 0.5f)),
                                uiWrite);
        }
    }
    if (bCapBand)
    {
        rSkin.ResetIdPair();
        const int32_t n = vPoints.back().m_nRingCount;
        const int32_t S = vPoints.back().m_nRingStart;
        for (int32_t k = 0; k < n; ++k)
        {
            rSkin.AddStripIndex(static_cast<uint32_t>(S + n + k), uiWrite);
            rSkin.AddStripIndex(static_cast<uint32_t>(S + k), uiWrite);
        }
    }
    // The list was sized from a count made in advance; its length is now set to what was really
    // written.
    rSkin.SetTriangleIndexCount(uiWrite);
}

// Gives the same surface as four-cornered faces, next to the triangle list rather than in place of
// it.
void CSpineNode::BuildQuads(SSpineLod& rLevel, int32_t nPart)
{
    SSpinePart& rPart = *rLevel.m_apParts[static_cast<size_t>(nPart)];
    if (rPart.m_pBranchSkin == nullptr)
        return;
    CSkin& rSkin = *rPart.m_pBranchSkin;
    const std::vector<SSpinePoint>& vPoints = rPart.m_vPoints;
    const bool bCapBand = rPart.m_pCap != nullptr && rPart.m_pCap->m_fBorder != 0.0f && !vPoints.empty();
    uint32_t uiCapacity = 0;
    for (size_t j = 0; j + 1 < vPoints.size(); ++j)
        uiCapacity += static_cast<uint32_t>(4 * (vPoints[j].m_nRingCount - 1));
    if (bCapBand)
        uiCapacity += static_cast<uint32_t>(4 * (vPoints.back().m_nRingCount - 1));
    rSkin.ResizeQuadIndices(uiCapacity);
    uint32_t uiWrite = 0;
    auto Quad = [&](int32_t a, int32_t b, int32_t c, int32_t d)
    {
        rSkin.m_pQuadIndices[uiWrite++] = static_cast<uint32_t>(a);
        rSkin.m_pQuadIndices[uiWrite++] = static_cast<uint32_t>(b);
        rSkin.m_pQuadIndices[uiWrite++] = static_cast<uint32_t>(c);
        rSkin.m_pQuadIndices[uiWrite++] = static_cast<uint32_t>(d);
    };
    for (size_t j = 0; j + 1 < vPoints.size(); ++j)
    {
        const SSpinePoint& rA = vPoints[j];
        const SSpinePoint& rB = vPoints[j + 1];
        // Corners are paired by index, which works only for equal counts. BuildRings gives equal
        // counts when quads are in use; a pair that still differs is passed over.
        if (rA.m_nRingCount != rB.m_nRingCount)
            continue;
        // Corners run around the face: two on the farther ring, then two on the nearer one. For
        // rings of 5 starting at 10 and 15, the first quad is 16, 15, 10, 11. The cap band keeps
        // the same order so that it faces the same way.
        for (int32_t q = 0; q + 1 < rA.m_nRingCount; ++q)
            Quad(rB.m_nRingStart + q + 1, rB.m_nRingStart + q, rA.m_nRingStart + q, rA.m_nRingStart + q + 1);
    }
    if (bCapBand)
    {
        const int32_t n = vPoints.back().m_nRingCount;
        const int32_t S = vPoints.back().m_nRingStart;
        for (int32_t q = 0; q + 1 < n; ++q)
            Quad(S + n + q + 1, S + n + q, S + q, S + q + 1);
    }
    // Passed-over ring pairs were counted in the capacity, so the final count comes from the
    // writes.
    rSkin.m_uiNumQuadIndices = uiWrite;
}
