// Numbers a float cannot hold ("1e308", which a float reads as infinity) and texts that are no finite
// number ("nan") never reach a compute: a model file holding one is refused with the damaged-value
// message and the open model stays as it was; the command line ends with that message and status 1.

#include "tests/model/file/HostileModelFixture.h"

#include <cfloat>

namespace
{
class NonFiniteValueTest : public CHostileModelTest
{
};

// Edits of the saved model, each putting one bad number where a hostile file would.
struct SNonFiniteCase
{
    const char* m_szName;
    const char* m_szText;
    std::function<bool(pugi::xml_document&, const char*)> m_fnEdit;
};

TEST_F(NonFiniteValueTest, FileWithANonFiniteNumberIsRefusedAndChangesNothing)
{
    BuildKindsModel();
    const SNonFiniteCase asCases[] = {
        {"curve control point", "1e308",
         [](pugi::xml_document& rXml, const char* szText)
         {
             pugi::xml_node cY =
                 GeneratorRecord(rXml, "Trunk").select_node(".//SplineProperty//ControlPoint/Y").node();
             return cY && cY.text().set(szText);
         }},
        {"branch noise turbulence", "1e308",
         [](pugi::xml_document& rXml, const char* szText)
         {
             for (pugi::xml_node cRecord :
                  GeneratorRecord(rXml, "Trunk").child("Properties").children("SplineProperty"))
                 if (std::string(cRecord.child_value("Name")).find("Turbulence") != std::string::npos &&
                     cRecord.child("Value"))
                     return cRecord.child("Value").text().set(szText);
             return false;
         }},
        {"spine displacement U offset", "-1e308",
         [](pugi::xml_document& rXml, const char* szText)
         {
             pugi::xml_node cRecord =
                 PropertyRecord(GeneratorRecord(rXml, "Stalk"), "Displacement:Branch:U offset");
             return cRecord && cRecord.child("Value").text().set(szText);
         }},
        {"hand-drawn inherited size", "nan",
         [](pugi::xml_document& rXml, const char* szText)
         {
             const std::vector<pugi::xml_node> vBranches = NodeRecords(rXml, "Branch");
             if (vBranches.empty())
                 return false;
             // A record with a stroke of two points, so that it is read and not dropped as damaged.
             pugi::xml_node cDrawn = vBranches.front().child("Extra").append_child("HandDrawn");
             const float afStroke[6] = {0, 0, 0, 0, 1, 0};
             cDrawn.append_child("NumHandDrawnPoints").text().set(2);
             cDrawn.append_child("HandDrawnPoints")
                 .text()
                 .set(QByteArray(reinterpret_cast<const char*>(afStroke), sizeof(afStroke))
                          .toBase64()
                          .toStdString()
                          .c_str());
             return cDrawn.append_child("m_fInheritedSizeScalar").text().set(szText);
         }},
    };

    for (const SNonFiniteCase& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szName) + " = " + sCase.m_szText);
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        ASSERT_TRUE(sCase.m_fnEdit(cXml, sCase.m_szText));
        const std::string strPath = WriteModel(cXml, "bad.gxm");

        // The document that opens the file holds a model of its own, which must stay.
        CTreeDocument& rOther = NewDocument();
        m_pApp->m_pDocument = &rOther;
        ASSERT_NE(AddGenerator(rOther, "Branch", rOther.m_cTreeModel.FindTreeGenerator(), "Mine"), nullptr);
        const size_t nGenerators = rOther.m_cTreeModel.m_vGenerators.size();
        std::string strOutput;
        {
            CCapturedOutput cOutput(false);
            EXPECT_FALSE(rOther.Open(strPath, false));
            strOutput = cOutput.Text();
        }
        EXPECT_NE(strOutput.find("damaged value(s), the first: "), std::string::npos) << strOutput;
        EXPECT_NE(strOutput.find(std::string("\"") + sCase.m_szText + "\""), std::string::npos) << strOutput;
        EXPECT_NE(strOutput.find("The open model was left unchanged."), std::string::npos) << strOutput;
        EXPECT_EQ(rOther.m_cTreeModel.m_vGenerators.size(), nGenerators);
        EXPECT_NE(FindGeneratorByName(rOther, "Mine"), nullptr);
        m_pApp->m_pDocument = m_pDocument.get();

        ExpectCommandLineEnds(strPath);
        EXPECT_NE(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_NE(m_strLastRunOutput.find("damaged value(s)"), std::string::npos) << m_strLastRunOutput;
    }
}
} // namespace

