#pragma once
// Hostile and mistyped model files made from a real one: a small model of the real node kinds (a
// trunk, a spine and three leaf kinds) is computed and saved whole, its XML is edited the way a
// damaged or hand-edited file would be, and the result is opened with the real reader and exported
// with the real command line.

#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "support/BoundedProcess.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CHostileModelTest : public CTreeDocumentTestBase
{
  protected:
    // Trunk (Branch) below the tree, Spine below the tree, and the leaf kinds below the trunk, each
    // with a few nodes; computed, so that every node exists and is written.
    void BuildKindsModel()
    {
        CGenerator* pTree = Model().FindTreeGenerator();
        CGenerator* pTrunk = AddGenerator("Branch", pTree, "Trunk");
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(AddGenerator("Spine", pTree, "Stalk"), nullptr);
        for (const char* szKind : {"Leaf Mesh", "BatchedLeaf", "Card"})
        {
            CGenerator* pLeaves = AddGenerator(szKind, pTrunk, std::string("On ") + szKind);
            ASSERT_NE(pLeaves, nullptr) << szKind;
            SetCurveValue(pLeaves, "Generation:Frequency", 3.0f);
        }
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
        // (Batched leaves live in one node of the generator's own, not in its node list.)
        for (CGenerator* pGenerator : Model().m_vGenerators)
        {
            if (pGenerator->GetTemplateNode()->GetClassName() == "BatchedLeaf")
                continue;
            ASSERT_FALSE(pGenerator->GetNodes().empty()) << pGenerator->GetName();
        }
    }

    static void SetCurveValue(CGenerator* pGenerator, const std::string& strName, float fValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(strName);
        ASSERT_TRUE(pProperty != nullptr && pProperty->IsSplineProperty()) << strName;
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
        pGenerator->EyePropertyContainer::Update();
    }

    // Saves the model and answers its document text, ready for editing.
    void SaveAsXml(pugi::xml_document& rXml)
    {
        const std::string strPath = Path("real.gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        const std::string strText = ReadDocumentText(strPath);
        ASSERT_TRUE(rXml.load_string(strText.c_str())) << strPath;
    }

    // Writes an edited document as a plain-text model file and answers its path.
    std::string WriteModel(const pugi::xml_document& rXml, const std::string& strName)
    {
        const std::string strPath = Path(strName);
        rXml.save_file(strPath.c_str());
        return strPath;
    }

    // The record of the generator of that name.
    static pugi::xml_node GeneratorRecord(pugi::xml_document& rXml, const std::string& strName)
    {
        for (pugi::xml_node cRecord : rXml.child("Grovix").child("Generators").children("Generator"))
            if (strName == cRecord.child_value("Name"))
                return cRecord;
        return pugi::xml_node();
    }
    static std::vector<pugi::xml_node> NodeRecords(pugi::xml_document& rXml, const std::string& strType)
    {
        std::vector<pugi::xml_node> vRecords;
        for (pugi::xml_node cRecord : rXml.child("Grovix").child("Nodes").children("Node"))
            if (strType == cRecord.attribute("Type").value())
                vRecords.push_back(cRecord);
        return vRecords;
    }
    // Sets the text of a record's element (made when missing).
    static void SetText(pugi::xml_node cRecord, const char* szElement, const std::string& strText)
    {
        pugi::xml_node cElement = cRecord.child(szElement);
        if (!cElement)
            cElement = cRecord.append_child(szElement);
        cElement.text().set(strText.c_str());
    }
    // The Value element of a generator's property record of that name (Property or SplineProperty).
    static pugi::xml_node PropertyRecord(pugi::xml_node cObject, const std::string& strName)
    {
        for (pugi::xml_node cRecord : cObject.child("Properties").children())
            if (strName == cRecord.child_value("Name"))
                return cRecord;
        return pugi::xml_node();
    }

    // Opens the file into a new document with the real reader, as the program does; the output of the
    // open is kept in m_strOpenOutput.
    CTreeDocument* OpenCopy(const std::string& strPath, bool& rbOpened)
    {
        CTreeDocument& rDocument = NewDocument();
        m_pApp->m_pDocument = &rDocument;
        {
            CCapturedOutput cOutput(false);
            rbOpened = rDocument.Open(strPath, false);
            m_strOpenOutput = cOutput.Text();
        }
        return &rDocument;
    }

    // Exports the file with the program's command line, within 8 GB of address space and 120 s: it must
    // end by itself below 1 GB, either exporting or refusing with a message and a non-zero status.
    void ExpectCommandLineEnds(const std::string& strModel)
    {
        const std::string strObj = Path("out.obj");
        SBoundedRunLimits sLimits;
        sLimits.m_uiAddressSpaceBytes = std::size_t(8) << 30;
        // Generous: the runs share the machine with the rest of the suite.
        sLimits.m_dTimeoutSeconds = 120.0;
        const SBoundedRun sRun = RunBoundedProcess(GrovixProgramPath(), {strModel, "-export", strObj},
                                                   m_cFolder.path().toStdString(), sLimits);
        ASSERT_FALSE(sRun.m_bTimedOut) << "still running after 120 s\n" << sRun.m_strOutput;
        EXPECT_EQ(sRun.m_nSignal, 0) << sRun.m_strOutput;
        EXPECT_LT(sRun.m_uiPeakBytes, std::size_t(1) << 30) << sRun.m_strOutput;
        if (sRun.m_nExitCode == 0)
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(strObj))) << sRun.m_strOutput;
        else
            EXPECT_NE(sRun.m_strOutput.find("<"), std::string::npos) << "no message";
        m_nLastExitCode = sRun.m_nExitCode;
        m_strLastRunOutput = sRun.m_strOutput;
        QFile::remove(QString::fromStdString(strObj));
    }

    std::string m_strOpenOutput;
    int m_nLastExitCode = -1;
    std::string m_strLastRunOutput;
};
