// The mesh files a mesh asset loads its levels from (OBJ, text mesh, raw XML) through the library's
// loader: exact counts, boxes and orientation; damaged files refused; the text writer read back; counts
// that the data does not back refused without a large allocation; levels that fail reported; the
// unitizing base shared by the levels, the ray-cast copy and the writer.

#include "assets/Assets.h"
#include "assets/MeshFiles.h"
#include "assets/MeshTextFile.h"
#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "support/AddressSpaceBound.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <fstream>
#include <string>

namespace MeshReaderTest
{
struct SMeshFolder
{
    QTemporaryDir m_cFolder;

    std::string Write(const std::string& strName, const std::string& strText) const
    {
        const std::string strPath = m_cFolder.filePath(QString::fromStdString(strName)).toStdString();
        std::ofstream(strPath, std::ios::binary) << strText;
        return strPath;
    }
};

// A mesh asset of the library whose level 0 names the file; loaded, with what was printed.
struct SLoadedMesh
{
    CAssets m_cAssets{nullptr};
    CAssets::SMesh* m_pMesh = nullptr;
    bool m_bResult = false;
    std::string m_strPrinted;

    SLoadedMesh(const std::string& strFilename, int32_t nOrient, bool bUnitized = true)
    {
        m_pMesh = &m_cAssets.GetMeshes()[m_cAssets.AddMesh("Leaf", -1)];
        m_pMesh->m_nOrient = nOrient;
        m_pMesh->m_bUnitized = bUnitized;
        m_pMesh->m_bFixWinding = false;
        m_pMesh->m_vLods[0].m_strFilename = strFilename;
        CCapturedOutput cOutput(false);
        m_bResult = m_cAssets.LoadMeshFile(*m_pMesh, 0);
        m_strPrinted = cOutput.Text();
    }
    SMeshData& Level(int n = 0) { return m_pMesh->m_vLods[static_cast<size_t>(n)]; }
};

const char* const c_szRawXml = R"(<?xml version="1.0"?>
<GrovixRaw>
  <Objects>
    <Object ID="1" Name="Stem" AbsX="0" AbsY="0" AbsZ="0">
      <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
      <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
      <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
    </Object>
    <Object ID="2" ParentID="-1" Name="Blade" AbsX="0" AbsY="0" AbsZ="1">
      <Points Count="4"><X>0 2 2 0</X><Y>0 0 1 1</Y><Z>0 0 0 0</Z></Points>
      <Vertices Count="4"><NormalZ>1 1 1 1</NormalZ><TexcoordU>0 1 1 0</TexcoordU><TexcoordV>0 0 1 1</TexcoordV></Vertices>
      <Quads Count="1"><PointIndices>0 1 2 3</PointIndices><VertexIndices>0 1 2 3</VertexIndices></Quads>
    </Object>
    <Object ID="3" ParentID="2" Name="Tip" AbsX="0" AbsY="0" AbsZ="2">
      <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
      <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
      <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
    </Object>
  </Objects>
</GrovixRaw>
)";

// A raw XML object whose second vertex index lies past its three vertices.
const char* const c_szRawXmlBadVertex = R"(<?xml version="1.0"?>
<GrovixRaw><Objects>
  <Object ID="1" Name="Bad">
    <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
    <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
    <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 100000 2</VertexIndices></Triangles>
  </Object>
</Objects></GrovixRaw>
)";

const char* const c_szGxhQuad = "2 triangles\n"
                                "0 0 0 0 0 1 0 0 0 0 1 1 1\n"
                                "4 0 0 0 0 1 1 0 0 0 1 1 1\n"
                                "4 2 0 0 0 1 1 1 0 0 1 1 1\n"
                                "0 0 0 0 0 1 0 0 0 0 1 1 1\n"
                                "4 2 0 0 0 1 1 1 0 0 1 1 1\n"
                                "0 2 0 0 0 1 0 1 0 0 1 1 1\n";
// Reads an OBJ file straight into the level, with the scanner set up as the loader sets it; false
// when the file does not open.
bool ReadObjLevel(const std::string& strPath, SMeshData& rLevel)
{
    EyeTextScanner cScanner;
    cScanner.SetNumbersAsReal(true);
    cScanner.SetBlankSeparates(true);
    cScanner.SetQuotedStrings(true);
    if (!cScanner.Open(strPath.c_str()))
        return false;
    ReadObjMesh(cScanner, rLevel);
    cScanner.Close();
    return true;
}
} // namespace MeshReaderTest

using namespace MeshReaderTest;

