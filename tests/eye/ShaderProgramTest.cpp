/*
 * Exercises the loading, caching and binding of shader programs on a real OpenGL context, from
 * source text to uniforms read back. Tests write sources into the folder of a CScopedShaderApp,
 * request programs by file name and defines, and then look at the returned program, the captured
 * messages and the entry in the shader cache. That cache, its file on disk and g_cConstantBuffer
 * are shared by the whole process, so the fixture empties the cache around each test and a test
 * that overwrites the constants puts them back. ClearShaderCache(true) stands for the end of a run
 * and LoadShaderCache for the start of the next.
 */
#include "support/ShaderTestSupport.h"

#include "eye/ConstantBuffer.h"
#include "eye/ShaderCache.h"
#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace
{
// These texts are part of the cache key as well as of the source: the key is the render mode's
// file name directly followed by the defines. A change of a single character here therefore asks
// for another program.
const std::string c_strBranchRender = "#define TREE_GEOM_BRANCH\n#define SHADER_RENDER_MODE\n";
const std::string c_strBranchSolid = "#define TREE_GEOM_BRANCH\n#define SHADER_SOLID\n";

// Gives each test an empty shader cache and keeps the cache file out of the user's real cache
// folder.
class ShaderProgramTest : public CGLTest
{
  protected:
    // The order matters: the GL set-up of the base class comes first, and Qt's test mode must be
    // on before the cache is cleared, because the cache file lies in QStandardPaths' cache
    // location. In the other order the clearing would hit the file of a normal run.
    void SetUp() override
    {
        CGLTest::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        ClearShaderCache(false);
    }
    // With false the call drops the entries and also deletes the cache file, so no program or
    // binary reaches the next test.
    void TearDown() override { ClearShaderCache(false); }
};

// Sets a file's modification time to now plus some seconds.
void Touch(const std::string& strPath, int nSeconds)
{
    // ReadWrite keeps the content, where WriteOnly alone would truncate it, and Qt needs the file
    // open to set its time. A failed ASSERT leaves only this function; the calling test goes on.
    QFile cFile(QString::fromStdString(strPath));
    ASSERT_TRUE(cFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        cFile.setFileTime(QDateTime::currentDateTime().addSecs(nSeconds), QFileDevice::FileModificationTime));
}
} // namespace

// Covers the text stage alone: LoadShaderFile returns 0 or 1 and appends to the string it is
// given.
TEST_F(ShaderProgramTest, ReadsSourcesWithoutCommentsIgnoredBlocksOrBrokenIncludes)
{
    CScopedShaderApp cApp;
    cApp.WriteFile("standard_shaders/a.h", "// a comment line\n  float a;  \n// <IGNORE_GPU> start\n"
                                           "#include \"missing.h\"\nfloat ignored;\n// <END_IGNORE>\n"
                                           "  #include \"b.h\"\n#include broken\nfloat c; // kept\n");
    cApp.WriteFile("standard_shaders/b.h", "float b;\n// dropped\n");
    std::string strText;
    // The result 0 also proves that the ignored block is skipped before its includes are looked
    // at, since missing.h does not exist.
    EXPECT_EQ(LoadShaderFile(cApp.Path("standard_shaders/a.h"), strText, true), 0);
    // Lines are trimmed at both ends, whole comment lines vanish, and b.h is spliced in where its
    // include stood. The include without quotes is dropped without an error, while a comment
    // behind code stays.
    EXPECT_EQ(strText, "float a;\nfloat b;\nfloat c; // kept\n");

    // A missing file: result 1, the message printed in batch mode, the text read so far kept.
    cApp.WriteFile("standard_shaders/c.h", "float c;\n#include \"gone.h\"\nfloat d;\n");
    CCapturedOutput cOutput(false);
    // Cleared because the text of a.h is still in the string and would stand in front of the new
    // text.
    strText.clear();
    EXPECT_EQ(LoadShaderFile(cApp.Path("standard_shaders/c.h"), strText, true), 1);
    // Reading stops at the failing include, so "float d;" never arrives. The path in the message
    // shows that an include is looked up in the folder of the file that names it.
    EXPECT_EQ(strText, "float c;\n");
    EXPECT_EQ(cOutput.Text(), "Failed to read [" + cApp.Path("standard_shaders") + "/gone.h]\n\n");

    // A file that includes itself ends with a failure instead of recursing without end.
    cApp.WriteFile("standard_shaders/self.h", "#include \"self.h\"\n");
    EXPECT_EQ(LoadShaderFile(cApp.Path("standard_shaders/self.h"), strText, false), 1);
}

