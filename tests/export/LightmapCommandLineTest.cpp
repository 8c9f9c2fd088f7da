// End to end: a game export of the sample model from the command line carries lightmap coordinates
// that Assimp reads as their own texture-coordinate set, with no two triangles sharing lightmap texels.

#include "ExportTestSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
using TUvTriangle = std::array<EyeVec2, 3>;

// Runs the program; bOffscreen leaves the display out (the raw XML game export needs the display's
// OpenGL context).
int RunGrovixForLightmap(const QStringList& astrArguments, const QString& strWorkFolder, std::string& rOutput,
                         bool bOffscreen = true)
{
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform plugin lets Qt start without a display; when this is skipped, the
    // child keeps whatever platform the test's own environment selects.
    if (bOffscreen)
        cEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    // Settings looked up through XDG_CONFIG_HOME land in the test's own folder, so the user's
    // configuration neither affects the run nor is changed by it.
    cEnvironment.insert("XDG_CONFIG_HOME", strWorkFolder + "/settings");
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.setWorkingDirectory(strWorkFolder);
    cProcess.start(QCoreApplication::applicationDirPath() + "/grovix", astrArguments);
    int nExit = -1;
    // A program that does not start within 10 seconds or finish within 180 is killed and leaves
    // nExit at -1. A crash also gives -1, so a caller that expects 0 catches all of these.
    if (cProcess.waitForStarted(10000) && cProcess.waitForFinished(180000))
        nExit = cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
    else
        cProcess.kill();
    // Only standard output is collected; QProcess keeps standard error in a separate channel by
    // default.
    rOutput = cProcess.readAllStandardOutput().toStdString();
    return nExit;
}

// The texture-coordinate set Assimp names "lightmap", else the third set (the FBX layer 2).
int LightmapChannel(const aiMesh& rMesh)
{
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
        if (rMesh.HasTextureCoords(c) && rMesh.HasTextureCoordsName(c) &&
            std::string(rMesh.GetTextureCoordsName(c)->C_Str()) == "lightmap")
            return static_cast<int>(c);
    // The result -1 means that the mesh has neither set, and ReadLightmapTriangles then skips it.
    return rMesh.HasTextureCoords(2) ? 2 : -1;
}

// Twice the signed area of the triangle a, b, c, positive when it runs counter-clockwise: (0,0),
// (1,0), (0,1) gives 1. Collinear or coinciding points give 0.
float Cross2(const EyeVec2& a, const EyeVec2& b, const EyeVec2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether the interiors of two triangles overlap by more than eps along every edge normal of both
// (separating axes): triangles that only share an edge or a corner, or lie apart, do not overlap.
bool TrianglesOverlap(const TUvTriangle& p, const TUvTriangle& q, float eps)
{
    // For two convex shapes in the plane the edge normals are the only axes that need testing, so
    // six axes decide: three edges from each triangle.
    for (const TUvTriangle* pT : {&p, &q})
        for (int e = 0; e < 3; ++e)
        {
            const EyeVec2 a = (*pT)[e], b = (*pT)[(e + 1) % 3];
            EyeVec2 n(b.y - a.y, a.x - b.x);
            const float fLength = std::sqrt(n.x * n.x + n.y * n.y);
            // An edge of no length has no normal and is passed over. Written as a negated
            // comparison, the test also skips a length that is not a number.
            if (!(fLength > 0.0f))
                continue;
            // With a unit normal the projections are distances in texture space, so eps means the
            // same depth for long and short edges.
            n = EyeVec2(n.x / fLength, n.y / fLength);
            float fMinP = FLT_MAX, fMaxP = -FLT_MAX, fMinQ = FLT_MAX, fMaxQ = -FLT_MAX;
            for (int k = 0; k < 3; ++k)
            {
                const float fp = p[k].x * n.x + p[k].y * n.y, fq = q[k].x * n.x + q[k].y * n.y;
                fMinP = std::min(fMinP, fp), fMaxP = std::max(fMaxP, fp);
                fMinQ = std::min(fMinQ, fq), fMaxQ = std::max(fMaxQ, fq);
            }
            // One axis on which the projections share no more than eps proves the triangles apart.
            // For (0,0), (1,0), (0,1) against (1,0), (1,1), (0,1), the normal of the common edge
            // gives 0 to 0.707 and 0.707 to 1.414: the shared length is 0, so there is no overlap.
            if (std::min(fMaxP, fMaxQ) - std::max(fMinP, fMinQ) <= eps)
                return false;
        }
    return true;
}

// The pairs of triangles whose lightmap coordinates overlap (a grid of cells finds the candidates);
// at most uiLimit of them.
std::vector<std::pair<size_t, size_t>> FindOverlaps(const std::vector<TUvTriangle>& vTriangles, float eps,
                                                    size_t uiLimit)
{
    constexpr int N = 256;
    std::unordered_map<int, std::vector<size_t>> mapCells;
    // Maps a coordinate to one of 256 columns or rows: 0.3 gives floor(76.8) = 76. Values outside
    // the unit square are clamped into the border cells, so such triangles are still compared with
    // each other.
    auto Cell = [](float f) { return std::clamp(static_cast<int>(std::floor(f * N)), 0, N - 1); };
    std::vector<std::pair<size_t, size_t>> vOverlaps;
    for (size_t t = 0; t < vTriangles.size() && vOverlaps.size() < uiLimit; ++t)
    {
        const TUvTriangle& T = vTriangles[t];
        const int x0 = Cell(std::min({T[0].x, T[1].x, T[2].x})),
                  x1 = Cell(std::max({T[0].x, T[1].x, T[2].x}));
        const int y0 = Cell(std::min({T[0].y, T[1].y, T[2].y})),
                  y1 = Cell(std::max({T[0].y, T[1].y, T[2].y}));
        // Two large triangles can meet in many cells; this set makes sure that a pair is tested
        // and reported once.
        std::set<size_t> setTested;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                // A triangle is entered in every cell its bounding box touches, so two that
                // overlap share at least one cell.
                std::vector<size_t>& vCell = mapCells[y * N + x];
                for (size_t u : vCell)
                    if (setTested.insert(u).second && TrianglesOverlap(T, vTriangles[u], eps))
                        vOverlaps.emplace_back(u, t);
                // Added after the comparison, so a triangle never meets itself, and the pairs come
                // out with the earlier index first.
                vCell.push_back(t);
            }
    }
    return vOverlaps;
}

