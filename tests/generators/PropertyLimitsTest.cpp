// Every numeric row of every generator of the sample models, written as the property bar writes it: at
// the two ends of the range the row lets through, at 0 and at one value between drawn from a fixed seed
// (every entry of a choice list). Each value is computed on its own and then put back. The model
// computes, and every skin holds finite positions and normals, indices below its vertex count and
// finite bounds; the model's bounds stay finite.

#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "eye/EyeProperty.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/ModelWords.h"
#include "support/SampleReadApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PropertyLimits
{
using TestSupport::CSampleReadApp;

// The most a number row's spin box takes: the float range for Real values, the int range for whole
// numbers.
constexpr double c_dRealRowLimit = 3.4028234663852886e38;
constexpr double c_dIntegerRowLimit = 2147483647.0;
// Where a range is open, the value between its ends is drawn within this distance of 0 (a draw over
// the whole float range would only ever give huge values, which the ends already cover).
constexpr double c_dOpenDrawLimit = 1000.0;

// What a row writes: a plain property's value, or a curve property's Value or Variance.
enum class EField
{
    ePlain,
    eCurveValue,
    eCurveVariance,
};

struct SRow
{
    std::string m_strName;
    EField m_eField = EField::ePlain;
};

// The range a row lets through: the property's own range within the spin box's.
struct SRange
{
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    bool m_bInteger = false;
};

SRange RangeOf(EyeProperty* pProperty, EField eField)
{
    SRange s;
    float fMin = 0.0f, fMax = 0.0f;
    int nBounds = 0;
    if (eField == EField::ePlain)
    {
        s.m_bInteger = pProperty->GetType() == EyeProperty::eInteger;
        nBounds = pProperty->GetClamp(fMin, fMax);
    }
    else
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        s.m_bInteger = pCurve->m_bIntegerValued;
        fMin = eField == EField::eCurveValue ? pCurve->m_fValueMin : pCurve->m_fVarianceMin;
        fMax = eField == EField::eCurveValue ? pCurve->m_fValueMax : pCurve->m_fVarianceMax;
        nBounds = 3;
    }
    const double dLimit = s.m_bInteger ? c_dIntegerRowLimit : c_dRealRowLimit;
    s.m_dMin = (nBounds & 1) != 0 ? std::max<double>(fMin, -dLimit) : -dLimit;
    s.m_dMax = (nBounds & 2) != 0 ? std::min<double>(fMax, dLimit) : dLimit;
    return s;
}

// The values a row is tried with: each choice's value for a choice list; else the two ends, 0 (when
// the range holds it) and one drawn between (rounded as the spin box shows it).
std::vector<double> ValuesOf(EyeProperty* pProperty, EField eField, std::mt19937& rRandom)
{
    std::vector<double> vValues;
    if (eField == EField::ePlain && pProperty->HasChoices())
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vChoiceValues;
        pProperty->GetChoices(vNames, vChoiceValues);
        for (size_t n = 0; n < vNames.size(); ++n)
            vValues.push_back(n < vChoiceValues.size() ? vChoiceValues[n] : static_cast<double>(n));
        return vValues;
    }
    const SRange s = RangeOf(pProperty, eField);
    vValues = {s.m_dMin, s.m_dMax};
    if (s.m_dMin < 0.0 && 0.0 < s.m_dMax)
        vValues.push_back(0.0);
    const double dLow = std::max(s.m_dMin, std::min(s.m_dMax, -c_dOpenDrawLimit));
    const double dHigh = std::min(s.m_dMax, std::max(s.m_dMin, c_dOpenDrawLimit));
    const double dDrawn = std::uniform_real_distribution<double>(dLow, dHigh)(rRandom);
    vValues.push_back(s.m_bInteger ? std::trunc(dDrawn) : std::round(dDrawn * 1000.0) / 1000.0);
    return vValues;
}

// Writes the value as the row of the property bar does.
void WriteAsRow(EyeProperty* pProperty, EField eField, double dValue)
{
    if (eField == EField::ePlain)
        CGxiNumber::StoreValue(pProperty, dValue);
    else
        CGxiSpline::StoreValue(static_cast<CSplineProperty*>(pProperty), static_cast<float>(dValue),
                               eField == EField::eCurveVariance);
}

