// The invalidations a node's seeding asks for: the records of one node are assigned first and what
// they ask for is applied once after the last of them, and the node ends in the state that applying
// every record's invalidation as it is assigned gives (node flags and the geometry marks of its
// children). A start node is invalidated as its records arrive; a record that refits a hand-drawn
// stroke finds the invalidations asked for before it applied.
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>

#include <memory>
#include <string>
#include <vector>

namespace seeding_invalidation
{
// What a record asks of the node when its value changes.
enum EEffect
{
    eNone,
    eNode,     // recompute the node
    eGeometry, // rebuild its geometry only
    eBoth,
    eRefit // refit the hand-drawn stroke (no invalidation of its own)
};

constexpr int32_t c_nUnassigned = -12345;

// A stick whose records are the test's Integer records; it logs every invalidation and every
// rebuild of its control points with how many records were assigned at that moment.
class CProbeNode : public CTestStickNode
{
  public:
    CProbeNode(TPropertyRecords* pRecords, bool bStart) : m_pRecords(pRecords), m_bStart(bStart)
    {
        delete[] m_pDerivedValues;
        m_nNumDerivedValues = static_cast<int32_t>(pRecords->size());
        m_pDerivedValues = new SEditableValue[pRecords->size()];
        ForgetAssignments();
    }

    CNode* CreateInstance(int32_t, CGenerator*) override { return new CProbeNode(m_pRecords, m_bStart); }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CProbeNode(m_pRecords, m_bStart);
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CProbeNode); }
    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNone;
        return s_vNone;
    }
    TPropertyRecords& GetPropertyRecords() override { return *m_pRecords; }
    const std::vector<int32_t>& GetPropertyOrder() override
    {
        m_vOrder.clear();
        for (size_t r = 0; r < m_pRecords->size(); ++r)
            m_vOrder.push_back(static_cast<int32_t>(r));
        return m_vOrder;
    }
    TPropertyRecordMap& GetPropertyRecordMap() override
    {
        BuildRecordIndexMap(*m_pRecords, m_mapRecords);
        return m_mapRecords;
    }
    uint32_t* GetSeedSlot(int32_t) override { return nullptr; }
    bool IsStartNode() override { return m_bStart; }
    // Children rebuild their geometry with their parent's.
    bool FollowsParentGeometry() override { return true; }

    void Invalidate() override
    {
        if (omp_in_parallel())
            s_nInvalidationsOnTeams.fetch_add(1);
        m_vLog.push_back("I" + std::to_string(Assigned()));
        CTestStickNode::Invalidate();
    }
    void InvalidateGeometry() override
    {
        m_vLog.push_back("G" + std::to_string(Assigned()));
        CTestStickNode::InvalidateGeometry();
    }
    void RebuildControlPoints() override
    {
        m_vLog.push_back(std::string("R") + (m_bNeedsCompute ? "+" : "-"));
        if (omp_in_parallel())
            s_nRebuildsOnTeams.fetch_add(1);
    }
    static inline std::atomic<int> s_nRebuildsOnTeams{0};
    static inline std::atomic<int> s_nInvalidationsOnTeams{0};

    void ForgetAssignments()
    {
        for (int32_t r = 0; r < m_nNumDerivedValues; ++r)
            m_pDerivedValues[r].SetInt(c_nUnassigned);
    }
    int Assigned() const
    {
        int n = 0;
        for (int32_t r = 0; r < m_nNumDerivedValues; ++r)
            n += m_pDerivedValues[r].GetRawInt() != c_nUnassigned ? 1 : 0;
        return n;
    }
    // Valid, as after a compute: nothing to compute, build or place, geometry uploaded.
    void Settle()
    {
        m_bNeedsCompute = false;
        m_bNeedsGeometry = false;
        m_bNeedsChildren = false;
        m_bGeometryUploaded = true;
    }

    TPropertyRecords* m_pRecords;
    bool m_bStart;
    std::vector<int32_t> m_vOrder;
    TPropertyRecordMap m_mapRecords;
    std::vector<std::string> m_vLog;
};