// Shows what identifies a program: equal file name and defines give the same GL program, other
// defines a new one. It then builds a wide range of variants, a mode from the user folder and a
// packing program.
TEST_F(ShaderProgramTest, SameKeySharesOneProgramAndDefinesMakeAnother)
{
    CScopedShaderApp cApp;
    SShaderProgram sFirst, sAgain, sSolid;
    ASSERT_EQ(LoadRenderModeShader(sFirst, "_____Standard.fx", c_strBranchRender, true), 0);
    EXPECT_TRUE(sFirst.IsValid());
    EXPECT_GE(sFirst.m_nCBLocation, 0);
    ASSERT_EQ(LoadRenderModeShader(sAgain, "_____Standard.fx", c_strBranchRender, true), 0);
    EXPECT_EQ(sAgain.m_uiProgram, sFirst.m_uiProgram);
    ASSERT_EQ(LoadRenderModeShader(sSolid, "_____Standard.fx", c_strBranchSolid, true), 0);
    EXPECT_NE(sSolid.m_uiProgram, sFirst.m_uiProgram);
    const auto& mapEntries = GetShaderCacheEntries();
    // The key holds nothing between the two parts, for example "_____Standard.fx#define
    // TREE_GEOM_BRANCH..." and so on.
    ASSERT_EQ(mapEntries.count("_____Standard.fx" + c_strBranchRender), 1u);
    EXPECT_TRUE(mapEntries.at("_____Standard.fx" + c_strBranchRender).m_cTime.isValid());

    // Every variant the model builds compiles and links with the standard sources.
    for (const char* szGeometry : {"TREE_GEOM_BRANCH", "TREE_GEOM_FROND", "TREE_GEOM_LEAF1",
                                   "TREE_GEOM_FACINGLEAF2", "TREE_GEOM_ZONE", "MESH_GEOM"})
        for (const char* szPurpose : {"SHADER_RENDER_MODE", "SHADER_DEPTH", "SHADER_SOLID", "SHADER_GROUND"})
            for (const char* szMode : {"_____Standard.fx", "Normals.fx", "Unlit.fx"})
            {
                // 6 geometries, 4 purposes and 3 modes make 72 programs. The longer define text
                // differs from c_strBranchRender, so none of them is answered by the entries made
                // above, and each one is really built.
                SShaderProgram sProgram;
                const std::string strDefines =
                    "#define NUM_SHADOW_SAMPLES 9\n#define GX_OPENGL 1\n#define GX_WIND_CODE_GPU\n"
                    "#define TONEMAP_ACES\n#define " +
                    std::string(szGeometry) + "\n#define " + szPurpose + "\n";
                EXPECT_EQ(LoadRenderModeShader(sProgram, szMode, strDefines, true), 0)
                    << szGeometry << szPurpose << szMode;
            }

    // A render mode only in the user folder is built from there; the application copy wins otherwise.
    const std::string strUser = GetUserRenderModeFolder();
    QDir().mkpath(QString::fromStdString(strUser));
    QFile::remove(QString::fromStdString(strUser + "UserOnly.fx"));
    cApp.WriteFile("render_modes/Unlit.fx", "vec4 RenderMode(SSurface s) { return s.vBaseColor; }\n");
    {
        // The inner block closes the file, and so writes out its buffer, before the loader opens
        // it.
        QFile cFile(QString::fromStdString(strUser + "UserOnly.fx"));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("vec4 RenderMode(SSurface s) { return vec4(1.0); }\n");
    }
    SShaderProgram sUser;
    EXPECT_EQ(LoadRenderModeShader(sUser, "UserOnly.fx", c_strBranchRender, true), 0);
    QFile::remove(QString::fromStdString(strUser + "UserOnly.fx"));

    // Texture packing programs splice their file in the same way.
    cApp.WriteFile("texture_packing/Copy.fx",
                   "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n"
                   "{ sOutput.m_vTexture0 = float4(sInput.m_vColor, sInput.m_fOpacity); }\n");
    SShaderProgram sPacking;
    EXPECT_EQ(LoadTexturePackingShader(sPacking, "Copy.fx", true), 0);
    EXPECT_TRUE(sPacking.IsValid());
    // A packing program has no defines, so its key is the bare file name.
    EXPECT_EQ(GetShaderCacheEntries().count("Copy.fx"), 1u);
}

