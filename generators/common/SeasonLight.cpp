/*
 * Turns the season-light forces listed on a node's generator into one shift value, zero or more.
 * The loop filters the force entries, works out a single reference direction at the first entry
 * that passes, asks each passing force for its push at the node's start and keeps the largest
 * weighted result. A node without a generator, or with no light that counts, gets 0.
 */
#include "generators/common/SeasonLight.h"

#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>

namespace
{
constexpr int32_t c_nSeasonLightForceKind = 8;
}

float ComputeSeasonLightShift(CNode* pNode, float fStartPercent, bool bEntryRules)
{
    CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
    if (pGenerator == nullptr)
        return 0.0f;
    float e = 0.0f;
    bool bHaveDirection = false;
    EyeVec3 D;
    for (const SGeneratorForce& rEntry : pGenerator->m_vGeneratorForces)
    {
        CForceObject* pForce = rEntry.m_pForce;
        if (pForce == nullptr || pForce->GetForceType() != c_nSeasonLightForceKind)
            continue;
        if (bEntryRules ? !rEntry.IsEnabled() : !pForce->IsForceEnabled())
            continue;
        // Done once, at the first light that counts, so a node without one skips the walk up the
        // ancestors.
        if (!bHaveDirection)
        {
            // The reference direction: from a point on an ancestor half the generator's level up toward
            // the node's start, so that light reaches the side of the tree facing it.
            bHaveDirection = true;
            EyeVec3 Q;
            if (pNode->m_fPathValue != 0.0f)
            {
                float p = fStartPercent;
                CNode* pCurrent = pNode;
                for (int32_t h = pGenerator->GetLevel() / 2; h > 0; --h)
                {
                    CNode* pUp = pCurrent->GetParentNode();
                    if (pUp == nullptr)
                        break;
                    // Read before stepping up, since it is the child's start along the parent that
                    // pCurrent becomes. Level 3 gives one step; level 1 gives none, and
                    // fStartPercent then applies to the node itself.
                    p = pCurrent->m_fAbsoluteStartPercent;
                    pCurrent = pUp;
                }
                if (pCurrent->GetLength() > 0.0f)
                {
                    EyeVec3 vPoint;
                    EyeMatrix3 matFrame, matCopy;
                    float fPath = 0.0f, fRadius = 0.0f;
                    if (pCurrent->AttachChild(std::clamp(p, 0.0f, 1.0f), 0.0f, pNode->m_nAnchorIndex, vPoint,
                                              matFrame, matCopy, fPath, fRadius, nullptr, pNode->m_uiSeedId,
                                              pGenerator, false))
                        Q = vPoint;
                }
            }
            D = pNode->m_vecStart - Q;
            if (D.Length() > 0.0f)
                D.Normalize();
        }
        const float fStrength = !bEntryRules                          ? 1.0f
                                : rEntry.m_pStrengthProperty != nullptr ? rEntry.m_pStrengthProperty->m_fValue
                                                                        : 0.0f;
        EyeVec3 g;
        const EyeVec3 z = pNode->m_matStartFrame.GetRow(2);
        pForce->ApplyForce(0, 0, fStrength, pNode->m_vecStart, pNode->m_matStartFrame, pNode->m_vecStart,
                           pNode->m_matStartFrame, z, z, g, -1);
        const float fLength = g.Length();
        const EyeVec3 gHat = fLength > 0.0f ? g * (1.0f / fLength) : g;
        // Weights the push from full when it points along D to nothing when it points against it:
        // length 0.4 and dot 0.5 give 1.5 * 0.5 * 0.4 = 0.3. A zero D gives half the length.
        e = std::max(e, (gHat.Dot(D) + 1.0f) * 0.5f * fLength);
    }
    return e;
}
