// The raw XML document: its framing, root, blocks, counts that agree with the OBJ of the same run,
// list and number formats, and the optional blocks.

#include "export/exporters/rawxml/RawXmlExporter.h"
#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/context/ExportContext.h"
#include "generators/spine/StartNode.h"
#include "model/file/BoneRecords.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"
#include "support/GeneratorTestKinds.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <iterator>
#include <sstream>

namespace
{
// Holds the tree and the skins that the batches point to, so they stay alive while both contexts
// export. After Export, uiObjects has the object count of the XML run for comparison with the
// document.
struct SRawRun
{
    // Exports a box (quads) with material 1 and a triangle skin with material 2 to path.xml and to
    // path.obj, both from contexts of the same batches.
    bool Export(SExportOptions sOptions, const QString& strBase)
    {
        tree.model.GetAssets()->AddMaterial("Bark", 1);
        tree.model.GetAssets()->AddMaterial("Leaf", 2);
        // The box reaches one unit from its centre in each direction, so its highest z is 3 + 1 =
        // 4, the bound the first test expects.
        MakeBoxSkin(cBox, EyeVec3(1, 2, 3), 1.0f);
        // Two triangles that share a diagonal form a unit square at z = 0: six indices, so two
        // faces.
        MakeTriangleSkin(cCard, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
        bool bOk = true;
        for (const char* szExtension : {".xml", ".obj"})
        {
            // Each format gets a context of its own, filled with the same options and batches;
            // that is what makes the counts in the two files comparable.
            CExportContext cContext(&tree.model, sOptions);
            cContext.AddBatch(MakeBatch(&cBox, 1));
            cContext.AddBatch(MakeBatch(&cCard, 2, eExportLeaves));
            SBone sBone;
            sBone.m_nId = 1;
            sBone.m_vEnd = EyeVec3(0, 0, 2);
            // The bone is added whatever the options say, so its absence from a document shows
            // that the option was obeyed. It has no parent.
            cContext.AddBone(sBone, nullptr);
            cContext.CollectMaterials(nullptr);
            // Export stands before the && so that the OBJ is still attempted after the XML has
            // failed; the result is true only if both succeed.
            bOk = cContext.Export((strBase + szExtension).toStdString()) && bOk;
            if (std::string(szExtension) == ".xml")
                uiObjects = cContext.m_nNumObjects;
        }
        return bOk;
    }
    STestTree tree;
    CSkin cBox;
    CSkin cCard;
    uint32_t uiObjects = 0;
};

// Adds the attribute over all elements of that name at any depth, so the sum spans every object
// and material. An element without the attribute adds 0, and no matching element gives 0.
int SumAttribute(const pugi::xml_node& cRoot, const char* szElement, const char* szAttribute)
{
    int nSum = 0;
    for (const pugi::xpath_node& n : cRoot.select_nodes((std::string("//") + szElement).c_str()))
        nSum += n.node().attribute(szAttribute).as_int();
    return nSum;
}

// Counts the items between white space, so the blank after the last item adds nothing: "0.5 0.5 1
// " gives 3. A missing element reads as an empty string and gives 0.
size_t CountValues(const std::string& strList)
{
    std::istringstream cStream(strList);
    size_t n = 0;
    std::string strValue;
    while (cStream >> strValue)
        ++n;
    return n;
}
} // namespace

TEST(RawXmlExporter, DocumentAgreesWithTheObjOfTheSameRun)
{
    QTemporaryDir cFolder;
    SRawRun s;
    SExportOptions o;
    o.m_nGroupHierarchyLevel = 0;
    const QString strBase = cFolder.filePath("tree");
    ASSERT_TRUE(s.Export(o, strBase));

    const std::string strText = ReadTextFile(strBase + ".xml");
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test. The byte order mark has to come before the XML declaration.
    ASSERT_EQ(
        strText.rfind(
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Generated using Grovix tools -->\n",
            0),
        0u);
    // The nodes below are only handles into this document, which must outlive them.
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_string(strText.c_str()));
    const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
    ASSERT_TRUE(cRoot);
    EXPECT_STREQ(cRoot.attribute("VersionMajor").value(), "9");
    EXPECT_STREQ(cRoot.attribute("VersionMinor").value(), "3");
    // Materials, then Objects; no leaf meshes or bones unless asked.
    std::vector<std::string> vBlocks;
    // Comparing the list of names checks the order of the blocks and the absence of others in one
    // step.
    for (const pugi::xml_node& c : cRoot.children())
        vBlocks.push_back(c.name());
    EXPECT_EQ(vBlocks, std::vector<std::string>({"Materials", "Objects"}));
    EXPECT_EQ(cRoot.child("Materials").attribute("Count").as_int(), 2);
    EXPECT_FALSE(cRoot.child("Materials").attribute("Mesh"));

