// The materials of the Lumberyard export: the three material name chunks of the chunk file and the
// engine's material file (".mtl") with the packed textures it refers to.

#include "export/exporters/cgf/CgfExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/ExportNumbers.h"
#include "export/TexturePacking.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Physicalisation types of the material name chunks.
constexpr int32_t c_nSubMaterialPhysics = -1;
constexpr int32_t c_nProxyPhysics = 4352;
constexpr int32_t c_nCollisionPhysics = 4097;

// Writes the low byte first whatever the host's byte order: 4352, which is 0x1100, goes out as 00
// 11 00 00. The file's other integers in the chunk tails go through here, so the byte order is
// kept in one place.
void AppendInt(CTreeGeometryCGFExporter& rWriter, int32_t n)
{
    // The unsigned copy keeps the shifts free of sign extension; -1 becomes four bytes of FF.
    const uint32_t x = static_cast<uint32_t>(n);
    const uint8_t a[4] = {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>((x >> 8) & 0xFF),
                          static_cast<uint8_t>((x >> 16) & 0xFF), static_cast<uint8_t>(x >> 24)};
    rWriter.AppendChunkData(a, 4);
}

// "r,g,b" of the first three components, each in the shortest "%g" form.
std::string ColorText(const float* pColor)
{
    std::string strText;
    for (int c = 0; c < 3; ++c)
    {
        if (c > 0)
            strText += ',';
        AppendShortReal(strText, pColor[c]);
    }
    return strText;
}

// A packed output can be in use and still have no file, in which case its colour m_vColor stands
// in for the texture. WriteMaterials asks this before each choice between a texture and a
// constant.
bool NamesFile(const SPackedTexture& rTexture)
{
    return rTexture.m_bUsed && !rTexture.m_strFile.empty();
}

// The engine refers to textures by their name below the project folder, as the compressed images its
// resource compiler makes of them.
std::string TextureReference(const std::string& strFolder, const std::string& strFile)
{
    // Just the last extension is replaced: "oak.v2.tif" below the folder "trees/" becomes
    // "trees/oak.v2.dds". A name without a dot simply gets the suffix.
    const size_t uiDot = strFile.rfind('.');
    return strFolder + (uiDot == std::string::npos ? strFile : strFile.substr(0, uiDot)) + ".dds";
}
} // namespace

std::vector<std::string> CTreeGeometryCGFExporter::CompanionFiles(CExportContext& rContext,
                                                                  const std::string& strPath)
{
    // The folder keeps its separator, so the pieces can be joined directly; a path without one
    // gives an empty folder and thus a relative name. WriteMaterials builds the material file's
    // path by the same steps, and the two must stay equal for this list to be right.
    const size_t uiSlash = strPath.find_last_of("/\\");
    const std::string strFolder =
        uiSlash == std::string::npos ? std::string() : strPath.substr(0, uiSlash + 1);
    std::vector<std::string> vFiles = PlannedPackedTextureFiles(rContext, strPath);
    vFiles.push_back(strFolder + BillboardBaseName(strPath) + ".mtl");
    return vFiles;
}

