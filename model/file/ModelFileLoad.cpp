// Opening and importing model files. A damaged file never leaves a half-read model behind. An open
// reads the file once, straight into the document, with the model's objects set aside and what it
// overwrites in place kept; damage puts all of that back. An import, which adds to the model, first
// reads the whole file into a scratch document with every value checked and extends the document only
// when nothing was damaged.

#include "model/file/TreeDocument.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/LengthUnits.h"
#include "eye/ProgramConstants.h"
#include "model/file/ModelFileRecords.h"
#include "model/file/ModelFileValues.h"
#include "model/file/ObjectReader.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"

#include <QFile>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

// ---------------------------------------------------------------------------------------------
// Checking a file on a scratch document

void CTreeDocument::PrepareCheckDocument(const CTreeDocument& rOriginal)
{
    m_bCheckOnly = true;
    // The scratch model knows every node kind the document's model knows.
    for (CNode* pTemplate : rOriginal.m_cTreeModel.m_vNodeTemplates)
    {
        if (pTemplate == nullptr || m_cTreeModel.FindNodeTemplateByClassName(pTemplate->GetClassName()) != nullptr)
            continue;
        CNode* pCopy = pTemplate->CreateInstance(0, nullptr);
        if (pCopy == nullptr)
            continue;
        pCopy->BuildPropertyRecords();
        pCopy->BuildRecordIndexMap();
        pCopy->SetName(pTemplate->GetName());
        m_cTreeModel.AddNodeTemplate(pCopy);
    }
    m_strBaseFolder = rOriginal.m_strBaseFolder;
    m_bLoading = true;
}

bool CTreeDocument::CheckFileBody(EyeMasterXMLInterface& xml, EFileRead eRead, const STreeImportOptions* pOptions,
                                  SReadDamage& rDamage)
{
    CReadDamageScope cScope(rDamage);
    bool bComplete = true;
    {
        CTreeDocument cCheck;
        cCheck.PrepareCheckDocument(*this);
        cCheck.m_bLoadingFile = eRead != EFileRead::eTemplate;
        const std::string strVersion = xml.ReadStringAttribute("VersionString", std::string());
        switch (eRead)
        {
        case EFileRead::eImport:
            bComplete = cCheck.ReadImportBody(xml, strVersion, *pOptions);
            break;
        case EFileRead::eTemplate:
        {
            STemplateRead sRead;
            sRead.m_bQuiet = true;
            sRead.m_bNoSelect = true;
            cCheck.ReadTemplateBody(xml, sRead);
            break;
        }
        }
    }
    xml.GoToBase();
    return bComplete && rDamage.m_nCount == 0;
}

void CTreeDocument::CheckHeaderValues(EyeMasterXMLInterface& xml)
{
    xml.GoToBase();
    ReadCheckedFloatAttribute(xml, "Version", 8.0f);
    // The thumbnail's size must match its data.
    const int32_t nSize = ReadCheckedInt(xml, "ThumbnailSize", -1);
    const int nData = xml.GetBinaryLength("Thumbnail");
    if (nSize != -1 || nData != -1)
    {
        std::vector<unsigned char> vData(nData > 0 ? static_cast<size_t>(nData) : 0);
        if (nSize < 0 || nSize != nData || (nData > 0 && !xml.ReadBinary("Thumbnail", vData.data(), nData)))
            ReportReadDamage("ThumbnailSize", std::to_string(nSize));
    }
}

// ---------------------------------------------------------------------------------------------
// Open