// A row's saved value, to be put back bit for bit: the whole property value, or the curve's Value or
// Variance.
struct SSavedRow
{
    EyePropertyValue m_uValue;
    float m_fField = 0.0f;
};

SSavedRow SaveRow(EyeProperty* pProperty, EField eField)
{
    SSavedRow s;
    s.m_uValue = pProperty->GetValue();
    if (eField != EField::ePlain)
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        s.m_fField = eField == EField::eCurveValue ? pCurve->m_fValue : pCurve->m_fVariance;
    }
    return s;
}

void PutBack(EyeProperty* pProperty, EField eField, const SSavedRow& rSaved)
{
    if (eField == EField::ePlain)
    {
        pProperty->SetValue(rSaved.m_uValue);
        pProperty->GetReal();
    }
    else
        WriteAsRow(pProperty, eField, rSaved.m_fField);
}

// The numeric rows the property bar shows for the generator and lets the user edit.
std::vector<SRow> EditableRows(CGenerator& rGenerator)
{
    std::vector<SRow> vRows;
    for (size_t n = 0; n < rGenerator.GetPropertyCount(); ++n)
    {
        EyeProperty* pProperty = rGenerator.GetProperty(n);
        if (pProperty == nullptr || !pProperty->m_bEditable || pProperty->IsMultiProperty() ||
            pProperty->GetLabel().find("Reserved:") != std::string::npos ||
            !rGenerator.IsPropertyVisible(pProperty))
            continue;
        if (pProperty->IsSplineProperty())
        {
            const auto* pCurve = static_cast<const CSplineProperty*>(pProperty);
            if (pCurve->m_bUseValue)
                vRows.push_back({pProperty->GetName(), EField::eCurveValue});
            if (pCurve->m_bUseVariance)
                vRows.push_back({pProperty->GetName(), EField::eCurveVariance});
        }
        else if (pProperty->GetType() == EyeProperty::eInteger || pProperty->GetType() == EyeProperty::eReal)
            vRows.push_back({pProperty->GetName(), EField::ePlain});
    }
    return vRows;
}

