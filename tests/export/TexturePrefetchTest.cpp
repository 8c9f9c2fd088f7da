// Material textures written ahead of their export: the material file takes them over when they are
// its own steps and writes exactly the files it writes without them, or writes its textures itself
// when the early ones were made from other materials; a texture that throws fails the material file
// as before; nothing written ahead stays behind that the material file does not name.

#include "export/materials/TexturePrefetch.h"
#include "ExportTestSupport.h"
#include "export/context/ExportContext.h"
#include "export/materials/MaterialFile.h"
#include "support/GeneratorTestKinds.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <new>
#include <set>

namespace
{
constexpr int c_nMaterials = 4;

// A library of four materials, each with a colour and a normal texture of its own size, a box batch
// per material. Material 3 is a colour-variation material (its variants write their colour maps).
struct SLibrary
{
    explicit SLibrary(const QString& strSources)
    {
        CAssets* pAssets = tree.model.GetAssets();
        for (int k = 0; k < c_nMaterials; ++k)
        {
            pAssets->AddMaterial("M" + std::to_string(k), k + 1);
            CAssets::SMaterial& rMaterial = *pAssets->GetMaterial(k + 1);
            const std::string strColor = (strSources + QString("/c%1.tga").arg(k)).toStdString();
            const std::string strNormal = (strSources + QString("/n%1.tga").arg(k)).toStdString();
            m_bImages = m_bImages && WriteTestImage(strColor, 16 + 4 * k, 16, false) &&
                        WriteTestImage(strNormal, 16, 16 + 4 * k, false);
            rMaterial.m_aMaps[0].m_strTexFilename = strColor;
            rMaterial.m_aMaps[2].m_strTexFilename = strNormal;
            rMaterial.m_aMaps[0].m_fTexBrightness = 0.05f * static_cast<float>(k);
            MakeBoxSkin(aSkins[k], EyeVec3(), 1.0f);
        }
        CAssets::SMaterial& rVaried = *pAssets->GetMaterial(3);
        rVaried.m_fVariationAmount = 0.5f;
        rVaried.m_avVariationColors[0] = EyeVec3(1.0f, 0.2f, 0.1f);
        rVaried.m_avVariationColors[1] = EyeVec3(0.1f, 1.0f, 0.2f);
        rVaried.m_avVariationColors[2] = EyeVec3(0.2f, 0.1f, 1.0f);
    }

    // Collects the batches of the given materials and writes the material file beside folder/m.obj,
    // taking over pEarly's textures when given. Answers the output; false in rbThrew when it threw.
    std::string WriteFile(const SExportOptions& o, const std::set<int>& setUsed, const QString& strFolder,
                          CTexturePrefetch* pEarly, bool& rbThrew)
    {
        CExportContext cContext(&tree.model, o);
        for (const int nId : setUsed)
            cContext.AddBatch(MakeBatch(&aSkins[nId - 1], nId));
        cContext.CollectMaterials(nullptr);
        cContext.m_pTexturePrefetch = pEarly;
        rbThrew = false;
        testing::internal::CaptureStdout();
        try
        {
            WriteMaterialFile(cContext, (strFolder + "/m.gxmat").toStdString(),
                              (strFolder + "/m.obj").toStdString(), true, nullptr, false);
        }
        catch (const std::bad_alloc&)
        {
            rbThrew = true;
        }
        return testing::internal::GetCapturedStdout();
    }

    STestTree tree;
    CSkin aSkins[c_nMaterials];
    bool m_bImages = true;
};

// Every file of the folder (hidden ones too) with its bytes.
std::map<std::string, QByteArray> FolderFiles(const QString& strFolder)
{
    std::map<std::string, QByteArray> mapFiles;
    for (const QString& strName : QDir(strFolder).entryList(QDir::Files | QDir::Hidden))
    {
        QFile cFile(strFolder + "/" + strName);
        if (cFile.open(QIODevice::ReadOnly))
            mapFiles[strName.toStdString()] = cFile.readAll();
    }
    return mapFiles;
}

std::string Names(const std::map<std::string, QByteArray>& mapFiles)
{
    std::string strNames;
    for (const auto& [strName, aBytes] : mapFiles)
        strNames += strName + " ";
    return strNames;
}
} // namespace

