#pragma once
// Support for the tree-document tests: an application object that answers for one document (its state
// flags, its undo buffer, autosave and the scene unit), the root node kind when the program registers
// none, a model with generators, links, a force, curve edits and timeline settings, and helpers that
// read files back as text.

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/NodeFactory.h"
#include "model/graph/PlainNodeKind.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "support/HeadlessApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The root node kind "Tree" for models of these tests, registered only when no other is.
class CDocumentTestRootNode : public TPlainNodeKind<CDocumentTestRootNode>
{
  public:
    bool IsStartNode() override { return true; }

  protected:
    const SNodeKindIdentity& GetIdentity() const override
    {
        static const SNodeKindIdentity s_sIdentity = {
            "Tree",
            {0xD0, 0xC7, 0x7E, 0x57, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
            {0xD0, 0xC7, 0x7E, 0x57, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
        return s_sIdentity;
    }
};

inline void EnsureTreeKindRegistered()
{
    if (CNodeFactory::FindNodeKind("Tree") == nullptr)
        CNodeFactory::RegisterNodeKind("Tree", "CStartNode",
                                       []() -> CNode* { return new CDocumentTestRootNode; });
}

// Replaces the registered application object while it exists; answers the document's state flags and
// passes undo recordings to it, as the main window does for the active tree window.
class CDocumentTestApp : public CHeadlessApp
{
  public:
    static std::unique_ptr<CDocumentTestApp> Install()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        std::unique_ptr<CDocumentTestApp> pApp(new CDocumentTestApp(pPrevious));
        return pApp;
    }
    ~CDocumentTestApp() override { g_pSysApp = m_pPrevious; }

    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override
    {
        if (m_pDocument != nullptr)
            m_pDocument->AddUndo(dynamic_cast<EyePropertyContainer*>(pObject), strActionName, bCreated);
    }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }
    bool IsSavingDocument() override { return m_pDocument != nullptr && m_pDocument->IsSerializing(); }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    bool IsRestoringUndo() override { return m_pDocument != nullptr && m_pDocument->IsRestoringUndo(); }
    bool IsAutosaving() override { return m_bAutosaving; }
    float GetSizeIndicator() override { return m_fSizeIndicator; }
    float GetTexelDensityTarget() override { return m_fTexelDensityTarget; }
    void RefreshPropertyBar() override { ++m_nPropertyBarRefreshes; }
    // Counts the requests that make the main window draw the tree view again: a full redraw, a redraw
    // outside batch mode, or an update with a redraw flag (flags 0 repaint the generation editor only).
    void RequestFullRedraw() override { ++m_nViewRedraws; }
    void RequestRedraw() override
    {
        if (!IsBatchMode())
            ++m_nViewRedraws;
    }
    void RequestUpdate(int nFlags) override
    {
        if (nFlags != 0)
            ++m_nViewRedraws;
    }
    EyeDisplaySystem* GetActiveDisplaySystem() override { return m_pDocument; }
    std::string GetApplicationFolder() override
    {
        return m_strApplicationFolder.empty() ? CHeadlessApp::GetApplicationFolder() : m_strApplicationFolder;
    }

    CTreeDocument* m_pDocument = nullptr;
    bool m_bAutosaving = false;
    float m_fSizeIndicator = 6.0f;
    float m_fTexelDensityTarget = 256.0f;
    int m_nPropertyBarRefreshes = 0;
    int m_nViewRedraws = 0;
    std::string m_strApplicationFolder;

  protected:
    // Derived test applications detach the registered one the same way Install does.
    explicit CDocumentTestApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}

  private:
    EyeSysApp* m_pPrevious;
};

// The document text of a file (plain or compressed) as the XML interface writes it.
inline std::string ReadDocumentText(const std::string& strPath)
{
    EyeMasterXMLInterface xml;
    if (!xml.Load(strPath))
        return std::string();
    return xml.SaveToString();
}

// The same without the save date of the tree-information block.
inline std::string WithoutSaveDate(const std::string& strText)
{
    static const std::regex c_cDate("Key=\"Date\" Value=\"[^\"]*\"");
    return std::regex_replace(strText, c_cDate, "Key=\"Date\" Value=\"\"");
}

inline std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream cFile(strPath, std::ios::binary);
    std::ostringstream cText;
    cText << cFile.rdbuf();
    return cText.str();
}

inline void WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream cFile(strPath, std::ios::binary | std::ios::trunc);
    cFile << strBytes;
}