// What one imported file yields: mesh counts, the triangles that cover some lightmap area, and the
// number of those that cover none.
struct SLightmapRead
{
    // Stays false when the import fails, which tells that case from a scene without usable
    // triangles.
    bool bRead = false;
    size_t uiMeshes = 0;
    size_t uiMeshesWithChannel = 0;
    std::vector<TUvTriangle> vTriangles;
    size_t uiDegenerate = 0;
};

// Collects the lightmap triangles of all meshes in scene order. The importer owns the scene and
// frees it on return, so the coordinates are copied out. A failed import is recorded as a test
// failure here, and callers must still check bRead.
SLightmapRead ReadLightmapTriangles(const QString& strPath)
{
    SLightmapRead s;
    Assimp::Importer cImporter;
    const aiScene* pScene = cImporter.ReadFile(strPath.toStdString(), aiProcess_Triangulate);
    EXPECT_NE(pScene, nullptr) << cImporter.GetErrorString();
    if (pScene == nullptr)
        return s;
    s.bRead = true;
    for (unsigned m = 0; m < pScene->mNumMeshes; ++m)
    {
        const aiMesh& rMesh = *pScene->mMeshes[m];
        ++s.uiMeshes;
        const int c = LightmapChannel(rMesh);
        if (c < 0)
            continue;
        ++s.uiMeshesWithChannel;
        for (unsigned f = 0; f < rMesh.mNumFaces; ++f)
        {
            const aiFace& rFace = rMesh.mFaces[f];
            // Triangulation splits larger polygons but leaves points and lines as they are, and
            // those have no area to compare.
            if (rFace.mNumIndices != 3)
                continue;
            TUvTriangle T;
            for (int k = 0; k < 3; ++k)
            {
                const aiVector3D& uv = rMesh.mTextureCoords[c][rFace.mIndices[k]];
                T[static_cast<size_t>(k)] = EyeVec2(uv.x, uv.y);
            }
            // Triangles with practically no area are counted but not kept. With every corner at
            // the origin the product is 0, which is how an export without lightmap coordinates
            // shows up.
            if (std::abs(Cross2(T[0], T[1], T[2])) < 1e-12f)
                ++s.uiDegenerate;
            else
                s.vTriangles.push_back(T);
        }
    }
    return s;
}
// The lightmap coordinates of every vertex of the raw XML file's objects; false when a list is missing
// or its length differs from the object's vertex count.
bool ReadRawXmlLightmapCoordinates(const QString& strPath, std::vector<EyeVec2>& rv)
{
    pugi::xml_document cDocument;
    if (!cDocument.load_file(strPath.toStdString().c_str()))
        return false;
    for (const pugi::xpath_node& n : cDocument.select_nodes("//Object/Vertices"))
    {
        const pugi::xml_node cVertices = n.node();
        std::vector<double> vU, vV;
        std::istringstream cU(cVertices.child_value("LightmapU")), cV(cVertices.child_value("LightmapV"));
        // Reading stops at the end of the text or at the first token that is not a number, so a
        // damaged list comes out short and fails the count check below.
        for (double d; cU >> d;)
            vU.push_back(d);
        for (double d; cV >> d;)
            vV.push_back(d);
        // A missing child element reads as empty text, which gives an empty list and a mismatch
        // for any object that has vertices.
        if (vU.size() != cVertices.attribute("Count").as_uint() || vV.size() != vU.size())
            return false;
        for (size_t i = 0; i < vU.size(); ++i)
            rv.emplace_back(float(vU[i]), float(vV[i]));
    }
    // A file in which no vertices were found is a failure too, otherwise the comparison would pass
    // on nothing.
    return !rv.empty();
}