    const pugi::xml_node cObjects = cRoot.child("Objects");
    EXPECT_EQ(cObjects.attribute("Count").as_uint(), s.uiObjects);
    const pugi::xml_node cObject = cObjects.child("Object");
    EXPECT_EQ(cObject.attribute("Name").as_string(), std::string("tree"));
    EXPECT_FALSE(cObject.attribute("ParentID"));
    EXPECT_FLOAT_EQ(cObject.attribute("BoundsMaxZ").as_float(), 4.0f);

    const std::string strObj = ReadTextFile(strBase + ".obj");
    // The blank in "v " matters: without it the lines of normals and texture coordinates would be
    // counted too.
    EXPECT_EQ(static_cast<size_t>(SumAttribute(cRoot, "Points", "Count")),
              CountLinesStartingWith(strObj, "v "));
    // Vertices are matched against the OBJ's normals, not its positions: corners that share a
    // point may still differ in their normals, so there can be more vertices than points.
    EXPECT_EQ(static_cast<size_t>(SumAttribute(cRoot, "Vertices", "Count")),
              CountLinesStartingWith(strObj, "vn "));
    // The OBJ writes quads and triangles alike as "f" lines, so both kinds are added up: 6 box
    // quads and 2 card triangles make 8.
    EXPECT_EQ(static_cast<size_t>(SumAttribute(cRoot, "Quads", "Count") +
                                  SumAttribute(cRoot, "Triangles", "Count")),
              CountLinesStartingWith(strObj, "f "));
    // Material 1 has only quads, material 2 only triangles.
    EXPECT_EQ(cObject.select_nodes("Triangles[@Material='1']").size(), 0u);
    EXPECT_EQ(cObject.find_child_by_attribute("Quads", "Material", "1").attribute("Count").as_int(), 6);
    EXPECT_EQ(cObject.find_child_by_attribute("Triangles", "Material", "2").attribute("Count").as_int(), 2);

    // Lists: one value per item, each followed by a blank; points relative to the object's pivot.
    const pugi::xml_node cPoints = cObject.child("Points");
    const std::string strX = cPoints.child_value("X");
    EXPECT_EQ(CountValues(strX), cPoints.attribute("Count").as_uint());
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(strX.empty());
    EXPECT_EQ(strX.back(), ' ');
    const std::string strIndices =
        cObject.find_child_by_attribute("Quads", "Material", "1").child_value("PointIndices");
    // Six quads with four corners each.
    EXPECT_EQ(CountValues(strIndices), 24u);
    const pugi::xml_node cVertices = cObject.child("Vertices");
    for (const char* szList : {"NormalX", "TexcoordU", "AO", "Blend", "VertexColorR", "GeometryType"})
        EXPECT_EQ(CountValues(cVertices.child_value(szList)), cVertices.attribute("Count").as_uint())
            << szList;
    // Binormals and bone ids are left out by default, although the run did hand a bone to the
    // context.
    EXPECT_FALSE(cVertices.child("BinormalX"));
    EXPECT_FALSE(cVertices.child("BoneID"));
    // 128 / 255 prints as 0.5019608. The blank in the search text makes sure the number ends there
    // and has no further digits.
    EXPECT_NE(std::string(cVertices.child_value("VertexColorG")).find("0.5019608 "), std::string::npos);
}

TEST(RawXmlExporter, BonesAndTheAxisSwapWhenAsked)
{
    QTemporaryDir cFolder;
    SRawRun s;
    SExportOptions o;
    o.m_nGroupHierarchyLevel = 0;
    o.m_bIncludeBones = true;
    o.m_bTransformSwapYZ = true;
    const QString strBase = cFolder.filePath("bones");
    ASSERT_TRUE(s.Export(o, strBase));
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file((strBase + ".xml").toUtf8().constData()));
    const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
    const pugi::xml_node cBones = cRoot.child("Bones");
    ASSERT_TRUE(cBones);
    EXPECT_EQ(cBones.attribute("Count").as_int(), 1);
    const pugi::xml_node cBone = cBones.child("Bone");
    // The document numbers bones from 0 and does not use the record's own id, which is 1 here; a
    // bone without a parent gets -1.
    EXPECT_EQ(cBone.attribute("ID").as_int(), 0);
    EXPECT_EQ(cBone.attribute("ParentID").as_int(), -1);
    // Bones move into the export's axes with the run: (0, 0, 2) becomes (0, 2, 0).
    EXPECT_FLOAT_EQ(cBone.attribute("EndY").as_float(), 2.0f);
    const pugi::xml_node cVertices = cRoot.child("Objects").child("Object").child("Vertices");
    EXPECT_EQ(CountValues(cVertices.child_value("BoneID")), cVertices.attribute("Count").as_uint());
    // The box's first face normal (1, 0, 0) stays; its third (0, 1, 0) becomes (0, 0, -1).
    std::istringstream cNormalsZ(cVertices.child_value("NormalZ"));
    std::vector<float> vZ;
    float f = 0.0f;
    while (cNormalsZ >> f)
        vZ.push_back(f);
    // Index 8 is read below. Each box face has four vertices, so 0 is the first corner of the
    // first face and 2 * 4 = 8 the first corner of the third.
    ASSERT_GE(vZ.size(), 9u);
    EXPECT_FLOAT_EQ(vZ[0], 0.0f);
    // The swap maps (x, y, z) to (x, z, -y), so the sign changes on the way from y to z; a plain
    // exchange of the two axes would give 0 here.
    EXPECT_FLOAT_EQ(vZ[8], -1.0f);
}