// Every way a build can fail must end in the same state: result 1, program 0, location -1 and a
// cache entry that holds program 0. Only the message differs.
TEST_F(ShaderProgramTest, BuildFailuresGiveTheirMessageAndCode)
{
    struct SCase
    {
        const char* m_szName;
        std::vector<std::pair<std::string, std::string>> m_vFiles;
        std::string m_strExpectedStart;
    };
    // The files of a case replace standard ones or add Broken.fx; what a case doesn't name comes
    // from the standard set. The link case declares a function and never defines it, which
    // compiles and fails only when the program is linked. The last case compiles and links, but
    // its sources have no CB uniform, and that alone counts as a failure.
    const std::vector<SCase> vCases = {
        {"compile error",
         {{"render_modes/Broken.fx", "vec4 RenderMode(SSurface s) { return undefined_name; }\n"}},
         "Failed to compile fragment shader: "},
        {"vertex compile error",
         {{"standard_shaders/vs.fx", "void main() { gl_Position = nothing; }\n"},
          {"render_modes/Broken.fx", "vec4 RenderMode(SSurface s) { return vec4(1.0); }\n"}},
         "Failed to compile vertex shader: "},
        {"missing render mode", {}, "Failed to read ["},
        {"link error",
         {{"render_modes/Broken.fx",
           "vec4 Missing(vec4 v);\nvec4 RenderMode(SSurface s) { return Missing(s.vBaseColor); }\n"}},
         "Failed to link render mode [Broken.fx]"},
        {"no constant block",
         {{"standard_shaders/vs.fx",
           "attribute vec4 in_vPosition;\nvoid main() { gl_Position = in_vPosition; }\n"},
          {"standard_shaders/fs.fx", "[[RENDER_MODE]]\nvoid main() { gl_FragColor = vec4(1.0); }\n"},
          {"render_modes/Broken.fx", "\n"}},
         "Could not find uniform location \"CB\" in linked program.\n"},
    };
    for (const SCase& c : vCases)
    {
        // All cases ask for the same key, so the entry of the case before has to go. The new cApp
        // likewise keeps a replaced vs.fx from reaching the next case.
        ClearShaderCache(false);
        CScopedShaderApp cApp;
        for (const auto& [strPath, strText] : c.m_vFiles)
            cApp.WriteFile(strPath, strText);
        SShaderProgram sProgram;
        CCapturedOutput cOutput(false);
        EXPECT_EQ(LoadRenderModeShader(sProgram, "Broken.fx", c_strBranchRender, true), 1) << c.m_szName;
        EXPECT_EQ(sProgram.m_uiProgram, 0u) << c.m_szName;
        EXPECT_EQ(sProgram.m_nCBLocation, -1) << c.m_szName;
        // rfind with position 0 can match only at the start, so this is a "starts with" check. The
        // driver's own log follows the fixed text and differs between drivers, so it can't be
        // compared.
        EXPECT_EQ(cOutput.Text().rfind(c.m_strExpectedStart, 0), 0u) << c.m_szName << ": " << cOutput.Text();
        // The failed build is recorded too: at() would throw if the key were absent.
        EXPECT_EQ(GetShaderCacheEntries().at("Broken.fx" + c_strBranchRender).m_uiProgram, 0u) << c.m_szName;

        // Without reporting the same failure is silent and still 1.
        CCapturedOutput cQuiet(false);
        // This second request meets the failed entry of the first, which must not be taken for a
        // usable program.
        EXPECT_EQ(LoadRenderModeShader(sProgram, "Broken.fx", c_strBranchRender, false), 1) << c.m_szName;
        EXPECT_EQ(cQuiet.Text(), "") << c.m_szName;
    }
}