// Where two texts first differ, with some context, for short failure messages.
inline std::string FirstDifference(const std::string& strA, const std::string& strB)
{
    size_t i = 0;
    while (i < strA.size() && i < strB.size() && strA[i] == strB[i])
        ++i;
    if (i == strA.size() && i == strB.size())
        return std::string();
    const size_t nFrom = i > 80 ? i - 80 : 0;
    return "at byte " + std::to_string(i) + ":\n<<<" + strA.substr(nFrom, 700) + "\n>>>" +
           strB.substr(nFrom, 700);
}

// The names of the materials and of the meshes of a model's asset library, in library order.
inline std::vector<std::string> MaterialNames(CTreeModel& rModel)
{
    std::vector<std::string> vNames;
    for (const CAssets::SMaterial& sMaterial : rModel.GetAssets()->GetMaterials())
        vNames.push_back(sMaterial.m_strName);
    return vNames;
}
inline std::vector<std::string> MeshNames(CTreeModel& rModel)
{
    std::vector<std::string> vNames;
    for (const CAssets::SMesh& sMesh : rModel.GetAssets()->GetMeshes())
        vNames.push_back(sMesh.m_strName);
    return vNames;
}

// The names of the child elements of the root (or of the element at the path of child names).
inline std::vector<std::string> ChildNames(const std::string& strPath,
                                           const std::vector<std::string>& vInside = {})
{
    EyeMasterXMLInterface xml;
    std::vector<std::string> vNames;
    if (!xml.Load(strPath))
        return vNames;
    for (const std::string& strChild : vInside)
    {
        if (!xml.EnterChild(strChild))
            return vNames;
    }
    if (xml.FirstChild())
    {
        do
            vNames.push_back(xml.GetName());
        while (xml.NextSibling());
    }
    return vNames;
}

