// The target node's marker meshes: the OBJ files they are read from, the built-in shapes they fall
// back to, and the two files shipped in the data folder.

#include "generators/spine/TargetNode.h"
#include "support/HeadlessApp.h"

#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace
{
// Writes the text to a file of that name in the test's folder and returns its full path. A name
// used twice overwrites the earlier file, as "bad.obj" does once per shape below.
std::string WriteMarkerText(const QTemporaryDir& rDir, const std::string& strName, const std::string& strText)
{
    const std::string strPath = rDir.filePath(QString::fromStdString(strName)).toStdString();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the path.
    std::ofstream(strPath) << strText;
    return strPath;
}

void ExpectSameMarkerMesh(const SMeshData& rActual, const SMeshData& rExpected)
{
    // Indices and vertex counts are asserted before the loop, so it cannot index past the end of
    // the actual mesh. A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_EQ(rActual.m_vIndices, rExpected.m_vIndices);
    ASSERT_EQ(rActual.m_vVertices.size(), rExpected.m_vVertices.size());
    for (size_t i = 0; i < rExpected.m_vVertices.size(); ++i)
    {
        EXPECT_TRUE(rActual.m_vVertices[i].m_vPosition == rExpected.m_vVertices[i].m_vPosition) << i;
        EXPECT_TRUE(rActual.m_vVertices[i].m_vNormal == rExpected.m_vVertices[i].m_vNormal) << i;
    }
}

// The corners run counter-clockwise seen from +Z: (2,0,0) x (0,2,0) = (0,0,4), so a face "1 2 3"
// without stored normals has the normal +Z.
const char* const c_szMarkerTriangle = "v 0 0 0\nv 2 0 0\nv 0 2 0\n";
} // namespace

TEST(TargetMarkers, ObjFacesBecomeTrianglesOrTheFileIsRefused)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    struct SCase
    {
        const char* szName;
        std::string strText;
        bool bRead;
        size_t nTriangles;
        EyeVec3 vFirstNormal;
    };
    // The fourth vertex completes a square of side 2. Its outline runs 1, 2, 4, 3, which is why
    // the quad faces list 4 before 3.
    const std::string strQuad = std::string(c_szMarkerTriangle) + "v 2 2 0\n";
    const SCase aCases[] = {
        {"triangle", std::string(c_szMarkerTriangle) + "f 1 2 3\n", true, 1, EyeVec3(0, 0, 1)},
        {"comments and other keys",
         "# marker\no one\n" + std::string(c_szMarkerTriangle) + "vt 0 0\ns off\nf 1 2 3\n", true, 1,
         EyeVec3(0, 0, 1)},
        {"quad fanned", strQuad + "f 1 2 4 3\n", true, 2, EyeVec3(0, 0, 1)},
        {"stored normals", std::string(c_szMarkerTriangle) + "vn 0 0 -1\nf 1//1 2//1 3//1\n", true, 1,
         EyeVec3(0, 0, -1)},
        {"texture and normal", std::string(c_szMarkerTriangle) + "vt 0 0\nvn 1 0 0\nf 1/1/1 2/1/1 3/1/1\n", true, 1,
         EyeVec3(1, 0, 0)},
        {"texture only", std::string(c_szMarkerTriangle) + "vt 0 0\nf 1/1 2/1 3/1\n", true, 1, EyeVec3(0, 0, 1)},
        {"negative indices", std::string(c_szMarkerTriangle) + "f -3 -2 -1\n", true, 1, EyeVec3(0, 0, 1)},
        {"reversed winding", std::string(c_szMarkerTriangle) + "f 1 3 2\n", true, 1, EyeVec3(0, 0, -1)},
        {"index past the vertices", std::string(c_szMarkerTriangle) + "f 1 2 4\n", false, 0, EyeVec3()},
        {"index zero", std::string(c_szMarkerTriangle) + "f 0 1 2\n", false, 0, EyeVec3()},
        {"negative index past the start", std::string(c_szMarkerTriangle) + "f -4 -2 -1\n", false, 0, EyeVec3()},
        {"normal past the normals", std::string(c_szMarkerTriangle) + "f 1//1 2//1 3//1\n", false, 0, EyeVec3()},
        {"two corners", std::string(c_szMarkerTriangle) + "f 1 2\n", false, 0, EyeVec3()},
        {"not a number", "v 0 0 x\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false, 0, EyeVec3()},
        {"corner not a number", std::string(c_szMarkerTriangle) + "f 1 2 c\n", false, 0, EyeVec3()},
        {"no faces", c_szMarkerTriangle, false, 0, EyeVec3()},
        {"empty", "", false, 0, EyeVec3()},
    };
    int n = 0;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const std::string strPath = WriteMarkerText(cDir, "case" + std::to_string(n++) + ".obj", c.strText);
        SMeshData sMesh;
        // The mesh starts out holding a built-in shape, so a refused file can be shown to leave it
        // as it was, and an accepted one to replace the old triangles instead of adding to them.
        CTargetNode::BuildMarkerShape(false, sMesh);
        const SMeshData sBefore = sMesh;
        ASSERT_EQ(CTargetNode::ReadMarkerFile(strPath, sMesh), c.bRead);
        if (!c.bRead)
        {
            ExpectSameMarkerMesh(sMesh, sBefore);
            continue;
        }
        // Triangles share no vertices: the quad gives 2 x 3 = 6 vertices, although its file lists
        // four, and the indices just count up from 0.
        ASSERT_EQ(sMesh.m_vIndices.size(), 3 * c.nTriangles);
        ASSERT_EQ(sMesh.m_vVertices.size(), 3 * c.nTriangles);
        for (size_t i = 0; i < sMesh.m_vIndices.size(); ++i)
            EXPECT_EQ(sMesh.m_vIndices[i], i);
        // Stored normals win over the winding. Without them the winding decides: "f 1 3 2" gives
        // (0,2,0) x (2,0,0) = (0,0,-4), hence -Z.
        const EyeVec3 vNormal = sMesh.m_vVertices[0].m_vNormal;
        EXPECT_NEAR((vNormal - c.vFirstNormal).Length(), 0.0f, 1e-6f);
        // The first triangle's corners in file order.
        EXPECT_TRUE(sMesh.m_vVertices[0].m_vPosition == EyeVec3(0, 0, 0));
    }

    // A fanned quad: (1 2 4) then (1 4 3).
    SMeshData sQuad;
    ASSERT_TRUE(CTargetNode::ReadMarkerFile(WriteMarkerText(cDir, "quad.obj", strQuad + "f 1 2 4 3\n"), sQuad));
    const EyeVec3 aExpected[6] = {EyeVec3(0, 0, 0), EyeVec3(2, 0, 0), EyeVec3(2, 2, 0),
                                  EyeVec3(0, 0, 0), EyeVec3(2, 2, 0), EyeVec3(0, 2, 0)};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sQuad.m_vVertices[static_cast<size_t>(i)].m_vPosition == aExpected[i]) << i;

    SMeshData sMissing;
    // A path with no file is refused the same way as bad text, and an empty mesh stays empty.
    EXPECT_FALSE(CTargetNode::ReadMarkerFile(cDir.filePath("none.obj").toStdString(), sMissing));
    EXPECT_TRUE(sMissing.m_vVertices.empty());
}

