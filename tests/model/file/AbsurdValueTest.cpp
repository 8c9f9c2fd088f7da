// Finite numbers far beyond anything the program writes, read from a model file: paint-layer values
// and position edits of a node are brought into their range, so the node keeps its geometry; vertex
// edits and skin records holding a number that is not finite are dropped with the damaged-record message.

#include "tests/model/file/HostileModelFixture.h"

#include "model/geometry/Skin.h"
#include "model/graph/FreehandData.h"
#include "model/graph/NodeHandData.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// The bytes of nCount copies of one float, as base64 text.
std::string RepeatedFloat(float f, int nCount)
{
    QByteArray cBytes;
    for (int i = 0; i < nCount; ++i)
        cBytes.append(reinterpret_cast<const char*>(&f), sizeof f);
    return cBytes.toBase64().toStdString();
}

class AbsurdValueTest : public CHostileModelTest
{
  protected:
    struct SExport
    {
        int m_nVertices = -1;
        int m_nTexCoords = 0;
        bool m_bFinite = true;
        float m_fLargest = 0.0f;
    };

    // Exports the file with the command line and reads the OBJ back: vertex and texture-coordinate
    // counts, whether every number is finite and the largest coordinate magnitude.
    SExport Export(const std::string& strModel)
    {
        const std::string strObj = Path("absurd.obj");
        QFile::remove(QString::fromStdString(strObj));
        SBoundedRunLimits sLimits;
        sLimits.m_uiAddressSpaceBytes = std::size_t(8) << 30;
        sLimits.m_dTimeoutSeconds = 240.0; // a hang guard: about 15 s here on a quiet machine
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   m_cFolder.path().toStdString(), sLimits);
        m_strLastRunOutput = sRun.m_strOutput;
        m_nLastExitCode = sRun.m_nExitCode;
        SExport sExport;
        QFile cFile(QString::fromStdString(strObj));
        if (!cFile.open(QIODevice::ReadOnly))
            return sExport;
        sExport.m_nVertices = 0;
        while (!cFile.atEnd())
        {
            const QByteArray cLine = cFile.readLine();
            const bool bVertex = cLine.startsWith("v ");
            const bool bTexCoord = cLine.startsWith("vt ");
            if (!bVertex && !bTexCoord)
                continue;
            ++(bVertex ? sExport.m_nVertices : sExport.m_nTexCoords);
            const QList<QByteArray> vFields = cLine.simplified().split(' ');
            for (int i = 1; i < vFields.size(); ++i)
            {
                bool bOk = false;
                const float f = vFields[i].toFloat(&bOk);
                if (!bOk || !std::isfinite(f))
                    sExport.m_bFinite = false;
                else if (bVertex)
                    sExport.m_fLargest = std::max(sExport.m_fLargest, std::fabs(f));
            }
        }
        return sExport;
    }

    // The first branch node record's "Extra" element with one common edit of that index and offset.
    static bool AddCommonEdit(pugi::xml_document& rXml, const char* szIndex, float fOffset)
    {
        const std::vector<pugi::xml_node> vTrunk = NodeRecords(rXml, "Branch");
        if (vTrunk.empty())
            return false;
        pugi::xml_node cExtra = vTrunk.front().child("Extra");
        cExtra.prepend_child("Indices").append_child(szIndex).append_attribute("index") = 0;
        cExtra.prepend_child("Edits").append_child("Edit").append_attribute("offset") =
            std::bit_cast<int32_t>(fOffset);
        return true;
    }

    // A paint layer of 2 x 2 cells, each holding fValue, on the first branch node record.
    static bool AddPaintLayer(pugi::xml_document& rXml, const char* szLayer, float fValue)
    {
        const std::vector<pugi::xml_node> vTrunk = NodeRecords(rXml, "Branch");
        if (vTrunk.empty())
            return false;
        pugi::xml_node cLayer = vTrunk.front().child("Extra").append_child("FreeHand").append_child(szLayer);
        cLayer.append_child("m_nWidth").text().set(2);
        cLayer.append_child("m_nHeight").text().set(2);
        cLayer.append_child("m_pData").text().set(RepeatedFloat(fValue, 4).c_str());
        return true;
    }
};

