// Generator templates, the clipboard (copy, cut, paste, paste into, duplicate), internal templates and
// the incremental save.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include <functional>

namespace
{
class TemplateTest : public CTreeDocumentTestBase
{
  protected:
    // Tree -> A (1) -> B (2) -> C (3) -> D (4).
    void BuildChain()
    {
        m_pA = AddGenerator("Branch", Model().FindTreeGenerator(), "A");
        m_pB = AddGenerator("Branch", m_pA, "B");
        m_pC = AddGenerator("Branch", m_pB, "C");
        m_pD = AddGenerator("Branch", m_pC, "D");
    }
    void Select(std::initializer_list<CGenerator*> aGenerators)
    {
        Model().SetAllSelected(false, true);
        for (CGenerator* pGenerator : aGenerators)
            pGenerator->SetSelected(true);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> vNames;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            vNames.push_back(pGenerator->GetName() + "@" + std::to_string(pGenerator->GetLevel()));
        return vNames;
    }
    CGenerator* ParentOf(CGenerator* pGenerator)
    {
        for (CLink* pLink : Model().m_vLinks)
        {
            if (pLink->GetChild() == pGenerator)
                return pLink->GetParent();
        }
        return nullptr;
    }

    CGenerator* m_pA = nullptr;
    CGenerator* m_pB = nullptr;
    CGenerator* m_pC = nullptr;
    CGenerator* m_pD = nullptr;
};

TEST_F(TemplateTest, SavedTemplatesStartAtLevelOne)
{
    BuildChain();
    Select({m_pC, m_pD, Model().FindTreeGenerator()});
    const std::string strPath = Path("twigs.gxt");
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(strPath));
    EXPECT_EQ(ChildNames(strPath), (std::vector<std::string>{"Generators", "Links"}));
    EXPECT_EQ(ChildNames(strPath, {"Generators"}), (std::vector<std::string>{"Generator", "Generator"}));
    EXPECT_EQ(ChildNames(strPath, {"Links"}), (std::vector<std::string>{"Link"}));
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.Load(strPath));
    EXPECT_EQ(xml.GetName(), "Grovix");
    EXPECT_EQ(xml.ReadStringAttribute("VersionString", ""), "9.3.0 ");
    ASSERT_TRUE(xml.EnterChild("Generators"));
    ASSERT_TRUE(xml.FirstChild());
    EXPECT_EQ(xml.ReadString("Name", ""), "C");
    EXPECT_EQ(xml.ReadInt("Level", 0), 1);
    ASSERT_TRUE(xml.NextSibling());
    EXPECT_EQ(xml.ReadString("Name", ""), "D");
    EXPECT_EQ(xml.ReadInt("Level", 0), 2);
    EXPECT_FALSE(m_pDocument->IsSerializing());

    // Nothing suitable selected: a file with the root element alone.
    Select({Model().FindTreeGenerator()});
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(Path("empty.gxt")));
    EXPECT_TRUE(ChildNames(Path("empty.gxt")).empty());
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(m_pDocument->SaveAsTemplate(std::string()));
    EXPECT_EQ(cOutput.Text(), "<alert>There was an error saving to the file []\n");
}