TEST(RawXmlExporter, FailedOpenWritesNothing)
{
    QTemporaryDir cFolder;
    SRawRun s;
    EXPECT_FALSE(s.Export(SExportOptions(), cFolder.filePath("missing/tree")));
    // The exporter must not create the folder it was asked to write into.
    EXPECT_FALSE(QFileInfo::exists(cFolder.filePath("missing")));
}

TEST(RawXmlExporter, GameDocumentWritesTheLevelsOfDetailTheModeAsks)
{
    STestTree tree;
    // A tree without wind: its vertices carry the anchor lists of the modes outside the runtime SDK.
    tree.model.m_sWindState.SetMode(c_nWindModeOff);
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    // The first map slot is the one the document lists as "Color", with this path as its source.
    tree.model.GetAssets()->GetMaterial(1)->m_aMaps[0].m_strTexFilename = "/maps/bark.png";
    CSkin aSkins[3];
    // Mode 1 writes all three levels, mode 0 only the first and mode 3 only the billboard.
    for (int nMode : {0, 1, 3})
    {
        QTemporaryDir cFolder;
        SExportOptions o;
        o.m_bGame = true;
        o.m_eLodMode = nMode;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(&tree.model, o);
        for (int nLod = 0; nLod < 3; ++nLod)
        {
            // The boxes reach 1, 1/2 and 1/3 from the origin, so the bounds in the document tell
            // which level was written.
            MakeBoxSkin(aSkins[nLod], EyeVec3(), 1.0f / static_cast<float>(nLod + 1));
            // The batch itself is given no level here, so the context's current level has to be
            // set before the batch is added.
            cContext.m_sOptions.m_nCurrentLod = nLod;
            cContext.AddBatch(MakeBatch(&aSkins[nLod], 1));
        }
        SExportCollisionObject sSphere;
        // Two equal end points and a radius: the document is expected to call this a sphere.
        sSphere.m_vPos1 = sSphere.m_vPos2 = EyeVec3(0, 0, 1);
        sSphere.m_fRadius = 0.5f;
        cContext.AddCollisionObject(sSphere);
        cContext.CollectMaterials(nullptr);
        const QString strPath = cFolder.filePath("game.xml");
        // The capture must be ended before the assertion on the result: a failed ASSERT leaves the
        // test, and GoogleTest allows only one capture of stdout at a time.
        testing::internal::CaptureStdout();
        const bool bWritten = cContext.Export(strPath.toStdString());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bWritten);
        pugi::xml_document cDocument;
        ASSERT_TRUE(cDocument.load_file(strPath.toUtf8().constData()));
        const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
        std::vector<std::string> vBlocks;
        for (const pugi::xml_node& c : cRoot.children())
            vBlocks.push_back(c.name());
        // Bones and Spines stand in the game document although no bone was added or asked for, and
        // Wind stands there although the tree has none.
        EXPECT_EQ(vBlocks, std::vector<std::string>(
                               {"Materials", "Wind", "Objects", "CollisionObjects", "Bones", "Spines"}));
        // Billboard-only writes billboard materials alone; the others keep their source maps.
        const pugi::xml_node cMaterials = cRoot.child("Materials");
        EXPECT_EQ(cMaterials.attribute("Count").as_int(), 1);
        // Compares two truth values, so it fails both when mode 3 lacks the billboard material and
        // when another mode writes it. The name begins with the file's base name, "game".
        EXPECT_EQ(std::string(cMaterials.child("Material").attribute("Name").value()) == "game_Billboard_Mat",
                  nMode == 3);
        if (nMode != 3)
        {
            const pugi::xml_node cMap = cMaterials.child("Material").child("SourceAssets").child("Map");
            EXPECT_STREQ(cMap.attribute("Name").value(), "Color");
            EXPECT_STREQ(cMap.attribute("Source").value(), "/maps/bark.png");
        }
        const pugi::xml_node cObjects = cRoot.child("Objects");
        const size_t uiWritten = cObjects.select_nodes("Object").size();
        EXPECT_EQ(uiWritten, nMode == 1 ? 3u : 1u);
        // The count includes the root, which the game document does not write.
        EXPECT_EQ(cObjects.attribute("Count").as_uint(), uiWritten + 1);
        const pugi::xml_node cFirst = cObjects.child("Object");
        EXPECT_FALSE(cFirst.attribute("ParentID"));
        // "Billboard only" keeps the last level, the billboard; the test tree is never drawn, so its
        // views cover no pixel and the object holds no card.
        if (nMode == 3)
        {
            EXPECT_STREQ(cFirst.attribute("Name").value(), "Billboard");
            EXPECT_FALSE(cFirst.child("Vertices"));
        }
        else
        {
            // A bound of 1 proves that the first object is the most detailed level; the next ones
            // would give 0.5 and 0.33.
            EXPECT_NEAR(cFirst.attribute("BoundsMaxX").as_float(), 1.0f, 1e-5f);
            const pugi::xml_node cVertices = cFirst.child("Vertices");
            // One value for each of the box's 24 vertices, six faces of four corners. These lists
            // are present here without any option asking for them.
            for (const char* szList :
                 {"BinormalX", "TangentZ", "LightmapU", "BoneID", "WindAnchorX", "WindLeaf2"})
                EXPECT_EQ(CountValues(cVertices.child_value(szList)), 24u) << szList;
        }
        EXPECT_FLOAT_EQ(cObjects.attribute("LodFar").as_float(),
                        4.0f * cObjects.attribute("LodNear").as_float());
        const pugi::xml_node cSphere = cRoot.child("CollisionObjects").child("CollisionObject");
        EXPECT_STREQ(cSphere.attribute("Type").value(), "Sphere");
        EXPECT_FLOAT_EQ(cSphere.attribute("Radius").as_float(), 0.5f);
    }
}