bool Finite(const EyeVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The first fault of one skin, empty when there is none.
std::string SkinFault(const CSkin& rSkin)
{
    std::ostringstream cOut;
    if ((rSkin.m_uiNumVertices > 0 && rSkin.m_pVertices == nullptr) ||
        (rSkin.m_uiNumIndices > 0 && rSkin.m_pIndices == nullptr) ||
        (rSkin.m_uiNumQuadIndices > 0 && rSkin.m_pQuadIndices == nullptr))
        return "a count without its array";
    if (rSkin.m_uiNumVertices > rSkin.m_uiVertexCapacity || rSkin.m_uiNumIndices > rSkin.m_uiIndexCapacity)
        return "a count beyond its capacity";
    for (uint32_t v = 0; v < rSkin.m_uiNumVertices; ++v)
    {
        const SSkinVertex& rVertex = rSkin.m_pVertices[v];
        if (!Finite(rVertex.m_vPosition) || !Finite(rVertex.m_vNormal))
        {
            cOut << "vertex " << v << " of " << rSkin.m_uiNumVertices << " at (" << rVertex.m_vPosition.x
                 << ", " << rVertex.m_vPosition.y << ", " << rVertex.m_vPosition.z << ") normal ("
                 << rVertex.m_vNormal.x << ", " << rVertex.m_vNormal.y << ", " << rVertex.m_vNormal.z << ")";
            return cOut.str();
        }
    }
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        if (rSkin.m_pIndices[i] >= rSkin.m_uiNumVertices)
        {
            cOut << "index " << i << " is " << rSkin.m_pIndices[i] << " of " << rSkin.m_uiNumVertices
                 << " vertices";
            return cOut.str();
        }
    for (uint32_t i = 0; i < rSkin.m_uiNumQuadIndices; ++i)
        if (rSkin.m_pQuadIndices[i] >= rSkin.m_uiNumVertices)
        {
            cOut << "quad index " << i << " is " << rSkin.m_pQuadIndices[i] << " of " << rSkin.m_uiNumVertices
                 << " vertices";
            return cOut.str();
        }
    if (rSkin.m_uiNumVertices > 0 && rSkin.m_cBounds.IsValid() &&
        !(Finite(rSkin.m_cBounds.vMin) && Finite(rSkin.m_cBounds.vMax)))
        return "bounds that are not finite";
    return {};
}

// Whether the compute kept the node: nodes it left out (rejected, deleted, hidden, or still to compute)
// are not drawn or exported.
bool IsKept(const CNode* pNode)
{
    return !(pNode->m_bRejected || pNode->m_bDeleted || !pNode->m_bShown || pNode->m_bNeedsCompute);
}

// The first fault of the computed model, named by generator, node, level and skin; empty when there is
// none. Nodes the compute left out are not asked. A node's bounds take in the bounds of every node below
// it: they are asked of the kept nodes with no kept node above them, which covers every kept node once.
std::string ModelFault(CTreeModel& rModel)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        const std::vector<CNode*>& vNodes = pGenerator->GetNodes();
        for (size_t n = 0; n < vNodes.size(); ++n)
        {
            CNode* pNode = vNodes[n];
            if (!IsKept(pNode))
                continue;
            for (int32_t nLod = 0; nLod < 8; ++nLod)
                for (int32_t nSkin = 0; nSkin < 8; ++nSkin)
                    if (const CSkin* pSkin = pNode->GetSkin(nLod, nSkin))
                        if (std::string strFault = SkinFault(*pSkin); !strFault.empty())
                            return pGenerator->GetName() + " node " + std::to_string(n) + " level " +
                                   std::to_string(nLod) + " skin " + std::to_string(nSkin) + ": " + strFault;
            bool bKeptAbove = false;
            for (const CNode* pAbove = pNode->GetParentNode(); pAbove != nullptr && !bKeptAbove;
                 pAbove = pAbove->GetParentNode())
                bKeptAbove = IsKept(pAbove);
            if (bKeptAbove)
                continue;
            EyeBounds cBox;
            pNode->ExtendBounds(cBox);
            if (cBox.IsValid() && !(Finite(cBox.vMin) && Finite(cBox.vMax)))
                return pGenerator->GetName() + " node " + std::to_string(n) + ": bounds that are not finite";
        }
    }
    const EyeBounds& rBounds = rModel.GetPassBounds();
    if (rBounds.IsValid() && !(Finite(rBounds.vMin) && Finite(rBounds.vMax)))
        return "the model's bounds are not finite";
    return {};
}

std::string FieldName(EField eField)
{
    return eField == EField::eCurveValue ? " (value)" : eField == EField::eCurveVariance ? " (variance)" : "";
}

// The skin's vertex count, the positions, normals and texture coordinates of its vertices, and its
// indices.
void AppendSkinWords(std::vector<uint32_t>& rWords, const CSkin& rSkin)
{
    rWords.push_back(rSkin.m_uiNumVertices);
    for (uint32_t v = 0; v < rSkin.m_uiNumVertices; ++v)
    {
        const SSkinVertex& rVertex = rSkin.m_pVertices[v];
        const EyeVec3 avFrame[] = {rVertex.m_vPosition, rVertex.m_vNormal};
        TestSupport::AppendWords(rWords, avFrame, std::size(avFrame));
        TestSupport::AppendWords(rWords, &rVertex.m_vTexCoords, 1);
    }
    TestSupport::AppendWords(rWords, rSkin.m_pIndices, rSkin.m_uiNumIndices);
}

// The geometry of every skin of the model (positions, normals, texture coordinates and indices, level 0),
// generator by generator.
std::vector<std::vector<uint32_t>> SkinWords(CTreeModel& rModel)
{
    std::vector<std::vector<uint32_t>> vWords;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<uint32_t>& rWords = vWords.emplace_back();
        for (CNode* pNode : pGenerator->GetNodes())
            for (int32_t nSkin = 0; nSkin < 8; ++nSkin)
                if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                    AppendSkinWords(rWords, *pSkin);
    }
    return vWords;
}