// One table over the readers: what each file gives as a level, before and after unitizing.
TEST(MeshReaderTest, EachFileGivesItsCountsBoxAndOrientation)
{
    SMeshFolder cFiles;
    ASSERT_TRUE(cFiles.m_cFolder.isValid());
    const std::string strObjQuad = "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                   "f 1/1 2/2 3/3 4/4\n";
    const struct
    {
        const char* m_szCase;
        std::string m_strFile;
        std::string m_strSelector;
        int32_t m_nOrient;
        bool m_bLoads;
        size_t m_nVertices;
        size_t m_nTriangleIndices;
        size_t m_nQuadIndices;
        EyeBounds m_cOrigExtents;
        EyeVec3 m_vNormal; // of the first triangle, after orientation
    } c_aCases[] = {
        {"OBJ quad", cFiles.Write("quad.obj", strObjQuad), "", 6, true, 4, 6, 4,
         EyeBounds(EyeVec3(0, 0, 0), EyeVec3(2, 1, 0)), EyeVec3(0, 0, 1)},
        {"OBJ quad, Y up", cFiles.Write("quad_y.obj", strObjQuad), "", 7, true, 4, 6, 4,
         EyeBounds(EyeVec3(0, 0, 0), EyeVec3(2, 0, 1)), EyeVec3(0, -1, 0)},
        {"OBJ pentagon fan, no normals (smooth ones made)",
         cFiles.Write("pentagon.obj", "V 1 0 0\nv 0.309 0.951 0\nv -0.809 0.588 0\nv -0.809 -0.588 0\n"
                                      "v 0.309 -0.951 0\nF 1 2 3 4 5\n"),
         "", 6, true, 5, 9, 8, EyeBounds(EyeVec3(-0.809f, -0.951f, 0), EyeVec3(1, 0.951f, 0)),
         EyeVec3(0, 0, 1)},
        {"OBJ negative indices",
         cFiles.Write("negative.obj", "v 0 0 0\nv 3 0 0\nv 0 0 3\nvn 0 -1 0\nf -3//-1 -2//-1 -1//-1\n"), "",
         6, true, 3, 3, 4, EyeBounds(EyeVec3(0, 0, 0), EyeVec3(3, 0, 3)), EyeVec3(0, -1, 0)},
        {"OBJ group selected",
         cFiles.Write("groups.obj",
                      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 5\ng Other\nf 1 2 4\ng BLADE\nf 1 2 3\n"),
         "#blade", 6, true, 3, 3, 4, EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 0)), EyeVec3(0, 0, 1)},
        {"OBJ index past the positions",
         cFiles.Write("past.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n"), "", 6, false, 0, 0, 0,
         EyeBounds(EyeVec3(), EyeVec3()), EyeVec3()},
        {"OBJ index 0", cFiles.Write("zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"), "", 6, false, 0, 0,
         0, EyeBounds(EyeVec3(), EyeVec3()), EyeVec3()},
        {"OBJ negative index before the first position",
         cFiles.Write("before.obj", "v 0 0 0\nv 1 0 0\nf -1 -2 -3\n"), "", 6, false, 0, 0, 0,
         EyeBounds(EyeVec3(), EyeVec3()), EyeVec3()},
        {"OBJ binary keyword", cFiles.Write("binary.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n\xff\xfe 1\nf 1 2 3\n"),
         "", 6, false, 0, 0, 0, EyeBounds(EyeVec3(), EyeVec3()), EyeVec3()},
        {"text mesh", cFiles.Write("quad.gxh", c_szGxhQuad), "", 6, true, 4, 6, 4,
         EyeBounds(EyeVec3(0, 0, 0), EyeVec3(4, 2, 0)), EyeVec3(0, 0, 1)},
        {"raw XML, all objects", cFiles.Write("raw.xml", c_szRawXml), "", 6, true, 10, 12, 12,
         EyeBounds(EyeVec3(0, 0, 0), EyeVec3(2, 1, 2)), EyeVec3(0, 0, 1)},
        {"raw XML, selector takes the object and its child", cFiles.Write("raw2.xml", c_szRawXml), "#blade",
         6, true, 7, 9, 8, EyeBounds(EyeVec3(0, 0, 0), EyeVec3(2, 1, 2)), EyeVec3(0, 0, 1)},
        {"raw XML, vertex index past the vertices", cFiles.Write("bad.xml", c_szRawXmlBadVertex), "", 6,
         false, 0, 0, 0, EyeBounds(EyeVec3(), EyeVec3()), EyeVec3()},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SLoadedMesh sMesh(c.m_strFile + c.m_strSelector, c.m_nOrient);
        SMeshData& rLevel = sMesh.Level();
        EXPECT_EQ(sMesh.m_bResult, c.m_bLoads);
        EXPECT_EQ(sMesh.m_strPrinted.find("<warning>Mesh [" + c.m_strFile + "] failed to load.") !=
                      std::string::npos,
                  !c.m_bLoads)
            << sMesh.m_strPrinted;
        EXPECT_EQ(rLevel.m_vVertices.size(), c.m_nVertices);
        EXPECT_EQ(rLevel.m_vIndices.size(), c.m_nTriangleIndices);
        EXPECT_EQ(rLevel.m_vQuadIndices.size(), c.m_nQuadIndices);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(rLevel.m_cOrigExtents.vMin[k], c.m_cOrigExtents.vMin[k], 1e-5f) << k;
            EXPECT_NEAR(rLevel.m_cOrigExtents.vMax[k], c.m_cOrigExtents.vMax[k], 1e-5f) << k;
        }
        if (!c.m_bLoads)
            continue;
        // Unitized: the farthest vertex at distance 1, the box divided by the same radius.
        float fLargest = 0.0f;
        for (const SMeshVertex& rVertex : rLevel.m_vVertices)
        {
            fLargest = std::max(fLargest, rVertex.m_vPosition.Length());
            EXPECT_NEAR(rVertex.m_vTangent.Length(), 1.0f, 1e-4f);
            EXPECT_NEAR(rVertex.m_vTangent.Dot(rVertex.m_vNormal), 0.0f, 1e-4f);
        }
        EXPECT_NEAR(fLargest, 1.0f, 1e-5f);
        EXPECT_NEAR(rLevel.m_cExtents.vMax.x * rLevel.m_fOrigScale, c.m_cOrigExtents.vMax.x, 1e-4f);
        const EyeVec3& p0 = rLevel.m_vVertices[rLevel.m_vIndices[0]].m_vPosition;
        const EyeVec3 vFace = (rLevel.m_vVertices[rLevel.m_vIndices[1]].m_vPosition - p0)
                                  .Cross(rLevel.m_vVertices[rLevel.m_vIndices[2]].m_vPosition - p0)
                                  .Normalized();
        EXPECT_NEAR(vFace.Dot(c.m_vNormal), 1.0f, 1e-4f) << vFace.x << " " << vFace.y << " " << vFace.z;
        EXPECT_NEAR(rLevel.m_vVertices[rLevel.m_vIndices[0]].m_vNormal.Dot(c.m_vNormal), 1.0f, 1e-4f);
        EXPECT_EQ(rLevel.m_vVertexRadii.size(), rLevel.m_vVertices.size());
    }
}

