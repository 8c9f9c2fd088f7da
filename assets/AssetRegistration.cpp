// Hands the asset library to the model: every tree model makes its own library through the model's
// service table, and the model's asset choices ask the library through its asset services.

#include "assets/Assets.h"

#include "model/file/TreeDocument.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GeneratorBatches.h"
#include "model/tree/TreeModel.h"
#include "model/tree/ModelServices.h"

namespace
{
// The document's folder applies while the library's own record is written or read.
class CFileDocumentScope
{
  public:
    // pAssets is dereferenced here and again in the destructor, so it must be non-null and outlive
    // the scope.
    CFileDocumentScope(CAssets* pAssets, CTreeDocument& rDocument) : m_pAssets(pAssets)
    {
        m_pAssets->SetFileDocument(&rDocument);
    }
    // Clears the document on each way out, an exception included. It sets null instead of the
    // previous document, so an inner scope on the same library would leave the outer one without
    // its document.
    ~CFileDocumentScope() { m_pAssets->SetFileDocument(nullptr); }
    // A copy's destructor would clear the document while the original scope is still working with
    // it.
    CFileDocumentScope(const CFileDocumentScope&) = delete;
    CFileDocumentScope& operator=(const CFileDocumentScope&) = delete;

  private:
    CAssets* m_pAssets;
};

// Static initialization runs this lambda once, and its assignments are the point; the bool only
// gives the lambda a variable to initialize.
const bool s_bRegistered = []()
{
    SModelServiceFactories& rFactories = GetModelServiceFactories();
    // The caller owns the new library and gives it back through m_pfnDeleteAssets, so that
    // creation and deletion both happen where CAssets is a complete type.
    rFactories.m_pfnCreateAssets = [](CTreeModel* pModel) { return new CAssets(pModel); };
    rFactories.m_pfnDeleteAssets = [](CAssets* pAssets) { delete pAssets; };
    // The conversion to the base class needs the full definition of CAssets, which the includes
    // here provide.
    rFactories.m_pfnAssetsObject = [](CAssets* pAssets) -> EyePropertyContainer* { return pAssets; };
    rFactories.m_pfnWriteAssetsXml = [](CAssets* pAssets, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                                        bool bCopyAssets, bool bWriteEngineBlock)
    {
        // The named local lives until the lambda returns, so the document stays set for the whole
        // write.
        CFileDocumentScope cScope(pAssets, rDocument);
        pAssets->WriteAssetsXml(xml, bCopyAssets, bWriteEngineBlock);
    };
    rFactories.m_pfnReadAssetsXml = [](CAssets* pAssets, CTreeDocument& rDocument, EyeMasterXMLInterface& xml,
                                       STreeImportContext* pImport, const STreeImportOptions* pOptions)
    {
        CFileDocumentScope cScope(pAssets, rDocument);
        pAssets->ReadAssetsXml(xml, pImport, pOptions);
    };
    rFactories.m_pfnGetMask = [](CAssets* pAssets, int32_t nId) -> const SAssetMask*
    { return pAssets->GetMask(nId); };
    rFactories.m_pfnSampleMask = &CAssets::SampleMask;
    rFactories.m_pfnRemoveCollectionMeshes = [](CAssets* pAssets)
    { return pAssets->RemoveCollectionMeshes(); };
    rFactories.m_pfnRemoveUnusedAssets = [](CAssets* pAssets, const std::set<int32_t>& setMaterials,
                                            const std::set<int32_t>& setMeshes,
                                            const std::set<int32_t>& setDisplacements,
                                            const std::set<int32_t>& setMasks)
    {
        // The caller's sets are const and are copied, so the next step can extend the selection
        // without touching them.
        CAssets::SUsedAssets sUsed;
        sUsed.m_setMaterials = setMaterials;
        sUsed.m_setMeshes = setMeshes;
        sUsed.m_setDisplacements = setDisplacements;
        sUsed.m_setMasks = setMasks;
        // Must run before the removal, which goes by what sUsed holds at that moment.
        pAssets->AddAssetsOfUsedMaterials(sUsed);
        pAssets->RemoveUnusedAssets(sUsed);
    };
    rFactories.m_pfnUpdateHeightImages = [](CAssets* pAssets) { pAssets->UpdateHeightImages(); };
    // An index out of range gives 0. The first request for a texture not made yet creates all
    // missing default textures, so it needs a current OpenGL context.
    rFactories.m_pfnGetDefaultTexture = [](CAssets* pAssets, int nTexture) { return pAssets->GetDefaultTexture(nTexture); };
    // Applies a changed anisotropy level first, then uploads the finished requests, so new
    // textures already get the new level. Needs a current OpenGL context.
    rFactories.m_pfnApplyLoadedTextures = [](CAssets* pAssets) { pAssets->ApplyLoadedTextures(); };
    // The generators' batches draw with their material's textures and values.
    g_sBatchDrawServices.m_pfnSetDrawMaterial = [](CTreeModel* pModel, uint32_t uiMaterial, int32_t)
    {
        // Only the model is checked because the callee returns at once on a null library. An id
        // without a material draws with the default material; the cast turns 0xFFFFFFFF into -1.
        if (pModel != nullptr)
            SetMaterialShaderParameters(pModel->GetAssets(), int32_t(uiMaterial));
    };
    // Differs from drawing with an unknown id: after the default material's values it forces
    // two-sided, no variation, full opacity and a fixed colour.
    g_sBatchDrawServices.m_pfnSetDefaultMaterialParameters = [](CTreeModel* pModel)
    {
        if (pModel != nullptr)
            SetDefaultShaderParameters(pModel->GetAssets());
    };
    rFactories.m_pfnFindMissingMeshFiles = [](const CAssets* pAssets, std::vector<std::string>& vMissing)
    { pAssets->FindMissingMeshFiles(vMissing); };
    rFactories.m_pfnMarkAllMaterialMapsForReload = [](CAssets* pAssets)
    {
        // The ids are gathered first, so no iterator into the material list is held while
        // materials are being marked.
        std::vector<int32_t> vIds;
        for (const CAssets::SMaterial& rMaterial : pAssets->GetMaterials())
            vIds.push_back(rMaterial.m_nID);
        for (int32_t nId : vIds)
            pAssets->MarkMaterialTexturesDirty(nId);
    };

    // Unlike most entries above, these services accept a null library and then answer neutrally or
    // do nothing.
    SAssetServices& rServices = g_sAssetServices;
    rServices.m_pfnGetMaterialSetMembers = [](CAssets* pAssets, int32_t nMaterial, std::vector<SMaterialSetMember>& vMembers)
    {
        if (pAssets == nullptr)
        {
            // Without a library the material counts as a set of one: itself, at full weight and
            // without a curve.
            vMembers.push_back(SMaterialSetMember{nMaterial, 1.0f, nullptr});
            return;
        }
        std::vector<std::pair<CAssets::SMaterialMember, const EyeBezierSpline*>> vFound;
        pAssets->GetMaterialSetMembers(nMaterial, vFound);
        // Results are appended, so earlier entries of vMembers stay. The curve pointers are passed
        // on as they are and vMembers does not own them.
        for (const auto& [sMember, pCurve] : vFound)
            vMembers.push_back(SMaterialSetMember{sMember.m_nID, sMember.m_fWeight, pCurve});
    };
    // Without a library the answer is -1 and rnRunningIndex keeps its value.
    rServices.m_pfnResolveCutoutMesh = [](CAssets* pAssets, int32_t nMaterial, int32_t nChoice,
                                          int32_t& rnRunningIndex) -> int32_t
    { return pAssets == nullptr ? -1 : pAssets->ResolveCutoutMesh(nMaterial, nChoice, rnRunningIndex); };
    rServices.m_pfnGetMaterialUvAreas = [](CAssets* pAssets, int32_t nMaterial, std::vector<std::string>& vNames)
    {
        if (pAssets == nullptr)
            return;
        std::vector<CAssets::SUVArea> vAreas;
        pAssets->GetMaterialUvAreas(nMaterial, vAreas);
        // Names keep the order of the areas, so a position in an initially empty vNames is also
        // the area's index.
        for (const CAssets::SUVArea& sArea : vAreas)
            vNames.push_back(sArea.m_strName);
    };
    rServices.m_pfnGetCutoutMeshes = [](CAssets* pAssets, int32_t nMaterial, TAssetNameList& vMeshes)
    {
        if (pAssets == nullptr)
            return;
        std::vector<std::string> vNames;
        std::vector<int32_t> vIds;
        pAssets->GetCutoutMeshNames(nMaterial, vNames, vIds);
        // vNames and vIds run in parallel: entry i of both describes one mesh, and the loop relies
        // on them having equal length.
        for (size_t i = 0; i < vNames.size(); ++i)
            vMeshes.emplace_back(vNames[i], vIds[i]);
    };
    rServices.m_pfnSetMaterialCutoutMesh = [](CAssets* pAssets, int32_t nMaterial, int32_t nMesh, bool bReorient)
    {
        if (pAssets != nullptr)
            pAssets->SetMaterialCutoutMesh(nMaterial, nMesh, bReorient);
    };
    rServices.m_pfnGetMaterialNames = [](CAssets* pAssets, TAssetNameList& vList)
    {
        if (pAssets != nullptr)
            pAssets->GetMaterialNames(vList);
    };
    rServices.m_pfnGetMeshNames = [](CAssets* pAssets, TAssetNameList& vList)
    {
        if (pAssets != nullptr)
            pAssets->GetMeshNames(vList);
    };
    rServices.m_pfnBuildMoreLodsMeshes = [](CAssets* pAssets)
    {
        if (pAssets != nullptr)
            pAssets->BuildMoreLodsMeshes();
    };
    rServices.m_pfnGetDisplacementNames = [](CAssets* pAssets, TAssetNameList& vList)
    {
        if (pAssets != nullptr)
            pAssets->GetDisplacementNames(vList);
    };
    // The result tells whether the material exists. If it does not, rbTwoSided is left alone and
    // the caller's preset value stands.
    rServices.m_pfnGetMaterialTwoSided = [](CAssets* pAssets, int32_t nMaterial, bool& rbTwoSided)
    {
        const CAssets::SMaterial* pMaterial = pAssets != nullptr ? pAssets->GetMaterial(nMaterial) : nullptr;
        if (pMaterial != nullptr)
            rbTwoSided = pMaterial->m_bTwoSided;
        return pMaterial != nullptr;
    };
    rServices.m_pfnAddCollectionMesh = [](CAssets* pAssets, const std::string& strName) -> int32_t
    {
        if (pAssets == nullptr)
            return -1;
        // AddMesh gives a position in the mesh list, not an id, so it is range-checked before use;
        // a position outside the list ends in -1.
        const int nIndex = static_cast<int>(pAssets->AddMesh(strName, -1));
        std::vector<CAssets::SMesh>& vMeshes = pAssets->GetMeshes();
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= vMeshes.size())
            return -1;
        pAssets->SetMeshCollection(vMeshes[static_cast<size_t>(nIndex)], true);
        // Callers get the mesh's id, which is not the same as its position. The entry is indexed
        // afresh instead of through a reference held across SetMeshCollection.
        return vMeshes[static_cast<size_t>(nIndex)].m_nID;
    };
    rServices.m_pfnGetMaskNames = [](CAssets* pAssets, TAssetNameList& vList)
    {
        if (pAssets != nullptr)
            pAssets->GetMaskNames(vList);
    };
    return true;
}();
} // namespace