TEST_F(TemplateTest, LoadingUnderOneOrSeveralGenerators)
{
    BuildChain();
    Select({m_pC, m_pD});
    const std::string strPath = Path("twigs.gxt");
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(strPath));

    // Under one selected generator at level 2: levels 3 and 4, linked under it, one undo step.
    m_pDocument->FlushPendingUndo();
    Select({m_pB});
    ASSERT_TRUE(m_pDocument->LoadTemplate(strPath, false, false));
    m_pDocument->FlushPendingUndo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree@0", "A@1", "B@2", "C@3", "D@4", "C 2@3", "D 2@4"}));
    CGenerator* pTop = FindGeneratorByName(*m_pDocument, "C 2");
    CGenerator* pBelow = FindGeneratorByName(*m_pDocument, "D 2");
    EXPECT_EQ(ParentOf(pTop), m_pB);
    EXPECT_EQ(ParentOf(pBelow), pTop);
    EXPECT_TRUE(pTop->m_bEverBeenLinked);
    EXPECT_TRUE(pTop->IsSelected());
    EXPECT_TRUE(pBelow->IsSelected());
    EXPECT_FALSE(m_pB->IsSelected());
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "load template");
    m_pDocument->Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree@0", "A@1", "B@2", "C@3", "D@4"}));

    // Under two selected generators: a copy under each, all with unique names.
    Select({m_pA, m_pD});
    ASSERT_TRUE(m_pDocument->LoadTemplate(strPath, false, false));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Tree@0", "A@1", "B@2", "C@3", "D@4", "C 2@2", "D 2@3", "C 3@5",
                                                 "D 3@6"}));
    EXPECT_EQ(ParentOf(FindGeneratorByName(*m_pDocument, "C 2")), m_pA);
    EXPECT_EQ(ParentOf(FindGeneratorByName(*m_pDocument, "C 3")), m_pD);
    EXPECT_TRUE(FindGeneratorByName(*m_pDocument, "D 3")->IsSelected());
    EXPECT_FALSE(m_pA->IsSelected());

    // Without a selection: no parent.
    Select({});
    ASSERT_TRUE(m_pDocument->LoadTemplate(strPath, false, false));
    CGenerator* pLoose = FindGeneratorByName(*m_pDocument, "C 4");
    ASSERT_NE(pLoose, nullptr);
    EXPECT_EQ(ParentOf(pLoose), nullptr);
    EXPECT_EQ(pLoose->GetLevel(), 1);
}

TEST_F(TemplateTest, BrokenTemplatesAddNothing)
{
    BuildChain();
    Select({m_pC, m_pD});
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(Path("good.gxt")));
    const std::string strText = ReadDocumentText(Path("good.gxt"));
    std::string strForeign = strText;
    strForeign.replace(strForeign.find("<Grovix "), 8, "<Forest ");
    strForeign.replace(strForeign.find("</Grovix>"), 9, "</Forest>");
    std::string strDamaged = strText;
    strDamaged.replace(strDamaged.find("<Level>1</Level>"), 16, "<Level>1.5</Level>");
    WriteFileBytes(Path("foreign.gxt"), strForeign);
    WriteFileBytes(Path("damaged.gxt"), strDamaged);
    struct SCase
    {
        const char* m_szFile;
        bool m_bQuiet;
        bool m_bResult;
        const char* m_szMessage;
    };
    const SCase asCases[] = {
        {"missing.gxt", false, false, "<alert>File [%s] cannot be found.\n"},
        {"missing.gxt", true, false, "<error>File [%s] cannot be found.\n"},
        // A document with another root element was read as XML: refused, but "read".
        {"foreign.gxt", false, true, "<alert>File [%s] is not a valid Grovix template file.\n"},
        {"foreign.gxt", true, true, "<alert>File [%s] is not a valid Grovix template file.\n"},
        {"damaged.gxt", false, false, "<alert>File [%s] is invalid or corrupt.\n"},
        {"damaged.gxt", true, false, "<error>File [%s] is invalid or corrupt.\n"},
    };
    const std::vector<std::string> vBefore = Names();
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szFile) + (sCase.m_bQuiet ? " quiet" : ""));
        Select({m_pB});
        const std::string strPath = Path(sCase.m_szFile);
        CCapturedOutput cOutput(false);
        EXPECT_EQ(m_pDocument->LoadTemplate(strPath, sCase.m_bQuiet, false), sCase.m_bResult);
        char szMessage[512];
        std::snprintf(szMessage, sizeof(szMessage), sCase.m_szMessage, strPath.c_str());
        EXPECT_NE(cOutput.Text().find(szMessage), std::string::npos) << cOutput.Text();
        EXPECT_EQ(Names(), vBefore);
        EXPECT_FALSE(m_pDocument->IsLoading());
    }
}

