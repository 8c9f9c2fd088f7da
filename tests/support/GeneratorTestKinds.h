#pragma once
// Node kinds for the generator tests: a straight stick that grows along its start frame's
// Z axis (children sit at a fraction of its length, turned around it by their angle) and a root kind
// standing on the model. Public knobs let a test shape the answers the generator asks of a kind.

#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

class CTestStickNode : public CNode
{
  public:
    // Record positions of the stick kind.
    enum ERecord
    {
        eRecordLength, // curve, seed 0: the stick's length
        eRecordTag,    // Integer, no seed
        eRecordLeaves, // material list, seed 0
        eRecordTwist,  // curve, no seed, assignment only
        eRecordCount
    };

    CTestStickNode()
    {
        m_nNumDerivedValues = static_cast<int32_t>(GetPropertyRecords().size());
        if (m_nNumDerivedValues > 0)
            m_pDerivedValues = new SEditableValue[static_cast<size_t>(m_nNumDerivedValues)];
        if (m_nNumDerivedValues > eRecordLength)
            m_pDerivedValues[eRecordLength].SetFloat(4.0f);
    }

    EyeGuid GetClassGuid() const override { return GetKindGuid(); }
    std::string GetClassName() const override { return "TestStick"; }
    std::string GetTypeName() const override { return "TestStick"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E575710;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CTestStickNode; }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CTestStickNode;
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CTestStickNode); }

    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNames = {"Random Seeds:Stick"};
        return s_vNames;
    }
    TPropertyRecords& GetPropertyRecords() override { return StickRecords(); }
    const std::vector<int32_t>& GetPropertyOrder() override
    {
        static const std::vector<int32_t> s_vOrder = {eRecordLength, eRecordTag, eRecordLeaves, eRecordTwist};
        return s_vOrder;
    }
    TPropertyRecordMap& GetPropertyRecordMap() override
    {
        static TPropertyRecordMap s_map = []()
        {
            TPropertyRecordMap map;
            ::BuildRecordIndexMap(StickRecords(), map);
            return map;
        }();
        return s_map;
    }
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override
    {
        return nSeedPosition == 0 ? &m_uiStickSeed : nullptr;
    }

    // The stick's length: its derived length value times its size scalar.
    float GetLength() override
    {
        const float fLength =
            m_nNumDerivedValues > eRecordLength ? m_pDerivedValues[eRecordLength].GetRawFloat() : 0.0f;
        return fLength * GetSizeScalar();
    }
    float GetNominalLength(CGenerator*) override { return m_fNominalLength; }
    float GetPlacementMultiplier() override { return m_fPlacementMultiplier; }

    void ComputeNode() override
    {
        ++m_nComputeCount;
        s_nComputesInAll.fetch_add(1, std::memory_order_relaxed);
        ComputeStartFrame(nullptr);
        const EyeVec3 vTip = m_vecStart + m_matStartFrame.GetRow(2) * GetLength();
        EyeBounds cBox;
        cBox.Include(m_vecStart);
        cBox.Include(vTip);
        SetBoundingBox(cBox);
    }
    void ComputeGeometry() override { ++m_nGeometryCount; }

    bool AttachChild(float fPercent, float fAngle, int32_t, EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame,
                     EyeMatrix3& rmatAttachFrame, float& rfPathValue, float& rfRadius, void*, uint32_t,
                     CGenerator*, bool) override
    {
        ++m_nAttachCount;
        if (m_bRefuseAttach)
            return false;
        const EyeVec3 vX = m_matStartFrame.GetRow(0);
        const EyeVec3 vY = m_matStartFrame.GetRow(1);
        const EyeVec3 vZ = m_matStartFrame.GetRow(2);
        rvPosition = m_vecStart + vZ * (fPercent * GetLength());
        if (m_bUseAttachFrame)
        {
            rmatStartFrame = m_matAttachFrameAnswer;
        }
        else
        {
            // The child points outward, turned around the stick by its angle; its X axis runs along
            // the stick.
            const float a = 6.283185307f * fAngle;
            const EyeVec3 vOut = vX * std::cos(a) + vY * std::sin(a);
            rmatStartFrame = EyeMatrix3(vZ, vOut.Cross(vZ), vOut);
        }
        rmatAttachFrame = rmatStartFrame;
        rfPathValue = fPercent;
        rfRadius = 0.1f;
        return true;
    }

    void GetForkInfo(int32_t& rnProngs, float& rfForkPosition) override
    {
        rnProngs = m_nProngs;
        rfForkPosition = m_fForkPosition;
    }
    void GetBendPoints(std::vector<std::pair<float, float>>& vPoints) override { vPoints = m_vBendPoints; }
    int32_t GetExtensionCount() override { return static_cast<int32_t>(m_vCandidates.size()); }
    bool GetExtensionCandidate(int32_t nIndex, std::vector<SSpinePoint>*& rpSpine, bool& rbThin,
                               bool& rbBroken) override
    {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vCandidates.size())
            return false;
        SCandidate& candidate = m_vCandidates[static_cast<size_t>(nIndex)];
        rpSpine = &candidate.m_vSpine;
        rbThin = candidate.m_bThin;
        rbBroken = candidate.m_bBroken;
        return true;
    }
    bool IsOnePerParent() override { return m_bOnePerParent; }
    bool IsCapKind() override { return m_bCap; }
    float GetSingleChildPercent() override { return m_fSingleChildPercent; }
    bool IsBatched() override { return m_bBatched; }
    bool AvoidsBreakExtensions() override { return m_bAvoidsBreaks; }
    bool UpdatesSerially() override { return m_bSerial; }
    bool IsMagnetMode(const TGeneratorProperties&) override { return m_bMagnet; }
    bool ProvidesChildPlacements(size_t) override { return m_bProvidesPlacements; }

    // An extension candidate: spine points (their radius counts) and the thin and broken flags.
    struct SCandidate
    {
        std::vector<SSpinePoint> m_vSpine;
        bool m_bThin = false;
        bool m_bBroken = false;
    };
    static SCandidate Candidate(float fFirstRadius, float fLastRadius, bool bThin = false,
                                bool bBroken = false)
    {
        SCandidate candidate;
        candidate.m_vSpine.resize(2);
        candidate.m_vSpine[0].m_fRadius = fFirstRadius;
        candidate.m_vSpine[1].m_fRadius = fLastRadius;
        candidate.m_bThin = bThin;
        candidate.m_bBroken = bBroken;
        return candidate;
    }

    static TPropertyRecords& StickRecords()
    {
        static TPropertyRecords s_vRecords = []()
        {
            TPropertyRecords vRecords(eRecordCount);
            SPropertyRecord& length = vRecords[eRecordLength];
            length.m_strName = "Stick:Length";
            length.m_bParentCurves = true;
            length.SetDefaultFloat(4.0f);
            length.m_nSeedIndex = 0;
            length.m_fMin = 0.0f;
            length.m_fMax = 100.0f;
            length.m_bRecomputeNode = true;

            SPropertyRecord& tag = vRecords[eRecordTag];
            tag.m_strName = "Stick:Tag";
            tag.m_strLabel = "Stick:Shape:Tag";
            tag.m_eType = 3;
            tag.SetDefaultInt(3);
            tag.m_fMin = 0.0f;
            tag.m_fMax = 10.0f;
            tag.m_bRecomputeGeometry = true;

            SPropertyRecord& leaves = vRecords[eRecordLeaves];
            leaves.m_strName = "Stick:Leaves";
            leaves.m_eType = 3;
            leaves.m_bMaterialList = true;
            leaves.m_nSeedIndex = 0;
            leaves.m_bRecomputeNode = true;

            SPropertyRecord& twist = vRecords[eRecordTwist];
            twist.m_strName = "Stick:Twist";
            twist.m_bCurveValued = true;
            twist.SetDefaultFloat(0.5f);
            twist.m_fMin = -10.0f;
            twist.m_fMax = 10.0f;
            twist.m_bKeepAssigning = true;
            return vRecords;
        }();
        return s_vRecords;
    }

    uint32_t m_uiStickSeed = 0;
    // Computes of every stick node, deleted ones included.
    static inline std::atomic<int> s_nComputesInAll{0};
    int m_nComputeCount = 0;
    int m_nGeometryCount = 0;
    int m_nAttachCount = 0;
    float m_fNominalLength = 1.0f;
    float m_fPlacementMultiplier = 1.0f;
    bool m_bRefuseAttach = false;
    bool m_bUseAttachFrame = false;
    EyeMatrix3 m_matAttachFrameAnswer;
    int32_t m_nProngs = 1;
    float m_fForkPosition = 1.0f;
    std::vector<std::pair<float, float>> m_vBendPoints;
    std::vector<SCandidate> m_vCandidates;
    bool m_bOnePerParent = false;
    bool m_bCap = false;
    float m_fSingleChildPercent = 1.0f;
    bool m_bBatched = false;
    bool m_bAvoidsBreaks = false;
    bool m_bSerial = false;
    bool m_bMagnet = false;
    bool m_bProvidesPlacements = false;
};

