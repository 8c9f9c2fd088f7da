#pragma once
// The model object of one open tree, as far as the generator graph core reaches it: the object lists,
// the graph queries over the links, the compute flags the node walk reads and the notices nodes send.
// The model file, compute scheduling and the rest of the model are built on top of this.

#include <cstdint>
#include <vector>

class CGenerator;
class CLink;
class CNode;
class CForceObject;
class CAssets;

// The model's timeline settings read by the generator graph core.
struct STimelineData
{
    // The growth timeline is on: nodes not yet computed by a pass count as not placed.
    bool m_bGrowth = false;
};

class CTreeModel
{
  public:
    CTreeModel();
    virtual ~CTreeModel();
    CTreeModel(const CTreeModel&) = delete;
    CTreeModel& operator=(const CTreeModel&) = delete;

    // Graph queries over the links (links run from the parent generator to the child generator).
    // Each appends to the list.
    void GetOutgoingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vLinks) const;
    void GetIncomingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vLinks) const;
    void GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vGenerators) const;
    void GetParentGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vGenerators) const;
    // Every generator upstream through links, recursively (each once).
    void GetAncestors(const CGenerator* pGenerator, std::vector<CGenerator*>& vGenerators) const;
    bool HasParentGenerator(const CGenerator* pGenerator) const;

    // Sets the needs-compute flag; no other effect.
    void SetNeedsCompute() { m_bNeedsCompute = true; }
    bool NeedsCompute() const { return m_bNeedsCompute; }
    // Invalidates every generator's nodes and asks for a compute.
    virtual void MarkAllDirty();
    // A node-level property was edited: a deferred compute is started now.
    virtual void OnPropertyEdited();
    // A node goes away: when it is the tracked node, its ray-cast scene is released and the model
    // stops tracking it.
    virtual void OnNodeRemoved(CNode* pNode);
    // Removes the node's control-point handles (nothing while the model holds none).
    virtual void RemoveControlPoints(CNode* pNode, bool bForce);
    virtual void AddDeselectedHandDrawnNode(CNode* pNode);
    // The asset library, null while the model has none.
    virtual CAssets* GetAssets();

    // Compute state read by the node walk.
    bool m_bComputeAll = false;
    int32_t m_nHighestDrawnLevel = 1000000;
    bool m_bGeneratorCompute = false;
    int32_t m_nNumLods = 1;
    bool m_bNeedsCompute = false;
    bool m_bDeferredCompute = false;
    STimelineData m_sTimelineData;
    // The node whose ray-cast scene the model keeps for interactive queries.
    CNode* m_pTrackedNode = nullptr;
    std::vector<CNode*> m_vDeselectedHandDrawnNodes;

    // Object lists (owned by the document).
    std::vector<CGenerator*> m_vGenerators;
    std::vector<CLink*> m_vLinks;
    std::vector<CForceObject*> m_vForces;
};