TEST_F(TemplateTest, InternalTemplatesAnswerTheirTopGenerator)
{
    // Generators at levels 2, 1 and 1, in list order.
    CGenerator* pP = AddGenerator("Branch", Model().FindTreeGenerator(), "P");
    CGenerator* pQ = AddGenerator("Branch", pP, "Q");
    CGenerator* pR = AddGenerator("Branch", nullptr, "R");
    CGenerator* pS = AddGenerator("Branch", nullptr, "S");
    pR->SetLevel(1);
    pS->SetLevel(1);
    Model().m_vGenerators = {Model().FindTreeGenerator(), pQ, pP, pR, pS};
    pQ->SetLevel(2);
    Select({pQ, pR, pS});
    ASSERT_TRUE(QDir(m_cFolder.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(m_cFolder.path()).mkpath("internal_templates"));
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(Path("internal_templates/shape.gxt")));
    m_pApp->m_strApplicationFolder = Path("bin");
    m_pDocument->FlushPendingUndo();
    const size_t nSteps = m_pDocument->m_vUndo.size();

    CGenerator* pResult = Model().LoadInternalTemplate("shape.gxt", false);
    ASSERT_NE(pResult, nullptr);
    // Neither renamed, nor recorded, nor selected; the last generator of the lowest level.
    EXPECT_EQ(pResult->GetName(), "S");
    EXPECT_EQ(pResult, Model().m_vGenerators.back());
    EXPECT_FALSE(pResult->IsSelected());
    m_pDocument->FlushPendingUndo();
    EXPECT_EQ(m_pDocument->m_vUndo.size(), nSteps);

    CGenerator* pLinked = Model().LoadInternalTemplate("shape.gxt", true);
    ASSERT_NE(pLinked, nullptr);
    EXPECT_EQ(ParentOf(pLinked), Model().FindTreeGenerator());
    EXPECT_EQ(pLinked->GetLevel(), 1);
    EXPECT_TRUE(pLinked->m_bEverBeenLinked);

    CCapturedOutput cOutput(false);
    EXPECT_EQ(Model().LoadInternalTemplate("nothing.gxt", true), nullptr);
    EXPECT_EQ(cOutput.Text(), "<error>File [" + Path("bin") + "/../internal_templates/nothing.gxt] cannot be found.\n");
}

TEST_F(TemplateTest, CopyAndPasteThroughTheClipboard)
{
    BuildChain();
    g_cClipboard.Clear();
    // Nothing selected: the clipboard keeps what it had.
    Select({});
    m_pDocument->CopySelection(nullptr, false);
    EXPECT_FALSE(g_cClipboard.IsValid());
    EXPECT_FALSE(g_bClipboardHasOneGenerator);

    Select({m_pB});
    m_pDocument->CopySelection(nullptr, false);
    EXPECT_TRUE(g_bClipboardHasOneGenerator);
    m_pDocument->FlushPendingUndo();
    m_pDocument->Paste(nullptr);
    m_pDocument->Paste(nullptr);
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(Model().m_vGenerators.size(), 7u);
    CGenerator* pFirst = Model().m_vGenerators[5];
    CGenerator* pSecond = Model().m_vGenerators[6];
    EXPECT_EQ(pFirst->GetName(), "B");
    EXPECT_EQ(pSecond->GetName(), "B");
    EXPECT_NE(pFirst->m_guid, m_pB->m_guid);
    EXPECT_NE(pFirst->m_guid, pSecond->m_guid);
    EXPECT_TRUE(pSecond->IsSelected());
    EXPECT_FALSE(pFirst->IsSelected());
    EXPECT_EQ(ParentOf(pFirst), nullptr);
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "paste");
    m_pDocument->Undo();
    EXPECT_EQ(Model().m_vGenerators.size(), 5u);

    // Two generators with their link, and the Tree generator, which is not pasted.
    Select({m_pC, m_pD, Model().FindTreeGenerator()});
    m_pDocument->CopySelection(nullptr, false);
    EXPECT_FALSE(g_bClipboardHasOneGenerator);
    CCapturedOutput cOutput(false);
    m_pDocument->Paste(nullptr);
    EXPECT_EQ(cOutput.Text(),
              "<warning> The 'Tree' generator cannot be pasted or duplicated - use 'Paste into' instead.\n");
    ASSERT_EQ(Model().m_vGenerators.size(), 7u);
    EXPECT_EQ(ParentOf(Model().m_vGenerators[6]), Model().m_vGenerators[5]);
    EXPECT_EQ(Model().m_vGenerators[5]->GetName(), "C");
}