// A painted value beyond what the brush can paint, read from a file, is clamped to the most a painted
// cell holds: the trunk exports as with that value (before, a displacement of 1e20 took the trunk away).
TEST_F(AbsurdValueTest, PaintValuesBeyondTheBrushRangeAreClampedAndTheTrunkStays)
{
    BuildKindsModel();
    const struct
    {
        const char* m_szLayer;
        float m_fValue;
    } asCases[] = {
        {"PaintDisplacement", 3.4e38f}, {"PaintDisplacement", 1.0e20f}, {"PaintDisplacement", -3.4e38f},
        {"PaintVertices", 3.4e38f},     {"PaintRed", 1.0e20f},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szLayer) + " " + std::to_string(sCase.m_fValue));
        const float fBound = std::copysign(c_fMostPaintValue, sCase.m_fValue);
        pugi::xml_document cBound, cAbsurd;
        SaveAsXml(cBound);
        SaveAsXml(cAbsurd);
        ASSERT_TRUE(AddPaintLayer(cBound, sCase.m_szLayer, fBound));
        ASSERT_TRUE(AddPaintLayer(cAbsurd, sCase.m_szLayer, sCase.m_fValue));
        const SExport sExpected = Export(WriteModel(cBound, "bound.gxm"));
        ASSERT_GT(sExpected.m_nVertices, 0) << m_strLastRunOutput;
        const std::string strAbsurd = WriteModel(cAbsurd, "absurd.gxm");
        const SExport sRead = Export(strAbsurd);
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_EQ(sRead.m_nVertices, sExpected.m_nVertices) << m_strLastRunOutput;
        EXPECT_TRUE(sRead.m_bFinite);
        EXPECT_FLOAT_EQ(sRead.m_fLargest, sExpected.m_fLargest);

        // The layer read holds the clamped values.
        bool bOpened = false;
        CTreeDocument* pDocument = OpenCopy(strAbsurd, bOpened);
        ASSERT_TRUE(bOpened) << m_strOpenOutput;
        CGenerator* pTrunk = FindGeneratorByName(*pDocument, "Trunk");
        ASSERT_TRUE(pTrunk != nullptr && !pTrunk->GetNodes().empty());
        const SFreeHandData* pFreeHand = pTrunk->GetNodes().front()->m_pFreeHand;
        ASSERT_NE(pFreeHand, nullptr);
        for (const SPaintLayer& rLayer : pFreeHand->m_aPaintLayers)
            for (float f : rLayer.m_vData)
                EXPECT_EQ(f, fBound);
        m_pApp->m_pDocument = m_pDocument.get();
    }
}

// A node's move, sink or anchor offset far beyond float geometry's reach stops at the most a common edit
// holds, whether read from a file or typed: the trunk exports as with that offset (before, 3.4e38 took
// the trunk away and 1e20 put it there).
TEST_F(AbsurdValueTest, CommonEditsBeyondTheirReachStopThereAndTheTrunkStays)
{
    BuildKindsModel();
    pugi::xml_document cBase;
    SaveAsXml(cBase);
    const SExport sBase = Export(WriteModel(cBase, "base.gxm"));
    ASSERT_GT(sBase.m_nVertices, 0) << m_strLastRunOutput;
    const struct
    {
        const char* m_szIndex;
        float m_fValue;
    } asCases[] = {
        {"x", 3.4e38f}, {"x", -1.0e20f}, {"sink", 3.4e38f}, {"sink", 1.0e20f}, {"anchor_x", 3.4e38f},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szIndex) + " " + std::to_string(sCase.m_fValue));
        pugi::xml_document cBound, cAbsurd;
        SaveAsXml(cBound);
        SaveAsXml(cAbsurd);
        ASSERT_TRUE(
            AddCommonEdit(cBound, sCase.m_szIndex, std::copysign(c_fMostCommonEditOffset, sCase.m_fValue)));
        ASSERT_TRUE(AddCommonEdit(cAbsurd, sCase.m_szIndex, sCase.m_fValue));
        const SExport sExpected = Export(WriteModel(cBound, "bound.gxm"));
        const SExport sRead = Export(WriteModel(cAbsurd, "absurd.gxm"));
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_EQ(sRead.m_nVertices, sBase.m_nVertices) << m_strLastRunOutput;
        EXPECT_EQ(sExpected.m_nVertices, sBase.m_nVertices);
        EXPECT_TRUE(sRead.m_bFinite);
        EXPECT_FLOAT_EQ(sRead.m_fLargest, sExpected.m_fLargest);
    }

    // Typed into the node's row, the same number stops there too.
    CGenerator* pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
    ASSERT_TRUE(pTrunk != nullptr && !pTrunk->GetNodes().empty());
    CNode* pNode = pTrunk->GetNodes().front();
    for (int32_t nEdit : {CNode::eEditX, CNode::eEditSink, CNode::eEditAnchorX})
    {
        EyeProperty* pRow = pNode->GetCommonProperty(nEdit);
        ASSERT_NE(pRow, nullptr);
        pRow->SetReal(3.4e38);
        pNode->EyePropertyContainer::Update();
        EXPECT_EQ(pNode->GetCommonEditFloat(nEdit), c_fMostCommonEditOffset) << nEdit;
    }
}

