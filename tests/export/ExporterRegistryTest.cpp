// The exporter registries: lookup by the lower-cased extension, replacement, removal, and the
// file-type lists built from them.

#include "ExportTestSupport.h"
#include "export/TreeGeometryExporter.h"

#include <gtest/gtest.h>

TEST(ExporterRegistry, LookupTakesTheLowerCasedTextAfterTheLastDot)
{
    CRecordingExporter cMesh("tst", false);
    CRecordingExporter cGame("tst", true);
    struct SCase
    {
        const char* szPath;
        CTreeGeometryExporter* pMesh;
        CTreeGeometryExporter* pGame;
    };
    const SCase aCases[] = {
        {"/out/tree.tst", &cMesh, &cGame},
        {"/out/TREE.TST", &cMesh, &cGame},
        {"/out/tree.v2.Tst", &cMesh, &cGame},
        {"/out/tree", nullptr, nullptr},
        {"/out/tree.", nullptr, nullptr},
        // A dot in a folder name counts when the file name has none.
        {"/out.tst/tree", nullptr, nullptr},
        {"/out/tree.tstx", nullptr, nullptr},
    };
    for (const SCase& c : aCases)
    {
        EXPECT_EQ(FindExporter(c.szPath), c.pMesh) << c.szPath;
        EXPECT_EQ(FindGameExporter(c.szPath), c.pGame) << c.szPath;
    }
}

TEST(ExporterRegistry, LastRegistrationWinsAndRemovalDropsTheKey)
{
    auto pFirst = std::make_unique<CRecordingExporter>("rpl", false);
    {
        CRecordingExporter cSecond("rpl", false);
        EXPECT_EQ(FindExporter("a.rpl"), &cSecond);
        // The game registry is a registry of its own.
        EXPECT_EQ(FindGameExporter("a.rpl"), nullptr);
    }
    // The second one removed the key although the first had registered it too.
    EXPECT_EQ(FindExporter("a.rpl"), nullptr);
    pFirst.reset();
    EXPECT_EQ(FindExporter("a.rpl"), nullptr);

    // A key with capitals is stored as given and never found.
    CRecordingExporter cCapitals("CAP", false);
    EXPECT_EQ(FindExporter("a.CAP"), nullptr);
    EXPECT_EQ(FindExporter("a.cap"), nullptr);
}

TEST(ExporterRegistry, BuiltInWritersAreRegisteredForMeshExports)
{
    CTreeGeometryExporter* pObj = FindExporter("tree.OBJ");
    CTreeGeometryExporter* pXml = FindExporter("tree.xml");
    ASSERT_NE(pObj, nullptr);
    ASSERT_NE(pXml, nullptr);
    EXPECT_EQ(pObj->GetDescription(), "   Wavefront OBJ");
    EXPECT_EQ(pXml->GetDescription(), "Grovix Raw XML");
    EXPECT_FALSE(pObj->IsGame());
    EXPECT_EQ(pObj->GetWindMode(), 4);
    EXPECT_FALSE(pXml->UsesEngineGrouping());
    // The Alembic writer: mesh registry only, no particular wind mode.
    CTreeGeometryExporter* pAbc = FindExporter("tree.ABC");
    ASSERT_NE(pAbc, nullptr);
    EXPECT_EQ(pAbc->GetDescription(), "  Alembic IO");
    EXPECT_FALSE(pAbc->IsGame());
    EXPECT_EQ(pAbc->GetWindMode(), 4);
    EXPECT_FALSE(pAbc->UsesEngineGrouping());
    EXPECT_EQ(FindGameExporter("tree.abc"), nullptr);
    // The other formats are known but not written yet.
    EXPECT_TRUE(IsPlannedExportFormat("tree.fbx", false));
    EXPECT_TRUE(IsPlannedExportFormat("tree.GX", true));
    ASSERT_NE(FindGameExporter("tree.obj"), nullptr);
    EXPECT_NE(FindGameExporter("tree.obj"), pObj);
    EXPECT_EQ(FindGameExporter("tree.obj")->GetDescription(), "  Wavefront OBJ");
    EXPECT_FALSE(IsPlannedExportFormat("tree.gx", false));
    EXPECT_FALSE(IsPlannedExportFormat("tree.zzz", true));
}

TEST(ExporterRegistry, FilterSortsByDescriptionsWithTheirBlanks)
{
    // Test exporters beside the built-in game writers ("     Tessary / UnrealEngine",
    // "     UnrealEngine", "   Grovix SDK", "   Lumberyard", "  Autodesk FBX", "  Wavefront OBJ",
    // " Universal Scene Description", "Grovix Raw XML").
    CRecordingExporter cFbx("tfb", true);
    cFbx.m_strDescription = "    Autodesk FBX";
    CRecordingExporter cObj("tob", true);
    cObj.m_strDescription = "   Wavefront OBJ";
    CRecordingExporter cAbc("tab", true);
    cAbc.m_strDescription = "  Alembic IO";
    CRecordingExporter cRaw("txm", true);
    cRaw.m_strDescription = "Grovix Raw XML";
    CRecordingExporter cZeta("zzz", true);
    cZeta.m_strDescription = "  Alembic AA";
    EXPECT_EQ(BuildExporterFilter(true), "Tessary / UnrealEngine (*.gx);;UnrealEngine (*.gx09);;"
                                         "Autodesk FBX (*.tfb);;Grovix SDK (*.gxsdk);;"
                                         "Lumberyard (*.cgf);;Wavefront OBJ (*.tob);;Alembic AA (*.zzz);;"
                                         "Alembic IO (*.tab);;Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;"
                                         "Universal Scene Description (*.usd);;"
                                         "Grovix Raw XML (*.txm);;Grovix Raw XML (*.xml)");
    EXPECT_EQ(ListGameExporterDescriptions(),
              "     Tessary / UnrealEngine;     UnrealEngine;    Autodesk FBX;   Grovix SDK;   Lumberyard;"
              "   Wavefront OBJ;"
              "  Alembic AA;  Alembic IO;  Autodesk FBX;  Wavefront OBJ; Universal Scene Description;"
              "Grovix Raw XML;Grovix Raw XML");
    // The mesh registry lists the built-in writers.
    EXPECT_EQ(BuildExporterFilter(false),
              "Autodesk FBX (*.fbx);;Wavefront OBJ (*.obj);;Alembic IO (*.abc);;"
              "Universal Scene Description (*.usd);;Grovix Raw XML (*.xml)");
}
