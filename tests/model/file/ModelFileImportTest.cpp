// Importing another model or template file into a document: new identities, unique names, links among
// the imported generators, one undo step, the chosen parts only, asset ids translated, and nothing of a
// damaged file.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "model/file/ObjectReader.h"

namespace
{
// The importing tests let a second document write the file and then read it into a document of
// their own, so the source model stays at hand for comparison. The test of asset ids needs no file
// and calls the translation directly.
class ModelFileImportTest : public CTreeDocumentTestBase
{
  protected:
    // A file written by another document with the rich model.
    std::string WriteSourceFile(const std::string& strName)
    {
        // The application's current document is the source while that model is built and saved. It
        // must be switched back before returning, because callers go on to import into m_pDocument
        // and expect it to be current.
        CTreeDocument& rSource = NewDocument();
        m_pApp->m_pDocument = &rSource;
        BuildRichModel(rSource);
        const std::string strPath = Path(strName);
        // An EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns a string. A failed save therefore shows up again in the caller's
        // import.
        EXPECT_TRUE(rSource.Save(strPath, false, false));
        m_pApp->m_pDocument = m_pDocument.get();
        m_pSource = &rSource;
        return strPath;
    }

    // Names come in the order of m_vGenerators, so comparing the whole list also catches
    // duplicates, omissions and a changed order.
    std::vector<std::string> GeneratorNames()
    {
        std::vector<std::string> vNames;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            vNames.push_back(pGenerator->GetName());
        return vNames;
    }

    // Null until WriteSourceFile has run. It refers to the document from the latest call, and the
    // fixture does not delete it through this pointer.
    CTreeDocument* m_pSource = nullptr;
};

TEST_F(ModelFileImportTest, ImportedObjectsGetNewIdentitiesAndUniqueNames)
{
    const std::string strPath = WriteSourceFile("source.gxm");
    // This force takes the name that the file's force also has, which sets up the clash. Being
    // created before the import, it stays at index 0 and the imported one follows at index 1.
    CForceObject* pOwnForce = Model().CreateForce(0);
    pOwnForce->SetName("Wind Gust");

    ASSERT_TRUE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "Trunk", "Limbs", "Twigs"}));
    // The file's Tree generator and root node are the document's own: one of each.
    EXPECT_EQ(Model().FindTreeGenerator(), Model().m_vGenerators.front());
    // Links keep a fixed order here: index 0 joins the document's own Tree to the imported Trunk,
    // and index 2 starts at Limbs. The first shows that a link to the file's Tree is redirected to
    // the existing one.
    ASSERT_EQ(Model().m_vLinks.size(), 3u);
    EXPECT_EQ(Model().m_vLinks[0]->GetParent(), Model().FindTreeGenerator());
    EXPECT_EQ(Model().m_vLinks[0]->GetChild()->GetName(), "Trunk");
    EXPECT_EQ(Model().m_vLinks[2]->GetParent()->GetName(), "Limbs");
    for (CGenerator* pGenerator : Model().m_vGenerators)
    {
        for (CGenerator* pSourceGenerator : m_pSource->m_cTreeModel.m_vGenerators)
        {
            // Tree is left out because it belongs to the document and was not imported. Every
            // other generator is compared with all the source's generators, not just its namesake.
            if (pGenerator != Model().FindTreeGenerator())
            {
                EXPECT_NE(pGenerator->m_guid, pSourceGenerator->m_guid);
            }
        }
    }
    // A force named like one of the document's gets a name of its own.
    ASSERT_EQ(Model().m_vForces.size(), 2u);
    EXPECT_EQ(Model().m_vForces[1]->GetName(), "Wind Gust 2");
    EXPECT_NE(Model().m_vForces[1]->m_guid, m_pSource->m_cTreeModel.m_vForces[0]->m_guid);
    // The strength the file gave its force belongs to the renamed force.
    CGenerator* pTrunk = FindGeneratorByName(*m_pDocument, "Trunk");
    // Gives -1 when the property is missing or is no spline property, and the kind is tested
    // before the cast because the cast itself checks nothing.
    auto Strength = [&](const char* szName)
    {
        EyeProperty* pProperty = pTrunk->FindProperty(szName);
        return pProperty != nullptr && pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty)->m_fValue
                                                                     : -1.0f;
    };
    EXPECT_EQ(Strength("Forces:Wind Gust 2"), 0.75f);
    EXPECT_NE(Strength("Forces:Wind Gust"), 0.75f);
    // The inequality with 0.75 alone would also hold for a missing property, since that yields -1.
    // This line makes sure that Trunk has a strength for the document's own force too.
    EXPECT_NE(Strength("Forces:Wind Gust"), -1.0f);
    EXPECT_EQ(FindGeneratorByName(*m_pDocument, "Limbs")->m_pGenerationSeedProperty->GetInt(), 4242);

    // A second import of the same file: unique names, new identities again.
    ASSERT_TRUE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
    // One Tree plus three generators from each import makes seven. The suffix is chosen against
    // the names already present, so "Trunk" becomes "Trunk 2".
    EXPECT_EQ(GeneratorNames(),
              (std::vector<std::string>{"Tree", "Trunk", "Limbs", "Twigs", "Trunk 2", "Limbs 2", "Twigs 2"}));
    EXPECT_NE(FindGeneratorByName(*m_pDocument, "Trunk 2")->m_guid, FindGeneratorByName(*m_pDocument, "Trunk")->m_guid);
    // The second import adds links 3 to 5, so index 4 is its middle one. It must join "Trunk 2" to
    // "Limbs 2"; a lookup by the names in the file would have found the first import's objects
    // instead.
    ASSERT_EQ(Model().m_vLinks.size(), 6u);
    EXPECT_EQ(Model().m_vLinks[4]->GetParent()->GetName(), "Trunk 2");
    EXPECT_EQ(Model().m_vLinks[4]->GetChild()->GetName(), "Limbs 2");
}