TEST(RawXmlExporter, LeafReferencesAndTheLeafMeshesTheyName)
{
    STestTree tree;
    CAssets* pAssets = tree.model.GetAssets();
    pAssets->AddMaterial("Leaf", 1);
    pAssets->AddMaterial("Blossom", 2);
    pAssets->AddMesh("Oak leaf", 7);
    CAssets::SMesh* pMesh = nullptr;
    // Finds the entry by its id and keeps a pointer to it in the asset list itself, so the
    // settings below are the ones the exporter reads.
    for (CAssets::SMesh& rMesh : pAssets->GetMeshes())
        if (rMesh.m_nID == 7)
            pMesh = &rMesh;
    ASSERT_NE(pMesh, nullptr);
    pMesh->m_bEmbedded = true;
    // Orientation 1 is written as "XZY" and flip 4 as "XY"; both are checked by name below.
    pMesh->m_nOrient = 1;
    pMesh->m_nFlip = 4;
    // The second level keeps no vertices on purpose, to show that it is written as an empty LOD
    // element and not dropped.
    pMesh->m_vLods.resize(2);
    pMesh->m_vLods[0].m_vVertices.resize(3);
    pMesh->m_vLods[0].m_vIndices = {0, 1, 2};
    pMesh->m_vLods[0].m_fOrigScale = 2.0f;

    CSkin cCard;
    MakeTriangleSkin(cCard, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2});
    SExportOptions o;
    o.m_bIncludeLeafReferences = true;
    o.m_nGroupHierarchyLevel = 0;
    CExportContext cContext(&tree.model, o);
    // Two leaves of one mesh and material, one of the same mesh with another material, an unturned
    // camera-facing leaf of the mesh, a card leaf without a mesh asset (it stays in the mesh) and a
    // branch that never takes part. The leaves are turned +90 degrees about z, +90 about x and -90
    // about y.
    struct SLeaf
    {
        int32_t nMaterial;
        EyeVec3 vAxis;
        float fAngle;
    };
    const SLeaf aLeaves[] = {{1, {0, 0, 1}, 90.0f}, {1, {1, 0, 0}, 90.0f}, {2, {0, 1, 0}, -90.0f}};
    for (const SLeaf& rLeaf : aLeaves)
    {
        SExportBatch b = MakeBatch(&cCard, rLeaf.nMaterial, eExportLeaves);
        // Having a mesh id is what turns a leaf batch into a reference; the card leaf further down
        // leaves it unset and so stays geometry.
        b.m_nMeshId = 7;
        b.m_vLeafPosition = EyeVec3(1, 2, 3);
        b.m_vLeafRotationAxis = rLeaf.vAxis;
        b.m_fLeafRotationAngle = rLeaf.fAngle;
        b.m_fScale = 0.5f;
        cContext.AddBatch(b);
    }
    // Scale and rotation keep their defaults, which the document shows as scale 1, angle 0 and a
    // zero axis.
    SExportBatch sFacing = MakeBatch(&cCard, 1, eExportCameraFacingLeaves);
    sFacing.m_nMeshId = 7;
    cContext.AddBatch(sFacing);
    cContext.AddBatch(MakeBatch(&cCard, 1, eExportLeaves));
    cContext.AddBatch(MakeBatch(&cCard, 1, eExportBranches));
    cContext.CollectMaterials(nullptr);
    QTemporaryDir cFolder;
    const QString strPath = cFolder.filePath("leaves.xml");
    ASSERT_TRUE(cContext.Export(strPath.toStdString()));

    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_file(strPath.toUtf8().constData()));
    const pugi::xml_node cRoot = cDocument.child("GrovixRaw");
    const pugi::xml_node cMeshes = cRoot.child("Meshes");
    ASSERT_TRUE(cMeshes);
    // One mesh asset gives two entries because it is used with two materials. The ids count from 1
    // in the document and are not the asset's id 7.
    EXPECT_EQ(cMeshes.attribute("Count").as_int(), 2);
    std::vector<int> vIds;
    for (const pugi::xml_node& c : cMeshes.children("Mesh"))
        vIds.push_back(c.attribute("ID").as_int());
    EXPECT_EQ(vIds, std::vector<int>({1, 2}));
    const pugi::xml_node cMesh = cMeshes.child("Mesh");
    EXPECT_STREQ(cMesh.attribute("Name").value(), "Oak leaf");
    EXPECT_STREQ(cMesh.attribute("Orient").value(), "XZY");
    EXPECT_STREQ(cMesh.attribute("Flip").value(), "XY");
    // An embedded mesh: its scale, no file name; a level without vertices stays empty.
    const pugi::xml_node cLod0 = cMesh.child("LOD");
    EXPECT_FLOAT_EQ(cLod0.attribute("OriginalScale").as_float(), 2.0f);
    EXPECT_FALSE(cLod0.attribute("Filename"));
    EXPECT_EQ(CountValues(cLod0.child("Vertices").child_value("BinormalX")), 3u);
    EXPECT_EQ(CountValues(cLod0.child_value("TriangleIndices")), 3u);
    // The element is written even though the mesh has no quads.
    EXPECT_TRUE(cLod0.child("QuadIndices"));
    EXPECT_FALSE(cLod0.next_sibling("LOD").first_child());

    // Leaf references by material; the mesh ids follow the block. Leaves of mesh assets are
    // references, not geometry; the card leaf is geometry.
    const pugi::xml_node cObject = cRoot.child("Objects").child("Object");
    const pugi::xml_node cFirst = cObject.find_child_by_attribute("LeafReferences", "Material", "1");
    // The two turned leaves of material 1 and the camera-facing one, in the order they were added;
    // the third turned leaf belongs to material 2.
    EXPECT_EQ(cFirst.attribute("Count").as_int(), 3);
    EXPECT_EQ(std::string(cFirst.child_value("MeshID")), "1 1 1 ");
    EXPECT_EQ(std::string(cFirst.child_value("Scale")), "0.5 0.5 1 ");
    // Each leaf is written with its own turn, not the inverse one: the axis keeps its sign, and a turn
    // by -90 degrees is one by +90 about the opposite axis. The unturned leaf writes angle 0, axis 0.
    const pugi::xml_node cSecond = cObject.find_child_by_attribute("LeafReferences", "Material", "2");
    EXPECT_EQ(cSecond.child_value("MeshID"), std::string("2 "));
    // One leaf as it should be read back. The index counts within the lists of its own material's
    // block, so the only leaf of material 2 has index 0.
    struct SExpected
    {
        pugi::xml_node cReferences;
        size_t uiIndex;
        EyeVec3 vAxis;
        float fAngle;
    };
    const SExpected aExpected[] = {{cFirst, 0, {0, 0, 1}, 90.0f},
                                   {cFirst, 1, {1, 0, 0}, 90.0f},
                                   {cFirst, 2, {0, 0, 0}, 0.0f},
                                   {cSecond, 0, {0, -1, 0}, 90.0f}};
    for (const SExpected& e : aExpected)
    {
        SCOPED_TRACE(std::string(e.cReferences.attribute("Material").value()) + " #" +
                     std::to_string(e.uiIndex));
        // Picks the leaf's value out of one of the parallel lists. If the list is too short it
        // returns NAN, which no EXPECT_NEAR accepts, so the check fails instead of reading past
        // the end.
        const auto Value = [&e](const char* szList)
        {
            std::istringstream cValues(e.cReferences.child_value(szList));
            const std::vector<float> vValues(std::istream_iterator<float>(cValues), {});
            return e.uiIndex < vValues.size() ? vValues[e.uiIndex] : NAN;
        };
        EXPECT_NEAR(Value("RotAxisX"), e.vAxis.x, 1e-5f);
        EXPECT_NEAR(Value("RotAxisY"), e.vAxis.y, 1e-5f);
        EXPECT_NEAR(Value("RotAxisZ"), e.vAxis.z, 1e-5f);
        EXPECT_NEAR(Value("RotAngle"), e.fAngle, 1e-3f);
    }
    // The card leaf and the branch give one triangle each. A higher count would mean that
    // referenced leaves were also written as geometry.
    EXPECT_EQ(cObject.find_child_by_attribute("Triangles", "Material", "1").attribute("Count").as_int(), 2);
}