// The state an invalidation leaves: the node's flags and its child's geometry mark.
struct SState
{
    bool m_bNeedsCompute;
    bool m_bNeedsGeometry;
    bool m_bNeedsChildren;
    bool m_bGeometryUploaded;
    bool m_bChildNeedsGeometry;
    bool operator==(const SState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SState& s)
{
    return os << "{compute " << s.m_bNeedsCompute << ", geometry " << s.m_bNeedsGeometry << ", children "
              << s.m_bNeedsChildren << ", uploaded " << s.m_bGeometryUploaded << ", child geometry "
              << s.m_bChildNeedsGeometry << "}";
}

// A tree of two probe nodes on the root, each with a probe child that follows its geometry; the
// probe nodes' records have the given effects. The nodes are made by a compute and left valid.
struct SProbeModel
{
    explicit SProbeModel(const std::vector<EEffect>& vEffects, int nNodes = 2)
    {
        for (size_t r = 0; r < vEffects.size(); ++r)
        {
            SPropertyRecord record;
            record.m_strName = "Probe:Value " + std::to_string(r);
            record.m_eType = EyeProperty::eInteger;
            record.SetDefaultInt(10 + static_cast<int32_t>(r));
            record.m_fMin = 0.0f;
            record.m_fMax = 100.0f;
            record.m_bRecomputeNode = vEffects[r] == eNode || vEffects[r] == eBoth;
            record.m_bRecomputeGeometry = vEffects[r] == eGeometry || vEffects[r] == eBoth;
            record.m_bRefitOnChange = vEffects[r] == eRefit;
            vRecords.push_back(record);
        }
        pGenerator = AddProbes(tree.pRootGenerator, nNodes);
        CGenerator* pChildren = AddProbes(pGenerator, 1);
        tree.Compute();
        EXPECT_EQ(pGenerator->GetNodes().size(), static_cast<size_t>(nNodes));
        EXPECT_EQ(pChildren->GetNodes().size(), static_cast<size_t>(nNodes));
        for (size_t i = 0; i < 2 && i < pGenerator->GetNodes().size(); ++i)
            apNodes[i] = static_cast<CProbeNode*>(pGenerator->GetNodes()[i]);
        // The refit records' values were edited (a refit follows an edit only).
        for (size_t r = 0; r < vEffects.size(); ++r)
            if (vEffects[r] == eRefit)
                pGenerator->GetDerivedProperties()[r]->m_bModified = true;
        // A control point listed by the model: a refit drops the node's points through the model.
        cPoint.m_pOwnerNode = apNodes[0];
        tree.model.AddControlPoint(&cPoint);
        for (CProbeNode* pNode : apNodes)
        {
            if (pNode == nullptr || Child(pNode) == nullptr)
                continue;
            pNode->ForgetAssignments();
            pNode->Settle();
            Child(pNode)->Settle();
            pNode->m_vLog.clear();
        }
    }
    ~SProbeModel() { tree.model.RemoveControlPoints(nullptr, true); }

    CGenerator* AddProbes(CGenerator* pParent, int nPerParent)
    {
        auto* pTemplate = new CProbeNode(&vRecords, false);
        tree.model.AddNodeTemplate(pTemplate);
        auto* pProbes = new CGenerator(&tree.model, pTemplate);
        tree.model.AddGenerator(pProbes);
        tree.model.CreateLink(pParent, pProbes);
        static_cast<CSplineProperty*>(pProbes->FindProperty("Generation:Frequency"))
            ->SetValue(static_cast<float>(nPerParent));
        return pProbes;
    }
    static CProbeNode* Child(CProbeNode* pNode)
    {
        for (EyeDisplayObject* pObject : pNode->GetChildren())
            if (pObject != nullptr && pObject->IsNode())
                return static_cast<CProbeNode*>(pObject);
        return nullptr;
    }
    static SState State(CProbeNode* pNode)
    {
        return {pNode->m_bNeedsCompute, pNode->m_bNeedsGeometry, pNode->m_bNeedsChildren,
                pNode->m_bGeometryUploaded, Child(pNode)->m_bNeedsGeometry};
    }
    bool Ready() const { return apNodes[0] != nullptr && apNodes[1] != nullptr && Child(apNodes[0]) && Child(apNodes[1]); }