// A document fixture: one document answered for by the test application, in a temporary folder.
class CTreeDocumentTestBase : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureTreeKindRegistered();
        m_pApp = CDocumentTestApp::Install();
        m_pDocument = std::make_unique<CTreeDocument>();
        AddWindowProperties(*m_pDocument);
        m_pApp->m_pDocument = m_pDocument.get();
        ASSERT_TRUE(m_cFolder.isValid());
        ASSERT_NE(Model().FindTreeGenerator(), nullptr);
        ASSERT_NE(Model().m_pRootNode, nullptr);
    }
    void TearDown() override
    {
        m_pApp->m_pDocument = nullptr;
        m_vOtherDocuments.clear();
        m_pDocument.reset();
        m_pApp.reset();
    }

    CTreeModel& Model() { return m_pDocument->m_cTreeModel; }
    std::string Path(const std::string& strName) const
    {
        return m_cFolder.filePath(QString::fromStdString(strName)).toStdString();
    }

    // A second document (the application answers for the first unless told otherwise).
    CTreeDocument& NewDocument()
    {
        m_vOtherDocuments.push_back(std::make_unique<CTreeDocument>());
        AddWindowProperties(*m_vOtherDocuments.back());
        return *m_vOtherDocuments.back();
    }

    // Document properties of every stored type, as a tree window has its own: they travel in the
    // "Window" record.
    static void AddWindowProperties(CTreeDocument& rDocument)
    {
        rDocument.CreateProperty("Test:Texture", EyeProperty::eFilename, true);
        rDocument.CreateProperty("Test:Folder", EyeProperty::eFolder, true);
        rDocument.CreateProperty("Test:Tint", EyeProperty::eColor, true);
        rDocument.CreateProperty("Test:Note", EyeProperty::eString, true);
        rDocument.CreateProperty("Test:Real", EyeProperty::eReal, true);
        rDocument.CreateProperty("Test:Flag", EyeProperty::eBoolean, true);
        rDocument.CreateProperty("Test:Count", EyeProperty::eInteger, true);
    }

    // A generator of the kind, linked under the parent when one is given.
    static CGenerator* AddGenerator(CTreeDocument& rDocument, const std::string& strKind, CGenerator* pParent,
                                    const std::string& strName)
    {
        CTreeModel& rModel = rDocument.m_cTreeModel;
        CNode* pTemplate = rModel.FindNodeTemplateByClassName(strKind);
        if (pTemplate == nullptr)
            return nullptr;
        CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
        pGenerator->SetName(strName);
        if (pParent != nullptr)
            rModel.CreateLink(pParent, pGenerator);
        return pGenerator;
    }
    CGenerator* AddGenerator(const std::string& strKind, CGenerator* pParent, const std::string& strName)
    {
        return AddGenerator(*m_pDocument, strKind, pParent, strName);
    }

    static CGenerator* FindGeneratorByName(CTreeDocument& rDocument, const std::string& strName)
    {
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
        {
            if (pGenerator->GetName() == strName)
                return pGenerator;
        }
        return nullptr;
    }

    // A model with three branch generators below the Tree generator (two levels), a force, edited
    // properties of every stored type (a file, a folder and a colour added to one generator), a curve
    // edit, a hidden generator, timeline settings and header settings.
    void BuildRichModel(CTreeDocument& rDocument)
    {
        CTreeModel& rModel = rDocument.m_cTreeModel;
        CGenerator* pTree = rModel.FindTreeGenerator();
        CGenerator* pTrunk = AddGenerator(rDocument, "Branch", pTree, "Trunk");
        CGenerator* pLimbs = AddGenerator(rDocument, "Branch", pTrunk, "Limbs");
        CGenerator* pTwigs = AddGenerator(rDocument, "Branch", pLimbs, "Twigs");
        ASSERT_TRUE(pTrunk && pLimbs && pTwigs);
        pTwigs->SetHidden(true);

        rDocument.FindProperty("Test:Texture")->SetString(m_cFolder.path().toStdString() + "/maps/bark.png");
        rDocument.FindProperty("Test:Folder")->SetString(m_cFolder.path().toStdString() + "/maps");
        rDocument.FindProperty("Test:Tint")->SetColor(0x00FF00FFu);
        rDocument.FindProperty("Test:Note")->SetString("bark & <moss>");
        rDocument.FindProperty("Test:Real")->SetReal(0.1);
        rDocument.FindProperty("Test:Flag")->SetBool(true);

        if (pLimbs->m_pFirstProperty != nullptr)
        {
            pLimbs->m_pFirstProperty->SetValue(0.25f);
            pLimbs->m_pFirstProperty->EnsureParentCurve();
            pLimbs->m_pFirstProperty->m_vParentCurves.front().SetPreset(2);
            pLimbs->m_pFirstProperty->NotifyChanged();
        }
        if (pLimbs->m_pGenerationSeedProperty != nullptr)
            pLimbs->m_pGenerationSeedProperty->SetInt(4242);

        CForceObject* pForce = rModel.CreateForce(0);
        pForce->SetName("Wind Gust");
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            pGenerator->SyncForces(rModel.m_vForces);
        if (EyeProperty* pStrength = pTrunk->FindProperty("Forces:Wind Gust"))
        {
            if (pStrength->IsSplineProperty())
                static_cast<CSplineProperty*>(pStrength)->SetValue(0.75f);
        }

        STimelineData& s = rModel.m_sTimelineData;
        s.m_bGrowth = true;
        s.m_fBranchRateGUI = 2.5f;
        s.m_fBranchRate = 0.25f;
        s.m_uiEndFrame = 120;
        s.m_uiCurrentFrame = 17;
        s.m_fSeason = 0.4f;
        s.m_strPlaybackFPS = "24";
        s.m_vSeasonLabels = {{"Wet", 0.1f}, {"Dry", 0.7f}};
        rModel.m_pGrowthCurve->GetProfileSpline().SetPreset(2);
        rModel.m_pGrowthCurve->NotifyChanged();
        rModel.m_mapAtlasAdjustments["bark"] = SAtlasAdjustment{0.5f, 0.25f, 2.0f, 1.0f, 90.0f, false};
        rModel.m_eCollisionQuality = 2;
        rModel.m_fPreviewResolution = 0.75f;
        rModel.m_uiDrawFlags = 0x1234;
        rModel.m_sCollisionGenerationSettings.m_nBranchCapsules = 5;
        rDocument.m_mapQuickSaveSettings["gx"] = "options=1";
        // Node edits of the root node: a position offset and a record edit with a profile curve.
        CNode* pRoot = rModel.m_pRootNode;
        pRoot->m_vEdits.resize(2);
        pRoot->m_vEdits[0].SetOffsetFloat(1.5f);
        pRoot->m_anEditIndex[CNode::eEditPosition] = 0;
        pRoot->m_vEdits[1].SetOffsetFloat(-0.25f);
        pRoot->m_vEdits[1].m_pProfile = new EyeBezierSpline();
        pRoot->m_vEdits[1].m_pProfile->AddControlPoint(EyeVec2(0.0f, 0.5f), EyeVec2(1.0f, 0.0f), 0.2f);
        pRoot->m_vEdits[1].m_pProfile->AddControlPoint(EyeVec2(1.0f, 0.1f), EyeVec2(1.0f, 0.0f), 0.3f);
        if (pRoot->m_nNumDerivedValues > 0)
            pRoot->m_pDerivedValues[0].m_nEditIndex = 1;

        // The derived graph flags as the next compute leaves them.
        rModel.RebuildGeneratorOrder();
    }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CTreeDocument> m_pDocument;
    std::vector<std::unique_ptr<CTreeDocument>> m_vOtherDocuments;
    QTemporaryDir m_cFolder;
};