// The OBJ corner forms and vertex sharing, read straight into a level.
TEST(MeshReaderTest, ObjCornersShareVerticesByAllTheirValues)
{
    SMeshFolder cFiles;
    const std::string strPath = cFiles.Write("corners.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 0.5\nvn 0 0 1\n"
                                                            "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n"
                                                            "f 1/4 2/2 3/3\n");
    SMeshData sLevel;
    ASSERT_TRUE(ReadObjLevel(strPath, sLevel));
    // The first two faces share their corners 1 and 3. The third face's corners have no normal (the
    // file has "vn" lines) and take (0, 0, 1), the file's normal: its corners 2 and 3 are the first
    // face's vertices again, its corner 1 a new one by its texture coordinates.
    ASSERT_EQ(sLevel.m_vIndices.size(), 9u);
    EXPECT_EQ(sLevel.m_vVertices.size(), 5u);
    EXPECT_EQ(sLevel.m_vIndices[3], sLevel.m_vIndices[0]);
    EXPECT_EQ(sLevel.m_vIndices[4], sLevel.m_vIndices[2]);
    EXPECT_NE(sLevel.m_vIndices[6], sLevel.m_vIndices[0]);
    EXPECT_EQ(sLevel.m_vIndices[7], sLevel.m_vIndices[1]);
}

// Negative OBJ indices count back from the elements read before the face; counting back past the
// first names the first, for normals and texture coordinates as for positions.
TEST(MeshReaderTest, ObjIndicesCountingBackPastTheFirstNameTheFirst)
{
    SMeshFolder cFiles;
    const std::string strPath =
        cFiles.Write("back.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvt 1 1\nvn 1 0 0\nvn 0 1 0\n"
                                 "f -3/-9/-9 -2/-1/-1 -1/-1/-1\nf -7/-2/-2 -2 -1\n");
    SMeshData sLevel;
    ASSERT_TRUE(ReadObjLevel(strPath, sLevel));
    ASSERT_EQ(sLevel.m_vIndices.size(), 6u);
    const struct
    {
        EyeVec3 m_vPosition;
        EyeVec3 m_vNormal;
        EyeVec2 m_vTexCoords;
    } c_aCorners[] = {
        {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec2(0.5f, 0.25f)},
        {EyeVec3(1, 0, 0), EyeVec3(0, 1, 0), EyeVec2(1, 1)},
        {EyeVec3(0, 1, 0), EyeVec3(0, 1, 0), EyeVec2(1, 1)},
        {EyeVec3(0, 0, 0), EyeVec3(1, 0, 0), EyeVec2(0.5f, 0.25f)},
        {EyeVec3(1, 0, 0), EyeVec3(0, 0, 1), EyeVec2(0, 0)},
        {EyeVec3(0, 1, 0), EyeVec3(0, 0, 1), EyeVec2(0, 0)},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const SMeshVertex& rVertex = sLevel.m_vVertices[sLevel.m_vIndices[i]];
        EXPECT_EQ(rVertex.m_vPosition, c_aCorners[i].m_vPosition);
        EXPECT_EQ(rVertex.m_vNormal, c_aCorners[i].m_vNormal);
        EXPECT_EQ(rVertex.m_vTexCoords, c_aCorners[i].m_vTexCoords);
    }
}

