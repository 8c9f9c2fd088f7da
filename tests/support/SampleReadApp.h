#pragma once
// Stands in for the program while a sample model of the "samples" folder is read and computed:
// generators' list rows get their cells as in the main window, and the document questions are
// answered for the document being read. The application that was current before comes back after.

#include "eye/RandomTable.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport
{
// A new generator of the registered kind szKind named szName below pParent; none when the kind is not
// registered.
inline CGenerator* AddGeneratorOfKind(CTreeModel& rModel, const char* szKind, CGenerator* pParent,
                                      const char* szName)
{
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(szKind);
    if (pTemplate == nullptr)
        return nullptr;
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    pGenerator->SetName(szName);
    rModel.CreateLink(pParent, pGenerator);
    return pGenerator;
}

struct SSampleAppDetacher
{
    SSampleAppDetacher()
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
    }
    EyeSysApp* m_pPrevious;
};

class CSampleReadApp : private SSampleAppDetacher, public CHeadlessApp
{
  public:
    ~CSampleReadApp() override { g_pSysApp = m_pPrevious; }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }

    // Opens the sample file (a name in the "samples" folder) into rDocument.
    bool OpenSample(CTreeDocument& rDocument, const std::string& strFile)
    {
        m_pDocument = &rDocument;
        const bool bOpened = rDocument.Open(SamplePath(strFile), false);
        m_pDocument = nullptr;
        return bOpened;
    }

    // Opens the sample into rDocument and computes its whole model from the start of the
    // program-wide random stream (every node made draws from it), so that two computes compare.
    void OpenAndComputeSample(CTreeDocument& rDocument, const std::string& strFile)
    {
        g_nNodeRandomIndex = 0;
        EXPECT_TRUE(OpenSample(rDocument, strFile)) << SamplePath(strFile);
        CTreeModel& rModel = rDocument.m_cTreeModel;
        rModel.MarkAllDirty();
        EXPECT_TRUE(rModel.ComputeModel());
    }

    static std::string SamplePath(const std::string& strFile)
    {
        return std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/" + strFile;
    }

    CTreeDocument* m_pDocument = nullptr;
};
} // namespace TestSupport