namespace
{
// Finite numbers far beyond what a compute makes (a bone count of 2^31 or 3.4e38, a child-count edit of
// two thousand million for the placement modes that honour it) end the command-line export within its
// limits: the count stops at the most the compute makes.
TEST_F(NonFiniteValueTest, HugeFiniteCountsFromAFileEndTheExportWithinItsLimits)
{
    BuildKindsModel();
    const auto SpineBones = [](const char* szText)
    {
        return [szText](pugi::xml_document& rXml)
        {
            pugi::xml_node cRecord = PropertyRecord(GeneratorRecord(rXml, "Stalk"), "Physics:Bones");
            return cRecord && cRecord.child("Value").text().set(szText);
        };
    };
    // A child-count edit on the first trunk node, with the leaf-mesh children placed in that mode.
    const auto EditedChildren = [](int nMode)
    {
        return [nMode](pugi::xml_document& rXml)
        {
            pugi::xml_node cMode = PropertyRecord(GeneratorRecord(rXml, "On Leaf Mesh"), "Generation:Mode");
            const std::vector<pugi::xml_node> vTrunk = NodeRecords(rXml, "Branch");
            if (!cMode || vTrunk.empty())
                return false;
            cMode.child("Value").text().set(nMode);
            pugi::xml_node cExtra = vTrunk.front().child("Extra");
            cExtra.prepend_child("Indices").append_child("num_children").append_attribute("index") = 0;
            cExtra.prepend_child("Edits").append_child("Edit").append_attribute("offset") = "2000000000";
            return true;
        };
    };
    const struct
    {
        const char* m_szName;
        std::function<bool(pugi::xml_document&)> m_fnEdit;
    } asCases[] = {
        {"spine bones 2147483647", SpineBones("2147483647")},
        {"spine bones 3.4e38", SpineBones("3.4e38")},
        {"spine bones curve point 3.4e38",
         [](pugi::xml_document& rXml)
         {
             pugi::xml_node cY = PropertyRecord(GeneratorRecord(rXml, "Stalk"), "Physics:Bones")
                                     .select_node(".//ControlPoint/Y")
                                     .node();
             return cY && cY.text().set("3.4e38");
         }},
        {"2e9 children, phyllotaxy", EditedChildren(5)},
        {"2e9 children, interval", EditedChildren(6)},
        {"2e9 children, bifurcation", EditedChildren(7)},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        ASSERT_TRUE(sCase.m_fnEdit(cXml));
        ExpectCommandLineEnds(WriteModel(cXml, "huge.gxm"));
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
    }
}
} // namespace

namespace
{
// A curve's value in a file beyond its row's range is clamped into it when read, as the
// same number typed by a user is.
TEST_F(NonFiniteValueTest, CurveNumbersBeyondTheirRangeAreClampedAsTypedOnesAre)
{
    BuildKindsModel();
    CGenerator* pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    // The first curve with a bounded value range.
    CSplineProperty* pValueCurve = nullptr;
    for (size_t i = 0; i < pTrunk->GetPropertyCount(); ++i)
    {
        EyeProperty* pProperty = pTrunk->GetProperty(i);
        if (!pProperty->IsSplineProperty())
            continue;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        if (pValueCurve == nullptr && pCurve->m_bUseValue && pCurve->m_fValueMin > -FLT_MAX &&
            pCurve->m_fValueMax < 1000.0f)
            pValueCurve = pCurve;
    }
    ASSERT_NE(pValueCurve, nullptr);
    const struct
    {
        CSplineProperty* m_pCurve;
        const char* m_szElement;
        float m_fNumber;
    } asCases[] = {
        {pValueCurve, "Value", pValueCurve->m_fValueMax + 1.0e6f},
        {pValueCurve, "Value", pValueCurve->m_fValueMin - 1.0e6f},
    };
    for (const auto& sCase : asCases)
    {
        const std::string strName = sCase.m_pCurve->GetName();
        SCOPED_TRACE(strName + " " + sCase.m_szElement + " = " + std::to_string(sCase.m_fNumber));
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        pugi::xml_node cRecord = PropertyRecord(GeneratorRecord(cXml, "Trunk"), strName);
        ASSERT_TRUE(cRecord);
        SetText(cRecord, sCase.m_szElement, std::to_string(sCase.m_fNumber));
        const std::string strPath = WriteModel(cXml, "range.gxm");

        bool bOpened = false;
        CTreeDocument* pDocument = OpenCopy(strPath, bOpened);
        ASSERT_TRUE(bOpened) << m_strOpenOutput;
        CGenerator* pRead = FindGeneratorByName(*pDocument, "Trunk");
        ASSERT_NE(pRead, nullptr);
        EyeProperty* pProperty = pRead->FindProperty(strName);
        ASSERT_TRUE(pProperty != nullptr && pProperty->IsSplineProperty());
        const CSplineProperty* pReadCurve = static_cast<CSplineProperty*>(pProperty);

        // The same number typed into the curve of the model (saved above, before this edit).
        sCase.m_pCurve->SetValue(sCase.m_fNumber);
        EXPECT_EQ(pReadCurve->m_fValue, sCase.m_pCurve->m_fValue);
        EXPECT_GE(pReadCurve->m_fValue, sCase.m_pCurve->m_fValueMin);
        EXPECT_LE(pReadCurve->m_fValue, sCase.m_pCurve->m_fValueMax);
        m_pApp->m_pDocument = m_pDocument.get();
    }
}
} // namespace

