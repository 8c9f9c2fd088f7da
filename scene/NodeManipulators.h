#pragma once
// CNodeManipulators: the viewport records of the manipulators that the edited nodes of a tree window
// offer (ring dials and arrows bound to node values). The window names the nodes being edited; each of
// them adds its slots to one list (CNode::AddManipulators), every slot gets a record owned here, and
// each node fills its own records (CNode::PlaceManipulators). Before every draw the nodes fill them
// again so that the dials follow recomputed nodes; a changed set of nodes rebuilds the list. The
// records are drawn over the scene in the overlay pass of every view.

#include "eye/EyeDisplayObject.h"
#include "generators/common/Manipulator.h"

#include <deque>
#include <functional>
#include <vector>

class CNode;
class CTreeModel;

class CNodeManipulators : public EyeDisplayObject
{
  public:
    // Fills the list with the nodes whose manipulators are shown, in order.
    using TNodeSource = std::function<void(std::vector<CNode*>&)>;

    // Whether a record is drawn; without one every record is.
    using TRecordFilter = std::function<bool(const SManipulator&)>;

    explicit CNodeManipulators(TNodeSource fnNodes);
    void SetRecordFilter(TRecordFilter fnShown) { m_fnShown = std::move(fnShown); }
    ~CNodeManipulators() override;
    CNodeManipulators(const CNodeManipulators&) = delete;
    CNodeManipulators& operator=(const CNodeManipulators&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    bool ContributesToBounds() override;
    bool Supports3DRendering() override;
    // Brings the records up to date (Update), then draws them in the overlay pass.
    void Draw(SViewState* pView, bool bPicking) override;

    // Asks the node source: a different set of nodes, a requested rebuild, or a node whose
    // manipulator-rebuild bit is set (it was updated since), rebuilds the records; otherwise each node
    // fills its records again, seeing the list only up to the end of its own records.
    void Update();
    // The next Update rebuilds the records even when the nodes stay the same.
    void RequestRebuild() { m_bRebuildRequested = true; }
    // Drops every record and forgets the nodes (none of them is asked).
    void Clear();
    // Makes the records of the nodes: slots added by each node in order, a record for every slot, then
    // each node fills its own.
    void Rebuild(const std::vector<CNode*>& vNodes);

    const std::vector<CNode*>& GetNodes() const { return m_vNodes; }
    size_t GetRecordCount() const { return m_vSlots.size(); }
    const SManipulator& GetRecord(size_t i) const { return *static_cast<const SManipulator*>(m_vSlots[i]); }

    // The nodes a tree window edits: in node edit mode (nEditMode >= 1) the selected nodes (generators
    // in model order, nodes in generator order, then the generator's batched node when it or its
    // generator is selected), else (and when no node is selected) the model's edit node alone, or
    // without one the batched node of the first selected batched generator; none without either.
    static void CollectEditedNodes(CTreeModel& rModel, int nEditMode, std::vector<CNode*>& vNodes);
    // Scene units per window pixel at a point of the view (0 when it does not project).
    static float UnitsPerPixel(const EyeVec3& vPoint, const SViewState& rView);
    // The filled strip of a record at the handle scale (scene units per 40 pixels at its position):
    // a ring dial's (inner, outer) point pairs over its arc in the plane of its frame's Y and Z axes,
    // an arrow's six points from its position toward its label point (across the view direction).
    // Empty for other kinds and for records without extent.
    static std::vector<EyeVec3> BuildStrip(const SManipulator& rRecord, float fHandleScale,
                                           const EyeVec3& vViewDirection);

  private:
    void Refill();

    TNodeSource m_fnNodes;
    TRecordFilter m_fnShown;
    std::vector<CNode*> m_vNodes;
    // The list the nodes add to and fill: every slot points at a record of m_dRecords.
    std::vector<void*> m_vSlots;
    std::deque<SManipulator> m_dRecords;
    // For each node of m_vNodes, the end of its records in m_vSlots.
    std::vector<size_t> m_vEnds;
    bool m_bRebuildRequested = false;
};