TEST_F(ModelFileImportTest, ImportIsOneUndoStep)
{
    const std::string strPath = WriteSourceFile("source.gxm");
    // Settles anything the setup left pending, so that the single step counted below can only be
    // the import.
    m_pDocument->FlushPendingUndo();
    ASSERT_TRUE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
    m_pDocument->FlushPendingUndo();
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "import file");
    EXPECT_TRUE(m_pDocument->m_bModified);
    EXPECT_EQ(Model().m_vGenerators.size(), 4u);

    // One undo has to remove generators, links and forces together, and also bring the modified
    // flag back to its state before the import.
    m_pDocument->Undo();
    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree"}));
    EXPECT_TRUE(Model().m_vLinks.empty());
    EXPECT_TRUE(Model().m_vForces.empty());
    EXPECT_FALSE(m_pDocument->m_bModified);

    m_pDocument->Redo();
    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "Trunk", "Limbs", "Twigs"}));
    EXPECT_EQ(Model().m_vLinks.size(), 3u);
    EXPECT_EQ(Model().m_vForces.size(), 1u);
}

TEST_F(ModelFileImportTest, OnlyTheChosenPartsAreImported)
{
    const std::string strPath = WriteSourceFile("source.gxm");
    struct SCase
    {
        const char* m_szName;
        bool m_bGenerators;
        bool m_bForces;
        size_t m_nGenerators;
        size_t m_nLinks;
        size_t m_nForces;
    };
    // The expected generator counts include the target's own Tree: 4 is Tree plus three imported
    // ones, and 1 is Tree alone.
    const SCase asCases[] = {
        {"everything", true, true, 4, 3, 1},
        {"generators only", true, false, 4, 3, 0},
        {"forces only", false, true, 1, 0, 1},
        // Links are always read; without their generators none survives.
        {"nothing", false, false, 1, 0, 0},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        // A fresh target for each case keeps the counts absolute; reusing one would add up the
        // results of earlier cases.
        CTreeDocument& rTarget = NewDocument();
        m_pApp->m_pDocument = &rTarget;
        STreeImportOptions sOptions;
        sOptions.m_bGenerators = sCase.m_bGenerators;
        sOptions.m_bNodeEdits = sCase.m_bGenerators;
        sOptions.m_bForces = sCase.m_bForces;
        EXPECT_TRUE(rTarget.ImportFile(strPath, sOptions));
        EXPECT_EQ(rTarget.m_cTreeModel.m_vGenerators.size(), sCase.m_nGenerators);
        EXPECT_EQ(rTarget.m_cTreeModel.m_vLinks.size(), sCase.m_nLinks);
        EXPECT_EQ(rTarget.m_cTreeModel.m_vForces.size(), sCase.m_nForces);
    }
}