TEST_F(TemplateTest, CopiesOfCollapsedGeneratorsTakeEverythingBelow)
{
    BuildChain();
    m_pB->m_bCollapsed = true;
    Select({m_pB});
    m_pDocument->CopySelection(nullptr, false);
    EXPECT_TRUE(m_pC->IsSelected());
    EXPECT_TRUE(m_pD->IsSelected());
    m_pDocument->Paste(nullptr);
    ASSERT_EQ(Model().m_vGenerators.size(), 8u);
    EXPECT_EQ(Names().back(), "D@4");
    EXPECT_EQ(ParentOf(Model().m_vGenerators[6])->GetName(), "B");
    EXPECT_EQ(ParentOf(Model().m_vGenerators[7]), Model().m_vGenerators[6]);
    EXPECT_NE(ParentOf(Model().m_vGenerators[7]), m_pC);
}

TEST_F(TemplateTest, PasteIntoCopiesValuesButKeepsGenerationAndIdentity)
{
    BuildChain();
    EyeProperty* pAllow = m_pA->FindProperty("Forces:Allow forces");
    ASSERT_NE(pAllow, nullptr);
    pAllow->SetBool(false);
    m_pA->m_pGenerationSeedProperty->SetInt(11);
    m_pC->m_pGenerationSeedProperty->SetInt(33);
    CGenerator* pFrond = AddGenerator("Frond", m_pB, "Frond");
    ASSERT_NE(pFrond, nullptr);
    Select({m_pA});
    m_pDocument->CopySelection(nullptr, false);

    const EyeGuid guidC = m_pC->m_guid;
    Select({m_pC, m_pD, pFrond});
    m_pDocument->FlushPendingUndo();
    m_pDocument->PasteInto();
    m_pDocument->FlushPendingUndo();
    EXPECT_FALSE(m_pC->FindProperty("Forces:Allow forces")->GetBool());
    EXPECT_FALSE(m_pD->FindProperty("Forces:Allow forces")->GetBool());
    // The generation seed and the identity stay the target's; another kind is left alone.
    EXPECT_EQ(m_pC->m_pGenerationSeedProperty->GetInt(), 33);
    EXPECT_EQ(m_pC->m_guid, guidC);
    EXPECT_EQ(m_pC->GetName(), "C");
    EXPECT_EQ(ParentOf(m_pC), m_pB);
    EXPECT_TRUE(pFrond->FindProperty("Forces:Allow forces")->GetBool());
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "Paste into");
    m_pDocument->Undo();
    EXPECT_TRUE(m_pC->FindProperty("Forces:Allow forces")->GetBool());
    EXPECT_TRUE(m_pD->FindProperty("Forces:Allow forces")->GetBool());
}

TEST_F(TemplateTest, DuplicateLeavesTheClipboardAlone)
{
    BuildChain();
    Select({m_pA});
    m_pDocument->CopySelection(nullptr, false);
    const std::string strClipboard = g_cClipboard.SaveToString();
    Select({m_pD});
    m_pDocument->Duplicate();
    EXPECT_EQ(g_cClipboard.SaveToString(), strClipboard);
    ASSERT_EQ(Model().m_vGenerators.size(), 6u);
    EXPECT_EQ(Model().m_vGenerators.back()->GetName(), "D");
    EXPECT_TRUE(Model().m_vGenerators.back()->IsSelected());

    // The copy of one object, linked under the object's parent.
    CGenerator* pCopy = m_pDocument->PasteFromXml(m_pC);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetName(), "C");
    EXPECT_NE(pCopy, m_pC);
    EXPECT_EQ(ParentOf(pCopy), m_pB);
    EXPECT_EQ(m_pDocument->PasteFromXml(Model().FindTreeGenerator()), nullptr);
}

TEST_F(TemplateTest, IncrementalNames)
{
    struct SCase
    {
        const char* m_szPath;
        const char* m_szNext;
    };
    const SCase asCases[] = {
        {"oak.gxm", "oak_001.gxm"},           {"oak_001.gxm", "oak_002.gxm"},
        {"oak_12.gxm", "oak_013.gxm"},        {"oak_.gxm", "oak_001.gxm"},
        {"oak_v2.gxm", "oak_v2_001.gxm"},     {"oak_999.gxm", "oak_1000.gxm"},
        {"oak", "oak_001."},                  {"/trees/old.forest/oak", "/trees/old.forest/oak_001."},
        {"/trees/my_5/oak.gxm", "/trees/my_5/oak_001.gxm"},
    };
    for (const SCase& sCase : asCases)
        EXPECT_EQ(IncrementFileName(sCase.m_szPath), sCase.m_szNext) << sCase.m_szPath;
}