namespace
{
// Exports one box in the game variant with the tree's wind state in the given mode and scale, and
// returns the document's "Wind" element (the document stays alive in rDocument).
pugi::xml_node ExportGameWind(STestTree& rTree, int nMode, float fScale, pugi::xml_document& rDocument)
{
    // The folder is deleted on return, which is fine because the document has been parsed into
    // memory by then.
    QTemporaryDir cFolder;
    SExportOptions o;
    o.m_bGame = true;
    o.m_nGroupHierarchyLevel = 0;
    o.m_fTransformScale = fScale;
    CExportContext cContext(&rTree.model, o);
    // The mode is set on the context and not on the tree, so one tree with one set of parameters
    // serves every mode the test goes through.
    cContext.m_nWindMode = nMode;
    CSkin cBox;
    MakeBoxSkin(cBox, EyeVec3(), 1.0f);
    cContext.AddBatch(MakeBatch(&cBox, 1));
    cContext.CollectMaterials(nullptr);
    const QString strPath = cFolder.filePath("wind.xml");
    testing::internal::CaptureStdout();
    const bool bWritten = cContext.Export(strPath.toStdString());
    testing::internal::GetCapturedStdout();
    // EXPECT and not ASSERT, since the latter cannot be used in a function that returns a value.
    // After a failure the caller gets an empty node, on which attributes and children read as
    // missing.
    EXPECT_TRUE(bWritten);
    EXPECT_TRUE(rDocument.load_file(strPath.toUtf8().constData()));
    return rDocument.child("GrovixRaw").child("Wind");
}

// Lists the names of the direct children in document order, repeats included, so one comparison
// covers order and number.
std::vector<std::string> ChildNames(const pugi::xml_node& cNode)
{
    std::vector<std::string> v;
    for (const pugi::xml_node& c : cNode.children())
        v.push_back(c.name());
    return v;
}
} // namespace