// What one generator computed, node by node: each node's seed, rejected, shown and placed states, for a
// placed node its start, start frame, length and start percent, and the positions, normals, texture
// coordinates and indices of its level-0 skins. The nodes are taken as a set, in no order: a generator
// lists its nodes in the order they were made, and a node made again after an edit is listed last. A
// node without a valid position produces nothing and keeps what it last computed until it is placed
// again, so only its states are taken.
using TNodeWords = std::vector<std::vector<uint32_t>>;

TNodeWords GeneratorWords(CGenerator& rGenerator)
{
    TNodeWords vNodes;
    for (CNode* pNode : rGenerator.GetNodes())
    {
        std::vector<uint32_t>& rWords = vNodes.emplace_back();
        const uint32_t auFlags[] = {pNode->m_uiSeedId, pNode->m_bRejected ? 1u : 0u,
                                    pNode->m_bShown ? 1u : 0u, pNode->m_bValidPosition ? 1u : 0u};
        TestSupport::AppendWords(rWords, auFlags, std::size(auFlags));
        if (!pNode->m_bValidPosition)
            continue;
        TestSupport::AppendWords(rWords, &pNode->m_vecStart, 1);
        TestSupport::AppendWords(rWords, &pNode->m_matStartFrame, 1);
        const float afValues[] = {pNode->GetLength(), pNode->m_fRelativeStartPercent};
        TestSupport::AppendWords(rWords, afValues, std::size(afValues));
        for (int32_t nSkin = 0; nSkin < 8; ++nSkin)
            if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
            {
                rWords.push_back(static_cast<uint32_t>(nSkin));
                AppendSkinWords(rWords, *pSkin);
            }
    }
    std::sort(vNodes.begin(), vNodes.end());
    return vNodes;
}

// Every generator's name and words, in the model's generator order (two generators may share a name).
using TTreeWords = std::vector<std::pair<std::string, TNodeWords>>;

TTreeWords TreeWords(CTreeModel& rModel)
{
    TTreeWords vWords;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        vWords.emplace_back(pGenerator->GetName(), GeneratorWords(*pGenerator));
    return vWords;
}

// The saved words of the generator, found by its place in the model.
const TNodeWords& SavedWords(CTreeModel& rModel, const TTreeWords& rSaved, CGenerator* pGenerator)
{
    const auto it = std::find(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(), pGenerator);
    return rSaved.at(static_cast<size_t>(it - rModel.m_vGenerators.begin())).second;
}

// The generators whose words differ from the saved ones (with their node counts), empty when none does.
std::string ChangedGenerators(const TTreeWords& rSaved, const TTreeWords& rNow)
{
    if (rSaved.size() != rNow.size())
        return " " + std::to_string(rNow.size()) + " generators of " + std::to_string(rSaved.size());
    std::string strChanged;
    for (size_t n = 0; n < rNow.size(); ++n)
        if (rNow[n] != rSaved[n])
            strChanged += " " + rNow[n].first + " (" + std::to_string(rNow[n].second.size()) + " nodes of " +
                          std::to_string(rSaved[n].second.size()) + ")";
    return strChanged;
}

CGenerator* FindGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

struct SSampleCase
{
    const char* m_szSample;
};

void PrintTo(const SSampleCase& rCase, std::ostream* pOut)
{
    *pOut << rCase.m_szSample;
}

class PropertyLimitsTest : public ::testing::TestWithParam<SSampleCase>
{
};