TEST_F(TemplateTest, IncrementalSaveWritesTheNextNumberOnce)
{
    {
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->SaveIncremental());
        EXPECT_EQ(cOutput.Text(), "<alert>Cannot save incremental version with no current save file.\n");
    }
    ASSERT_TRUE(m_pDocument->Save(Path("oak.gxm"), false, false));
    m_pDocument->m_bModified = true;
    ASSERT_TRUE(m_pDocument->SaveIncremental());
    EXPECT_EQ(m_pDocument->GetFileName(), Path("oak_001.gxm"));
    EXPECT_FALSE(m_pDocument->m_bModified);
    EXPECT_EQ(m_pDocument->GetName(), "oak_001.gxm");
    ASSERT_TRUE(m_pDocument->SaveIncremental());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("oak_002.gxm"))));

    // The next name is taken: nothing is saved and no further number tried.
    WriteFileBytes(Path("oak_003.gxm"), "taken");
    m_pDocument->m_bModified = true;
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(m_pDocument->SaveIncremental());
    EXPECT_EQ(cOutput.Text(), "<alert>Incremented file already exists. File not saved.\n");
    EXPECT_EQ(ReadFileBytes(Path("oak_003.gxm")), "taken");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("oak_004.gxm"))));
    EXPECT_EQ(m_pDocument->GetFileName(), Path("oak_002.gxm"));
    EXPECT_TRUE(m_pDocument->m_bModified);
}

TEST_F(TemplateTest, TheGraphRepairRunsAfterOpenAndImportOnly)
{
    // A generator that has faded out and was never linked: only the repair after a whole file drops it.
    BuildChain();
    CGenerator* pStray = AddGenerator("Branch", nullptr, "Stray");
    pStray->m_eFadePolicy = 2;
    const std::string strTemplate = Path("b.gxt");
    Select({m_pB});
    ASSERT_TRUE(m_pDocument->SaveAsTemplate(strTemplate));
    auto HasStray = [this]() { return FindGeneratorByName(*m_pDocument, "Stray") != nullptr; };
    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnRead;
    };
    const SCase asCases[] = {
        {"paste",
         [&]()
         {
             Select({m_pA});
             m_pDocument->CopySelection(nullptr, false);
             m_pDocument->Paste(nullptr);
         }},
        {"duplicate", [&]() { m_pDocument->Duplicate(); }},
        {"undo",
         [&]()
         {
             m_pDocument->FlushPendingUndo();
             m_pDocument->AddUndo(m_pB, "property change", false);
             m_pB->m_pGenerationSeedProperty->SetInt(99);
             m_pDocument->FlushPendingUndo();
             m_pDocument->Undo();
         }},
        {"template", [&]() { EXPECT_TRUE(m_pDocument->LoadTemplate(strTemplate, true, true)); }},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        sCase.m_fnRead();
        EXPECT_TRUE(HasStray());
    }

    const std::string strModel = Path("stray.gxm");
    ASSERT_TRUE(m_pDocument->Save(strModel, false, false));
    CTreeDocument& rOpened = NewDocument();
    m_pApp->m_pDocument = &rOpened;
    ASSERT_TRUE(rOpened.Open(strModel, true));
    EXPECT_EQ(FindGeneratorByName(rOpened, "Stray"), nullptr);
    EXPECT_NE(FindGeneratorByName(rOpened, "D"), nullptr);
    m_pApp->m_pDocument = m_pDocument.get();
    ASSERT_TRUE(m_pDocument->ImportFile(strModel, STreeImportOptions()));
    EXPECT_FALSE(HasStray());
    EXPECT_EQ(FindGeneratorByName(*m_pDocument, "Stray 2"), nullptr);
    EXPECT_NE(FindGeneratorByName(*m_pDocument, "D 2"), nullptr);
}
} // namespace