// The textures written ahead for a set of materials: the material file of the materials the export
// collects is byte for byte the file, and its textures the textures, it writes without them, and the
// folder holds nothing else (no texture of a material the export did not collect, no temporary file).
// They are taken over only when they are the export's own steps.
TEST(TexturePrefetch, MaterialFileWritesTheSameFilesWithTexturesWrittenAhead)
{
    struct SCase
    {
        const char* m_szName;
        std::set<int> m_setAhead;
        std::set<int> m_setUsed;
        // Changes the library after the textures were begun and before the export collects.
        float m_fBrightnessAfter;
        // The export's largest texture size when it is not the one the textures were begun with.
        int m_nExportMaxSize;
        bool m_bTakenOver;
    };
    const SCase aCases[] = {
        {"the same materials", {1, 2, 3, 4}, {1, 2, 3, 4}, -1.0f, 0, true},
        {"one material more ahead", {1, 2, 3, 4}, {1, 3, 4}, -1.0f, 0, true},
        {"one material fewer ahead", {1, 3}, {1, 2, 3}, -1.0f, 0, false},
        {"a map changed after the start", {1, 2, 3, 4}, {1, 2, 3, 4}, 0.3f, 0, false},
        {"other options for the export", {1, 2, 3, 4}, {1, 2, 3, 4}, -1.0f, 8, false},
    };
    for (const bool bVariations : {true, false})
        for (const SCase& c : aCases)
        {
            SCOPED_TRACE(std::string(c.m_szName) + (bVariations ? ", colour variants" : ""));
            QTemporaryDir cSources, cReference, cAhead;
            SLibrary sLibrary(cSources.path());
            ASSERT_TRUE(sLibrary.m_bImages);
            SExportOptions o;
            o.m_strTextureSaveFormat = "PNG";
            o.m_bTextureVariations = bVariations;
            CAssets& rAssets = *sLibrary.tree.model.GetAssets();
            std::set<int32_t> setAhead(c.m_setAhead.begin(), c.m_setAhead.end());
            std::unique_ptr<CTexturePrefetch> pEarly = CTexturePrefetch::StartForMaterials(
                rAssets, setAhead, o, (cAhead.path() + "/m.obj").toStdString());
            ASSERT_NE(pEarly, nullptr);
            if (c.m_fBrightnessAfter >= 0.0f)
                rAssets.GetMaterial(2)->m_aMaps[0].m_fTexBrightness = c.m_fBrightnessAfter;
            SExportOptions sExport = o;
            if (c.m_nExportMaxSize > 0)
                sExport.m_nTextureMaxSize = c.m_nExportMaxSize;
            bool bThrew = true;
            const std::string strAheadOutput =
                sLibrary.WriteFile(sExport, c.m_setUsed, cAhead.path(), pEarly.get(), bThrew);
            ASSERT_FALSE(bThrew);
            EXPECT_EQ(pEarly->IsTakenOver(), c.m_bTakenOver);
            pEarly.reset();
            const std::string strReferenceOutput =
                sLibrary.WriteFile(sExport, c.m_setUsed, cReference.path(), nullptr, bThrew);
            ASSERT_FALSE(bThrew);
            EXPECT_EQ(strAheadOutput, strReferenceOutput);

            const std::map<std::string, QByteArray> mapReference = FolderFiles(cReference.path());
            const std::map<std::string, QByteArray> mapAhead = FolderFiles(cAhead.path());
            // Colour and normal texture of each used material and the material file, with variants
            // their colour textures.
            const size_t uiVariants = bVariations && c.m_setUsed.count(3) != 0 ? 3 : 0;
            EXPECT_EQ(mapReference.size(), 2 * c.m_setUsed.size() + uiVariants + 1) << Names(mapReference);
            EXPECT_EQ(Names(mapAhead), Names(mapReference));
            for (const auto& [strName, aBytes] : mapReference)
                EXPECT_TRUE(mapAhead.count(strName) != 0 && mapAhead.at(strName) == aBytes) << strName;
        }
}

