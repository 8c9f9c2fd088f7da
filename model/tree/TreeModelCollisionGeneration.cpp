// Collision objects made from the computed tree: capsules on the trunk and the largest branches, and
// spheres covering the leaves, zones and included geometry forces, merged down to a requested count.

#include "eye/EyeDisplaySystem.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeForce.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
// Undo labels: removals of old objects are recorded under the first, creations under the second.
constexpr const char* c_szClearAction = "generate collision primitives";
constexpr const char* c_szCreateAction = "generate collision objects";

// Working form of a sphere while candidates are gathered and merged. ReduceCollisionSpheres takes
// and returns packed x, y, z, radius arrays instead, so callers convert both ways.
struct SSphere
{
    EyeVec3 vCentre;
    float fRadius = 0.0f;
};

// The choice rests on the exact class name, so a renamed or new spine-like class gets no capsule
// until it is listed here. The node must not be null.
bool IsCapsuleKind(CNode* pNode)
{
    const std::string strClass = pNode->GetClassName();
    return strClass == "Spine" || strClass == "Branch";
}

// The capsule of a spine or branch node over the given fraction of its length.
bool NodeCapsule(CNode* pNode, float fFraction, EyeVec3& rvBase, EyeVec3& rvEnd, float& rfRadius)
{
    if (!IsCapsuleKind(pNode))
        return false;
    int32_t nFlag = 0;
    // The base, radius and end are filled in by the spine query, whose result is passed on;
    // callers use them only when it returns true. The flag is required by the call and dropped
    // here.
    return pNode->FindNearestSpinePoint(rvBase, rfRadius, nFlag, rvEnd, fFraction);
}

// Ranks the nodes of a level: the full capsule's length times its radius for spines and branches,
// 0 for every other kind.
float NodeSize(CNode* pNode)
{
    EyeVec3 vBase, vEnd;
    float fRadius = 0.0f;
    if (!NodeCapsule(pNode, 1.0f, vBase, vEnd, fRadius))
        return 0.0f;
    // The radius floor keeps a node of zero radius ranked by its length: length 10 gives 0.00001,
    // still ahead of the kinds that rank 0.
    return (vEnd - vBase).Length() * std::max(fRadius, 1e-6f);
}

// Half the box diagonal is the radius, so the sphere reaches the corners: a box of 2 x 2 x 1 has a
// diagonal of 3 and gives 1.5. An invalid box returns false and leaves the sphere untouched.
bool BoxSphere(const EyeBounds& cBox, SSphere& rSphere)
{
    if (!cBox.IsValid())
        return false;
    rSphere.vCentre = cBox.GetCenter();
    rSphere.fRadius = cBox.GetSize().Length() * 0.5f;
    return true;
}

// Children that are not nodes are left out; the order of the rest is kept.
std::vector<CNode*> DisplayChildren(CNode* pNode)
{
    std::vector<CNode*> vChildren;
    for (EyeDisplayObject* pChild : pNode->GetChildren())
    {
        if (CNode* pChildNode = dynamic_cast<CNode*>(pChild))
            vChildren.push_back(pChildNode);
    }
    return vChildren;
}