TEST_P(PropertyLimitsTest, EveryNumericRowAtItsEndsComputesFiniteGeometry)
{
    CSampleReadApp cApp;
    CTreeDocument cDocument;
    cApp.OpenAndComputeSample(cDocument, GetParam().m_szSample);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    ASSERT_EQ(ModelFault(rModel), "");
    const TTreeWords vSaved = TreeWords(rModel);

    std::mt19937 cRandom(95);
    size_t nCases = 0;
    size_t nRows = 0;
    // Generators and rows by name: a structural row may rebuild a generator's properties.
    std::vector<std::string> vGenerators;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        vGenerators.push_back(pGenerator->GetName());
    for (const std::string& strGenerator : vGenerators)
    {
        CGenerator* pGenerator = FindGenerator(rModel, strGenerator);
        ASSERT_NE(pGenerator, nullptr) << strGenerator;
        const std::vector<SRow> vRows = EditableRows(*pGenerator);
        nRows += vRows.size();
        for (const SRow& rRow : vRows)
        {
            auto FindRow = [&]() -> EyeProperty*
            {
                CGenerator* pOwner = FindGenerator(rModel, strGenerator);
                return pOwner != nullptr ? pOwner->FindProperty(rRow.m_strName) : nullptr;
            };
            EyeProperty* pProperty = FindRow();
            ASSERT_NE(pProperty, nullptr) << strGenerator << " " << rRow.m_strName;
            const SSavedRow sSaved = SaveRow(pProperty, rRow.m_eField);
            for (double dValue : ValuesOf(pProperty, rRow.m_eField, cRandom))
            {
                SCOPED_TRACE(std::string(GetParam().m_szSample) + " " + strGenerator + " " + rRow.m_strName +
                             FieldName(rRow.m_eField) + " = " + std::to_string(dValue));
                ++nCases;
                pProperty = FindRow();
                ASSERT_NE(pProperty, nullptr);
                WriteAsRow(pProperty, rRow.m_eField, dValue);
                EXPECT_TRUE(rModel.ComputeModel());
                EXPECT_EQ(ModelFault(rModel), "");
            }
            // Back to the saved value, bit for bit: the generator computes what it computed before.
            pProperty = FindRow();
            ASSERT_NE(pProperty, nullptr);
            PutBack(pProperty, rRow.m_eField, sSaved);
            EXPECT_TRUE(rModel.ComputeModel());
            CGenerator* pOwner = FindGenerator(rModel, strGenerator);
            ASSERT_NE(pOwner, nullptr);
            EXPECT_TRUE(GeneratorWords(*pOwner) == SavedWords(rModel, vSaved, pOwner))
                << GetParam().m_szSample << " " << strGenerator << " " << rRow.m_strName
                << FieldName(rRow.m_eField)
                << " put back: other nodes, placements or skins than the saved ones";
        }
    }
    EXPECT_TRUE(rModel.ComputeModel());
    EXPECT_EQ(ModelFault(rModel), "");
    EXPECT_EQ(ChangedGenerators(vSaved, TreeWords(rModel)), "");
    // Every sample has a few hundred numeric rows; far fewer cases would mean the rows were not found.
    EXPECT_GT(nCases, 1000u);
    std::printf("[ cases    ] %s: %zu values of %zu rows of %zu generators\n", GetParam().m_szSample, nCases,
                nRows, vGenerators.size());
}

const SSampleCase c_aSamples[] = {
    {"Sapling.gxm"}, {"Cactus.gxm"}, {"Palm.gxm"}, {"Conifer.gxm"}, {"Broadleaf.gxm"},
};

INSTANTIATE_TEST_SUITE_P(Samples, PropertyLimitsTest, ::testing::ValuesIn(c_aSamples),
                         [](const ::testing::TestParamInfo<SSampleCase>& rInfo)
                         {
                             const std::string strName = rInfo.param.m_szSample;
                             return strName.substr(0, strName.find('.'));
                         });

// Rows whose ends once gave geometry that was not finite, or a tree that did not come back with the
// saved value: the row at the value computes finite geometry, and the saved value written back gives
// the sample's saved skins again, bit for bit.
struct SLimitCase
{
    const char* m_szSample;
    const char* m_szGenerator;
    const char* m_szRow;
    EField m_eField;
    double m_dValue;
};