TEST_F(ModelFileImportTest, TemplatesImportAndDamagedOrForeignFilesAddNothing)
{
    // A template file (no Window record) imports.
    const std::string strSource = WriteSourceFile("source.gxm");
    // Trunk stays unselected, and the import below shows the effect: Limbs and Twigs arrive
    // without it.
    for (CGenerator* pGenerator : m_pSource->m_cTreeModel.m_vGenerators)
        pGenerator->SetSelected(pGenerator->GetName() == "Limbs" || pGenerator->GetName() == "Twigs");
    m_pApp->m_pDocument = m_pSource;
    ASSERT_TRUE(m_pSource->SaveAsTemplate(Path("limbs.gxt")));
    m_pApp->m_pDocument = m_pDocument.get();
    ASSERT_TRUE(m_pDocument->ImportFile(Path("limbs.gxt"), STreeImportOptions()));
    EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "Limbs", "Twigs"}));
    m_pDocument->FlushPendingUndo();
    // The baseline for the refused imports, which must leave no undo step behind.
    const size_t nSteps = m_pDocument->m_vUndo.size();

    const std::string strText = ReadDocumentText(strSource);
    struct SCase
    {
        const char* m_szName;
        std::string m_strContent;
        const char* m_szMessage;
    };
    std::string strDamaged = strText;
    // Only the first match is replaced, and the 16 characters are the whole element. The text
    // stays well-formed XML, so the refusal has to come from reading the value. If the text were
    // not found, replace would throw instead of letting an undamaged file through.
    strDamaged.replace(strDamaged.find("<Level>1</Level>"), 16, "<Level>one</Level>");
    std::string strForeign = strText;
    // Both the opening and the closing tag are renamed, which keeps the XML well formed and leaves
    // the root's name as the only difference.
    strForeign.replace(strForeign.find("<Grovix "), 8, "<Forest ");
    strForeign.replace(strForeign.find("</Grovix>"), 9, "</Forest>");
    const SCase asCases[] = {
        {"damaged value", strDamaged, "is invalid or corrupt.\n"},
        {"other root", strForeign, "is not a valid Grovix template file.\n"},
        {"no XML", "leaves", "is not a valid Grovix template file.\n"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strPath = Path("bad.gxm");
        WriteFileBytes(strPath, sCase.m_strContent);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
        // The message is searched for within the output, so other lines may accompany it.
        EXPECT_NE(cOutput.Text().find("<alert>File [" + strPath + "] " + sCase.m_szMessage), std::string::npos)
            << cOutput.Text();
        // The damaged file also holds intact records, yet none of them may remain in the model.
        EXPECT_EQ(GeneratorNames(), (std::vector<std::string>{"Tree", "Limbs", "Twigs"}));
        m_pDocument->FlushPendingUndo();
        EXPECT_EQ(m_pDocument->m_vUndo.size(), nSteps);
    }
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(m_pDocument->ImportFile(Path("missing.gxm"), STreeImportOptions()));
    EXPECT_NE(cOutput.Text().find("<alert>File [" + Path("missing.gxm") + "] cannot be found.\n"), std::string::npos);
}