    // The kinds read the records as long as the tree lives.
    TPropertyRecords vRecords;
    STestTree tree;
    CGenerator* pGenerator = nullptr;
    CProbeNode* apNodes[2] = {};
    CControlPoint cPoint;
};

struct SCase
{
    const char* szWhat;
    std::vector<EEffect> vEffects;
    // The seeded node's log: invalidations with the number of records assigned by then; the last
    // entry is the seeding's own closing invalidation.
    std::vector<std::string> vLog;
};

// Seeds the first node of the case's model in one go (AssignNodeSeeds) and gives its twin the same
// records one by one (AssignNodeProperty, then the closing invalidation a whole seeding ends with):
// both end in the same state and the seeded node logs the case's invalidations. With bCountAssigned,
// each node has taken every record too.
void ExpectSeedingAsOneByOne(const SCase& c, bool bCountAssigned)
{
    SProbeModel m(c.vEffects);
    ASSERT_TRUE(m.Ready());
    CProbeNode* pSeeded = m.apNodes[0];
    CProbeNode* pOneByOne = m.apNodes[1];
    m.pGenerator->AssignNodeSeeds(pSeeded, false, true);
    for (uint32_t r = 0; r < c.vEffects.size(); ++r)
        m.pGenerator->AssignNodeProperty(pOneByOne, r);
    // A whole seeding ends with the node's own invalidation (its forces are bound anew).
    pOneByOne->Invalidate();
    if (bCountAssigned)
    {
        EXPECT_EQ(pSeeded->Assigned(), static_cast<int>(c.vEffects.size()));
        EXPECT_EQ(pOneByOne->Assigned(), static_cast<int>(c.vEffects.size()));
    }
    EXPECT_EQ(SProbeModel::State(pSeeded), SProbeModel::State(pOneByOne));
    EXPECT_EQ(pSeeded->m_vLog, c.vLog);
}

// The seeded node (AssignNodeSeeds) against its twin with each record assigned and applied on its
// own (AssignNodeProperty): the same end state, reached with one invalidation after the last record.
TEST(SeedingInvalidation, AppliedOnceAfterTheLastRecordGiveTheStateOfApplyingThemOneByOne)
{
    const SCase aCases[] = {
        {"no record invalidates", {eNone, eNone}, {"I2"}},
        {"one node record", {eNone, eNode, eNone}, {"I3", "I3"}},
        {"node records only", {eNode, eNode, eNode}, {"I3", "I3"}},
        {"geometry records only", {eGeometry, eNone, eGeometry}, {"G3", "I3"}},
        // Geometry first marks the children's geometry before the node recomputes.
        {"geometry then node", {eGeometry, eNode}, {"G2", "I2", "I2"}},
        {"node then geometry", {eNode, eGeometry, eGeometry}, {"I3", "I3"}},
        {"a record asking both", {eNone, eBoth}, {"I2", "I2"}},
        {"geometry, both, geometry", {eGeometry, eBoth, eGeometry}, {"G3", "I3", "I3"}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        ASSERT_NO_FATAL_FAILURE(ExpectSeedingAsOneByOne(c, true));
    }
}

// A start node reacts to every record as it arrives: each invalidation comes with its record, the
// later records not assigned yet (the last entry is the seeding's closing invalidation).
TEST(SeedingInvalidation, AStartNodeIsInvalidatedAsItsRecordsArrive)
{
    SProbeModel m({eNode, eNone, eGeometry, eNode});
    ASSERT_TRUE(m.Ready());
    CProbeNode* pStart = m.apNodes[0];
    pStart->m_bStart = true;
    m.pGenerator->AssignNodeSeeds(pStart, false, true);
    EXPECT_EQ(pStart->Assigned(), 4);
    // Its size scalar comes first, before any record.
    const std::vector<std::string> vExpected = {"I0", "I1", "G3", "I4", "I4"};
    EXPECT_EQ(pStart->m_vLog, vExpected);
}

// A refit record drops the node's control points and refits its stroke in the middle of the records:
// the node is invalid by then when an earlier record asked for it, and the later records still add
// theirs after the last one.
TEST(SeedingInvalidation, PendingInvalidationsAreAppliedBeforeARefit)
{
    const SCase aCases[] = {
        {"a node record before the refit", {eNode, eRefit, eNone}, {"I2", "R+", "I3"}},
        {"geometry before, node after", {eGeometry, eRefit, eNode}, {"G2", "R-", "I3", "I3"}},
        {"nothing pending", {eNone, eRefit, eNode}, {"R-", "I3", "I3"}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        ASSERT_NO_FATAL_FAILURE(ExpectSeedingAsOneByOne(c, false));
    }
}
// A generator of many nodes reseeds them on a team of workers, unless an edited record refits strokes:
// the refits drop control points through the model's one list, and the point objects go with them.
TEST(SeedingInvalidation, AnEditThatRefitsReseedsTheNodesOnTheCallingThread)
{
    const int nThreadsBefore = omp_get_max_threads();
    omp_set_num_threads(4);
    const struct
    {
        const char* szWhat;
        std::vector<EEffect> vEffects;
        bool bOnTeams;
    } aCases[] = {{"no refit record", {eNode, eNone}, true}, {"an edited refit record", {eNode, eRefit}, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        SProbeModel m(c.vEffects, 80);
        ASSERT_TRUE(m.Ready());
        for (CNode* pNode : m.pGenerator->GetNodes())
            static_cast<CProbeNode*>(pNode)->Settle();
        // Every node owns a listed point, so that every node's seeding goes through the model's list.
        std::vector<std::unique_ptr<CControlPoint>> vPoints;
        for (CNode* pNode : m.pGenerator->GetNodes())
        {
            vPoints.push_back(std::make_unique<CControlPoint>());
            vPoints.back()->m_pOwnerNode = pNode;
            m.tree.model.AddControlPoint(vPoints.back().get());
        }
        CProbeNode::s_nRebuildsOnTeams = 0;
        CProbeNode::s_nInvalidationsOnTeams = 0;
        std::atomic<int> nTeams{0};
#pragma omp parallel num_threads(4)
        {
#pragma omp single
            nTeams = omp_get_num_threads();
        }
        ASSERT_GT(nTeams.load(), 1) << "a team of workers can start";
        m.pGenerator->ReseedNodes(false, true);
        int nRefits = 0;
        for (CNode* pNode : m.pGenerator->GetNodes())
            for (const std::string& strEntry : static_cast<CProbeNode*>(pNode)->m_vLog)
                nRefits += strEntry[0] == 'R' ? 1 : 0;
        if (c.bOnTeams)
        {
            EXPECT_EQ(nRefits, 0);
            EXPECT_GT(CProbeNode::s_nInvalidationsOnTeams.load(), 0) << "the nodes were seeded on a team";
        }
        else
        {
            EXPECT_EQ(CProbeNode::s_nInvalidationsOnTeams.load(), 0);
            EXPECT_EQ(nRefits, 80) << "every node dropped its point";
            EXPECT_EQ(CProbeNode::s_nRebuildsOnTeams.load(), 0) << "a refit ran on a worker";
            EXPECT_TRUE(m.tree.model.m_vControlPoints.empty());
        }
        m.tree.model.RemoveControlPoints(nullptr, true);
    }
    omp_set_num_threads(nThreadsBefore);
}
} // namespace seeding_invalidation