const SLimitCase c_aLimitCases[] = {
    // The largest float a curve row lets through overflowed the spine, skin and leaf computations.
    {"Sapling.gxm", "Stem", "Spine:Shape:Twist", EField::eCurveValue, c_dRealRowLimit},
    {"Sapling.gxm", "Stem", "Displacement:Amount", EField::eCurveValue, -c_dRealRowLimit},
    {"Sapling.gxm", "Stem", "Spine:Orientation:Start roll", EField::eCurveVariance, c_dRealRowLimit},
    {"Sapling.gxm", "Leaves", "Deformation:Fold", EField::eCurveValue, -c_dRealRowLimit},
    {"Sapling.gxm", "Leaves", "Generation:Size scalar", EField::eCurveValue, c_dRealRowLimit},
    {"Cactus.gxm", "Stem", "Generation:Sink", EField::eCurveValue, c_dRealRowLimit},
    {"Broadleaf.gxm", "Twigs", "Skin:Light seam reduction", EField::eCurveVariance, c_dRealRowLimit},
    {"Broadleaf.gxm", "Leaves", "Leaves:Size", EField::eCurveVariance, -c_dRealRowLimit},
    {"Broadleaf.gxm", "Leaves", "Deformation:Vertex:Amount", EField::eCurveValue, c_dRealRowLimit},
    // A season start far off took the leaf away, and the geometry rebuild of the saved value kept it
    // away.
    {"Sapling.gxm", "Leaves", "Season:Start offset", EField::eCurveVariance, -c_dRealRowLimit},
};

TEST(PropertyLimits, RowsAtTheirEndsGiveFiniteGeometryAndTheSavedValueGivesTheSavedTree)
{
    for (const SLimitCase& c : c_aLimitCases)
    {
        SCOPED_TRACE(std::string(c.m_szSample) + " " + c.m_szGenerator + " " + c.m_szRow +
                     FieldName(c.m_eField) + " = " + std::to_string(c.m_dValue));
        CSampleReadApp cApp;
        CTreeDocument cDocument;
        cApp.OpenAndComputeSample(cDocument, c.m_szSample);
        CTreeModel& rModel = cDocument.m_cTreeModel;
        const std::vector<std::vector<uint32_t>> vSaved = SkinWords(rModel);
        CGenerator* pGenerator = FindGenerator(rModel, c.m_szGenerator);
        ASSERT_NE(pGenerator, nullptr);
        auto* pCurve = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(c.m_szRow));
        ASSERT_NE(pCurve, nullptr);
        const float fSaved = c.m_eField == EField::eCurveValue ? pCurve->m_fValue : pCurve->m_fVariance;
        ASSERT_NE(static_cast<double>(fSaved), c.m_dValue);

        WriteAsRow(pCurve, c.m_eField, c.m_dValue);
        EXPECT_TRUE(rModel.ComputeModel());
        EXPECT_EQ(ModelFault(rModel), "");
        EXPECT_TRUE(SkinWords(rModel) != vSaved) << "the value changes nothing";

        WriteAsRow(pCurve, c.m_eField, fSaved);
        EXPECT_TRUE(rModel.ComputeModel());
        EXPECT_TRUE(SkinWords(rModel) == vSaved);
    }
}

// Rows written and put back in one model: with every row at its saved value again, every generator
// computes the nodes, placements and skins of the sample as opened.
struct SRowWrite
{
    const char* m_szGenerator;
    const char* m_szRow;
    EField m_eField;
    double m_dValue;
};

struct SPutBackCase
{
    const char* m_szSample;
    std::vector<SRowWrite> m_vWrites;
};

const SPutBackCase c_aPutBackCases[] = {
    // An extension welds its first ring into its parent's end ring (the reversed one, choice 7, into
    // the start ring); with the extension gone the parent kept the welded normals.
    {"Cactus.gxm", {{"Arms", "Generation:Shared:Extend parent", EField::ePlain, 1.0}}},
    {"Palm.gxm", {{"Stalks", "Generation:Shared:Extend parent", EField::ePlain, 7.0}}},
    {"Conifer.gxm", {{"Whorls", "Generation:Shared:Extend parent", EField::ePlain, 7.0}}},
    // Extensions placed again (another choice) welded again into the ring they had welded before.
    {"Cactus.gxm",
     {{"Arms", "Generation:Shared:Extend parent", EField::ePlain, 1.0},
      {"Arms", "Generation:Shared:Extend parent", EField::ePlain, 2.0}}},
    // A generator stopped for its memory budget lost its nodes; the saved value did not make them again.
    {"Palm.gxm", {{"Fronds", "Shape:Scale:Width", EField::eCurveValue, c_dRealRowLimit}}},
    // A fin whose vertices could not be built was taken away, and the geometry rebuild of the saved
    // value kept it away.
    {"Cactus.gxm", {{"Spines", "Season:Curl", EField::eCurveVariance, c_dRealRowLimit}}},
    // A wide ground disk places twigs that the saved one leaves unplaced, and their leaves compute.
    {"Broadleaf.gxm", {{"Tree", "Shape:Radius", EField::ePlain, 306.375}}},
    // A long trunk, or thick arms, make some children again: the generator lists them in another order.
    {"Broadleaf.gxm", {{"Trunk", "Spine:Length:Absolute", EField::eCurveValue, 590.594}}},
    {"Cactus.gxm", {{"Arms", "Skin:Radius:Absolute", EField::eCurveVariance, 468.488}}},
};