// A vertex-edit list holding a number that is not finite is dropped with the damaged-record message;
// the trunk exports without it. A finite move on the same record shows that the edits are applied.
TEST_F(AbsurdValueTest, VertexEditsHoldingANumberThatIsNotFiniteAreDropped)
{
    BuildKindsModel();
    CGenerator* pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
    ASSERT_TRUE(pTrunk != nullptr && !pTrunk->GetNodes().empty());
    const CSkin* pSkin = pTrunk->GetNodes().front()->GetSkin(0, 0);
    ASSERT_TRUE(pSkin != nullptr && pSkin->m_uiNumVertices > 0);
    const int n = static_cast<int>(pSkin->m_uiNumVertices);
    const int nComputed = static_cast<int>(pSkin->m_uiComputedVertexCount);
    const struct
    {
        const char* m_szKey;
        float m_fNumber;
    } asCases[] = {{"VertexMoves", 1000.0f}, {"VertexMoves", NAN}, {"VertexRotates", INFINITY}};
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szKey) + " " + std::to_string(sCase.m_fNumber));
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        const std::vector<pugi::xml_node> vTrunk = NodeRecords(cXml, "Branch");
        ASSERT_FALSE(vTrunk.empty());
        pugi::xml_node cEdits =
            vTrunk.front().child("Extra").append_child("FreeHand").append_child("VertexEdits");
        cEdits.append_child("NumSkins").text().set(1);
        cEdits.append_child("NumLods").text().set(1);
        pugi::xml_node cEditor = cEdits.append_child("Editors").append_child("Editor");
        cEditor.append_child("Skin").text().set(0);
        cEditor.append_child("Lod").text().set(0);
        // Vertex 0 moves along z by the number, or its rotation holds it; every other entry is neutral.
        std::vector<float> vMoves(static_cast<size_t>(3 * n), 0.0f);
        std::vector<float> vRotations;
        for (int i = 0; i < n; ++i)
            vRotations.insert(vRotations.end(), {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
        (std::string(sCase.m_szKey) == "VertexMoves" ? vMoves[2] : vRotations[0]) = sCase.m_fNumber;
        cEditor.append_child("NumEdits").text().set(n);
        cEditor.append_child("VertexMoves")
            .text()
            .set(QByteArray(reinterpret_cast<const char*>(vMoves.data()), static_cast<int>(vMoves.size() * 4))
                     .toBase64()
                     .constData());
        cEditor.append_child("NumRotates").text().set(n);
        cEditor.append_child("VertexRotates")
            .text()
            .set(QByteArray(reinterpret_cast<const char*>(vRotations.data()),
                            static_cast<int>(vRotations.size() * 4))
                     .toBase64()
                     .constData());
        cEditor.append_child("m_uiLastCount").text().set(nComputed);
        const SExport sRead = Export(WriteModel(cXml, "edits.gxm"));
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        ASSERT_GT(sRead.m_nVertices, 0) << m_strLastRunOutput;
        EXPECT_TRUE(sRead.m_bFinite) << m_strLastRunOutput;
        if (std::isfinite(sCase.m_fNumber))
        {
            EXPECT_GT(sRead.m_fLargest, 0.5f * sCase.m_fNumber);
            continue;
        }
        EXPECT_NE(m_strLastRunOutput.find(std::string("\"") + sCase.m_szKey +
                                          "\" holds a number that is not finite"),
                  std::string::npos)
            << m_strLastRunOutput;
    }
}

