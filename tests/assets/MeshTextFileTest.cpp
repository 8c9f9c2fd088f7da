// The text mesh file: triangle corners read into a mesh level with equal corners shared, normals
// normalised, missing numbers reported or defaulted, and display models compiled from it.

#include "assets/MeshTextFile.h"
#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"
#include "platform/OpenGL.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace
{
// Writes the text to a file of the folder and reads it into a fresh level; returns what was printed.
std::string ReadMeshText(const QTemporaryDir& rFolder, const std::string& strText, SMeshData& rLevel)
{
    const std::string strPath = rFolder.filePath("mesh.gxh").toStdString();
    std::ofstream(strPath, std::ios::binary) << strText;
    CCapturedOutput cOutput(false);
    EyeTextScanner cScanner;
    cScanner.SetNumbersAsReal(true);
    cScanner.SetBlankSeparates(true);
    cScanner.SetQuotedStrings(true);
    EXPECT_TRUE(cScanner.Open(strPath.c_str()));
    ReadMeshTextFile(cScanner, rLevel);
    cScanner.Close();
    return cOutput.Text();
}
} // namespace

TEST(MeshTextFileTest, CornersAreSharedNormalisedAndDefaulted)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    // Two triangles of a quad sharing two corners (one line with a carriage return).
    const std::string strQuad = "2 triangles\n"
                                "0 0 0 0 0 2 0 0 0 0 1 1 1\n"
                                "1 0 0 0 0 2 1 0 0 0 1 1 1\r\n"
                                "1 1 0 0 0 2 1 1 0 0 1 1 1\n"
                                "0 0 0 0 0 2 0 0 0 0 1 1 1\n"
                                "1 1 0 0 0 2 1 1 0 0 1 1 1\n"
                                "0 1 0 0 0 2 0 1 0 0 1 1 1\n";
    SMeshData sQuad;
    EXPECT_EQ(ReadMeshText(cFolder, strQuad, sQuad), "");
    ASSERT_EQ(sQuad.m_vVertices.size(), 4u);
    EXPECT_EQ(sQuad.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(sQuad.m_vVertices[1].m_vNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(sQuad.m_vVertices[2].m_vTexCoords.y, 1.0f);
    EXPECT_EQ(sQuad.m_cOrigExtents.vMax.x, 1.0f);
    EXPECT_EQ(sQuad.m_cOrigExtents.vMin.y, 0.0f);

    const struct
    {
        const char* m_szText;
        size_t m_nIndices;
        bool m_bReported;
        float m_fColorRed; // of the first vertex
    } c_aCases[] = {
        {"0\n1 2 3 0 0 1 0 0\n", 0, false, 0.0f},                  // no triangles
        {"-3\n", 0, false, 0.0f},                                  // a negative count
        {"1\n1 2 3 0 0 1 0 0\n4 5 6 0 0 1 0 0\n", 0, false, 1.0f}, // ends inside its triangle; colour 1
        {"1\n1 2 3 0 0 1\n4 5 6 0 0 1 0 0\n7 8 9 0 0 1 0 0 0 0 0.5 0.5 0.5\n", 3, true, 1.0f}, // no UVs
        {"100000000000\n1 2 3 0 0 1 0 0 0 0 0.25\n", 0, false, 0.25f}, // a count far beyond the file
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szText);
        SMeshData sLevel;
        const std::string strPrinted = ReadMeshText(cFolder, c.m_szText, sLevel);
        EXPECT_EQ(sLevel.m_vIndices.size(), c.m_nIndices);
        EXPECT_EQ(strPrinted.find("Invalid mesh vertex data on line 2") != std::string::npos, c.m_bReported)
            << strPrinted;
        if (!sLevel.m_vVertices.empty())
        {
            EXPECT_FLOAT_EQ(sLevel.m_vVertices[0].m_vColor.x, c.m_fColorRed);
        }
    }
}

class MeshTextDisplayListTest : public CGLTest
{
};

TEST_F(MeshTextDisplayListTest, AMissingFileGivesAnEmptyListAndOneError)
{
    QTemporaryDir cFolder;
    ASSERT_TRUE(cFolder.isValid());
    const std::string strMissing = cFolder.filePath("none.gxh").toStdString();
    CCapturedOutput cOutput(false);
    const uint32_t uiList = LoadModelDisplayList(strMissing);
    EXPECT_NE(uiList, 0u);
    EXPECT_EQ(cOutput.Text(), "<error>Failed to load model '" + strMissing + "'.\n");
    glDeleteLists(uiList, 1);

    const std::string strPath = cFolder.filePath("tri.gxh").toStdString();
    std::ofstream(strPath) << "1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
    const uint32_t uiTriangle = LoadModelDisplayList(strPath);
    EXPECT_TRUE(glIsList(uiTriangle));
    EXPECT_EQ(cOutput.Text().find("tri.gxh"), std::string::npos);
    glDeleteLists(uiTriangle, 1);
}