// How many points of a have no point of b within fTolerance (in both coordinates).
size_t CountUnmatched(const std::vector<EyeVec2>& a, const std::vector<EyeVec2>& b, float fTolerance)
{
    std::map<std::pair<long, long>, std::vector<EyeVec2>> mapCells;
    // Cells are as wide as the tolerance, so two points that match lie at most one cell apart in
    // each direction and the 3 x 3 search below finds them. Rounding down keeps the cells on both
    // sides of zero equally wide.
    auto Cell = [fTolerance](float f) { return static_cast<long>(std::floor(f / fTolerance)); };
    for (const EyeVec2& v : b)
        mapCells[{Cell(v.x), Cell(v.y)}].push_back(v);
    size_t uiUnmatched = 0;
    for (const EyeVec2& v : a)
    {
        bool bFound = false;
        for (long dx = -1; dx <= 1 && !bFound; ++dx)
            for (long dy = -1; dy <= 1 && !bFound; ++dy)
            {
                // Looking up with find leaves the map unchanged, where the index operator would
                // add an empty cell for every miss.
                const auto it = mapCells.find({Cell(v.x) + dx, Cell(v.y) + dy});
                if (it != mapCells.end())
                    for (const EyeVec2& w : it->second)
                        bFound = bFound ||
                                 (std::abs(w.x - v.x) <= fTolerance && std::abs(w.y - v.y) <= fTolerance);
            }
        uiUnmatched += bFound ? 0 : 1;
    }
    return uiUnmatched;
}
} // namespace

// Checks the helpers on known shapes first, since the export test below relies on them to notice
// overlaps.
TEST(LightmapOverlap, SeparatingAxesTellOverlapFromSharedEdges)
{
    const TUvTriangle A = {EyeVec2(0, 0), EyeVec2(1, 0), EyeVec2(0, 1)};
    struct SCase
    {
        const char* szName;
        TUvTriangle B;
        bool bOverlap;
    };
    // The long edge of A is the line x + y = 1. The sliver's corner (0.499, 0.5) sums to 0.999, so
    // it reaches about 0.0007 into A, far more than the eps of 1e-6.
    const SCase aCases[] = {
        {"the same triangle", A, true},
        {"a shared edge", {EyeVec2(1, 0), EyeVec2(1, 1), EyeVec2(0, 1)}, false},
        {"a shared corner", {EyeVec2(1, 0), EyeVec2(2, 0), EyeVec2(2, 1)}, false},
        {"apart", {EyeVec2(2, 2), EyeVec2(3, 2), EyeVec2(2, 3)}, false},
        {"inside", {EyeVec2(0.1f, 0.1f), EyeVec2(0.3f, 0.1f), EyeVec2(0.1f, 0.3f)}, true},
        {"crossing an edge", {EyeVec2(0.4f, 0.4f), EyeVec2(1, 1), EyeVec2(0.4f, 1)}, true},
        {"a sliver over the shared edge", {EyeVec2(1, 0), EyeVec2(0.499f, 0.5f), EyeVec2(0, 1)}, true},
    };
    for (const SCase& c : aCases)
    {
        EXPECT_EQ(TrianglesOverlap(A, c.B, 1e-6f), c.bOverlap) << c.szName;
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(TrianglesOverlap(c.B, A, 1e-6f), c.bOverlap) << c.szName;
    }
    std::vector<TUvTriangle> vSome = {A, aCases[1].B, aCases[2].B, aCases[4].B};
    // Scaling by 0.3 brings the largest coordinate from 2 to 0.6, inside the square that the grid
    // of FindOverlaps covers.
    for (TUvTriangle& T : vSome)
        for (EyeVec2& v : T)
            v = EyeVec2(v.x * 0.3f, v.y * 0.3f);
    const auto vOverlaps = FindOverlaps(vSome, 1e-6f, 10);
    ASSERT_EQ(vOverlaps.size(), 1u);
    // Only the small triangle inside A, at index 3, overlaps anything; the edge and corner
    // neighbours must not be reported.
    EXPECT_EQ(vOverlaps[0], std::make_pair(size_t(0), size_t(3)));
}