// The root kind: a stick standing on the model at the origin, pointing up, with no property records.
class CTestRootNode : public CTestStickNode
{
  public:
    CTestRootNode()
    {
        delete[] m_pDerivedValues;
        m_pDerivedValues = nullptr;
        m_nNumDerivedValues = 0;
        m_bValidPosition = true;
    }
    std::string GetClassName() const override { return "TestRoot"; }
    std::string GetTypeName() const override { return "TestRoot"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E5700;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CTestRootNode; }
    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNames;
        return s_vNames;
    }
    TPropertyRecords& GetPropertyRecords() override
    {
        static TPropertyRecords s_vRecords;
        return s_vRecords;
    }
    const std::vector<int32_t>& GetPropertyOrder() override
    {
        static const std::vector<int32_t> s_vOrder;
        return s_vOrder;
    }
    bool IsStartNode() override { return true; }
    float GetLength() override { return m_fRootLength * GetSizeScalar(); }
    // The root stands where it is: no placement on a parent.
    void ComputeNode() override
    {
        ++m_nComputeCount;
        m_bValidPosition = true;
        EyeBounds cBox;
        cBox.Include(m_vecStart);
        cBox.Include(m_vecStart + EyeVec3(0.0f, 0.0f, GetLength()));
        SetBoundingBox(cBox);
    }
    uint32_t* GetSeedSlot(int32_t) override { return nullptr; }

    float m_fRootLength = 10.0f;
};