TEST(RawXmlExporter, WindBlockFollowsTheWindModeAndScalesLengths)
{
    STestTree tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    // All three parameter sets are filled before the first export, with different heights (10 and
    // 7) where they share a field. A mode that read the wrong set would show the wrong numbers.
    SWindState& rState = tree.model.m_sWindState;
    SLegacyWindParams& rLegacy = rState.GetLegacyParams();
    rLegacy.m_fGlobalHeight = 10.0f;
    rLegacy.m_fGlobalHeightExponent = 3.0f;
    rLegacy.m_afGlobalDistance[9] = 0.25f;
    rLegacy.m_abOptions[eWindOptionBranch2Whip] = true;
    rLegacy.m_asBranches[1].m_fTwitch = 0.5f;
    SSdkWindParams& rSdk = rState.GetSdkParams();
    // With the scale of 2 this is expected back as 0.5: shimmer is divided by the scale, whereas
    // lengths are multiplied by it.
    rSdk.m_fShimmer = 1.0f;
    rSdk.m_sShared.m_afBend[19] = 3.0f;
    rSdk.m_sRipple.m_afFlexibility[0] = 0.75f;
    rSdk.m_abBranchEnabled[1] = false;
    rState.GetLumberyardParams().m_fGlobalHeight = 7.0f;
    rState.GetLumberyardParams().m_fBranchAmplitude = -0.25f;

    // Visual effects, no wind and a negative mode: an empty element that still stands in the document.
    for (int nMode : {7, 9, -1})
    {
        pugi::xml_document cDocument;
        const pugi::xml_node cWind = ExportGameWind(tree, nMode, 2.0f, cDocument);
        ASSERT_TRUE(cWind) << nMode;
        EXPECT_FALSE(cWind.first_attribute()) << nMode;
        EXPECT_FALSE(cWind.first_child()) << nMode;
    }

    struct SPresetCase
    {
        int m_nMode;
        const char* m_szPreset;
    };
    for (const SPresetCase& c : {SPresetCase{0, "None"}, SPresetCase{3, "Fast"}, SPresetCase{5, "Palm"}})
    {
        pugi::xml_document cDocument;
        const pugi::xml_node cWind = ExportGameWind(tree, c.m_nMode, 2.0f, cDocument);
        EXPECT_STREQ(cWind.attribute("Version").value(), "7");
        EXPECT_STREQ(cWind.child("Options").attribute("Preset").value(), c.m_szPreset);
        // The height is a length, 10 * 2 = 20, while the exponent below has no unit and stays 3.
        EXPECT_FLOAT_EQ(cWind.attribute("GlobalHeight").as_float(), 20.0f);
        EXPECT_FLOAT_EQ(cWind.attribute("GlobalHeightExponent").as_float(), 3.0f);
        // The flag set above is written as 1; the ones left off are still written, as 0.
        EXPECT_EQ(cWind.child("Options").attribute("BRANCH_2_WHIP").as_int(), 1);
        EXPECT_EQ(cWind.child("Options").attribute("BRANCH_2_SIMPLE").as_int(), 0);
        // The Options element carries the preset and the 29 flags, nothing else.
        int nAttributes = 0;
        for (pugi::xml_attribute a = cWind.child("Options").first_attribute(); a; a = a.next_attribute())
            ++nAttributes;
        EXPECT_EQ(nAttributes, 30);
        // Thirteen curves follow the options, then two branches and two leaves. The curves inside
        // the branches are not direct children and so do not appear here.
        std::vector<std::string> vExpected = {"Options", "Curve", "Curve", "Curve"};
        vExpected.insert(vExpected.end(), 10, "Curve");
        vExpected.insert(vExpected.end(), {"Branch", "Branch", "Leaf", "Leaf"});
        EXPECT_EQ(ChildNames(cWind), vExpected);
        // The leading dot keeps the search inside this Wind element, and the double slash also
        // reaches the curves nested in the branches.
        for (const pugi::xpath_node& n : cWind.select_nodes(".//Curve"))
            EXPECT_EQ(CountValues(n.node().child_value()), 10u) << n.node().attribute("Name").value();
        const pugi::xml_node cDistance = cWind.find_child_by_attribute("Curve", "Name", "GlobalDistance");
        std::istringstream cValues(cDistance.child_value());
        std::vector<float> vDistance(std::istream_iterator<float>(cValues), {});
        ASSERT_EQ(vDistance.size(), 10u);
        // The last point of the curve is a distance, so 0.25 * 2 = 0.5.
        EXPECT_FLOAT_EQ(vDistance[9], 0.5f);
        // Levels count from 0, so level 1 is the second branch, the one whose twitch was set;
        // twitch is not scaled.
        const pugi::xml_node cBranch = cWind.find_child_by_attribute("Branch", "Level", "1");
        EXPECT_FLOAT_EQ(cBranch.attribute("Twitch").as_float(), 0.5f);
        EXPECT_EQ(ChildNames(cBranch), std::vector<std::string>(3, "Curve"));
    }

    {
        pugi::xml_document cDocument;
        const pugi::xml_node cWind = ExportGameWind(tree, 6, 2.0f, cDocument);
        EXPECT_STREQ(cWind.attribute("Version").value(), "9");
        EXPECT_EQ(ChildNames(cWind),
                  std::vector<std::string>({"Common", "Shared", "Branch1", "Branch2", "Ripple"}));
        EXPECT_FLOAT_EQ(cWind.child("Ripple").attribute("Shimmer").as_float(), 0.5f);
        EXPECT_EQ(cWind.child("Branch2").attribute("Enabled").as_int(), 0);
        EXPECT_EQ(cWind.child("Branch1").attribute("Enabled").as_int(), 1);
        size_t uiCurves = 0;
        for (const pugi::xpath_node& n : cWind.select_nodes(".//Curve"))
        {
            EXPECT_EQ(CountValues(n.node().child_value()), 20u);
            ++uiCurves;
        }
        // The count also makes sure that the loop ran at all; an empty selection would pass the
        // checks inside it.
        EXPECT_EQ(uiCurves, 19u);
        // Bend is a length (scaled), flexibility is not.
        std::istringstream cBend(
            cWind.child("Shared").find_child_by_attribute("Curve", "Name", "Bend").child_value());
        std::vector<float> vBend(std::istream_iterator<float>(cBend), {});
        ASSERT_EQ(vBend.size(), 20u);
        EXPECT_FLOAT_EQ(vBend[19], 6.0f);
        std::istringstream cFlex(
            cWind.child("Ripple").find_child_by_attribute("Curve", "Name", "Flexibility").child_value());
        float fFirst = 0.0f;
        cFlex >> fFirst;
        EXPECT_FLOAT_EQ(fFirst, 0.75f);
    }

    {
        pugi::xml_document cDocument;
        const pugi::xml_node cWind = ExportGameWind(tree, 8, 2.0f, cDocument);
        // In this mode the height stays 7 although the scale is 2, and the block consists of
        // attributes alone.
        EXPECT_FLOAT_EQ(cWind.attribute("GlobalHeight").as_float(), 7.0f);
        EXPECT_FLOAT_EQ(cWind.attribute("BranchAmplitude").as_float(), -0.25f);
        EXPECT_FALSE(cWind.first_child());
    }
}