// Checks that a request compares the times of the sources with the cached entry, by touching one
// file at a time and watching which entry's time moves.
TEST_F(ShaderProgramTest, TouchedSourcesRebuildTheirPrograms)
{
    CScopedShaderApp cApp;
    cApp.WriteFile(
        "texture_packing/Copy.fx",
        "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput) {}\n");
    SShaderProgram sMode, sPacking;
    ASSERT_EQ(LoadRenderModeShader(sMode, "_____Standard.fx", c_strBranchRender, true), 0);
    ASSERT_EQ(LoadTexturePackingShader(sPacking, "Copy.fx", true), 0);
    // Both lambdas return a copy of the time, so a value taken before a rebuild stays as it was
    // when the entry changes.
    const auto ModeTime = []()
    { return GetShaderCacheEntries().at("_____Standard.fx" + c_strBranchRender).m_cTime; };
    const auto PackingTime = []() { return GetShaderCacheEntries().at("Copy.fx").m_cTime; };

    // Each standard source rebuilds the programs that include it, and only those.
    struct SCase
    {
        const char* m_szFile;
        bool m_bMode;
        bool m_bPacking;
    };
    // The first three files belong to one kind of program each, while the two headers are used by
    // both kinds.
    const SCase aCases[] = {
        {"standard_shaders/fs.fx", true, false},
        {"standard_shaders/TexturePacking_fs.fx", false, true},
        {"standard_shaders/TexturePacking_vs.fx", false, true},
        {"standard_shaders/variables.h", true, true},
        {"standard_shaders/math.h", true, true},
    };
    // Grows by 100 for each case, so the five files get times of about now + 100 to now + 500
    // seconds. Each touched file is thus newer than every one touched before it; with equal times
    // a later touch could go unnoticed.
    int nSeconds = 0;
    for (const SCase& c : aCases)
    {
        const QDateTime cModeTime = ModeTime(), cPackingTime = PackingTime();
        Touch(cApp.Path(c.m_szFile), nSeconds += 100);
        // Both programs are requested after each touch, as it is the request that looks at the
        // sources. The one that doesn't use the file must keep its time.
        ASSERT_EQ(LoadRenderModeShader(sMode, "_____Standard.fx", c_strBranchRender, true), 0) << c.m_szFile;
        ASSERT_EQ(LoadTexturePackingShader(sPacking, "Copy.fx", true), 0) << c.m_szFile;
        EXPECT_EQ(ModeTime() > cModeTime, c.m_bMode) << c.m_szFile;
        EXPECT_EQ(PackingTime() > cPackingTime, c.m_bPacking) << c.m_szFile;
    }

    // An edited render mode is picked up at the next request: the broken text now fails.
    cApp.WriteFile("render_modes/_____Standard.fx", "vec4 RenderMode(SSurface s) { return nothing; }\n");
    // nSeconds is 500 after the loop, so this file gets now + 600 and is newer than everything
    // touched above. Without it the write time, which is about now, would be older than the
    // headers' times.
    Touch(cApp.Path("render_modes/_____Standard.fx"), nSeconds + 100);
    CCapturedOutput cQuiet(false);
    EXPECT_EQ(LoadRenderModeShader(sMode, "_____Standard.fx", c_strBranchRender, false), 1);
}

