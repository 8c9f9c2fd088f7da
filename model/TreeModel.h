#pragma once
// The model of one open tree as the generator graph sees it: the generator and link lists, the
// graph queries between generators, the compute flags the generators and nodes set and read, and a
// plain compute pass over all generators. The full model (node factory and templates, assets,
// scheduling, documents) builds on this.

#include "eye/EyeDisplayObject.h"

#include <cstdint>
#include <vector>

class CForceObject;
class CGenerator;
class CLink;
class CNode;
class EyeTimer;

// The model's timeline settings the generator graph reads.
struct STimelineData
{
    // The timeline animates growth.
    bool m_bGrowth = false;
};

class CTreeModel : public EyeDisplayObject
{
  public:
    CTreeModel();
    // Deletes the links, every generator's nodes, the generators and the node templates.
    ~CTreeModel() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    // Object lists, owned by the model ----------------------------------------------------------
    // Takes ownership of a generator (appended in pass order).
    void AddGenerator(CGenerator* pGenerator);
    // Takes ownership of a node template (the templates the generators refer to).
    void AddNodeTemplate(CNode* pTemplate);
    // A link from parent to child generator, appended to the link list; the child's level becomes
    // the parent's plus one.
    CLink* CreateLink(CGenerator* pParent, CGenerator* pChild);
    // The node template whose type name equals the text, or null.
    CNode* FindNodeTemplate(const std::string& strTypeName) const;

    // Graph queries (links run from the parent generator to the child generator) -----------------
    void GetChildGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetParentGenerators(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    void GetIncomingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    void GetOutgoingLinks(const CGenerator* pGenerator, std::vector<CLink*>& vOut) const;
    // Every generator downstream, children first, then their children; marks generators that have
    // children with m_bHasDescendants.
    void GetDescendantGenerators(CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    // Every generator upstream: the parents, then their parents, nearest first.
    void GetAncestors(const CGenerator* pGenerator, std::vector<CGenerator*>& vOut) const;
    bool HasParentGenerator(const CGenerator* pGenerator) const;
    // A child or parent generator's template modifies its parent's geometry (a stitch).
    bool IsNextToStitch(const CGenerator* pGenerator) const;

    // Compute state -----------------------------------------------------------------------------
    void SetNeedsCompute() { m_bNeedsCompute = true; }
    // Invalidates the root nodes and every generator's nodes and asks for a compute.
    void MarkAllDirty();
    // Clears the highlight state when the application highlights selected generators' nodes.
    void ApplyHighlightPreference();
    // Generators above a pre-pass generator (all generators for null) whose template computes before
    // the walk invalidate all their nodes.
    void InvalidatePrepassAncestors(CGenerator* pGenerator);
    // Milliseconds one time slice may take: 20 while a navigation button is held, else 300.
    float GetSliceBudget() const;
    // A node is about to be destroyed.
    void OnNodeRemoved(CNode* pNode);
    // Drops the model's control-point handles of a node (the model holds none yet).
    void RemoveControlPoints(CNode* pNode, bool bForce);
    void AddDeselectedHandDrawnNode(CNode* pNode);

    // Orders the generators parents first and gives each its graph level (0 for generators without a
    // parent generator).
    void OrderGenerators();
    // One compute pass over every generator in pass order, all at once: each generator updates from
    // its properties, prepares the pass and updates its nodes. Answers whether any node changed.
    bool ComputeAll();
    // The same pass in time slices: returns false when the slice budget ran out before the last
    // generator finished (call again to resume), true when the pass is complete. bProgressive: the
    // model already works in slices (else the first 300 ms of the pass run without interruption).
    bool ComputeProgressive(bool bProgressive, bool& rbAnyChanged);

    std::vector<CGenerator*> m_vGenerators;
    std::vector<CLink*> m_vLinks;
    std::vector<CForceObject*> m_vForces;
    std::vector<CNode*> m_vNodeTemplates;
    std::vector<CNode*> m_vDeselectedHandDrawnNodes;

    STimelineData m_sTimelineData;
    // Every node computes and rebuilds its geometry in this pass.
    bool m_bComputeAll = false;
    // Nodes of generators at or above this level are not drawn.
    int32_t m_nHighestDrawnLevel = 1000000;
    // Set while the model computes its generators.
    bool m_bGeneratorCompute = false;
    int32_t m_nLodCount = 1;
    bool m_bNeedsCompute = false;
    // Only property assignments are pending (no placement changed).
    bool m_bAssignOnly = true;
    // While set, generators do not re-seed nodes.
    bool m_bComputingSuspended = false;
    bool m_bDisplayRefresh = false;
    // The switch passed to the node kinds' IsGeneratorPropertyVisible.
    bool m_bPropertyDisplay = false;
    // The node the model keeps a ray-cast scene for.
    CNode* m_pTrackedNode = nullptr;
    // The generator or node shown highlighted, null for none.
    EyeBase* m_pHighlighted = nullptr;

  private:
    // Progress of a time-sliced pass: the next generator and the timers.
    size_t m_nProgressiveGenerator = 0;
    bool m_bProgressivePass = false;
    EyeTimer* m_pSliceTimer = nullptr;
    EyeTimer* m_pComputeTimer = nullptr;
};