// Works in two passes: the first numbers the exported materials and appends the three chunks, the
// second packs textures and writes one Material element per numbered material. m_strPath,
// m_pContext and m_strTextureFolder must be set before the call, and the chunk tables must have
// been reset. Afterwards m_mapMaterialChunks can turn a material id into its sub-material number.
bool CTreeGeometryCGFExporter::WriteMaterials()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    pManager->SetProgress("Packing textures", 0.0f);
    const std::string strBase = BillboardBaseName(m_strPath);
    const size_t uiSlash = m_strPath.find_last_of("/\\");
    const std::string strFolder =
        uiSlash == std::string::npos ? std::string() : m_strPath.substr(0, uiSlash + 1);
    float afBend[3] = {0.0f, 0.0f, 0.0f};
    rContext.GetBendDetail(&afBend[0], &afBend[1], &afBend[2]);

    // Sub-material numbers, in ascending material id, of the materials this mode exports.
    std::vector<SExportMaterial*> vExported;
    std::string strNames;
    const size_t uiCount = rContext.m_mapMaterials.size();
    size_t c = 0;
    for (auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        // The division needs no guard against zero, because the body runs just when the map holds
        // a material. Skipped materials advance the counter too.
        pManager->SetProgress("Packing textures", static_cast<float>(c++) / static_cast<float>(uiCount));
        if (!rContext.IsGameMaterialExported(rMaterial))
            continue;
        strNames += rMaterial.m_strName;
        // Each name ends in its own NUL and one more NUL closes the list, so "Bark" and "Leaf" are
        // stored as Bark, NUL, Leaf, NUL, NUL.
        strNames += '\0';
        // Numbers are dense over the exported materials: with ids 3, 7 and 9, where 7 is not
        // exported, 3 gets 0 and 9 gets 1. vExported holds the materials at the same positions, so
        // its order must match.
        m_mapMaterialChunks[nId] = static_cast<int32_t>(vExported.size());
        vExported.push_back(&rMaterial);
    }

    const int32_t nSubMaterials = static_cast<int32_t>(vExported.size());
    // The descriptor announces nSubMaterials, and exactly that many physics values have to follow
    // it before the names start.
    BeginMaterialNameChunk(MakeCgfMaterialNameDescriptor(strBase, nSubMaterials));
    for (int32_t i = 0; i < nSubMaterials; ++i)
        AppendInt(*this, c_nSubMaterialPhysics);
    strNames += '\0';
    AppendChunkData(strNames.data(), strNames.size());
    // The chunk id shares the map with the sub-material numbers; its negative key keeps it apart
    // from them.
    m_mapMaterialChunks[c_nCgfMultiMaterialKey] = EndChunk();

    // With no sub-materials this chunk has one physics value of its own and no list of names. The
    // collision chunk below has the same layout.
    BeginMaterialNameChunk(MakeCgfMaterialNameDescriptor(strBase + "Proxy", 0));
    AppendInt(*this, c_nProxyPhysics);
    m_mapMaterialChunks[c_nCgfProxyMaterialKey] = EndChunk();
    BeginMaterialNameChunk(MakeCgfMaterialNameDescriptor(strBase + "Collide", 0));
    AppendInt(*this, c_nCollisionPhysics);
    m_mapMaterialChunks[c_nCgfCollisionMaterialKey] = EndChunk();

    // The file waits under a temporary name until the chunk file it belongs to is written.
    m_strMaterialFile = strFolder + strBase + ".mtl";
    m_strMaterialTemporary = TemporaryPathFor(m_strMaterialFile);
    EyeXMLStreamWriter cFile;
    if (!cFile.WriteHeader(m_strMaterialTemporary, std::string(), true))
    {
        // After a failed start the member names no temporary file.
        m_strMaterialTemporary.clear();
        return false;
    }
    cFile.BeginElement("Material");
    cFile.WriteAttribute("MtlFlags", "524544");
    cFile.WriteAttribute("vertModifType", "0");
    cFile.BeginElement("SubMaterials");

    // Packing renders with the program's OpenGL context.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    bool bWarned = false;
    for (SExportMaterial* pMaterial : vExported)
    {
        const SExportMaterial& m = *pMaterial;
        std::vector<SPackedTexture> vPacked;
        // Packing adds the files it writes to the context's list, so the entries from this index
        // on belong to the current material: a list growing from 4 to 6 yields entries 4 and 5.
        // They are recorded before the result is looked at, so files of a failed packing are
        // listed as well.
        const size_t uiWrittenBefore = rContext.m_vTextureFiles.size();
        const bool bPacked = PackMaterialTextures(rContext, m, m_strPath, vPacked, false, nullptr);
        for (size_t k = uiWrittenBefore; k < rContext.m_vTextureFiles.size(); ++k)
            m_vWrittenTextures.push_back(rContext.m_vTextureFiles[k].m_strFile);
        if (!bPacked)
        {
            // The material keeps its sub-material number, but the file cannot describe it.
            if (!bWarned)
                EyePrintf(
                    g_pSysApp,
                    "<warning> The texture packer \"%s\" could not be used: %s describes no materials.\n",
                    rContext.m_sOptions.m_strTexturePacking.c_str(), m_strMaterialFile.c_str());
            bWarned = true;
            continue;
        }
        // A packer may deliver fewer outputs than are read below; the missing ones become default
        // entries. The references are taken after the resize, since it can move the elements.
        vPacked.resize(5);
        const SPackedTexture& P0 = vPacked[0];
        const SPackedTexture& P1 = vPacked[1];
        const SPackedTexture& P2 = vPacked[2];
        const bool bBillboard = m.m_strName.find("_Billboard_Mat") != std::string::npos;
        cFile.BeginElement("Material");
        cFile.WriteAttribute("Name", m.m_strName);
        cFile.WriteAttribute("MtlFlags", !bBillboard && m.m_bTwoSided ? "524418" : "524416");
        cFile.WriteAttribute("GenMask", bBillboard ? "1002410800000" : "2410801000");
        // With a texture the diffuse colour is white, so that it does not tint the image; without
        // one the packed colour is the whole diffuse value.
        cFile.WriteAttribute("Diffuse", NamesFile(P0) ? std::string("1,1,1") : ColorText(P0.m_vColor));
        cFile.WriteAttribute("Opacity", "1.0");
        cFile.WriteAttribute("Specular", "0.06,0.06,0.06");
        cFile.WriteAttribute("Emissive", "0,0,0");
        // Without a texture the packed gloss (the alpha of the normal output) sets the shininess.
        const int nShininess =
            NamesFile(P1) ? 255
                          : static_cast<int>(std::lround(std::clamp(P1.m_vColor[3], 0.0f, 1.0f) * 255.0f));
        // The clamp keeps the value within 0 to 255 and lround rounds halves away from zero, so a
        // packed alpha of 0.5 gives 127.5 and is written as 128.
        cFile.WriteIntAttribute("Shininess", nShininess);
        cFile.WriteAttribute("LayerAct", "1");
        cFile.WriteAttribute("Shader", "Vegetation");
        cFile.WriteAttribute("StringGenMask",
                             bBillboard ? "%LEAVES%GROVIX_BILLBOARD%TEMP_VEGETATION%VERTCOLORS"
                                        : "%LEAVES%DETAIL_BENDING%NORMAL_MAP%TEMP_VEGETATION%VERTCOLORS");
        if (bBillboard || m.m_bTwoSided)
            cFile.WriteAttribute("AlphaTest", "0.3");

        cFile.BeginElement("Textures");
        const std::pair<const char*, const SPackedTexture*> aMaps[] = {
            {"Diffuse", &P0}, {"Bumpmap", &P1}, {"Opacity", &P2}};
        for (const auto& [szMap, pTexture] : aMaps)
        {
            // An output without a file gets no Texture element; its constant, where one is used,
            // is written through the attributes instead.
            if (!NamesFile(*pTexture))
                continue;
            cFile.BeginElement("Texture");
            cFile.WriteAttribute("Map", szMap);
            cFile.WriteAttribute("File", TextureReference(m_strTextureFolder, pTexture->m_strFile));
            cFile.EndElement();
        }
        cFile.EndElement();

        cFile.BeginElement("PublicParams");
        cFile.WriteAttribute("IndirectColor", "0.25,0.25,0.25");
        // Three cases: a texture in the third output passes light at full strength, a two-sided
        // material with a constant there uses that colour and its own subsurface amount, and the
        // rest get a multiplier of 0 and no transmittance colour.
        if (NamesFile(P2))
        {
            cFile.WriteAttribute("TransmittanceColor", "1,1,1");
            cFile.WriteFloatAttribute("BackDiffuseMultiplier", 1.0f);
        }
        else if (m.m_bTwoSided && P2.m_bUsed)
        {
            cFile.WriteAttribute("TransmittanceColor", ColorText(P2.m_vColor));
            cFile.WriteFloatAttribute("BackDiffuseMultiplier",
                                      m.m_aMaps[CAssets::eMapSubsurfaceAmount].m_vColor.x);
        }
        else
            cFile.WriteFloatAttribute("BackDiffuseMultiplier", 0.0f);
        cFile.WriteFloatAttribute("bendDetailFrequency", afBend[0]);
        cFile.WriteFloatAttribute("bendDetailBranchAmplitude", afBend[1]);
        cFile.WriteFloatAttribute("bendDetailLeafAmplitude", afBend[2]);
        cFile.EndElement();
        // Closes this material's element. The outer Material and SubMaterials stay open across the
        // loop and are closed by EndAll, which also reports whether the writing succeeded.
        cFile.EndElement();
    }
    // A file that could not be written completely counts as one that could not be created.
    if (!cFile.EndAll())
        return false;
    return true;
}