TEST(RawXmlExporter, UserDataCarriesTheTreeInformationWithItsLineBreaks)
{
    QTemporaryDir cFolder;
    SRawRun s;
    // The Tree kind's root holds the record; custom keys follow the known ones.
    CStartNode cInfoRoot;
    // Given in an order that differs from the expected text, so the test shows that the output
    // order comes from the known keys and not from this list.
    cInfoRoot.m_mapTreeInfo = {
        {"Zeta", "last"}, {"Author", "A & B"}, {"Names", "Oak"}, {"Description", "two\nlines"}};
    s.tree.model.m_pRootNode = &cInfoRoot;
    EXPECT_EQ(s.tree.model.GetTreeInfoText(), "Names:Oak\nAuthor:A & B\nDescription:two\nlines\nZeta:last\n");
    const QString strBase = cFolder.filePath("info");
    const bool bExported = s.Export(SExportOptions(), strBase);
    // The tree's own root is put back before anything can leave the test, because cInfoRoot is
    // destroyed before the tree and the model would be left pointing at it.
    s.tree.model.m_pRootNode = s.tree.pRoot;
    ASSERT_TRUE(bExported);
    pugi::xml_document cDocument;
    ASSERT_TRUE(cDocument.load_string(ReadTextFile(strBase + ".xml").c_str()));
    // An XML parser turns a raw line break inside an attribute into a blank, so the breaks survive
    // only if they were written as character references. The ampersand has to be escaped as well.
    EXPECT_STREQ(cDocument.child("GrovixRaw").attribute("UserData").value(),
                 "Names:Oak\nAuthor:A & B\nDescription:two\nlines\nZeta:last\n");
    // A root of another kind has no record: the text is empty.
    EXPECT_EQ(s.tree.model.GetTreeInfoText(), "");
}