namespace
{
class NonFiniteBlobTest : public NonFiniteValueTest
{
  protected:
    // Exports the file with the command line and answers the number of vertices written (-1: none).
    int ExportedVertexCount(const std::string& strModel)
    {
        const std::string strObj = Path("blob.obj");
        QFile::remove(QString::fromStdString(strObj));
        SBoundedRunLimits sLimits;
        sLimits.m_uiAddressSpaceBytes = std::size_t(8) << 30;
        sLimits.m_dTimeoutSeconds = 240.0; // a hang guard, many times a quiet run
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   m_cFolder.path().toStdString(), sLimits);
        m_strLastRunOutput = sRun.m_strOutput;
        m_nLastExitCode = sRun.m_nExitCode;
        QFile cFile(QString::fromStdString(strObj));
        if (!cFile.open(QIODevice::ReadOnly))
            return -1;
        int nVertices = 0;
        while (!cFile.atEnd())
            if (cFile.readLine().startsWith("v "))
                ++nVertices;
        return nVertices;
    }
};

// A paint layer whose data holds a number that is not finite is dropped with a message; the node keeps
// its geometry, as one without the layer has.
TEST_F(NonFiniteBlobTest, PaintLayerWithANonFiniteNumberIsDroppedAndTheTrunkStays)
{
    BuildKindsModel();
    pugi::xml_document cBase;
    SaveAsXml(cBase);
    const int nBaseVertices = ExportedVertexCount(WriteModel(cBase, "base.gxm"));
    ASSERT_GT(nBaseVertices, 0) << m_strLastRunOutput;
    for (const char* szData : {"AADAfwAAwH8AAMB/AADAfw==" /* NaN */, "AACAfwAAgH8AAIB/AACAfw==" /* inf */})
    {
        SCOPED_TRACE(szData);
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        const std::vector<pugi::xml_node> vTrunk = NodeRecords(cXml, "Branch");
        ASSERT_FALSE(vTrunk.empty());
        pugi::xml_node cLayer =
            vTrunk.front().child("Extra").append_child("FreeHand").append_child("PaintDisplacement");
        cLayer.append_child("m_nWidth").text().set(2);
        cLayer.append_child("m_nHeight").text().set(2);
        cLayer.append_child("m_pData").text().set(szData);
        EXPECT_EQ(ExportedVertexCount(WriteModel(cXml, "paint.gxm")), nBaseVertices) << m_strLastRunOutput;
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        EXPECT_NE(m_strLastRunOutput.find("\"m_pData\" holds a number that is not finite"), std::string::npos)
            << m_strLastRunOutput;
    }
}
} // namespace

namespace
{
// A leaf's collision offset holding a number that is not finite is dropped with a message.
TEST_F(NonFiniteBlobTest, LeafCollisionOffsetWithANonFiniteNumberIsDropped)
{
    BuildKindsModel();
    CGenerator* pLeaves = AddGenerator("Leaf", FindGeneratorByName(*m_pDocument, "Trunk"), "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    SetCurveValue(pLeaves, "Generation:Frequency", 3.0f);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    pugi::xml_document cXml;
    SaveAsXml(cXml);
    const std::vector<pugi::xml_node> vLeaves = NodeRecords(cXml, "Leaf");
    ASSERT_FALSE(vLeaves.empty());
    pugi::xml_node cOffset = vLeaves.front().select_node(".//Collision/CollisionOffset").node();
    ASSERT_TRUE(cOffset);
    cOffset.text().set("AADAfwAAwH8AAMB/" /* three NaNs */);
    bool bOpened = false;
    OpenCopy(WriteModel(cXml, "leaf.gxm"), bOpened);
    EXPECT_NE(m_strOpenOutput.find("\"CollisionOffset\" holds a number that is not finite"), std::string::npos)
        << m_strOpenOutput;
    m_pApp->m_pDocument = m_pDocument.get();
}
} // namespace