// The merge of step by step nearest pairs; the cost is the squared centre distance minus the radii.
void MergeSpheres(std::vector<SSphere>& vSpheres, size_t nTarget)
{
    // Each pass replaces two spheres by one, so the count falls by exactly one. A target of 0
    // still leaves one sphere, because a pair is needed to merge. Each pass compares every pair,
    // so the time grows steeply with the count; ReduceCollisionSpheres trims the list first.
    while (vSpheres.size() > nTarget && vSpheres.size() >= 2)
    {
        size_t nBestI = 0, nBestJ = 1;
        float fBest = 3.4028235e38f;
        for (size_t i = 0; i < vSpheres.size(); ++i)
        {
            for (size_t j = i + 1; j < vSpheres.size(); ++j)
            {
                const EyeVec3 d = vSpheres[j].vCentre - vSpheres[i].vCentre;
                // Subtracting the radii favours large spheres: centres 3 apart with radii of 1
                // cost 9 - 2 = 7, with radii of 2 they cost 5. On equal costs the pair found first
                // wins.
                const float fCost = d.Dot(d) - (vSpheres[i].fRadius + vSpheres[j].fRadius);
                if (fCost < fBest)
                {
                    fBest = fCost;
                    nBestI = i;
                    nBestJ = j;
                }
            }
        }
        const SSphere& a = vSpheres[nBestI];
        const SSphere& b = vSpheres[nBestJ];
        const EyeVec3 d = b.vCentre - a.vCentre;
        const float fLength = d.Length();
        // Coincident centres have no direction, so the zero vector is used rather than dividing by
        // zero.
        const EyeVec3 u = fLength > 0.0f ? d * (1.0f / fLength) : d;
        SSphere cMerged;
        // For spheres lying apart, the result runs from the far side of one to the far side of the
        // other. Centres at 0 and 4 on an axis with radii 1 and 2 span -1 to 6: centre (0 + 4 + 1)
        // / 2 = 2.5, radius (1 + 2 + 4) / 2 = 3.5.
        cMerged.vCentre = (a.vCentre + b.vCentre + u * (b.fRadius - a.fRadius)) * 0.5f;
        cMerged.fRadius = (a.fRadius + b.fRadius + fLength) * 0.5f;
        // a and b refer into the list, so the merged sphere is complete before this slot is
        // overwritten. The second index is the larger, so erasing it does not move the first.
        vSpheres[nBestI] = cMerged;
        vSpheres.erase(vSpheres.begin() + static_cast<std::ptrdiff_t>(nBestJ));
    }
}
} // namespace

// Works in place in two stages: the smallest spheres are dropped, then the rest are merged down to
// the target. A list already within the target passes through in its own order.
void CTreeModel::ReduceCollisionSpheres(std::vector<std::array<float, 4>>& vSpheres, int32_t nTarget,
                                        float fPercentage)
{
    std::vector<SSphere> vList;
    for (const std::array<float, 4>& a : vSpheres)
        vList.push_back({EyeVec3(a[0], a[1], a[2]), a[3]});
    const size_t c = vList.size();
    const size_t nTargetCount = static_cast<size_t>(std::max(nTarget, 0));
    // Half the given fraction of the spheres is kept, rounded to nearest. With 100 spheres and a
    // fraction of 0.5 this is 25; a target of 10 then merges 25 to 10, while a target of 40 raises
    // the number kept to 40 and nothing is merged.
    const size_t nK = static_cast<size_t>(std::floor(static_cast<double>(c) * fPercentage * 0.5 + 0.5));
    const size_t nKeep = std::min(c, std::max(nK, nTargetCount));
    if (nKeep < c)
    {
        // Largest first, so the cut removes the smallest spheres. The stable sort keeps equal
        // radii in their incoming order, which makes the result repeatable.
        std::stable_sort(vList.begin(), vList.end(),
                         [](const SSphere& a, const SSphere& b) { return a.fRadius > b.fRadius; });
        vList.resize(nKeep);
    }
    MergeSpheres(vList, nTargetCount);
    vSpheres.clear();
    for (const SSphere& rSphere : vList)
        vSpheres.push_back({rSphere.vCentre.x, rSphere.vCentre.y, rSphere.vCentre.z, rSphere.fRadius});
}

// Tries the numbers from 1 upwards and returns the first free name: with "Rock 1" and "Rock 3"
// present, "Rock" gives "Rock 2". Collision objects without a display object hold no name.
std::string CTreeModel::MakeUniqueCollisionName(const std::string& strBase) const
{
    for (int n = 1;; ++n)
    {
        const std::string strName = strBase + " " + std::to_string(n);
        const bool bTaken = std::any_of(m_vCollisionObjects.begin(), m_vCollisionObjects.end(),
                                        [&](CCollisionObject* pObject)
                                        {
                                            EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject);
                                            return pFramework != nullptr && pFramework->GetName() == strName;
                                        });
        if (!bTaken)
            return strName;
    }
}

