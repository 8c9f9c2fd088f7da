#pragma once
// A small node kind and a fixture for the generation-mode tests: a generator with a fixed
// generation seed and a parent node whose length, fork, bends, split points and attachment frames
// the test chooses.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeGuid.h"
#include "eye/EyeMath.h"
#include "model/graph/GenerationAlgorithm.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/Placement.h"
#include "model/graph/SplineProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// A straight stem that answers the questions the generation modes ask of a parent and a template.
class CModeTestNode : public CNode
{
  public:
    std::string GetTypeName() const override { return "ModeTest"; }
    std::string GetClassName() const override { return "ModeTest"; }
    EyeGuid GetClassGuid() const override { return GetKindGuid(); }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x6d6f6465u;
        guid.m_aData4[7] = 0x74;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator* pGenerator) override
    {
        CModeTestNode* pNode = new CModeTestNode;
        pNode->SetGenerator(pGenerator);
        return pNode;
    }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CModeTestNode;
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CModeTestNode); }
    const std::vector<std::string>& GetRandomSeedNames() override
    {
        static const std::vector<std::string> s_vNames;
        return s_vNames;
    }
    TPropertyRecords& GetPropertyRecords() override { return m_vRecords; }
    const std::vector<int32_t>& GetPropertyOrder() override { return m_vOrder; }
    TPropertyRecordMap& GetPropertyRecordMap() override { return m_mapRecords; }

    float GetLength() override { return m_fLength; }
    float GetNominalLength(CGenerator*) override { return m_fNominalLength; }
    float GetPlacementMultiplier() override { return m_fPlacementMultiplier; }
    void GetForkInfo(int32_t& rnProngs, float& rfForkPosition) override
    {
        rnProngs = m_nProngs;
        rfForkPosition = m_fForkPosition;
    }
    void GetBendPoints(std::vector<std::pair<float, float>>& vPoints) override { vPoints = m_vBends; }
    void FindBifurcations(float fThreshold, float fSpread, float fHalfSpacing, float fLocality,
                          std::vector<std::pair<float, float>>& vPoints, bool bBeforeBends) override
    {
        ++m_nBifurcationQueries;
        m_afBifurcationArguments[0] = fThreshold;
        m_afBifurcationArguments[1] = fSpread;
        m_afBifurcationArguments[2] = fHalfSpacing;
        m_afBifurcationArguments[3] = fLocality;
        m_bBifurcationBeforeBends = bBeforeBends;
        vPoints = m_vBifurcations;
    }

    // The child frame at position p: the stem runs along world X (the frame's Z axis) and the frame's
    // Y axis turns about it by m_fTwistDegrees x p from world up, so the roll toward up depends on p.
    bool AttachChild(float fPercent, float, int32_t, EyeVec3& rvPosition, EyeMatrix3& rmatStartFrame,
                     EyeMatrix3& rmatAttachFrame, float& rfPathValue, float& rfRadius, void*, uint32_t,
                     CGenerator*, bool) override
    {
        ++m_nAttachQueries;
        if (m_bRefuseAttach)
            return false;
        const float a = (m_fTwistBaseDegrees + m_fTwistDegrees * fPercent) * 3.14159265f / 180.0f;
        const EyeVec3 vZ(1.0f, 0.0f, 0.0f);
        const EyeVec3 vY(0.0f, -std::sin(a), std::cos(a));
        const EyeVec3 vX(0.0f, std::cos(a), std::sin(a));
        rmatStartFrame = EyeMatrix3(vX, vY, vZ);
        rmatAttachFrame = rmatStartFrame;
        rvPosition = EyeVec3(fPercent * m_fLength, 0.0f, 0.0f);
        rfPathValue = fPercent;
        rfRadius = 0.1f;
        return true;
    }

    float m_fLength = 10.0f;
    float m_fNominalLength = 0.0f;
    float m_fPlacementMultiplier = 1.0f;
    int32_t m_nProngs = 1;
    float m_fForkPosition = 1.0f;
    std::vector<std::pair<float, float>> m_vBends;
    std::vector<std::pair<float, float>> m_vBifurcations;
    bool m_bRefuseAttach = false;
    float m_fTwistBaseDegrees = 30.0f;
    float m_fTwistDegrees = 90.0f;
    int m_nAttachQueries = 0;
    int m_nBifurcationQueries = 0;
    float m_afBifurcationArguments[4] = {};
    bool m_bBifurcationBeforeBends = false;

  private:
    TPropertyRecords m_vRecords;
    std::vector<int32_t> m_vOrder;
    TPropertyRecordMap m_mapRecords;
};