// The window computes in time slices: a pass begins with generators whose nodes only place their
// children again, which takes a shorter way than a compute in one go.
class CTimeSlicedReadApp : public CSampleReadApp
{
  public:
    bool UseBackgroundComputing() override { return m_bTimeSliced; }
    bool m_bTimeSliced = false;
};

// Computes the model to its end, slice by slice when the app computes in time slices.
void ComputeToTheEnd(CTreeModel& rModel)
{
    EXPECT_TRUE(rModel.ComputeModel());
    for (int n = 0; n < 100000 && rModel.m_bDeferredCompute; ++n)
    {
        bool bChanged = false;
        rModel.ComputeProgressive(bChanged);
    }
    EXPECT_FALSE(rModel.m_bDeferredCompute) << "the pass did not end";
}

TEST(PropertyLimits, RowsPutBackGiveTheSavedTree)
{
    for (const bool bTimeSliced : {false, true})
        for (const SPutBackCase& c : c_aPutBackCases)
        {
            std::string strCase = std::string(bTimeSliced ? "time-sliced " : "") + c.m_szSample;
            for (const SRowWrite& w : c.m_vWrites)
                strCase += std::string(" ") + w.m_szGenerator + " " + w.m_szRow + FieldName(w.m_eField) +
                           " = " + std::to_string(w.m_dValue);
            SCOPED_TRACE(strCase);
            CTimeSlicedReadApp cApp;
            CTreeDocument cDocument;
            cApp.OpenAndComputeSample(cDocument, c.m_szSample);
            CTreeModel& rModel = cDocument.m_cTreeModel;
            const TTreeWords vSaved = TreeWords(rModel);
            cApp.m_bTimeSliced = bTimeSliced;

            struct SWritten
            {
                const SRowWrite* m_pWrite;
                SSavedRow m_sSaved;
            };
            std::vector<SWritten> vWritten;
            for (const SRowWrite& w : c.m_vWrites)
            {
                CGenerator* pGenerator = FindGenerator(rModel, w.m_szGenerator);
                ASSERT_NE(pGenerator, nullptr);
                EyeProperty* pProperty = pGenerator->FindProperty(w.m_szRow);
                ASSERT_NE(pProperty, nullptr);
                const bool bFirst = std::none_of(vWritten.begin(), vWritten.end(),
                                                 [&](const SWritten& r)
                                                 { return std::string(r.m_pWrite->m_szRow) == w.m_szRow; });
                if (bFirst)
                    vWritten.push_back({&w, SaveRow(pProperty, w.m_eField)});
                WriteAsRow(pProperty, w.m_eField, w.m_dValue);
                ComputeToTheEnd(rModel);
            }
            EXPECT_NE(ChangedGenerators(vSaved, TreeWords(rModel)), "") << "the values change nothing";

            for (auto it = vWritten.rbegin(); it != vWritten.rend(); ++it)
                PutBack(
                    FindGenerator(rModel, it->m_pWrite->m_szGenerator)->FindProperty(it->m_pWrite->m_szRow),
                    it->m_pWrite->m_eField, it->m_sSaved);
            ComputeToTheEnd(rModel);
            EXPECT_EQ(ChangedGenerators(vSaved, TreeWords(rModel)), "");
        }
}
} // namespace PropertyLimits
