#pragma once
// The leaf-collision records of the leaf-like kinds: one item per leaf (a range of a skin's index list
// with its box, weight and owner), the runs of branch mesh leaves may cut through, and the groups the
// collision pass keeps them in, one group per branch, in a map ordered by the branch's start point
// (x, then y, then z). The face tests and the culling steps of the pass work on these records alone.

#include "eye/EyeMath.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CNode;
struct SSkinVertex;

struct SLeafCollisionItem
{
    // Box of the positions of the leaf's indexed vertices.
    EyeBounds m_sBounds;
    // Position of the leaf's first index in the skin's triangle list (quad list with quads).
    int32_t m_nFirstIndex = 0;
    // Larger survives; 0 on both sides of a pair means the pair is never tested.
    float m_fWeight = 0.0f;
    // Set by the within-group and branch tests.
    uint8_t m_bCulledByOverlap = 0;
    // Set by the cross-group and cluster-plane tests.
    uint8_t m_bCulledAcrossGroups = 0;
    // Intersections closer than this to the leaf's anchor do not count (largest extent of the box
    // times the pivot threshold; 0 for an invalid box).
    float m_fRadius = 0.0f;
    uint8_t m_bIgnoreSiblings = 0;
    // The leaf's parent node (read from the side record of its first indexed vertex).
    CNode* m_pOwner = nullptr;
    // The node that produced the item; null for leaves inside one shared skin (batched leaves).
    CNode* m_pNode = nullptr;
    int32_t m_nIndexCount = 0;
    // The item belongs to a frond: counted apart, never tested against branches, no anchor.
    uint8_t m_bFrond = 0;
    // Never culled in favour of an unprotected item; two protected items are never tested.
    uint8_t m_bKnockOutOthersOnly = 0;
    // Culling the item also clears the owner's geometry.
    uint8_t m_bTakeParent = 0;
    // Factor of the sphere test.
    float m_fSphereFactor = 0.1f;
    // The item uses the sphere test instead of the face test.
    uint8_t m_bSpherical = 0;
    SSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    uint8_t m_bQuads = 0;
    // The leaf does not collide with its own parent.
    uint8_t m_bIgnoreParent = 0;

    bool IsCulled() const { return m_bCulledByOverlap != 0 || m_bCulledAcrossGroups != 0; }
};

// One run of branch geometry leaves must not cut through: a run of a branch skin's index list.
struct SCollisionObstacle
{
    uint32_t m_uiFirstIndex = 0;
    uint32_t m_uiEndIndex = 0;
    EyeBounds m_sBounds;
    SSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    uint8_t m_bQuads = 0;
    CNode* m_pOwner = nullptr;
};

// One leaf-collision group.
struct SBoundedMeshIndex
{
    SBoundedMeshIndex()
    {
        m_sBounds.SetEmpty();
        m_vItems.reserve(1024);
        m_vObstacles.reserve(128);
    }

    EyeBounds m_sBounds;
    std::vector<SLeafCollisionItem> m_vItems;
    std::map<int32_t, int32_t> m_mapIds;
    // The obstacles whose box overlaps the group's box.
    std::vector<SCollisionObstacle> m_vObstacles;
};

// Keys of the group map: lexicographic order of x, y, z.
struct SLeafCollisionKeyLess
{
    bool operator()(const EyeVec3& a, const EyeVec3& b) const
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};

using TLeafCollisionGroups = std::map<EyeVec3, SBoundedMeshIndex, SLeafCollisionKeyLess>;

// What the leaf-collision pass hands every generator: its group map, whether the skins are first put
// back to their rest positions, and the branch obstacles the branch nodes add.
struct SLeafCollisionContext
{
    TLeafCollisionGroups m_mapGroups;
    bool m_bRestore = false;
    std::vector<SCollisionObstacle> m_vObstacles;
};

// The pass's settings: quality 0 none, 1 low (leaves only), 2 medium and 3 high (leaves and branches);
// cluster-plane scale 0 = off; every item uses the sphere test when m_bSphericalTests is set.
struct SLeafCollisionSettings
{
    int32_t m_nQuality = 0;
    float m_fClusterPlaneScale = 0.0f;
    bool m_bSphericalTests = false;
};

// The cancel state of one pass: every check asks the owner's flag (read under its lock) and a
// cancel, once seen, is remembered for the rest of the pass.
class CLeafCollisionCancel
{
  public:
    explicit CLeafCollisionCancel(std::function<bool()> fnStopRequested = {})
        : m_fnStopRequested(std::move(fnStopRequested))
    {
    }
    bool Check()
    {
        if (m_bCancelled.load())
            return true;
        if (m_fnStopRequested && m_fnStopRequested())
            m_bCancelled.store(true);
        return m_bCancelled.load();
    }
    bool IsCancelled() const { return m_bCancelled.load(); }

  private:
    std::function<bool()> m_fnStopRequested;
    std::atomic<bool> m_bCancelled{false};
};

// The faces of one item or obstacle as the face test reads them.
struct SCollisionFaces
{
    const SSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    uint32_t m_uiFirst = 0;
    uint32_t m_uiCount = 0;
    bool m_bQuads = false;

    static SCollisionFaces Of(const SLeafCollisionItem& rItem);
    static SCollisionFaces Of(const SCollisionObstacle& rObstacle);
};

// Whether two boxes overlap (touching counts).
bool CollisionBoxesOverlap(const EyeBounds& a, const EyeBounds& b);

// Every edge of one mesh against every triangle of the other, both ways; true at the first hit that
// lies farther than fTolerance from its anchor. A frond side measures from the origin. In the obstacle
// form (bObstacle, b an obstacle) both directions measure from the leaf's anchors.
bool LeafCollisionExactTest(float fTolerance, const SCollisionFaces& a, const SCollisionFaces& b,
                            bool bObstacle, bool bFrondA, bool bFrondB);
// Spheres around the meshes' indexed positions (centre: their mean; radius: their largest distance
// from that centre) closer than (radius a + radius b) x fFactor. A mesh without indices never collides.
bool LeafCollisionSphereTest(float fFactor, const SCollisionFaces& a, const SCollisionFaces& b);
// Two items by their modes: both spherical (or bSphericalTests) the sphere test with a's factor, neither
// the face test with a's tolerance, mixed never.
bool LeafCollisionPairTest(const SLeafCollisionItem& a, const SLeafCollisionItem& b, bool bSphericalTests);

// The culling of the pass over the collected groups (obstacles from the context's list): group boxes,
// priority order and obstacle lists, then the within-group, cross-group and cluster-plane tests. Items
// end up marked culled; nothing else is changed.
void CullCollidingLeaves(SLeafCollisionContext& rContext, const SLeafCollisionSettings& rSettings,
                         CLeafCollisionCancel& rCancel);
// Applies the marks, group by group: a culled item with a node culls the node and clears its geometry,
// an item inside a shared skin collapses its vertices; the faces are counted as frond or leaf faces.
// Fronds and items that take their parent clear the owner's geometry as well.
void ApplyLeafCollision(SLeafCollisionContext& rContext, int32_t& rnLeafFaces, int32_t& rnFrondFaces,
                        CLeafCollisionCancel& rCancel);