// A new generator draws its random seeds from the clock (in seconds): models built apart in time differ
// whenever a second ticks between them. This gives every integer "Random Seeds:" property of every
// generator of the model a fixed seed, counting up from nFirstSeed.
inline void FixModelSeeds(CTreeModel& rModel, int nFirstSeed = 1000)
{
    int nSeed = nFirstSeed;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (size_t i = 0; i < pGenerator->GetPropertyCount(); ++i)
        {
            EyeProperty* pProperty = pGenerator->GetProperty(i);
            if (pProperty->GetName().rfind("Random Seeds:", 0) == 0 &&
                pProperty->GetType() == EyeProperty::eInteger)
                pProperty->SetInt(nSeed++);
        }
}

// A model with a root generator and its root node, and helpers to add stick generators below.
struct STestTree
{
    STestTree()
    {
        pRootTemplate = new CTestRootNode;
        model.AddNodeTemplate(pRootTemplate);
        pStickTemplate = new CTestStickNode;
        model.AddNodeTemplate(pStickTemplate);
        pRootGenerator = new CGenerator(&model, pRootTemplate);
        model.AddGenerator(pRootGenerator);
        pRoot = static_cast<CTestRootNode*>(pRootGenerator->CreateNode(1));
        pRoot->SetGenerator(pRootGenerator);
        model.AddChild(pRoot, true);
        pRootGenerator->AddNode(pRoot);
        // The test root heads the model's compute in place of the Tree generator's root node.
        model.m_pRootNode = pRoot;
    }

    // One compute of the model in one go, as a paint runs it; answers whether any node changed.
    bool Compute()
    {
        bool bChanged = false;
        model.ComputeGenerators(bChanged);
        return bChanged;
    }

    // A stick generator below pParent with its own template (so that a test can shape the kind).
    CGenerator* AddSticks(CGenerator* pParent, CTestStickNode** ppTemplate = nullptr)
    {
        CTestStickNode* pTemplate = new CTestStickNode;
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        model.CreateLink(pParent, pGenerator);
        if (ppTemplate != nullptr)
            *ppTemplate = pTemplate;
        return pGenerator;
    }

    CTreeModel model;
    CTestRootNode* pRootTemplate = nullptr;
    CTestStickNode* pStickTemplate = nullptr;
    CGenerator* pRootGenerator = nullptr;
    CTestRootNode* pRoot = nullptr;
};