// Writes two entries with CCacheWriter and reads them field by field, so the test needs neither a
// built program nor driver support for binaries.
TEST_F(ShaderProgramTest, CacheFileKeepsKeysTimesAndBinaries)
{
    // The file format alone, whatever the driver offers.
    QTemporaryDir cDir;
    const std::string strPath = cDir.filePath("cache.bin").toStdString();
    SCachedShader sBuilt;
    // The 123 milliseconds are there on purpose: a format that kept whole seconds would fail the
    // comparison below.
    sBuilt.m_cTime = QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC);
    sBuilt.m_vBinary = {1, 2, 3, 4, 5};
    sBuilt.m_uiFormat = 0x8741;
    // Left at its defaults: no valid time and an empty binary, the state of an entry that was
    // never built.
    SCachedShader sNever;
    CCacheWriter cWriter;
    cWriter.m_vEntries.emplace_back("A.fx#define X\n", sBuilt);
    cWriter.m_vEntries.emplace_back("B.fx", sNever);
    ASSERT_TRUE(cWriter.SaveFile(strPath));
    QFile cFile(QString::fromStdString(strPath));
    ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
    const QByteArray aBytes = cFile.readAll();
    EXPECT_TRUE(aBytes.startsWith("GrovixShaderCache"));
    CCacheReader cReader;
    // With false the reader doesn't take over the memory, so aBytes must outlive cReader and the
    // tables taken from it.
    ASSERT_TRUE(cReader.Attach(aBytes.constData(), unsigned(aBytes.size()), false));
    // The root's field 0 is a table with one child table per entry. In a child, field 0 is the
    // key, 1 the time in 8 bytes, 2 the binary and 3 its format. Field numbers are positions, so a
    // change in their order makes existing cache files unreadable.
    const GrovixDataBuffer::CTable cList = cReader.GetTable(0);
    ASSERT_EQ(cList.GetFieldCount(), 2u);
    EXPECT_EQ(cList.GetTable(0).GetString(0), "A.fx#define X\n");
    int64_t nTime = 0;
    ASSERT_TRUE(cList.GetTable(0).GetValue(1, &nTime, 8));
    EXPECT_EQ(DecodeShaderTime(nTime), sBuilt.m_cTime);
    uint32_t uiCount = 0;
    const uint8_t* pBytes = nullptr;
    ASSERT_TRUE(cList.GetTable(0).GetBlob(2, uiCount, pBytes));
    EXPECT_EQ(std::vector<uint8_t>(pBytes, pBytes + uiCount), sBuilt.m_vBinary);
    EXPECT_EQ(cList.GetTable(0).GetUInt(3), 0x8741u);
    ASSERT_TRUE(cList.GetTable(1).GetValue(1, &nTime, 8));
    EXPECT_FALSE(DecodeShaderTime(nTime).isValid()) << "the invalid time survives";
    ASSERT_TRUE(cList.GetTable(1).GetBlob(2, uiCount, pBytes));
    EXPECT_EQ(uiCount, 0u);

    // The cache file's name is one file name in the cache folder.
    const QFileInfo cInfo(QString::fromStdString(GetShaderCachePath()));
    EXPECT_EQ(cInfo.path(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    EXPECT_TRUE(cInfo.fileName().endsWith(".bin"));
    EXPECT_FALSE(cInfo.fileName().contains('/'));
}

// Plays two runs: build and write at the end of the first, then reload and take the program from
// its binary.
TEST_F(ShaderProgramTest, CacheIsWrittenAtExitAndReloaded)
{
    CScopedShaderApp cApp;
    SShaderProgram sProgram;
    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    // Decides which half of the test applies, as a driver may offer no binary format.
    const bool bBinaries = AreProgramBinariesSupported();
    const QString strCachePath = QString::fromStdString(GetShaderCachePath());
    // With true the entries are written to the file before they are dropped.
    ClearShaderCache(true);
    EXPECT_TRUE(GetShaderCacheEntries().empty());
    if (!bBinaries)
    {
        // Without program binaries the file is neither written nor read, and builds still work.
        EXPECT_FALSE(QFile::exists(strCachePath));
        ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
        EXPECT_TRUE(GetShaderCacheEntries().at("_____Standard.fx" + c_strBranchRender).m_vBinary.empty());
        GTEST_SKIP() << "the driver offers no program binary format";
    }
    ASSERT_TRUE(QFile::exists(strCachePath));
    LoadShaderCache();
    ASSERT_EQ(GetShaderCacheEntries().count("_____Standard.fx" + c_strBranchRender), 1u);
    EXPECT_FALSE(GetShaderCacheEntries().at("_____Standard.fx" + c_strBranchRender).m_vBinary.empty());
    // The program comes from its binary: no source text is needed any more.
    QFile::remove(QString::fromStdString(cApp.Path("standard_shaders/vs.fx")));
    // A build from sources would return 1 now, so 0 means the binary was used. It also shows that
    // a source that is gone doesn't count as a newer one.
    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    EXPECT_TRUE(sProgram.IsValid());
    // Unlike the call with true above, this one deletes the file.
    ClearShaderCache(false);
    EXPECT_FALSE(QFile::exists(strCachePath));
}

// A driver without program binary formats: the cache keeps the programs of the run and their source
// times, no binaries; it neither writes nor reads the cache file, and builds and reuse still work.
TEST_F(ShaderProgramTest, WithoutBinaryFormatsTheCacheKeepsSourcesOnlyAndWorks)
{
    CScopedShaderApp cApp;
    const QString strCachePath = QString::fromStdString(GetShaderCachePath());
    const std::string strKey = "_____Standard.fx" + c_strBranchRender;
    SShaderProgram sProgram;
    // A cache file from a run with binaries, when this driver offers them.
    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    const bool bDriverBinaries = AreProgramBinariesSupported();
    ClearShaderCache(true);
    EXPECT_EQ(QFile::exists(strCachePath), bDriverBinaries);

    // Resets the switch in a destructor, because a failing ASSERT returns from the test at once.
    // Otherwise all later tests of the process would run without binaries.
    struct SRestore
    {
        ~SRestore() { SetProgramBinariesDisabled(false); }
    } sRestore;
    SetProgramBinariesDisabled(true);
    EXPECT_FALSE(AreProgramBinariesSupported());
    // The stored binaries are not read back.
    LoadShaderCache();
    EXPECT_TRUE(GetShaderCacheEntries().empty());

    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    ASSERT_TRUE(sProgram.IsValid());
    {
        // The reference points into the cache, so the block ends before the cache is cleared
        // again.
        const SCachedShader& rEntry = GetShaderCacheEntries().at(strKey);
        EXPECT_TRUE(rEntry.m_vBinary.empty());
        EXPECT_EQ(rEntry.m_uiFormat, 0u);
        EXPECT_TRUE(rEntry.m_cTime.isValid());
        EXPECT_EQ(rEntry.m_uiProgram, sProgram.m_uiProgram);
    }
    // The same key answers the same live program; the program binds and links.
    SShaderProgram sAgain;
    ASSERT_EQ(LoadRenderModeShader(sAgain, "_____Standard.fx", c_strBranchRender, true), 0);
    EXPECT_EQ(sAgain.m_uiProgram, sProgram.m_uiProgram);
    GLint nLinked = 0;
    glGetProgramiv(sProgram.m_uiProgram, GL_LINK_STATUS, &nLinked);
    EXPECT_EQ(nLinked, GL_TRUE);
    EXPECT_TRUE(BindShaderProgram(sProgram));
    UnbindShaderProgram();

    // At the end of the run nothing is written, and the file of the run with binaries is gone.
    QFile::remove(strCachePath);
    ClearShaderCache(true);
    EXPECT_FALSE(QFile::exists(strCachePath));
    EXPECT_TRUE(GetShaderCacheEntries().empty());
    // A new run builds from the sources again.
    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    EXPECT_TRUE(sProgram.IsValid());
    EXPECT_TRUE(GetShaderCacheEntries().at(strKey).m_vBinary.empty());
}

// Follows the constants from their defaults to the registers of a bound program, then checks the
// texture calls that go with them.
TEST_F(ShaderProgramTest, ConstantBlockDefaultsBindingAndUpload)
{
    CConstantBuffer cBlock;
    for (int i = 0; i < CConstantBuffer::c_nFloats; ++i)
    {
        float fExpected = 0.0f;
        if (i == 80 || i == 84 || i == 88 || i == 89 || i == 93 || i == 97)
            fExpected = 1.0f;
        // Values 478 to 577 are 25 groups of four, of which only the first two are non-zero. So
        // 478 and 479 are skipped here, 480 and 481 are checked to be 0, and 482 is skipped again.
        // The first and the last pair are compared below; the last starts at 478 + 4 * 24 = 574.
        if (i >= 478 && i < 578 && (i - 478) % 4 < 2)
            continue;
        EXPECT_EQ(cBlock.m_afValues[i], fExpected) << i;
    }
    EXPECT_EQ(cBlock.m_afValues[478], 0.220582902f);
    EXPECT_EQ(cBlock.m_afValues[479], 0.507134676f);
    EXPECT_EQ(cBlock.m_afValues[478 + 4 * 24], -0.634170175f);
    EXPECT_EQ(cBlock.m_afValues[479 + 4 * 24], -0.747004211f);

    // Program 0 binds nothing and leaves the current program alone.
    CScopedShaderApp cApp;
    SShaderProgram sProgram;
    ASSERT_EQ(LoadRenderModeShader(sProgram, "_____Standard.fx", c_strBranchRender, true), 0);
    ASSERT_TRUE(BindShaderProgram(sProgram));
    EXPECT_FALSE(BindShaderProgram(SShaderProgram()));
    GLint nCurrent = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &nCurrent);
    EXPECT_EQ(GLuint(nCurrent), sProgram.m_uiProgram);
    EXPECT_EQ(GetBoundConstantLocation(), sProgram.m_nCBLocation);

    // The three transposed matrices reach the program as rows; the stored copy stays as it was.
    float afSaved[CConstantBuffer::c_nFloats];
    // The block is global, so its values are saved here and copied back after the check.
    std::memcpy(afSaved, g_cConstantBuffer.m_afValues, sizeof(afSaved));
    // Every value is its index plus one, so a number read back tells exactly where it came from.
    // 80 floats are five 4x4 matrices, or 20 registers of four.
    for (int i = 0; i < 80; ++i)
        g_cConstantBuffer.m_afValues[i] = float(i + 1);
    g_cConstantBuffer.Upload();
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(g_cConstantBuffer.m_afValues[i], float(i + 1)) << i;
    for (int nRegister = 0; nRegister < 20; ++nRegister)
    {
        float afRead[4] = {};
        glGetUniformfv(sProgram.m_uiProgram, sProgram.m_nCBLocation + nRegister, afRead);
        // Four registers make one matrix of 16 floats; those starting at 0, 32 and 48 are
        // transposed on upload. Register 1, component 2 comes from index 0 + 4 * 2 + 1 = 9 and
        // reads 10. Register 5 lies in the matrix at 16, which goes up unchanged, so its component
        // 2 comes from 5 * 4 + 2 = 22 and reads 23.
        const int nBase = (nRegister / 4) * 16;
        const bool bTransposed = nBase == 0 || nBase == 32 || nBase == 48;
        for (int c = 0; c < 4; ++c)
        {
            const int nRow = nRegister % 4;
            const int nIndex = bTransposed ? nBase + 4 * c + nRow : nRegister * 4 + c;
            EXPECT_EQ(afRead[c], float(nIndex + 1)) << "register " << nRegister << " component " << c;
        }
    }
    std::memcpy(g_cConstantBuffer.m_afValues, afSaved, sizeof(afSaved));
    EXPECT_TRUE(UnbindShaderProgram());
    EXPECT_EQ(GetBoundConstantLocation(), 0);

    // Textures: unit 0 is active afterwards; filtering changes only on request.
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    // OpenGL's default here is GL_LINEAR, so GL_NEAREST is set to make an unwanted change visible.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    g_cConstantBuffer.SetTexture(uiTexture, 3, false, false);
    GLint nActive = 0, nFilter = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &nActive);
    EXPECT_EQ(nActive, GL_TEXTURE0);
    // SetTexture left unit 0 active, so this binding and the queries after it work on unit 0 and
    // don't disturb unit 3.
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &nFilter);
    EXPECT_EQ(nFilter, GL_NEAREST);
    g_cConstantBuffer.SetTexture(uiTexture, 3, true, true);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nFilter);
    EXPECT_EQ(nFilter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 3 still has the texture from SetTexture. It is unbound there, and unit 0 is made active
    // again for the tests that follow.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &uiTexture);
}