// Every field of two records, flags included.
inline void ExpectSamePlacement(const SPlacement& a, const SPlacement& b)
{
    EXPECT_EQ(a.m_fAbsolutePercent, b.m_fAbsolutePercent);
    EXPECT_EQ(a.m_fRelativePercent, b.m_fRelativePercent);
    EXPECT_EQ(a.m_fAnglePercent, b.m_fAnglePercent);
    EXPECT_EQ(a.m_fSizeScalar, b.m_fSizeScalar);
    EXPECT_EQ(a.m_pGenerator, b.m_pGenerator);
    EXPECT_EQ(a.m_pParentNode, b.m_pParentNode);
    EXPECT_EQ(a.m_fSinkAmount, b.m_fSinkAmount);
    EXPECT_EQ(a.m_nReserved, b.m_nReserved);
    EXPECT_EQ(a.m_nVariant, b.m_nVariant);
    EXPECT_EQ(a.m_nFlip, b.m_nFlip);
    EXPECT_EQ(a.m_fBatchValue, b.m_fBatchValue);
    EXPECT_EQ(a.m_nExtensionIndex, b.m_nExtensionIndex);
    EXPECT_EQ(a.m_fPriority, b.m_fPriority);
    EXPECT_EQ(a.m_nIndex, b.m_nIndex);
    EXPECT_EQ(a.m_iSeed, b.m_iSeed);
    EXPECT_EQ(a.m_nAnchor, b.m_nAnchor);
    EXPECT_EQ(a.m_nTriangle, b.m_nTriangle);
    EXPECT_EQ(a.m_fBaryU, b.m_fBaryU);
    EXPECT_EQ(a.m_fBaryV, b.m_fBaryV);
    EXPECT_EQ(a.m_bRejected, b.m_bRejected);
    EXPECT_EQ(a.m_bExtension, b.m_bExtension);
    EXPECT_EQ(a.m_bBatchFlag2, b.m_bBatchFlag2);
    EXPECT_EQ(a.m_bBatchFlag3, b.m_bBatchFlag3);
    EXPECT_EQ(a.m_bFromParent, b.m_bFromParent);
    EXPECT_EQ(a.m_bOnMesh, b.m_bOnMesh);
    EXPECT_EQ(a.m_bSiblingExtension, b.m_bSiblingExtension);
    EXPECT_EQ(a.m_bSpareFlag7, b.m_bSpareFlag7);
}

// The result of one Generate call.
struct SModeRun
{
    bool m_bResult = false;
    std::vector<SPlacement> m_vPlacements;
    float m_fFirst = -100.0f;
    float m_fLast = -100.0f;
};

class CGenerationModeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pTemplate = new CModeTestNode;
        m_pGenerator = new CGenerator(nullptr, m_pTemplate);
        ASSERT_NE(m_pGenerator->m_pGenerationSeedProperty, nullptr);
        m_pGenerator->m_pGenerationSeedProperty->SetInt(4242);
        m_pParent = new CModeTestNode;
    }

    void TearDown() override
    {
        delete m_pParent;
        delete m_pGenerator;
        delete m_pTemplate;
    }

    template <class TMode> TMode* Mode(EGenerationMode eMode)
    {
        TMode* pMode = dynamic_cast<TMode*>(m_pGenerator->GetAlgorithm(eMode));
        EXPECT_NE(pMode, nullptr) << "mode " << eMode << " has no algorithm of the expected class";
        return pMode;
    }

    // One Generate call on the parent with its own length, on an empty list.
    SModeRun Run(CGenerationAlgorithm* pMode, uint32_t nSeed = 7)
    {
        return RunWithLength(pMode, nSeed, m_pParent->m_fLength);
    }

    SModeRun RunWithLength(CGenerationAlgorithm* pMode, uint32_t nSeed, float fLength)
    {
        SModeRun run;
        if (pMode != nullptr)
            run.m_bResult =
                pMode->Generate(nSeed, run.m_vPlacements, fLength, m_pParent, &run.m_fFirst, &run.m_fLast);
        return run;
    }

    // The plain Value and Variance of a curve property.
    static void SetCurve(CSplineProperty* pProperty, float fValue, float fVariance = 0.0f)
    {
        ASSERT_NE(pProperty, nullptr);
        pProperty->SetValue(fValue);
        pProperty->SetVariance(fVariance);
    }

    // A property's profile curve set to a preset ("Max" 1, "Min" 2, "Linear growth" 4 ...).
    static void SetProfilePreset(CSplineProperty* pProperty, int nPreset)
    {
        ASSERT_NE(pProperty, nullptr);
        pProperty->GetProfileSpline().SetPreset(nPreset);
        pProperty->NotifyChanged();
    }

    void SetBoundaries(float fFirst, float fLast)
    {
        SetCurve(m_pGenerator->m_pFirstProperty, fFirst);
        SetCurve(m_pGenerator->m_pLastProperty, fLast);
    }

    // The parent's "Common:Number of children" edit.
    void SetChildCountEdit(int nOffset)
    {
        m_pParent->EnsureCommonEdit(CNode::eEditNumChildren).SetOffsetInt(nOffset);
        ASSERT_EQ(m_pParent->GetCommonEditInt(CNode::eEditNumChildren), nOffset);
    }

    // Pruning keeps nothing: its first parent-level curve is the constant 0.
    void PruneEverything()
    {
        CSplineProperty* pPruning = m_pGenerator->m_pPruningProperty;
        ASSERT_NE(pPruning, nullptr);
        pPruning->m_bUseParentCurves = 1;
        pPruning->EnsureParentCurve();
        pPruning->m_vParentCurves.front().SetPreset(2);
        pPruning->NotifyChanged();
    }

    // The contract every mode keeps (shared by the mode tests): no usable length gives true and no
    // records; records already in the list keep every field; the same seed gives the same records;
    // a pruning that keeps nothing rejects every new record and leaves the earlier ones alone.
    void ExpectSharedContract(CGenerationAlgorithm* pMode)
    {
        ASSERT_NE(pMode, nullptr);
        for (float fLength : {0.0f, -3.0f})
        {
            SModeRun run = RunWithLength(pMode, 7, fLength);
            EXPECT_TRUE(run.m_bResult) << "length " << fLength;
            EXPECT_TRUE(run.m_vPlacements.empty()) << "length " << fLength;
        }
        m_pTemplate->m_fPlacementMultiplier = 0.0f;
        EXPECT_TRUE(Run(pMode).m_vPlacements.empty());
        m_pTemplate->m_fPlacementMultiplier = 1.0f;

        SModeRun first = Run(pMode, 11);
        SModeRun second = Run(pMode, 11);
        ASSERT_FALSE(first.m_vPlacements.empty());
        ASSERT_EQ(first.m_vPlacements.size(), second.m_vPlacements.size());
        for (size_t i = 0; i < first.m_vPlacements.size(); ++i)
            ExpectSamePlacement(first.m_vPlacements[i], second.m_vPlacements[i]);

        // Records made before the call, with unusual values everywhere.
        SPlacement earlier;
        earlier.m_fAbsolutePercent = 0.3f;
        earlier.m_fRelativePercent = 0.4f;
        earlier.m_fAnglePercent = 7.5f;
        earlier.m_fSizeScalar = 3.0f;
        earlier.m_nFlip = 1;
        earlier.m_nIndex = 12;
        earlier.m_bExtension = 1;
        earlier.m_bSpareFlag7 = 1;
        std::vector<SPlacement> vList(2, earlier);
        PruneEverything();
        pMode->Generate(11, vList, m_pParent->m_fLength, m_pParent, nullptr, nullptr);
        ASSERT_EQ(vList.size(), 2 + first.m_vPlacements.size());
        ExpectSamePlacement(vList[0], earlier);
        ExpectSamePlacement(vList[1], earlier);
        for (size_t i = 2; i < vList.size(); ++i)
        {
            EXPECT_TRUE(vList[i].m_bRejected) << "record " << i;
            EXPECT_EQ(vList[i].m_pGenerator, m_pGenerator);
        }
    }

    CModeTestNode* m_pTemplate = nullptr;
    CGenerator* m_pGenerator = nullptr;
    CModeTestNode* m_pParent = nullptr;
};

// Angles that differ by whole turns point the same way.
inline float WrapTurn(float fAngle)
{
    return fAngle - std::floor(fAngle);
}
