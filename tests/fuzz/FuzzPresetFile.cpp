// Fuzz target: the preset and descriptor files the program reads from its data folders and the
// user's: light presets, texture packing and vertex packing descriptions, custom exporter
// descriptors, export option files as the command line reads them and game export presets as the
// game export dialog reads them. The first byte chooses the reader; the rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "export/TexturePacking.h"
#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/dialogs/ExportMeshSettings.h"
#include "export/exporters/custom/CustomExporter.h"
#include "export/exporters/runtime/RuntimeSdkExporter.h"
#include "model/file/TreeDocument.h"
#include "scene/EyeLight.h"

#include <QDir>

#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// The runtime exporter with the context its packer reads the packer's name from.
struct SPackerExporter : CTreeGeometryCustomGameExporter
{
    SPackerExporter() : CTreeGeometryCustomGameExporter(false) {}
    void Attach(CExportContext* pContext) { m_pContext = pContext; }
};

CTreeDocument* g_pDocument = nullptr;
CExportMeshDialogGame* g_pGameDialog = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(true);
    g_pDocument = new CTreeDocument;
    FuzzSupport::SetDocument(g_pDocument);
    g_pGameDialog = new CExportMeshDialogGame(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const int nReader = pData[0] % 6;
    const std::string strPath =
        FuzzSupport::WriteScratchFile(pData + 1, nSize - 1, nReader >= 4 ? "_options.ini" : "_packer.xml");
    switch (nReader)
    {
    case 0:
    {
        std::vector<SLightPreset> vPresets;
        EyeLight::ReadPresetFile(strPath, vPresets);
        break;
    }
    case 1:
    {
        STexturePackingDefinition sDefinition;
        ReadTexturePackingFile(strPath, sDefinition);
        break;
    }
    case 2:
    {
        // The packer is named by its file name in the scratch folder; its script is not there.
        const std::string strFolder = QDir::tempPath().toStdString() + "/";
        const std::string strName = strPath.substr(strFolder.size(), strPath.size() - strFolder.size() - 4);
        CExportContext cContext(nullptr, SExportOptions());
        cContext.m_sOptions.m_strVertexPacking = strName;
        SPackerExporter cExporter;
        cExporter.m_strVertexPackingFolder = strFolder;
        cExporter.Attach(&cContext);
        cExporter.LoadVertexPacker(false);
        cExporter.CloseLua();
        break;
    }
    case 3:
    {
        CTreeGeometryCustomExporter cExporter;
        cExporter.ReadDescriptor(strPath);
        break;
    }
    case 4:
        CommandLineMeshExportOptions(&g_pDocument->m_cTreeModel, "/nonexistent/tree.obj", strPath);
        break;
    default:
        LoadExportOptionsFile(*g_pGameDialog, strPath);
        break;
    }
    return 0;
}