// A texture that throws (out of memory) while written ahead fails the material file as it does when
// the file writes it: the call throws, and the folder keeps no texture of the call nor any temporary
// file (a texture an earlier export left stays). A texture of a material the export does not collect
// fails nothing: the export writes its own textures.
TEST(TexturePrefetch, ATextureThatThrowsAheadFailsTheMaterialFileAndLeavesNoFiles)
{
    struct SCase
    {
        const char* m_szName;
        const char* m_szFailing;
        std::set<int> m_setUsed;
        bool m_bEarlierExport;
        bool m_bThrows;
        bool m_bThrowsAheadOnly; // the texture fails only while written beside the compute
    };
    const SCase aCases[] = {
        {"a middle texture", "M1_Normal", {1, 2, 3, 4}, false, true, false},
        {"the last texture", "M3_Normal", {1, 2, 3, 4}, false, true, false},
        {"a middle texture over an earlier export", "M1_Normal", {1, 2, 3, 4}, true, true, false},
        {"a texture of a material not collected", "M1_Normal", {1, 3, 4}, false, false, false},
        {"a texture that fails only ahead of the material file",
         "M1_Normal",
         {1, 2, 3, 4},
         false,
         false,
         true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        QTemporaryDir cSources, cFolder;
        SLibrary sLibrary(cSources.path());
        ASSERT_TRUE(sLibrary.m_bImages);
        SExportOptions o;
        o.m_strTextureSaveFormat = "PNG";
        bool bThrew = true;
        std::map<std::string, QByteArray> mapEarlier;
        if (c.m_bEarlierExport)
        {
            sLibrary.WriteFile(o, c.m_setUsed, cFolder.path(), nullptr, bThrew);
            ASSERT_FALSE(bThrew);
            mapEarlier = FolderFiles(cFolder.path());
            ASSERT_EQ(mapEarlier.count(std::string(c.m_szFailing) + ".png"), 1u) << Names(mapEarlier);
        }
        setenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY", c.m_szFailing, 1);
        std::unique_ptr<CTexturePrefetch> pEarly = CTexturePrefetch::StartForMaterials(
            *sLibrary.tree.model.GetAssets(), {1, 2, 3, 4}, o, (cFolder.path() + "/m.obj").toStdString());
        ASSERT_NE(pEarly, nullptr);
        if (c.m_bThrowsAheadOnly)
        {
            pEarly->Join();
            unsetenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY");
        }
        sLibrary.WriteFile(o, c.m_setUsed, cFolder.path(), pEarly.get(), bThrew);
        const bool bTakenOver = pEarly->IsTakenOver();
        pEarly.reset();
        unsetenv("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY");
        EXPECT_EQ(bThrew, c.m_bThrows);
        const std::map<std::string, QByteArray> mapAfter = FolderFiles(cFolder.path());
        if (c.m_bThrows)
        {
            EXPECT_EQ(Names(mapAfter), Names(mapEarlier));
            continue;
        }
        if (c.m_bThrowsAheadOnly)
        {
            // The export writes the textures itself, as it would without the early start.
            EXPECT_FALSE(bTakenOver);
            QTemporaryDir cPlain;
            bool bPlainThrew = true;
            sLibrary.WriteFile(o, c.m_setUsed, cPlain.path(), nullptr, bPlainThrew);
            ASSERT_FALSE(bPlainThrew);
            EXPECT_EQ(Names(mapAfter), Names(FolderFiles(cPlain.path())));
            const std::map<std::string, QByteArray> mapPlain = FolderFiles(cPlain.path());
            for (const auto& [strName, cBytes] : mapPlain)
                if (strName != "m.gxmat")
                    EXPECT_EQ(mapAfter.count(strName) == 1 ? mapAfter.at(strName) : QByteArray(), cBytes)
                        << strName;
            continue;
        }
        // Colour and normal textures of the three materials and the material file, and nothing of M1.
        EXPECT_EQ(Names(mapAfter), "M0.png M0_Normal.png M2.png M2_Normal.png M2_v2.png M2_v3.png M2_v4.png "
                                   "M3.png M3_Normal.png m.gxmat ");
    }
}

// Textures begun for an export that never writes its material file are removed with them.
TEST(TexturePrefetch, TexturesNotTakenOverAreRemoved)
{
    QTemporaryDir cSources, cFolder;
    SLibrary sLibrary(cSources.path());
    ASSERT_TRUE(sLibrary.m_bImages);
    SExportOptions o;
    o.m_strTextureSaveFormat = "TGA";
    std::unique_ptr<CTexturePrefetch> pEarly = CTexturePrefetch::StartForMaterials(
        *sLibrary.tree.model.GetAssets(), {1, 2}, o, (cFolder.path() + "/m.fbx").toStdString());
    ASSERT_NE(pEarly, nullptr);
    pEarly.reset();
    EXPECT_EQ(Names(FolderFiles(cFolder.path())), "");
}

// Exports whose textures depend on more than the materials and the options, or that write none, begin
// nothing ahead.
TEST(TexturePrefetch, NothingIsBegunWhereTexturesDependOnMoreThanTheMaterials)
{
    QTemporaryDir cSources, cFolder;
    SLibrary sLibrary(cSources.path());
    ASSERT_TRUE(sLibrary.m_bImages);
    struct SCase
    {
        const char* m_szName;
        void (*m_pfnSet)(SExportOptions&);
        const char* m_szMesh;
    };
    const SCase aCases[] = {
        {"unwrapped textures", [](SExportOptions& o) { o.m_bTextureUnwrapUVs = true; }, "m.obj"},
        {"an atlas", [](SExportOptions& o) { o.m_bAtlas = true; }, "m.obj"},
        {"a game export", [](SExportOptions& o) { o.m_bGame = true; }, "m.obj"},
        {"a growth animation", [](SExportOptions& o) { o.m_bAnimationGrowth = true; }, "m.fbx"},
        {"skipped writing", [](SExportOptions& o) { o.m_bTextureSkipWriting = true; }, "m.obj"},
        {"DDS textures", [](SExportOptions& o) { o.m_strTextureSaveFormat = "DDS"; }, "m.obj"},
        {"the engine file", [](SExportOptions&) {}, "m.gxe"},
    };
    for (const SCase& c : aCases)
    {
        SExportOptions o;
        o.m_strTextureSaveFormat = "PNG";
        c.m_pfnSet(o);
        EXPECT_EQ(CTexturePrefetch::StartForMaterials(*sLibrary.tree.model.GetAssets(), {1, 2}, o,
                                                      (cFolder.path() + "/" + c.m_szMesh).toStdString()),
                  nullptr)
            << c.m_szName;
    }
    // No material with a texture: nothing to write.
    SExportOptions o;
    EXPECT_EQ(CTexturePrefetch::StartForMaterials(*sLibrary.tree.model.GetAssets(), {}, o,
                                                  (cFolder.path() + "/m.obj").toStdString()),
              nullptr);
    EXPECT_EQ(Names(FolderFiles(cFolder.path())), "");
}

// A command-line export whose texture throws while the tree computes fails as it always has: the run
// ends with status 1 and the not-enough-memory message, and the folder keeps no file of it (neither
// the other textures, the material file nor a temporary file).
TEST(TexturePrefetch, CommandLineExportWithATextureThatThrowsFailsAndLeavesNoFiles)
{
    for (const char* szFailing : {"Stem", "Leaf_Opacity"})
    {
        SCOPED_TRACE(szFailing);
        QTemporaryDir cFolder;
        SProgramRunOptions sOptions;
        sOptions.fnEnvironment = [szFailing](QProcessEnvironment& rEnvironment)
        { rEnvironment.insert("GROVIX_TEST_TEXTURE_OUT_OF_MEMORY", szFailing); };
        const QString strTarget = cFolder.filePath("out/x.obj");
        ASSERT_TRUE(QDir().mkpath(cFolder.filePath("out")));
        const SProgramRun sRun = RunProgramOffscreen({SampleModelPath("Sapling.gxm"), "-export", strTarget},
                                                     cFolder.path(), sOptions);
        EXPECT_EQ(sRun.nExitCode, 1) << sRun.strOutput;
        const std::string strPath = strTarget.toStdString();
        EXPECT_NE(sRun.strOutput.find("<error>There is not enough memory to export [" + strPath +
                                      "]: the file was not written.\n<grovix error> Something went wrong "
                                      "when exporting\n" +
                                      strPath + "\n"),
                  std::string::npos)
            << sRun.strOutput;
        EXPECT_EQ(Names(FolderFiles(cFolder.filePath("out"))), "");
    }
}