TEST_F(ModelFileImportTest, AssetIdsAreTranslatedByPropertyName)
{
    // Id 4 has a different target in each map (13, 40, 400 and 4000), so the result tells which
    // map a property name selected.
    STreeImportContext sContext;
    sContext.m_mapMaterialIds = {{3, 12}, {4, 13}};
    sContext.m_mapMeshIds = {{4, 40}};
    sContext.m_mapMaskIds = {{4, 400}};
    sContext.m_mapDisplacementIds = {{4, 4000}};
    struct SCase
    {
        const char* m_szName;
        uint32_t m_uValue;
        int32_t m_nExpected;
    };
    const SCase asCases[] = {
        {"Materials:Branch:Bark:Material", 4, 13},
        {"Materials:Branch:Bark:Material", 3, 12},
        // An asset that was not imported keeps the value the object was made with.
        {"Materials:Branch:Bark:Material", 7, -1},
        {"Leaves:Type:Broad:Geometry", 4, 40},
        {"Leaves:Type:Broad:Mesh", 4, 40},
        {"Leaves:Type:Broad:Material", 4, 13},
        {"Masks:Cut:Mask", 4, 400},
        {"Displacement:Bark:Source", 4, 4000},
        {"Mesh:Material:Material", 3, 12},
        {"Meshes:Meshes:Row 1:Geometry", 4, 40},
        // The colon that ends the first text may begin the second.
        {"Masks:Mask", 4, 400},
        // No rule: the value as read.
        {"Generation:Count", 4, 4},
        {"Materials:Branch:Bark:Scale", 4, 4},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        // Several cases share a name, so a property made by an earlier case is found and used
        // again.
        EyeProperty* pProperty = m_pDocument->FindProperty(sCase.m_szName);
        if (pProperty == nullptr)
            pProperty = m_pDocument->CreateProperty(sCase.m_szName, EyeProperty::eInteger, true);
        // Resets what an earlier case left behind. Id 7 is in no map, so -1 must survive; without
        // the reset the 12 from the case before would still be there.
        pProperty->SetInt(-1);
        m_pDocument->ResolveAssetReferences(*pProperty, sCase.m_uValue, sContext);
        EXPECT_EQ(pProperty->GetInt(), sCase.m_nExpected);
    }
}

TEST_F(ModelFileImportTest, ImportedAssetsAreUndoneAndRedone)
{
    CTreeDocument& rSource = NewDocument();
    rSource.m_cTreeModel.GetAssets()->AddMaterial("Bark", -1);
    rSource.m_cTreeModel.GetAssets()->AddMaterial("Moss", -1);
    AddGenerator(rSource, "Branch", rSource.m_cTreeModel.FindTreeGenerator(), "Trunk");
    const std::string strPath = Path("assets.gxm");
    m_pApp->m_pDocument = &rSource;
    ASSERT_TRUE(rSource.Save(strPath, false, false));
    m_pApp->m_pDocument = m_pDocument.get();

    const std::vector<std::string> vBefore = MaterialNames(Model());
    STreeImportOptions sNothing;
    // Starts from the defaults and switches the parts off by name, so an option added later with a
    // default of true would need a line here as well.
    sNothing.m_bGenerators = sNothing.m_bNodeEdits = sNothing.m_bForces = sNothing.m_bMaterials = false;
    sNothing.m_bMeshes = sNothing.m_bDisplacements = sNothing.m_bMasks = false;
    sNothing.m_bCollisionObjects = sNothing.m_bCaptureCameras = false;
    struct SCase
    {
        const char* m_szName;
        STreeImportOptions m_sOptions;
        size_t m_nNewMaterials;
    };
    const SCase asCases[] = {{"everything", STreeImportOptions(), 2}, {"every option off", sNothing, 0}};
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        // Empties both stacks, including the redo step left by the previous case's last undo, so
        // that exactly one step is expected after the import.
        m_pDocument->ClearUndoStacks(true, true);
        ASSERT_TRUE(m_pDocument->ImportFile(strPath, sCase.m_sOptions));
        m_pDocument->FlushPendingUndo();
        const std::vector<std::string> vImported = MaterialNames(Model());
        EXPECT_EQ(vImported.size(), vBefore.size() + sCase.m_nNewMaterials);
        // Even an import that adds nothing is a step of its own.
        ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "import file");

        m_pDocument->Undo();
        EXPECT_EQ(MaterialNames(Model()), vBefore);
        EXPECT_EQ(GeneratorNames(), std::vector<std::string>{"Tree"});
        // Redo must restore the same material names in the same order as directly after the
        // import.
        m_pDocument->Redo();
        EXPECT_EQ(MaterialNames(Model()), vImported);
        // Returns the document to its starting materials, because the next case measures its count
        // against the same vBefore.
        m_pDocument->Undo();
        EXPECT_EQ(MaterialNames(Model()), vBefore);
    }
}
} // namespace