TEST(TargetMarkers, TheBuiltInShapesSurviveAWriteAndReadAndTheShippedFilesHoldThem)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    ASSERT_NE(g_pSysApp, nullptr);
    // The shipped files are looked for relative to the application folder, so this test depends on
    // app_data lying next to it.
    const std::string strData = g_pSysApp->GetApplicationFolder() + "/../app_data/";
    struct SCase
    {
        bool bLaser;
        const char* szShipped;
    };
    for (const SCase& c : {SCase{true, "laser.obj"}, SCase{false, "closest.obj"}})
    {
        SCOPED_TRACE(c.szShipped);
        SMeshData sShape;
        CTargetNode::BuildMarkerShape(c.bLaser, sShape);
        // 24 indices are 8 triangles. The reader returns unshared vertices with indices counting
        // up, so a built-in shape must be laid out that way too, or the comparison after the round
        // trip fails.
        ASSERT_EQ(sShape.m_vIndices.size(), 24u);
        const std::string strPath = cDir.filePath(c.szShipped).toStdString();
        ASSERT_TRUE(CTargetNode::WriteMarkerFile(strPath, sShape));
        SMeshData sRead;
        ASSERT_TRUE(CTargetNode::ReadMarkerFile(strPath, sRead));
        ExpectSameMarkerMesh(sRead, sShape);

        // The data folder's copy is what the writer makes of the shape.
        SMeshData sShipped;
        ASSERT_TRUE(CTargetNode::ReadMarkerFile(strData + c.szShipped, sShipped)) << strData;
        ExpectSameMarkerMesh(sShipped, sShape);

        // A file that is missing or unreadable leaves the built-in shape, with a warning naming it.
        for (const std::string& strBad :
             {cDir.filePath("none.obj").toStdString(),
              WriteMarkerText(cDir, "bad.obj", std::string(c_szMarkerTriangle) + "f 7 8 9\n")})
        {
            // The capture has to exist before the call whose warning it collects. It ends with the
            // loop body, so the two bad paths are judged separately.
            CCapturedOutput cOutput(false);
            SMeshData sFilled;
            CTargetNode::FillMarkerMesh(sFilled, strBad, c.bLaser);
            ExpectSameMarkerMesh(sFilled, sShape);
            EXPECT_NE(cOutput.Text().find("<warning>The marker mesh [" + strBad + "] could not be read"),
                      std::string::npos)
                << cOutput.Text();
        }
        // The shipped file holds the same mesh as the fallback, so the mesh alone cannot tell
        // which one was used. The absence of a warning shows that the file was read.
        CCapturedOutput cQuiet(false);
        SMeshData sFilled;
        CTargetNode::FillMarkerMesh(sFilled, strData + c.szShipped, c.bLaser);
        ExpectSameMarkerMesh(sFilled, sShape);
        EXPECT_EQ(cQuiet.Text().find("<warning>"), std::string::npos);
    }
}