// Reads the nodes as last computed, so the tree must be up to date before the call. Old objects go
// first if asked, then capsules are made level by level from the root, then spheres from the
// gathered and reduced candidates.
void CTreeModel::GenerateCollisionObjects()
{
    if (g_pSysApp == nullptr)
        return;
    EyeDisplaySystem* pDisplay = g_pSysApp->GetActiveDisplaySystem();
    if (pDisplay == nullptr)
        return;
    // Both early returns come before this call. A return added further down must end the wait
    // cursor too.
    g_pSysApp->BeginWaitCursor();
    const SCollisionGenerationSettings& s = m_sCollisionGenerationSettings;

    if (s.m_bClearExisting == 1)
    {
        // The loop runs over a copy, so it does not depend on what destroying an object does to
        // the member list.
        const std::vector<CCollisionObject*> vOld = m_vCollisionObjects;
        for (CCollisionObject* pObject : vOld)
        {
            EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject);
            // The undo step is recorded and the display system told to forget the object while it
            // still exists; both need to come before the destruction below.
            g_pSysApp->AddUndo(pFramework, c_szClearAction, false);
            if (pFramework != nullptr)
                pDisplay->ForgetObject(pFramework);
            DestroyCollisionObject(pObject);
        }
        m_vCollisionObjects.clear();
    }

    // Shared by capsules and spheres. It returns false only when no object could be created, and
    // the calling loop then stops.
    auto fnAdd = [&](const std::string& strName, const EyeVec3& vCentre, float fRadius, bool bCapsule,
                     const EyeVec3& vEnd)
    {
        CCollisionObject* pObject = CreateCollisionObject();
        if (pObject == nullptr)
            return false;
        SetCollisionShape(pObject, vCentre, fRadius, bCapsule, vEnd);
        // The display system draws and picks the model's collision objects from the model's list.
        EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject);
        if (pFramework != nullptr)
            pFramework->SetName(strName);
        g_pSysApp->AddUndo(pFramework, c_szCreateAction, true);
        return true;
    };

    if (s.m_bCapsules && s.m_nBranchCapsules > 0 && m_pRootNode != nullptr)
    {
        // n is the number of capsules still allowed, k the number in the next name. Both carry on
        // across levels, so names of different generators share one numbering.
        int32_t n = s.m_nBranchCapsules;
        int32_t k = 1;
        std::vector<CNode*> vLevel{m_pRootNode};
        while (n > 0 && !vLevel.empty())
        {
            for (CNode* pNode : vLevel)
            {
                if (n <= 0)
                    break;
                EyeVec3 vBase, vEnd;
                float fRadius = 0.0f;
                // A node without a capsule uses up none of the allowance, and its children are
                // still gathered for the next level.
                if (!NodeCapsule(pNode, s.m_fEncompassPercentage, vBase, vEnd, fRadius))
                    continue;
                CGenerator* pGenerator = pNode->GetGenerator();
                const std::string strOwner = pGenerator != nullptr ? pGenerator->GetName() : std::string();
                if (!fnAdd(strOwner + " Capsule " + std::to_string(k), vBase, fRadius, true, vEnd))
                    break;
                ++k;
                --n;
            }
            if (n <= 0)
                break;
            std::vector<CNode*> vNext;
            for (CNode* pNode : vLevel)
            {
                for (CNode* pChild : DisplayChildren(pNode))
                {
                    // A disabled child drops out with everything below it, since only nodes of
                    // this list are asked for children.
                    if (pChild->IsEnabled())
                        vNext.push_back(pChild);
                }
            }
            // The whole level is ranked together, whatever the parents, so the remaining allowance
            // goes to the largest. With 5 allowed and one used by the trunk, a level of ten
            // branches gives capsules to its four largest.
            std::stable_sort(vNext.begin(), vNext.end(),
                             [](CNode* a, CNode* b) { return NodeSize(a) > NodeSize(b); });
            vLevel = std::move(vNext);
        }
    }

    if (s.m_bSpheres && s.m_nLeafSpheres > 0 && (s.m_bSphereLeaves || s.m_bSphereZones || s.m_bSphereForces))
    {
        std::vector<SSphere> vCandidates;
        if ((s.m_bSphereLeaves || s.m_bSphereZones) && m_pRootNode != nullptr)
        {
            std::deque<CNode*> dqQueue{m_pRootNode};
            while (!dqQueue.empty())
            {
                CNode* pNode = dqQueue.front();
                dqQueue.pop_front();
                // Children are queued before the visibility test, so a hidden node gives no sphere
                // itself but its visible descendants still can.
                for (CNode* pChild : DisplayChildren(pNode))
                    dqQueue.push_back(pChild);
                if (!pNode->IsVisibleInTree(false))
                    continue;
                const std::string strClass = pNode->GetClassName();
                SSphere cSphere;
                if (s.m_bSphereLeaves && (strClass == "Leaf" || strClass == "Leaf Mesh"))
                {
                    // The leaf's own sphere (its position and a third of its size), widened by half.
                    float afLeaf[4];
                    pNode->GetLeafDimensions(afLeaf);
                    // A leaf of no size gives no candidate. A fourth value of 2 gives a radius of
                    // 3.
                    if (afLeaf[3] > 0.0f)
                    {
                        cSphere.vCentre = EyeVec3(afLeaf[0], afLeaf[1], afLeaf[2]);
                        cSphere.fRadius = afLeaf[3] * 1.5f;
                        vCandidates.push_back(cSphere);
                    }
                }
                else if (s.m_bSphereLeaves && strClass == "Spine" && pNode->IsLeafLike())
                {
                    if (BoxSphere(pNode->GetBoundingBox(), cSphere))
                        vCandidates.push_back(cSphere);
                }
                else if (s.m_bSphereZones && pNode->IsZoneKind())
                {
                    if (BoxSphere(pNode->GetBoundingBox(), cSphere))
                        vCandidates.push_back(cSphere);
                }
            }
        }
        if (s.m_bSphereForces)
        {
            for (CForceObject* pForce : m_vForces)
            {
                if (pForce->GetForceType() != c_nForceTypeGeometry)
                    continue;
                // The force takes part only if the property exists and is switched on.
                EyeProperty* pInclude = pForce->FindProperty("Mesh:Include in model");
                if (pInclude == nullptr || !pInclude->GetBool())
                    continue;
                EyeBounds cBox = pForce->GetBoundingBox();
                // The force's box is brought into world space first; the node boxes above are used
                // as they are.
                cBox.TransformByMatrix(pForce->GetWorldMatrix());
                SSphere cSphere;
                if (!BoxSphere(cBox, cSphere))
                    cSphere = SSphere();
                vCandidates.push_back(cSphere);
            }
        }

        std::vector<std::array<float, 4>> vPacked;
        for (const SSphere& rSphere : vCandidates)
            vPacked.push_back({rSphere.vCentre.x, rSphere.vCentre.y, rSphere.vCentre.z, rSphere.fRadius});
        // The same setting acts twice: here it sets the share of candidates kept before merging,
        // and below it scales the final radii. At 0.5, 40 candidates are cut to 10 before merging,
        // and a merged radius of 3 becomes 1.5.
        ReduceCollisionSpheres(vPacked, s.m_nLeafSpheres, s.m_fLeafEncompassPercentage);
        vCandidates.clear();
        for (const std::array<float, 4>& a : vPacked)
            vCandidates.push_back({EyeVec3(a[0], a[1], a[2]), a[3]});
        int32_t nNumber = 1;
        for (const SSphere& cSphere : vCandidates)
        {
            // A sphere has no second point, so its centre is passed as the end.
            if (!fnAdd("Leaf Sphere " + std::to_string(nNumber++), cSphere.vCentre,
                       cSphere.fRadius * s.m_fLeafEncompassPercentage, false, cSphere.vCentre))
                break;
        }
    }

    g_pSysApp->SelectionChanged(false);
    g_pSysApp->EndWaitCursor();
}