// A skin record of a spine whose occlusion array holds a number that is not finite is not read, with the
// damaged-record message; the spine keeps only finite occlusion values.
TEST_F(AbsurdValueTest, SkinRecordHoldingANumberThatIsNotFiniteIsNotRead)
{
    BuildKindsModel();
    pugi::xml_document cXml;
    SaveAsXml(cXml);
    const std::vector<pugi::xml_node> vSpines = NodeRecords(cXml, "Spine");
    ASSERT_FALSE(vSpines.empty());
    pugi::xml_node cSkin = vSpines.front().select_node(".//BranchSkin").node();
    ASSERT_TRUE(cSkin);
    const int n = cSkin.child("m_uiNumVertices").text().as_int();
    ASSERT_GT(n, 0);
    std::vector<float> vOcclusion(static_cast<size_t>(4 * n), 0.5f);
    vOcclusion[3] = NAN;
    SetText(
        cSkin, "AmbientOcclusion",
        QByteArray(reinterpret_cast<const char*>(vOcclusion.data()), static_cast<int>(vOcclusion.size() * 4))
            .toBase64()
            .toStdString());
    bool bOpened = false;
    CTreeDocument* pDocument = OpenCopy(WriteModel(cXml, "skin.gxm"), bOpened);
    ASSERT_TRUE(bOpened) << m_strOpenOutput;
    EXPECT_NE(
        m_strOpenOutput.find("Damaged skin record [BranchSkin]: its AmbientOcclusion array holds a number "
                             "that is not finite"),
        std::string::npos)
        << m_strOpenOutput;
    CGenerator* pStalk = FindGeneratorByName(*pDocument, "Stalk");
    ASSERT_TRUE(pStalk != nullptr && !pStalk->GetNodes().empty());
    const CSkin* pRead = pStalk->GetNodes().front()->GetSkin(0, 0);
    ASSERT_NE(pRead, nullptr);
    for (const std::array<float, 4>& rOcclusion : pRead->m_aAmbientOcclusion)
        for (float f : rOcclusion)
            EXPECT_TRUE(std::isfinite(f));
    m_pApp->m_pDocument = m_pDocument.get();
}

// Texture-mapping values a user can type, at the ends of their ranges, give finite texture coordinates
// on every exported vertex (a V pinch of 2147483647 compounded along the spine into infinities and NaN).
TEST_F(AbsurdValueTest, TextureMappingValuesAtTheEndsOfTheirRangesGiveFiniteCoordinates)
{
    BuildKindsModel();
    CGenerator* pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    const struct
    {
        std::vector<std::pair<const char*, float>> m_vCurves;
        int m_nVStyle; // -1: the default style
        int m_nVAnchor;
        int m_nTilingStyle = 0;
    } asCases[] = {
        {{{"UV Mapping:V:Pinch", 2147483647.0f}}, -1, 0},
        {{{"UV Mapping:V:Pinch", -FLT_MAX}}, -1, 0},
        {{{"UV Mapping:V:Pinch", 2147483647.0f}}, 2, 0},
        {{{"UV Mapping:V:Pinch", 2147483647.0f}}, 0, 0},
        {{{"UV Mapping:V:Scale", FLT_MAX}}, 0, 0},
        {{{"UV Mapping:V:Scale", FLT_MAX}}, 2, 1},
        {{{"UV Mapping:V:Scale", -FLT_MAX}, {"UV Mapping:V:Offset", FLT_MAX}}, 1, 1},
        {{{"UV Mapping:V:Offset", FLT_MAX}, {"UV Mapping:V:Pinch", -1.0e30f}}, 1, 0},
        {{{"UV Mapping:U:Twist:Amount", FLT_MAX}, {"UV Mapping:U:Offset", -FLT_MAX}}, -1, 0},
        {{{"UV Mapping:U:Offset", FLT_MAX}, {"UV Mapping:U:+ Relative", FLT_MAX}}, -1, 0},
        {{{"UV Mapping:U:Absolute", 2147483647.0f}, {"UV Mapping:U:Twist:Amount", -FLT_MAX}}, -1, 0},
        {{{"UV Mapping:V:Pinch", 2147483647.0f}, {"UV Mapping:U:Twist:Amount", FLT_MAX}}, -1, 0, 1},
        {{{"UV Mapping:V:Scale", FLT_MAX}, {"UV Mapping:U:Offset", FLT_MAX}}, 0, 1, 2},
    };
    for (const auto& sCase : asCases)
    {
        std::string strTrace = "style " + std::to_string(sCase.m_nVStyle) + " anchor " +
                               std::to_string(sCase.m_nVAnchor) + " tiling " +
                               std::to_string(sCase.m_nTilingStyle);
        for (const auto& [szName, fValue] : sCase.m_vCurves)
            strTrace += std::string(", ") + szName + " " + std::to_string(fValue);
        SCOPED_TRACE(strTrace);
        // The rows of the case, set on the trunk's generator and put back afterwards.
        std::vector<float> vOld;
        for (const auto& [szName, fValue] : sCase.m_vCurves)
        {
            EyeProperty* pCurve = pTrunk->FindProperty(szName);
            ASSERT_TRUE(pCurve != nullptr && pCurve->IsSplineProperty()) << szName;
            vOld.push_back(static_cast<CSplineProperty*>(pCurve)->m_fValue);
        }
        for (const auto& [szName, fValue] : sCase.m_vCurves)
            SetCurveValue(pTrunk, szName, fValue);
        EyeProperty* pStyle = pTrunk->FindProperty("UV Mapping:V:Style");
        ASSERT_NE(pStyle, nullptr);
        const int nOldStyle = pStyle->GetInt();
        if (sCase.m_nVStyle >= 0)
            pStyle->SetInt(sCase.m_nVStyle);
        EyeProperty* pAnchor = pTrunk->FindProperty("UV Mapping:V:Anchor");
        ASSERT_NE(pAnchor, nullptr);
        pAnchor->SetInt(sCase.m_nVAnchor);
        EyeProperty* pTiling = pTrunk->FindProperty("UV Mapping:Tiling:Style");
        ASSERT_NE(pTiling, nullptr);
        pTiling->SetInt(sCase.m_nTilingStyle);
        pTrunk->EyePropertyContainer::Update();
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        const SExport sRead = Export(WriteModel(cXml, "uv.gxm"));
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_GT(sRead.m_nTexCoords, 0) << m_strLastRunOutput;
        EXPECT_TRUE(sRead.m_bFinite);
        for (size_t i = 0; i < vOld.size(); ++i)
            SetCurveValue(pTrunk, sCase.m_vCurves[i].first, vOld[i]);
        pStyle->SetInt(nOldStyle);
        pAnchor->SetInt(0);
        pTiling->SetInt(0);
        pTrunk->EyePropertyContainer::Update();
    }
}
} // namespace