bool CTreeDocument::ReadOpenBody(EyeMasterXMLInterface& xml, const std::string& strVersion)
{
    CNodeGuidCacheScope cCache;

    xml.GoToBase();
    if (xml.EnterChild("Window"))
    {
        ReadObjects(xml, true, true, nullptr, nullptr);
        xml.GoToBase();
    }
    SerializeCollisionDialogSettings(xml, false);
    SerializeDrawFlags(xml, false);
    SerializeQuickSaveSettings(xml, false);
    if (xml.EnterChild("Statistics"))
    {
        if (xml.EnterChild("Bounds"))
        {
            EyeBounds& rBounds = m_cTreeModel.m_sModelStatistics.m_cBounds;
            rBounds.SetEmpty();
            rBounds.vMin.x = ReadCheckedFloatAttribute(xml, "MinX", 0.0f);
            rBounds.vMin.y = ReadCheckedFloatAttribute(xml, "MinY", 0.0f);
            rBounds.vMin.z = ReadCheckedFloatAttribute(xml, "MinZ", 0.0f);
            rBounds.vMax.x = ReadCheckedFloatAttribute(xml, "MaxX", 0.0f);
            rBounds.vMax.y = ReadCheckedFloatAttribute(xml, "MaxY", 0.0f);
            rBounds.vMax.z = ReadCheckedFloatAttribute(xml, "MaxZ", 0.0f);
        }
        xml.GoToBase();
    }
    for (const char* szSingleton : {"Light", "Fan", "Assets", "RuleScript"})
    {
        if (xml.EnterChild(szSingleton))
        {
            ReadObjects(xml, true, true, nullptr, nullptr);
            xml.GoToBase();
        }
    }
    if (xml.EnterChild("GXE"))
    {
        m_strTextureSaveFormat = xml.ReadString("TextureSaveFormat", "PNG");
        xml.GoToBase();
    }

    m_mapGuidToObject.clear();
    static const char* const c_aszSections[][2] = {{"Forces", "Force"},   {"Generators", "Generator"},
                                                    {"Links", "Link"},     {"Nodes", "Node"},
                                                    {"CollisionObjects", "CollisionObject"},
                                                    {"SceneCameras", "SceneCamera"}};
    for (const auto& aszSection : c_aszSections)
    {
        // The generators invalidate the whole model once, after the last of them is read.
        const bool bGenerators = std::strcmp(aszSection[0], "Generators") == 0;
        std::optional<CDeferredFullRecomputeScope> cDeferred;
        if (bGenerators)
            cDeferred.emplace(&m_cTreeModel);
        ForEachRecord(xml, aszSection[0], aszSection[1], [&]() { ReadObjects(xml, false, true, nullptr, nullptr); });
    }
    m_mapGuidToObject.clear();
    if (IsVersionBefore82(strVersion))
        m_cTreeModel.UpgradeFrondCollisionStyle(strVersion);
    // A model needs its Tree generator and root node; a file without them is no working model.
    return m_cTreeModel.FindTreeGenerator() != nullptr && m_cTreeModel.m_pRootNode != nullptr;
}

bool CTreeDocument::ReadOpenedFile(EyeMasterXMLInterface& xml, const std::string& strVersion, SReadDamage& rDamage)
{
    CTreeModel& rModel = m_cTreeModel;
    // What the read overwrites in place: the single objects' records (written and read back without a
    // base folder, so that their file names stay as they are) and the header settings.
    EyeMasterXMLInterface xmlSingletons;
    const std::string strBaseFolder = m_strBaseFolder;
    m_strBaseFolder.clear();
    m_bSerializerBusy = false;
    m_bSerializing = true;
    WriteSingletonRecords(xmlSingletons);
    m_bSerializing = false;
    m_bSerializerBusy = true;
    m_strBaseFolder = strBaseFolder;
    const EyeGuid guidModel = rModel.m_guid;
    const SModelStatistics sStatistics = rModel.m_sModelStatistics;
    const SCollisionGenerationSettings sCollisionSettings = rModel.m_sCollisionGenerationSettings;
    const uint32_t uiDrawFlags = rModel.m_uiDrawFlags;
    const std::map<std::string, std::string> mapQuickSaveSettings = m_mapQuickSaveSettings;
    const std::string strTextureSaveFormat = m_strTextureSaveFormat;
    const bool bAssetChoicesStale = m_bAssetChoicesStale;

    // Stopping a running leaf-collision pass ends it as if it had finished, and reading the file's
    // generators asks for a compute: a refused file leaves the former model as it was, with the pass
    // still due, the last pass's counts, and no compute asked for that it did not need before.
    const bool bCollisionPassDue = rModel.m_bCollisionPassDue;
    const int32_t nCollisionLeafFaces = rModel.m_nCollisionRemovedLeafFaces;
    const int32_t nCollisionFrondFaces = rModel.m_nCollisionRemovedFrondFaces;
    const bool bNeedsCompute = rModel.m_bNeedsCompute;
    rModel.StopCollisionThread();
    CTreeModel::SDetachedObjects sFormer;
    rModel.DetachAllObjects(sFormer);
    bool bComplete = false;
    {
        CReadDamageScope cScope(rDamage);
        CheckHeaderValues(xml);
        bComplete = ReadOpenBody(xml, strVersion);
    }
    xml.GoToBase();

    if (bComplete && rDamage.m_nCount == 0)
    {
        // The former objects go the way every emptied model's objects go: the read ones step aside while
        // the former ones are deleted with all the model and the document keep about them.
        CTreeModel::SDetachedObjects sRead;
        rModel.DetachAllObjects(sRead);
        rModel.ReattachObjects(sFormer);
        DeleteAllModelObjects();
        rModel.ReattachObjects(sRead);
        return true;
    }

    // Whatever the read made goes; the selection history still names the former objects and stays.
    rModel.DeleteAllObjects(true, false);
    rModel.DeleteSceneCameras();
    rModel.ReattachObjects(sFormer);
    m_strBaseFolder.clear();
    ReadSingletonRecords(xmlSingletons);
    m_strBaseFolder = strBaseFolder;
    m_mapGuidToObject.clear();
    rModel.m_guid = guidModel;
    rModel.m_sModelStatistics = sStatistics;
    rModel.m_sCollisionGenerationSettings = sCollisionSettings;
    rModel.m_bCollisionPassDue = bCollisionPassDue;
    rModel.m_nCollisionRemovedLeafFaces = nCollisionLeafFaces;
    rModel.m_nCollisionRemovedFrondFaces = nCollisionFrondFaces;
    rModel.m_bNeedsCompute = bNeedsCompute;
    if (rModel.m_uiDrawFlags != uiDrawFlags)
        ApplyDrawFlags(uiDrawFlags);
    m_mapQuickSaveSettings = mapQuickSaveSettings;
    m_strTextureSaveFormat = strTextureSaveFormat;
    m_bAssetChoicesStale = bAssetChoicesStale;
    return false;
}