// Writing a level and loading the file again gives the same geometry at the same size, in either
// format, also where the locale writes decimal commas.
TEST(MeshReaderTest, WrittenLevelsReadBackTheSame)
{
    SMeshFolder cFiles;
    const std::string strSource = cFiles.Write(
        "source.obj", "v -1.5 0 0.25\nv 2.5 0 0.25\nv 2.5 3.75 0.25\nv -1.5 3.75 0.5\nvt 0 0\nvt 1 0\n"
                      "vt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    // A locale with decimal commas, built for this test when the system has none installed.
    const char* szOldLocale = std::setlocale(LC_NUMERIC, nullptr);
    const std::string strOldLocale = szOldLocale != nullptr ? szOldLocale : "C";
    const QString strLocales = cFiles.m_cFolder.filePath("locales");
    QDir().mkpath(strLocales);
    QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", strLocales + "/de_DE.UTF-8"});
    const QByteArray aOldPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", strLocales.toUtf8());
    const bool bCommaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_TRUE(!bCommaLocale || std::localeconv()->decimal_point[0] == ',');

    SLoadedMesh sSource(strSource, 6, false);
    ASSERT_TRUE(sSource.m_bResult) << sSource.m_strPrinted;
    EXPECT_FLOAT_EQ(sSource.Level().m_cOrigExtents.vMax.y, 3.75f);
    for (const char* szName : {"copy.gxh", "copy.GXH", "copy.obj", "copy.txt"})
    {
        SCOPED_TRACE(szName);
        const std::string strCopy = cFiles.m_cFolder.filePath(szName).toStdString();
        ASSERT_TRUE(WriteMeshAssetFile(&sSource.m_cAssets, *sSource.m_pMesh, 0, strCopy));
        std::ifstream cFile(strCopy);
        std::string strFirst;
        std::getline(cFile, strFirst);
        const bool bText = std::string(szName).find("gxh") != std::string::npos ||
                           std::string(szName).find("GXH") != std::string::npos;
        EXPECT_EQ(strFirst, bText ? "2" : "v -1.5 0 0.25");
        // The text of an OBJ copy is read as OBJ whatever its extension.
        const std::string strRead =
            bText || std::string(szName).find(".obj") != std::string::npos
                ? strCopy
                : cFiles.Write("copy2.obj",
                               [&]()
                               {
                                   std::ifstream cIn(strCopy);
                                   return std::string(std::istreambuf_iterator<char>(cIn),
                                                      std::istreambuf_iterator<char>());
                               }());
        SLoadedMesh sCopy(strRead, 6, false);
        ASSERT_TRUE(sCopy.m_bResult) << sCopy.m_strPrinted;
        EXPECT_EQ(sCopy.Level().m_vIndices.size(), sSource.Level().m_vIndices.size());
        EXPECT_EQ(sCopy.Level().m_vVertices.size(), sSource.Level().m_vVertices.size());
        EXPECT_FLOAT_EQ(sCopy.Level().m_fOrigScale, sSource.Level().m_fOrigScale);
        for (size_t i = 0; i < sSource.Level().m_vIndices.size(); ++i)
        {
            const SMeshVertex& a = sSource.Level().m_vVertices[sSource.Level().m_vIndices[i]];
            const SMeshVertex& b = sCopy.Level().m_vVertices[sCopy.Level().m_vIndices[i]];
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(a.m_vPosition[k], b.m_vPosition[k], 1e-5f);
                EXPECT_NEAR(a.m_vNormal[k], b.m_vNormal[k], 1e-5f);
            }
            EXPECT_NEAR(a.m_vTexCoords.x, b.m_vTexCoords.x, 1e-6f);
            EXPECT_NEAR(a.m_vTexCoords.y, b.m_vTexCoords.y, 1e-6f);
        }
    }
    std::setlocale(LC_NUMERIC, strOldLocale.c_str());
    if (aOldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", aOldPath);
    if (!bCommaLocale)
        GTEST_LOG_(INFO) << "no decimal-comma locale could be made; the files were written in the C locale";

    CCapturedOutput cOutput(false);
    EXPECT_FALSE(WriteMeshAssetFile(&sSource.m_cAssets, *sSource.m_pMesh, 0,
                                    cFiles.m_cFolder.filePath("none/x.gxh").toStdString()));
    EXPECT_NE(cOutput.Text().find("<error> Could not save file ["), std::string::npos);
}

// The decimal reader is the files' own: it takes "." whatever the locale says.
TEST(MeshReaderTest, NumbersAreReadInTheCNotation)
{
    const struct
    {
        const char* m_szText;
        float m_fValue;
        size_t m_nUsed;
    } c_aCases[] = {{"  -12.5e-1 x", -1.25f, 10},
                    {"+3E+2", 300.0f, 5},
                    {"0.125", 0.125f, 5},
                    {"7,5", 7.0f, 1},
                    {"", 0.0f, 0},
                    {"1e", 1.0f, 1}};
    for (const auto& c : c_aCases)
    {
        const char* p = c.m_szText;
        EXPECT_FLOAT_EQ(ReadMeshNumber(p), c.m_fValue) << c.m_szText;
        EXPECT_EQ(static_cast<size_t>(p - c.m_szText), c.m_nUsed) << c.m_szText;
    }
    float afValues[3] = {};
    EXPECT_EQ(ParseFloatList("1.5 2E 2\n-3", afValues, sizeof(float), 3), 3u);
    EXPECT_FLOAT_EQ(afValues[1], 200.0f);
    EXPECT_FLOAT_EQ(afValues[2], -3.0f);
    int32_t anValues[3] = {};
    EXPECT_EQ(ParseIntList("4 -17 99999999999", anValues, sizeof(int32_t), 3), 3u);
    EXPECT_EQ(anValues[1], -17);
    EXPECT_EQ(anValues[2], INT32_MAX);
}

// Counts in a file that its data does not back allocate nothing for them: a file claiming 2^31 corners
// or points loads within a small address-space allowance, and is refused or gives only what it holds.
TEST(MeshReaderTest, CountsTheDataDoesNotBackAreRefusedWithoutALargeAllocation)
{
    SMeshFolder cFiles;
    const struct
    {
        const char* m_szCase;
        std::string m_strPath;
        size_t m_nIndices;
    } c_aCases[] = {
        {"text mesh of 2^31 triangles",
         cFiles.Write("huge.gxh", std::string("2147483648\n") + (c_szGxhQuad + 12)), 6},
        {"raw XML of 2^31 points", cFiles.Write("huge_points.xml", R"(<GrovixRaw><Objects><Object ID="1">
            <Points Count="2147483647"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
            <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
            <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
            </Object></Objects></GrovixRaw>)"),
         0},
        {"raw XML of 2^31 vertices", cFiles.Write("huge_vertices.xml", R"(<GrovixRaw><Objects><Object ID="1">
            <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
            <Vertices Count="2147483647"><NormalZ>1 1 1</NormalZ></Vertices>
            <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
            </Object></Objects></GrovixRaw>)"),
         0},
        {"raw XML of 2^31 triangles",
         cFiles.Write("huge_triangles.xml", R"(<GrovixRaw><Objects><Object ID="1">
            <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
            <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
            <Triangles Count="715827882"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
            </Object></Objects></GrovixRaw>)"),
         0},
        {"raw XML of 2^31 leaf references",
         cFiles.Write("huge_leaves.xml", R"(<GrovixRaw><Objects><Object ID="1">
            <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 0</Z></Points>
            <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
            <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
            <LeafReferences Count="2147483647"><X>0</X></LeafReferences>
            </Object></Objects></GrovixRaw>)"),
         0},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        size_t nIndices = 1234;
        // 2^31 records of 12 bytes or more would need at least 24 GB; the read gets 256 MB.
        EXPECT_TRUE(RunsWithinAddressSpace(size_t(256) << 20, [&]() { SLoadedMesh sMesh(c.m_strPath, 6); }));
        SLoadedMesh sMesh(c.m_strPath, 6);
        nIndices = sMesh.Level().m_vIndices.size();
        EXPECT_EQ(nIndices, c.m_nIndices);
        EXPECT_EQ(sMesh.m_bResult, c.m_nIndices > 0) << sMesh.m_strPrinted;
    }
}

// A number beyond the float range reads as infinite; a level holding such a position or normal is
// refused with its reason, by the library's loader and the plain one, instead of loading NaN geometry.
TEST(MeshReaderTest, PositionsAndNormalsBeyondTheFloatRangeAreRefused)
{
    SMeshFolder cFiles;
    const std::string strGxhCorners = std::string(c_szGxhQuad).substr(12);
    const struct
    {
        const char* m_szCase;
        std::string m_strPath;
    } c_aCases[] = {
        {"OBJ position",
         cFiles.Write("far.obj", "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 2 3 4\nf 1 2 3\n")},
        {"OBJ normal",
         cFiles.Write("normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 -1e39\nf 1//1 2//1 3//1\n")},
        {"text mesh position",
         cFiles.Write("far.gxh", "2\n" + strGxhCorners.substr(0, strGxhCorners.size() - 26) +
                                     "0 2e39 0 0 0 1 0 1 0 0 1 1 1\n")},
        {"raw XML position", cFiles.Write("far.xml", R"(<GrovixRaw><Objects><Object ID="1">
            <Points Count="3"><X>0 1 0</X><Y>0 0 1</Y><Z>0 0 -1E+40</Z></Points>
            <Vertices Count="3"><NormalZ>1 1 1</NormalZ></Vertices>
            <Triangles Count="1"><PointIndices>0 1 2</PointIndices><VertexIndices>0 1 2</VertexIndices></Triangles>
            </Object></Objects></GrovixRaw>)")},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SLoadedMesh sMesh(c.m_strPath, 6);
        EXPECT_FALSE(sMesh.m_bResult);
        EXPECT_NE(sMesh.m_strPrinted.find("<warning>Mesh [" + c.m_strPath +
                                          "] failed to load (it holds a position or normal that is no "
                                          "finite number)."),
                  std::string::npos)
            << sMesh.m_strPrinted;
        EXPECT_TRUE(sMesh.Level().m_vVertices.empty());
        EXPECT_TRUE(sMesh.Level().m_vIndices.empty());
        SMeshData sPlain;
        sPlain.m_strFilename = c.m_strPath;
        EXPECT_FALSE(sPlain.LoadFile());
        EXPECT_TRUE(sPlain.m_vVertices.empty());
    }
}

// A mesh whose level 0 file is missing while level 2 loads reports the failure; the levels that can
// load still do.
TEST(MeshReaderTest, AFailingLevelMakesTheLoadFail)
{
    SMeshFolder cFiles;
    CAssets cAssets(nullptr);
    CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Leaf", -1)];
    rMesh.m_bUnitized = true;
    rMesh.m_vLods[0].m_strFilename = cFiles.m_cFolder.filePath("missing.obj").toStdString();
    rMesh.m_vLods[2].m_strFilename = cFiles.Write("far.gxh", c_szGxhQuad);
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cAssets.LoadMeshFile(rMesh, -1));
    EXPECT_NE(cOutput.Text().find("missing.obj] failed to load."), std::string::npos) << cOutput.Text();
    EXPECT_TRUE(rMesh.m_vLods[0].m_vVertices.empty());
    EXPECT_TRUE(rMesh.m_vLods[1].m_vVertices.empty());
    EXPECT_EQ(rMesh.m_vLods[2].m_vVertices.size(), 4u);
    // A collection mesh holds no geometry; switched back it reads its files again.
    cAssets.SetMeshCollection(rMesh, true);
    EXPECT_TRUE(rMesh.m_vLods[2].m_vVertices.empty());
    EXPECT_FALSE(rMesh.m_vLods[2].m_cExtents.IsValid());
    cAssets.SetMeshCollection(rMesh, false);
    EXPECT_EQ(rMesh.m_vLods[2].m_vVertices.size(), 4u);
    // A level without a file is no failure: only level 2 asked for now.
    EXPECT_TRUE(cAssets.LoadMeshFile(rMesh, 2));
    EXPECT_FALSE(cAssets.LoadMeshFile(rMesh, 3));
}

// Without unitizing every level keeps its size relative to level 0; the ray-cast copy of a level and a
// written file give the positions back at the file's size, level by level; a base of 0 is refused.
TEST(MeshReaderTest, LevelsRayCastsAndWritersShareTheUnitizingBase)
{
    SMeshFolder cFiles;
    CAssets cAssets(nullptr);
    CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Leaf", -1)];
    rMesh.m_bUnitized = false;
    rMesh.m_vLods[0].m_strFilename = cFiles.Write("small.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    rMesh.m_vLods[1].m_strFilename = cFiles.Write("large.obj", "v 0 0 0\nv 4 0 0\nv 0 4 0\nf 1 2 3\n");
    ASSERT_TRUE(cAssets.LoadMeshFile(rMesh, -1));
    auto Largest = [](const SMeshData& rLevel)
    {
        float fLargest = 0.0f;
        for (const SMeshVertex& v : rLevel.m_vVertices)
            fLargest = std::max(fLargest, v.m_vPosition.Length());
        return fLargest;
    };
    EXPECT_FLOAT_EQ(Largest(rMesh.m_vLods[0]), 1.0f);
    EXPECT_FLOAT_EQ(Largest(rMesh.m_vLods[1]), 2.0f);
    EXPECT_FLOAT_EQ(rMesh.m_vLods[1].m_fOrigScale, 4.0f);
    EXPECT_FLOAT_EQ(rMesh.GetLevelBase(1), 2.0f);

    // Reloading level 0 alone keeps level 1 in level 0's scale.
    ASSERT_TRUE(cAssets.LoadMeshFile(rMesh, 0));
    EXPECT_FLOAT_EQ(Largest(rMesh.m_vLods[1]), 2.0f);

    for (int nLevel = 0; nLevel < 2; ++nLevel)
    {
        rMesh.PrepareRayCast(nLevel);
        const CSkin* pSkin = rMesh.m_vLods[static_cast<size_t>(nLevel)].m_pSkin;
        ASSERT_NE(pSkin, nullptr);
        float fLargest = 0.0f;
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            fLargest = std::max(fLargest, pSkin->m_pVertices[i].m_vPosition.Length());
        EXPECT_FLOAT_EQ(fLargest, nLevel == 0 ? 2.0f : 4.0f) << nLevel;
        const std::string strCopy =
            cFiles.m_cFolder.filePath(QString("copy%1.gxh").arg(nLevel)).toStdString();
        ASSERT_TRUE(WriteMeshAssetFile(&cAssets, rMesh, nLevel, strCopy));
        std::ifstream cFile(strCopy);
        std::string strLine;
        std::getline(cFile, strLine);
        std::getline(cFile, strLine);
        std::getline(cFile, strLine);
        EXPECT_EQ(strLine.substr(0, 6), nLevel == 0 ? "2 0 0 " : "4 0 0 ") << strLine;
    }
    SRayHit sHit;
    SSkinVertex sAttributes;
    EXPECT_TRUE(rMesh.IntersectRay(EyeVec3(0.5f, 0.5f, 5.0f), EyeVec3(0.0f, 0.0f, -1.0f), sHit, sAttributes));
    EXPECT_NEAR(sHit.m_vPosition.z, 0.0f, 1e-5f);
    EXPECT_FALSE(
        rMesh.IntersectRay(EyeVec3(5.0f, 5.0f, 5.0f), EyeVec3(0.0f, 0.0f, -1.0f), sHit, sAttributes));

    // A level 0 of scale 0 would collapse level 1: the scaling is refused and the level with it.
    rMesh.m_vLods[0].m_fOrigScale = 0.0f;
    const std::vector<SMeshVertex> vBefore = rMesh.m_vLods[1].m_vVertices;
    CAssets::ScaleMeshLevel(rMesh, 1);
    CAssets::UnscaleMeshLevel(rMesh, 1);
    ASSERT_EQ(rMesh.m_vLods[1].m_vVertices.size(), vBefore.size());
    EXPECT_EQ(rMesh.m_vLods[1].m_vVertices[1].m_vPosition, vBefore[1].m_vPosition);
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(cAssets.LoadMeshFile(rMesh, 1));
    EXPECT_NE(cOutput.Text().find("large.obj] failed to load."), std::string::npos);
    for (const SMeshVertex& v : rMesh.m_vLods[1].m_vVertices)
        EXPECT_TRUE(std::isfinite(v.m_vPosition.x));
}

// Leaf references of a raw XML file are attached to the surface after loading: the closest triangle,
// barycentric weights of the closest point, the distance after unitizing and one group per material.
TEST(MeshReaderTest, LeafReferencesAttachToTheClosestTriangle)
{
    SMeshFolder cFiles;
    const std::string strPath = cFiles.Write("leaves.xml", R"(<GrovixRaw><Objects>
      <Object ID="1" Name="Twig">
        <Points Count="4"><X>0 2 2 0</X><Y>0 0 2 2</Y><Z>0 0 0 0</Z></Points>
        <Vertices Count="4"><NormalZ>1 1 1 1</NormalZ></Vertices>
        <Triangles Count="2"><PointIndices>0 1 2 0 2 3</PointIndices><VertexIndices>0 1 2 0 2 3</VertexIndices></Triangles>
        <LeafReferences Count="2" Material="7"><X>1.5 0.5</X><Y>0.5 1.5</Y><Z>0.25 -0.25</Z>
          <RotAxisX>0 0</RotAxisX><RotAxisY>0 0</RotAxisY><RotAxisZ>1 1</RotAxisZ><RotAngle>90 0</RotAngle></LeafReferences>
      </Object></Objects></GrovixRaw>)");
    SLoadedMesh sMesh(strPath, 6);
    ASSERT_TRUE(sMesh.m_bResult) << sMesh.m_strPrinted;
    const SMeshData& rLevel = sMesh.Level();
    ASSERT_EQ(rLevel.m_vLeafReferences.size(), 2u);
    const float fBase = rLevel.m_fOrigScale;
    EXPECT_FLOAT_EQ(fBase, std::sqrt(8.0f));
    const struct
    {
        int32_t m_nTriangle;
        EyeVec3 m_vWeights;
    } c_aExpected[] = {{0, EyeVec3(0.25f, 0.5f, 0.25f)}, {3, EyeVec3(0.25f, 0.25f, 0.5f)}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const SMeshLeafReference& r = rLevel.m_vLeafReferences[i];
        EXPECT_EQ(r.m_nTriangle, c_aExpected[i].m_nTriangle);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r.m_vPosition[k], c_aExpected[i].m_vWeights[k], 1e-5f) << k;
        EXPECT_NEAR(r.m_fDistance, std::sqrt(1.5f * 1.5f + 0.5f * 0.5f + 0.25f * 0.25f) / fBase, 1e-5f);
        EXPECT_EQ(r.m_nMaterialGroup, 1);
        EXPECT_NEAR(std::fabs(r.m_vNormal.z), 1.0f, 1e-5f);
    }
    // 90 degrees about z: the first row becomes the y axis.
    EXPECT_NEAR(std::fabs(rLevel.m_vLeafReferences[0].m_mRotation[0][1]), 1.0f, 1e-5f);
    EXPECT_NEAR(rLevel.m_vLeafReferences[1].m_mRotation[0][0], 1.0f, 1e-5f);
}

// Orientation and flip codes map positions and normals; the winding turns when the map mirrors,
// unless flipped normals turn it back.
TEST(MeshReaderTest, OrientationAndFlipCodesMapTheLevel)
{
    SMeshFolder cFiles;
    const std::string strPath =
        cFiles.Write("oriented.obj", "v 0 0 0\nv 1 0 0\nv 1 2 3\nvn 0 0 1\nf 1//1 2//1 3//1\n");
    const struct
    {
        int32_t m_nOrient;
        int32_t m_nFlip;
        bool m_bFlipNormals;
        EyeVec3 m_vCorner; // the third corner, at the file's size
        EyeVec3 m_vNormal;
        bool m_bReversed;
    } c_aCases[] = {
        {6, 0, false, EyeVec3(1, 2, 3), EyeVec3(0, 0, 1), false},
        {7, 0, false, EyeVec3(1, -3, 2), EyeVec3(0, -1, 0), false},
        {1, 0, false, EyeVec3(1, 3, 2), EyeVec3(0, 1, 0), true},
        {9, 0, false, EyeVec3(1, 3, 2), EyeVec3(0, 1, 0), true},
        {8, 0, true, EyeVec3(1, 2, -3), EyeVec3(0, 0, 1), false},
        {3, 0, false, EyeVec3(2, -3, -1), EyeVec3(0, -1, 0), false},
        {4, 0, false, EyeVec3(-3, 1, -2), EyeVec3(-1, 0, 0), false},
        {6, 1, false, EyeVec3(-1, 2, 3), EyeVec3(0, 0, 1), true},
        {6, 4, false, EyeVec3(-1, -2, 3), EyeVec3(0, 0, 1), false},
        {6, 7, false, EyeVec3(-1, -2, -3), EyeVec3(0, 0, -1), true},
        {42, 0, false, EyeVec3(1, 2, 3), EyeVec3(0, 0, 1), false},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(testing::Message() << "orient " << c.m_nOrient << " flip " << c.m_nFlip);
        CAssets cAssets(nullptr);
        CAssets::SMesh& rMesh = cAssets.GetMeshes()[cAssets.AddMesh("Leaf", -1)];
        rMesh.m_nOrient = c.m_nOrient;
        rMesh.m_nFlip = c.m_nFlip;
        rMesh.m_bFlipNormals = c.m_bFlipNormals;
        rMesh.m_bFixWinding = false;
        rMesh.m_vLods[0].m_strFilename = strPath;
        ASSERT_TRUE(cAssets.LoadMeshFile(rMesh, 0));
        const SMeshData& rLevel = rMesh.m_vLods[0];
        ASSERT_EQ(rLevel.m_vVertices.size(), 3u);
        const EyeVec3 vCorner = rLevel.m_vVertices[2].m_vPosition * rLevel.m_fOrigScale;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(vCorner[k], c.m_vCorner[k], 1e-5f) << k;
            EXPECT_NEAR(rLevel.m_vVertices[2].m_vNormal[k], c.m_vNormal[k], 1e-6f) << k;
        }
        EXPECT_EQ(rLevel.m_vIndices,
                  c.m_bReversed ? (std::vector<uint32_t>{0, 2, 1}) : (std::vector<uint32_t>{0, 1, 2}));
    }
}