// Exports the sample with the option on and off. The run with it on is checked for range,
// repeatability, agreement with the XML export and overlaps; the other shows what the file holds
// without a layout.
TEST(LightmapCommandLine, GameFbxLightmapChartsDoNotOverlap)
{
    const QString strSample = QCoreApplication::applicationDirPath() + "/../samples/Broadleaf.gxm";
    for (bool bLightmap : {true, false})
    {
        SCOPED_TRACE(bLightmap ? "lightmap UVs on" : "lightmap UVs off");
        QTemporaryDir cFolder;
        QFile cOptions(cFolder.filePath("lightmap.ini"));
        ASSERT_TRUE(cOptions.open(QIODevice::WriteOnly));
        cOptions.write(bLightmap ? "[Options]\nIncludeLightmapUVs=true\n"
                                 : "[Options]\nIncludeLightmapUVs=false\n");
        // Closing writes out the buffered text, which has to be on disk before the program reads
        // the options.
        cOptions.close();
        std::string strOutput;
        const int nExit = RunGrovixForLightmap(
            {strSample, "-export_game", cFolder.filePath("x.fbx"), "-export_options", cOptions.fileName()},
            cFolder.path(), strOutput);
        ASSERT_EQ(nExit, 0) << strOutput;
        EXPECT_EQ(strOutput.find("Lightmap UVs are not laid out"), std::string::npos) << strOutput;

        const SLightmapRead s = ReadLightmapTriangles(cFolder.filePath("x.fbx"));
        ASSERT_TRUE(s.bRead);
        ASSERT_GT(s.uiMeshes, 0u);
        EXPECT_EQ(s.uiMeshesWithChannel, s.uiMeshes);
        if (!bLightmap)
        {
            // Without lightmap coordinates the set is there, all at the origin.
            EXPECT_TRUE(s.vTriangles.empty());
            EXPECT_GT(s.uiDegenerate, 1000u);
            continue;
        }
        ASSERT_GT(s.vTriangles.size(), 1000u);
        // The bounds are strict, so a vertex left at the origin fails, as does a coordinate that
        // is not a number.
        for (const TUvTriangle& T : s.vTriangles)
            for (const EyeVec2& v : T)
                ASSERT_TRUE(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f) << v.x << ", " << v.y;
        const auto vOverlaps = FindOverlaps(s.vTriangles, 1e-6f, 20);

        // A second run of the program lays the model out to the same bits.
        std::string strAgain;
        ASSERT_EQ(RunGrovixForLightmap({strSample, "-export_game", cFolder.filePath("y.fbx"),
                                        "-export_options", cOptions.fileName()},
                                       cFolder.path(), strAgain),
                  0)
            << strAgain;
        const SLightmapRead sAgain = ReadLightmapTriangles(cFolder.filePath("y.fbx"));
        // Must come before the memcmp, which reads as many triangles from the second list as the
        // first one holds.
        ASSERT_EQ(sAgain.vTriangles.size(), s.vTriangles.size());
        EXPECT_EQ(std::memcmp(sAgain.vTriangles.data(), s.vTriangles.data(),
                              s.vTriangles.size() * sizeof(TUvTriangle)),
                  0);

        // The raw XML game export lists the same coordinates (to its 7 digits).
        std::string strXmlOutput;
        ASSERT_EQ(RunGrovixForLightmap({strSample, "-export_game", cFolder.filePath("x.xml"),
                                        "-export_options", cOptions.fileName()},
                                       cFolder.path(), strXmlOutput, false),
                  0)
            << strXmlOutput;
        std::vector<EyeVec2> vXml, vFbx;
        ASSERT_TRUE(ReadRawXmlLightmapCoordinates(cFolder.filePath("x.xml"), vXml));
        // A vertex used by several triangles appears here once per corner, so the two lists differ
        // in length and are matched by position instead of index.
        for (const TUvTriangle& T : s.vTriangles)
            vFbx.insert(vFbx.end(), T.begin(), T.end());
        EXPECT_EQ(CountUnmatched(vXml, vFbx, 2e-6f), 0u);
        // Both directions are needed: each call only finds points of its first list that the
        // second lacks.
        EXPECT_EQ(CountUnmatched(vFbx, vXml, 2e-6f), 0u);
        for (const auto& [a, b] : vOverlaps)
        {
            const TUvTriangle &A = s.vTriangles[a], &B = s.vTriangles[b];
            ADD_FAILURE() << "triangles " << a << " and " << b << " overlap: (" << A[0].x << ", " << A[0].y
                          << ") (" << A[1].x << ", " << A[1].y << ") (" << A[2].x << ", " << A[2].y
                          << ") and (" << B[0].x << ", " << B[0].y << ") (" << B[1].x << ", " << B[1].y
                          << ") (" << B[2].x << ", " << B[2].y << ")";
        }
    }
}