bool CTreeDocument::Open(const std::string& strPath, bool bComputeDisabled)
{
    const size_t nDot = strPath.find_last_of('.');
    if (nDot != std::string::npos && strPath.compare(nDot + 1, std::string::npos, "gxr") == 0)
        return RefuseCompiledFile();

    if (m_bSerializerBusy)
    {
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
        EyePrintf(g_pSysApp, "<alert>File [%s] is invalid or corrupt.\n", strPath.c_str());
        return false;
    }
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
    {
        std::printf("<grovix error> File [%s] cannot be found.\n", strPath.c_str());
        std::fflush(stdout);
        EyePrintf(g_pSysApp, "<alert>File [%s] cannot be found.\n", strPath.c_str());
        return false;
    }
    std::fclose(pFile);

    m_bSerializerBusy = true;
    m_bLoading = true;
    m_bLoadingFile = true;
    m_strBaseFolder = GetAbsoluteFolder(strPath);
    const std::string strPreviousDocumentFolder = m_strDocumentFolder;
    bool bRead = false;
    bool bReported = false;
    bool bRecoverWind = true;
    float fSceneUnitScale = -1.0f;
    SReadDamage sDamage;
    {
        CNumericLocaleScope cLocale;
        EyeMasterXMLInterface xml;
        if (xml.Load(strPath))
        {
            bRecoverWind = xml.ReadBool("RecoverWindFromV8", true);
            const std::string strVersion = xml.ReadStringAttribute("VersionString", std::string());
            if (!strVersion.empty() && IsNewerVersion(strVersion))
                EyePrintf(g_pSysApp, "<alert>File [%s] was created in a newer version of Grovix and may not load correctly.\n",
                          strPath.c_str());
            {
                // Read once, before the body: a damaged scale is the read's first damage.
                CReadDamageScope cScope(sDamage);
                fSceneUnitScale = ReadCheckedFloat(xml, "SceneUnitScale", -1.0f);
            }
            const float fCurrentScale = g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f;
            if (fSceneUnitScale > 0.0f && std::fabs(fSceneUnitScale - fCurrentScale) >= 0.0001f)
            {
                const std::string strWarning =
                    std::string("This file was created with the scene unit [") + GetUnitName(FindClosestUnit(fSceneUnitScale)) +
                    "], which is different from the current scene unit [" + GetUnitName(FindClosestUnit(fCurrentScale)) + "].\n\n" +
                    "You may wish to change the current scene unit in the application preferences or rescale the tree "
                    "to current units with \"Scene unit conversion\" in the Tools menu.\n";
                ApplyWarning(strWarning);
            }
            xml.GoToBase();
            if (xml.GetName() != "Grovix" || !xml.EnterChild("Window"))
            {
                EyePrintf(g_pSysApp, "<alert>File [%s] is not a valid Grovix file.\n", strPath.c_str());
                bReported = true;
            }
            else
            {
                xml.GoToBase();
                m_strDocumentFolder = GetDocumentFolder(strPath);
                bRead = ReadOpenedFile(xml, strVersion, sDamage);
                if (bRead)
                    SetFileName(strPath);
            }
        }
    }
    m_strBaseFolder.clear();
    m_bSerializerBusy = false;

    if (!bRead)
    {
        m_strDocumentFolder = strPreviousDocumentFolder;
        if (!bReported)
        {
            EyePrintf(g_pSysApp, "<alert>File [%s] is invalid or corrupt.\n", strPath.c_str());
            if (sDamage.m_nCount > 0)
                EyePrintf(g_pSysApp, "<error>%d damaged value(s), the first: %s. The open model was left unchanged.\n",
                          sDamage.m_nCount, sDamage.m_strFirst.c_str());
            // A left-out record the model cannot do without (the tree's root node) is the reason.
            else if (m_nLeftOutRecords > 0)
                EyePrintf(
                    g_pSysApp,
                    "<error>%d damaged record(s), the first: %s. The file cannot be read without them; the "
                    "open model was left unchanged.\n",
                    m_nLeftOutRecords, m_strFirstLeftOut.c_str());
        }
        m_nLeftOutRecords = 0;
        m_strFirstLeftOut.clear();
        m_bLoading = false;
        m_bLoadingFile = false;
        return false;
    }

    ReportLeftOutRecords();
    // The steps of the old content refer to objects that are gone.
    ClearUndoStacks(true, true);
    m_nSavedUndoState = 0;
    m_cTreeModel.m_fSceneUnitScale = fSceneUnitScale;
    if (bComputeDisabled)
        m_cTreeModel.m_bComputeDisabled = true;
    // Only a whole file can leave stray or wrongly collapsed generators behind.
    m_cTreeModel.RepairCollapsedGenerators();
    FinishModelRead();
    m_bModified = false;
    UpdateTitle();
    m_cTreeModel.m_bNeedsCompute = false;
    if (m_cTreeModel.m_pRootNode != nullptr)
        m_cTreeModel.m_pRootNode->Invalidate();
    m_cTreeModel.ConvertLegacyCollections();
    if (bRecoverWind)
        m_cTreeModel.RecoverWindFromV8();
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    m_bLoading = false;
    m_bLoadingFile = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Import

bool CTreeDocument::ReadImportBody(EyeMasterXMLInterface& xml, const std::string& strVersion,
                                   const STreeImportOptions& sOptions)
{
    STreeImportContext sContext;
    m_mapGuidToObject.clear();
    CNodeGuidCacheScope cCache;

    struct SSection
    {
        const char* m_szSection;
        const char* m_szRecord;
        bool m_bRead;
    };
    const SSection asSections[] = {
        {"Forces", "Force", sOptions.m_bForces},
        {"Generators", "Generator", sOptions.m_bGenerators},
        {"Links", "Link", true},
        {"Nodes", "Node", sOptions.m_bNodeEdits},
        {"CollisionObjects", "CollisionObject", sOptions.m_bCollisionObjects},
        {"SceneCameras", "SceneCamera", sOptions.m_bCaptureCameras},
    };
    // The asset library adds the chosen kinds of assets first and fills the context's id maps, which the
    // object readers then apply to the asset ids of the imported objects.
    // The import is one undo step that also takes the assets it adds away again: the library is
    // recorded before it changes, whatever the file holds and whatever was chosen.
    RecordDuringRead(GetAssetsObject(m_cTreeModel), "import file", false);
    xml.GoToBase();
    if (xml.EnterChild("Assets"))
        ReadModelAssets(m_cTreeModel, *this, xml, &sContext, &sOptions);
    xml.GoToBase();
    CGenerator* pTreeGenerator = m_cTreeModel.FindTreeGenerator();
    for (const SSection& sSection : asSections)
    {
        if (!sSection.m_bRead)
            continue;
        ForEachRecord(xml, sSection.m_szSection, sSection.m_szRecord,
                      [&]()
                      {
                          EyePropertyContainer* pObject = ReadObjects(xml, false, false, nullptr, &sContext);
                          if (pObject == nullptr || pObject == pTreeGenerator || dynamic_cast<CNode*>(pObject) != nullptr)
                              return;
                          if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
                              pGenerator->SetName(MakeUniqueGeneratorName(pGenerator->GetName(), pGenerator));
                          RecordDuringRead(pObject, "import file", true);
                      });
    }
    // Force lists name the imported forces by the names they carry now.
    for (const auto& [pProperty, strText] : sContext.m_vForceListValues)
    {
        std::istringstream cWords(strText);
        std::string strWord;
        std::string strResult;
        while (cWords >> strWord)
        {
            const auto it = sContext.m_mapForceNames.find(strWord);
            if (!strResult.empty())
                strResult += " ";
            strResult += it != sContext.m_mapForceNames.end() ? it->second : strWord;
        }
        pProperty->SetString(strResult);
    }
    m_mapGuidToObject.clear();
    if (IsVersionBefore82(strVersion))
        m_cTreeModel.UpgradeFrondCollisionStyle(strVersion);
    return true;
}

bool CTreeDocument::ImportFile(const std::string& strPath, const STreeImportOptions& sOptions)
{
    SetAllModelSelected(false);
    bool bRead = false;
    bool bReported = false;
    SReadDamage sDamage;
    const bool bBusy = m_bSerializerBusy;
    if (bBusy)
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
    else
    {
        m_bSerializerBusy = true;
        if (!QFile::exists(QString::fromStdString(strPath)))
        {
            EyePrintf(g_pSysApp, "<alert>File [%s] cannot be found.\n", strPath.c_str());
            bReported = true;
        }
        else
        {
            m_bLoading = true;
            m_bLoadingFile = true;
            m_strBaseFolder = GetAbsoluteFolder(strPath);
            CNumericLocaleScope cLocale;
            EyeMasterXMLInterface xml;
            const bool bLoaded = xml.Load(strPath);
            const std::string strVersion = bLoaded ? xml.ReadStringAttribute("VersionString", std::string()) : std::string();
            if (!strVersion.empty() && IsNewerVersion(strVersion))
                EyePrintf(g_pSysApp, "<alert>File [%s] was created in a newer version of Grovix and may not load correctly.\n",
                          strPath.c_str());
            xml.GoToBase();
            if (!bLoaded || xml.GetName() != "Grovix")
            {
                EyePrintf(g_pSysApp, "<alert>File [%s] is not a valid Grovix template file.\n", strPath.c_str());
                bReported = true;
            }
            else if (CheckFileBody(xml, EFileRead::eImport, &sOptions, sDamage))
                bRead = ReadImportBody(xml, strVersion, sOptions);
            m_strBaseFolder.clear();
        }
        m_bSerializerBusy = false;
    }
    ReportLeftOutRecords();
    if (bRead)
        m_cTreeModel.RepairCollapsedGenerators();
    // Choices, load hooks and isolation are brought up to date whether or not anything was imported.
    FinishModelRead();
    if (!bRead && !bReported)
    {
        EyePrintf(g_pSysApp, "<alert>File [%s] is invalid or corrupt.\n", strPath.c_str());
        if (sDamage.m_nCount > 0)
            EyePrintf(g_pSysApp, "<error>%d damaged value(s), the first: %s. Nothing was imported.\n", sDamage.m_nCount,
                      sDamage.m_strFirst.c_str());
    }
    m_cTreeModel.m_bNeedsCompute = false;
    if (m_cTreeModel.m_pRootNode != nullptr)
        m_cTreeModel.m_pRootNode->Invalidate();
    m_cTreeModel.ConvertLegacyCollections();
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    // A nested call leaves the flags of the running operation alone.
    if (!bBusy)
    {
        m_bLoading = false;
        m_bLoadingFile = false;
    }
    return bRead;
}

void CTreeDocument::RecordDuringRead(EyePropertyContainer* pObject, const std::string& strName, bool bCreated)
{
    if (m_bCheckOnly)
        return;
    // The undo buffer refuses records while the serializer is busy: the guard and the loading flag are
    // lifted around the recording.
    const bool bBusy = m_bSerializerBusy;
    const bool bLoading = m_bLoading;
    const std::string strBase = m_strBaseFolder;
    m_bSerializerBusy = false;
    m_bLoading = false;
    AddUndo(pObject, strName, bCreated);
    m_strBaseFolder = strBase;
    m_bSerializerBusy = bBusy;
    m_bLoading = bLoading;
}

void CTreeDocument::NoteLeftOutRecord(const std::string& strDescription)
{
    if (m_nLeftOutRecords++ == 0)
        m_strFirstLeftOut = strDescription;
}

void CTreeDocument::ReportLeftOutRecords()
{
    if (m_nLeftOutRecords == 0)
        return;
    // A scratch document's check finds the same records the real read then leaves out.
    if (!m_bCheckOnly)
        EyePrintf(g_pSysApp,
                  "<error>%d damaged record(s), the first: %s. They were left out; the rest was read.\n",
                  m_nLeftOutRecords, m_strFirstLeftOut.c_str());
    m_nLeftOutRecords = 0;
    m_strFirstLeftOut.clear();
}