namespace
{
// A hand-drawn record on a trunk node that holds neither stroke points nor control points (only
// placement values, or a point count whose points are missing) would make the node hand drawn along nothing: the record is dropped
// with the damaged-record message, the rest of the file opens and the trunk keeps its geometry.
TEST_F(AbsurdValueTest, HandDrawnRecordWithoutAnyPointsIsDropped)
{
    BuildKindsModel();
    pugi::xml_document cXml;
    SaveAsXml(cXml);
    const SExport sIntact = Export(WriteModel(cXml, "intact.gxm"));
    ASSERT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
    ASSERT_GT(sIntact.m_nVertices, 0);

    const struct
    {
        const char* m_szName;
        std::vector<std::pair<const char*, const char*>> m_vElements;
    } asCases[] = {
        {"inherited size only", {{"m_fInheritedSizeScalar", "1"}}},
        {"inherited size of zero", {{"m_fInheritedSizeScalar", "0"}}},
        {"point count without points", {{"NumHandDrawnPoints", "5"}, {"m_fAbsoluteStartPercent", "0.5"}}},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        pugi::xml_document cEdited;
        cEdited.reset(cXml);
        const std::vector<pugi::xml_node> vBranches = NodeRecords(cEdited, "Branch");
        ASSERT_FALSE(vBranches.empty());
        pugi::xml_node cDrawn = vBranches.front().child("Extra").append_child("HandDrawn");
        for (const auto& [szElement, szText] : sCase.m_vElements)
            cDrawn.append_child(szElement).text().set(szText);
        const std::string strPath = WriteModel(cEdited, "drawn.gxm");

        bool bOpened = false;
        CTreeDocument* pDocument = OpenCopy(strPath, bOpened);
        ASSERT_TRUE(bOpened) << m_strOpenOutput;
        EXPECT_NE(m_strOpenOutput.find(
                      "Damaged node record: \"HandDrawn\" holds neither stroke points nor control points"),
                  std::string::npos)
            << m_strOpenOutput;
        CGenerator* pTrunk = FindGeneratorByName(*pDocument, "Trunk");
        ASSERT_TRUE(pTrunk != nullptr && !pTrunk->GetNodes().empty());
        for (CNode* pNode : pTrunk->GetNodes())
            EXPECT_FALSE(pNode->IsHandDrawn());
        EXPECT_NE(FindGeneratorByName(*pDocument, "Stalk"), nullptr);
        m_pApp->m_pDocument = m_pDocument.get();

        const SExport sRead = Export(strPath);
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_EQ(sRead.m_nVertices, sIntact.m_nVertices) << m_strLastRunOutput;
        EXPECT_NE(m_strLastRunOutput.find("Damaged node record"), std::string::npos) << m_strLastRunOutput;
    }
}
} // namespace