// The plain loader of helper geometry: the file as named, its quads as triangles, nothing oriented or
// unitized.
TEST(MeshReaderTest, PlainLoadTurnsQuadsIntoTriangles)
{
    SMeshFolder cFiles;
    const std::string strPath = cFiles.Write("plain.obj", "v 0 0 0\nv 4 0 0\nv 4 2 0\nv 0 2 0\nf 1 2 3 4\n");
    SMeshData sLevel;
    sLevel.m_strFilename = strPath;
    ASSERT_TRUE(sLevel.LoadFile());
    EXPECT_EQ(sLevel.m_vIndices, (std::vector<uint32_t>{0, 1, 3, 1, 2, 3}));
    EXPECT_TRUE(sLevel.m_vQuadIndices.empty());
    EXPECT_EQ(sLevel.m_cExtents.vMax, EyeVec3(4, 2, 0));
    EXPECT_EQ(sLevel.m_vVertices[2].m_vPosition, EyeVec3(4, 2, 0));
    // No selector is split off: the whole name is the file, which does not exist.
    SMeshData sSelected;
    sSelected.m_strFilename = strPath + "#group";
    EXPECT_FALSE(sSelected.LoadFile());
    EXPECT_TRUE(sSelected.m_vVertices.empty());
}

// The plain loader opens the whole name but finds the format before a selector: raw XML files read
// the selected object (their reader splits the name), other formats try to open the name with its
// selector and read nothing.
TEST(MeshReaderTest, PlainLoadFindsTheFormatBeforeTheSelector)
{
    SMeshFolder cFiles;
    ASSERT_TRUE(cFiles.m_cFolder.isValid());
    ASSERT_TRUE(QDir(cFiles.m_cFolder.path()).mkdir("set#1"));
    const std::string strObj = "v 0 0 0\nv 4 0 0\nv 4 2 0\nv 0 2 0\nf 1 2 3 4\n";
    const std::string strRaw = cFiles.Write("raw.xml", c_szRawXml);
    const std::string strUpper = cFiles.Write("RAW2.XML", c_szRawXml);
    const std::string strPlainObj = cFiles.Write("plain.obj", strObj);
    const std::string strText = cFiles.Write("quad.gxh", c_szGxhQuad);
    const std::string strFbx = cFiles.Write("plain.fbx", strObj);
    const struct
    {
        const char* m_szCase;
        std::string m_strName;
        bool m_bLoads;
        size_t m_nVertices;
        size_t m_nIndices; // quads turned into two triangles each
    } c_aCases[] = {
        {"raw XML, all objects", strRaw, true, 10, 12},
        {"raw XML, object and its child", strRaw + "#blade", true, 7, 9},
        {"raw XML, upper-case extension and object name", strUpper + "#BLADE", true, 7, 9},
        {"raw XML, last object only", strRaw + "#Tip", true, 3, 3},
        {"raw XML, no object of the name", strRaw + "#Trunk", false, 0, 0},
        {"raw XML, empty selector takes every object", strRaw + "#", true, 10, 12},
        {"OBJ", strPlainObj, true, 4, 6},
        {"OBJ with a group: the name with it is no file", strPlainObj + "#blade", false, 0, 0},
        {"text mesh in a folder whose name holds a #", cFiles.Write("set#1/in.gxh", c_szGxhQuad), true, 4, 6},
        {"text mesh", strText, true, 4, 6},
        {"text mesh whose own name holds a #", cFiles.Write("a#b.gxh", c_szGxhQuad), true, 4, 6},
        {"text mesh with a selector: no file", strText + "#blade", false, 0, 0},
        {"FBX scene loader: OBJ text is no FBX scene", strFbx, false, 0, 0},
        {"FBX scene loader with a selector: no file", strFbx + "#blade", false, 0, 0},
        {"missing file", cFiles.m_cFolder.filePath("none.xml").toStdString() + "#blade", false, 0, 0},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SMeshData sLevel;
        sLevel.m_strFilename = c.m_strName;
        EXPECT_EQ(sLevel.LoadFile(), c.m_bLoads);
        EXPECT_EQ(sLevel.m_strFilename, c.m_strName);
        EXPECT_EQ(sLevel.m_vVertices.size(), c.m_nVertices);
        EXPECT_EQ(sLevel.m_vIndices.size(), c.m_nIndices);
        EXPECT_TRUE(sLevel.m_vQuadIndices.empty());
    }
}