// Cancelling once the geometry is being written leaves the target as it was and no temporary file
// behind, for the mesh and the game document alike; the export reports failure.
TEST(RawXmlExporter, CancelDuringTheGeometryKeepsTheTargetAsItWas)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    STestTree tree;
    tree.model.GetAssets()->AddMaterial("Bark", 1);
    CSkin cBox;
    MakeBoxSkin(cBox, EyeVec3(), 1.0f);
    for (const bool bGame : {false, true})
    {
        QTemporaryDir cFolder;
        const QString strXml = cFolder.filePath("tree.xml");
        {
            // The inner block closes the file, so its content is on disk before the export starts.
            QFile cOld(strXml);
            ASSERT_TRUE(cOld.open(QIODevice::WriteOnly));
            cOld.write("previous\n");
        }
        SExportOptions o;
        o.m_bGame = bGame;
        o.m_nGroupHierarchyLevel = 0;
        CExportContext cContext(&tree.model, o);
        cContext.AddBatch(MakeBatch(&cBox, 1));
        cContext.CollectMaterials(nullptr);
        // The dialog belongs to the shared export manager and keeps its state between passes, so
        // it is reset before each export and again after it.
        pDialog->Reset();
        pDialog->show();
        // The user presses Cancel as soon as the geometry starts (reports of a new message run the
        // pending events).
        QTimer cPress;
        // With an interval of 0 the timer fires whenever events are processed. The message check
        // holds the press back until the geometry step, after the document has been started.
        QObject::connect(&cPress, &QTimer::timeout,
                         [pDialog]()
                         {
                             if (pDialog->m_strMessage == "Exporting geometry")
                                 pDialog->Cancel();
                         });
        cPress.start(0);
        testing::internal::CaptureStdout();
        const bool bWritten = cContext.Export(strXml.toStdString());
        testing::internal::GetCapturedStdout();
        cPress.stop();
        // The cancel state is read before the dialog is reset. The assertions come after the
        // cleanup, so a failure does not leave the dialog open or cancelled for later tests.
        const bool bCancelled = pManager->CheckCancel();
        pDialog->Reset();
        pDialog->hide();
        // Proves that the press took place; without it the export could have failed for some other
        // reason and the checks below would mean nothing.
        ASSERT_TRUE(bCancelled) << bGame;
        EXPECT_FALSE(bWritten) << bGame;
        EXPECT_EQ(ReadTextFile(strXml), "previous\n") << bGame;
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"tree.xml"}))
            << bGame;
    }
}

// A document that cannot take its name (a folder of that name is in the way) fails and takes the
// textures its material list wrote with it; a texture of that name an earlier export left there stays.
TEST(RawXmlExporter, ADocumentThatCannotBeWrittenLeavesNoTexturesOfItsOwn)
{
    for (const bool bEarlierTexture : {false, true})
    {
        SCOPED_TRACE(bEarlierTexture ? "earlier texture" : "no earlier texture");
        SBlockedBarkExport sExport("tree.xml", bEarlierTexture);
        ASSERT_TRUE(sExport.bReady);
        testing::internal::CaptureStdout();
        const bool bWritten = sExport.pContext->Export(sExport.cFolder.filePath("tree.xml").toStdString());
        const std::string strOutput = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(bWritten) << strOutput;
        // The names left in the folder, joined by blanks; "tree.xml" is the blocking folder
        // itself. Bark.png may remain only where it existed before the export.
        EXPECT_EQ(sExport.Left(), bEarlierTexture ? "Bark.png source tree.xml" : "source tree.xml")
            << strOutput;
    }
}
