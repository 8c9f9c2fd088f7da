// Writes the sample models of the "samples" folder through the program's own document API, so that
// they can be made again whenever the model file grows:
//   grovix_make_samples <samples folder>
// Each sample is a generator graph of the node kinds the program has; what a kind grows follows
// from the kind itself, so the files stay valid as the kinds gain their geometry.

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "samples/source/MakePalmSample.h"
#include "samples/source/MakeTemplates.h"
#include "samples/source/MakeThornMesh.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
// The application object of the writer: GUIDs, messages on the standard output, batch mode, and the
// document-state questions answered for the document being written.
class CSampleApp : public EyeSysApp
{
  public:
    CSampleApp() : EyeSysApp(this) {}
    EyeGuid CreateGuid() override { return EyeGuid::CreateRandom(); }
    void Print(const std::string& strText) override { std::fputs(strText.c_str(), stdout); }
    bool IsBatchMode() override { return true; }
    bool IsLoadingDocument() override { return m_pDocument != nullptr && m_pDocument->IsLoading(); }
    bool IsSavingDocument() override { return m_pDocument != nullptr && m_pDocument->IsSerializing(); }
    bool IsReadingModelFile() override { return m_pDocument != nullptr && m_pDocument->IsLoadingFile(); }
    bool IsRestoringUndo() override { return m_pDocument != nullptr && m_pDocument->IsRestoringUndo(); }
    // Generators' material lists get their weight cells as in the program, so that every list row
    // (leaf types among them) is written.
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool) override
    {
        if (dynamic_cast<CGenerator*>(pOwner) == nullptr)
            return nullptr;
        return CreateGeneratorRowProperty(nType, pOwner, strName);
    }

    CTreeDocument* m_pDocument = nullptr;
};

CGenerator* AddGenerator(CTreeModel& rModel, const std::string& strKind, CGenerator* pParent,
                         const std::string& strName)
{
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(strKind);
    if (pTemplate == nullptr)
    {
        std::printf("<grovix error> Node kind '%s' is not registered.\n", strKind.c_str());
        return nullptr;
    }
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    pGenerator->SetName(strName);
    if (pParent != nullptr)
        rModel.CreateLink(pParent, pGenerator);
    return pGenerator;
}

// Builds one sample in a new document and saves it; false when a kind is missing or the save fails.
bool WriteSample(CSampleApp& rApp, const QString& strFolder, const std::string& strFile,
                 const std::function<bool(CTreeModel&)>& fnBuild)
{
    CTreeDocument cDocument;
    rApp.m_pDocument = &cDocument;
    CTreeModel& rModel = cDocument.m_cTreeModel;
    bool bBuilt = fnBuild(rModel);
    const std::string strPath = QDir(strFolder).filePath(QString::fromStdString(strFile)).toStdString();
    bBuilt = bBuilt && cDocument.Save(strPath, false, false);
    rApp.m_pDocument = nullptr;
    std::printf("%s %s\n", bBuilt ? "wrote" : "failed", strPath.c_str());
    return bBuilt;
}

// Sets the value of a curve property of the generator (a kind without that property is left alone).
void SetCurve(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    if (pGenerator == nullptr)
        return;
    EyeProperty* pProperty = pGenerator->FindProperty(strName);
    if (pProperty != nullptr && pProperty->IsSplineProperty())
        static_cast<CSplineProperty*>(pProperty)->SetValue(fValue);
    pGenerator->EyePropertyContainer::Update();
}

// A trunk stands up from the centre of the ground disk with its own radius and length.
void ShapeTrunk(CGenerator* pTrunk, float fLength, float fRadius)
{
    // On the ground disk the placement range runs out from the centre: a single trunk stands at 0.
    SetCurve(pTrunk, "Generation:First", 0.0f);
    SetCurve(pTrunk, "Generation:Last", 0.0f);
    SetCurve(pTrunk, "Spine:Orientation:Start angle", 0.5f);
    SetCurve(pTrunk, "Spine:Length:Absolute", fLength);
    SetCurve(pTrunk, "Skin:Radius:Absolute", fRadius);
    SetCurve(pTrunk, "Skin:Radius:+ % of parent", 0.0f);
}

// Branches along their parent: how many per parent, the angle they leave it at (0 along the parent,
// 0.5 square to it), their length relative to the parent's, and their radius relative to the parent's
// radius where they start.
void ShapeBranches(CGenerator* pBranches, float fFrequency, float fStartAngle, float fLengthOfParent,
                   float fRadiusOfParent)
{
    SetCurve(pBranches, "Generation:Frequency", fFrequency);
    SetCurve(pBranches, "Spine:Orientation:Start angle", fStartAngle);
    SetCurve(pBranches, "Spine:Length:Absolute", 0.0f);
    SetCurve(pBranches, "Spine:Length:+ % of parent", fLengthOfParent);
    SetCurve(pBranches, "Skin:Radius:+ % of parent", fRadiusOfParent);
}

// A material of a sample: its name, the colour its colour map is tinted with (sRGB), whether both
// sides of its faces are drawn (leaves are seen from both sides), its texture in the samples'
// "textures" folder (made by grovix_make_sample_textures) and whether the texture's alpha cuts the
// shape out.
struct SSampleMaterial
{
    const char* m_szName;
    EyeVec3 m_vColor;
    bool m_bTwoSided;
    const char* m_szTexture;
    bool m_bCutout;
};

// Bark on the wood, a lighter tint of it on a young stem, a broad leaf and a needle sprig.
const SSampleMaterial c_sBark = {"Bark", EyeVec3(1.0f, 1.0f, 1.0f), false, "Bark.png", false};
const SSampleMaterial c_sStem = {"Stem", EyeVec3(1.0f, 0.95f, 0.8f), false, "Bark.png", false};
const SSampleMaterial c_sLeaf = {"Leaf", EyeVec3(1.0f, 1.0f, 1.0f), true, "Leaf.png", true};
const SSampleMaterial c_sNeedles = {"Needles", EyeVec3(1.0f, 1.0f, 1.0f), true, "Needles.png", true};
// A cactus's green skin and its pale spines.
const SSampleMaterial c_sCactus = {"Cactus", EyeVec3(0.45f, 0.75f, 0.35f), false, "Bark.png", false};
const SSampleMaterial c_sSpines = {"Spines", EyeVec3(1.0f, 0.95f, 0.75f), true, "Bark.png", false};

// The folder the samples are written into; their textures lie in its "textures" folder, and the
// model files name them relative to themselves.
QString g_strSampleFolder;

// Adds the materials with ids 1, 2, ... in the order given.
void AddMaterials(CTreeModel& rModel, std::initializer_list<SSampleMaterial> asMaterials)
{
    if (CAssets* pAssets = rModel.GetAssets())
    {
        int32_t nId = 1;
        for (const SSampleMaterial& sMaterial : asMaterials)
        {
            pAssets->AddMaterial(sMaterial.m_szName, nId);
            if (CAssets::SMaterial* pMaterial = pAssets->GetMaterial(nId))
            {
                const std::string strTexture =
                    QDir(g_strSampleFolder)
                        .absoluteFilePath(QString("textures/") + sMaterial.m_szTexture)
                        .toStdString();
                CAssets::SMaterialMap& rColor = pMaterial->m_aMaps[CAssets::eMapColor];
                rColor.m_vColor = sMaterial.m_vColor;
                rColor.m_strTexFilename = strTexture;
                if (sMaterial.m_bCutout)
                {
                    // The opacity is the same file's alpha channel.
                    CAssets::SMaterialMap& rOpacity = pMaterial->m_aMaps[CAssets::eMapOpacity];
                    rOpacity.m_strTexFilename = strTexture;
                    rOpacity.m_nTexSource = 4;
                }
                pMaterial->m_bTwoSided = sMaterial.m_bTwoSided;
            }
            ++nId;
        }
    }
}

// Chooses a material in every row of a generator's material list, as the property bar does when the
// row's material cell is set: the cell takes the material's id and the generator takes the edit.
// False when the generator has no such list or the list no row.
bool ChooseMaterial(CGenerator* pGenerator, const std::string& strList, int32_t nMaterialId)
{
    EyeProperty* pList = pGenerator != nullptr ? pGenerator->FindProperty(strList) : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return false;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    bool bChosen = false;
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
            const std::string strSuffix = ":Material";
            if (strName.size() < strSuffix.size() ||
                strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) != 0)
                continue;
            pCell->SetInt(nMaterialId);
            bChosen = true;
        }
    pGenerator->EyePropertyContainer::Update();
    if (!bChosen)
        std::printf("<grovix error> '%s' of '%s' has no material row.\n", strList.c_str(),
                    pGenerator->GetName().c_str());
    return bChosen;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication cApplication(argc, argv);
    CSampleApp cApp;
    const QString strFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("samples");
    QDir().mkpath(strFolder);
    g_strSampleFolder = strFolder;
    if (!QFileInfo::exists(QDir(strFolder).filePath("textures/Bark.png")))
        std::printf(
            "<grovix warning> %s has no textures yet: run grovix_make_sample_textures %s/textures first.\n",
            strFolder.toLocal8Bit().constData(), strFolder.toLocal8Bit().constData());
    bool bAll = true;

    // A broadleaf tree: trunk, two levels of branches and leaf meshes on the twigs.
    bAll &= WriteSample(cApp, strFolder, "Broadleaf.gxm",
                        [](CTreeModel& rModel)
                        {
                            AddMaterials(rModel, {c_sBark, c_sLeaf});
                            CGenerator* pTree = rModel.FindTreeGenerator();
                            CGenerator* pTrunk = AddGenerator(rModel, "Branch", pTree, "Trunk");
                            CGenerator* pLimbs = AddGenerator(rModel, "Branch", pTrunk, "Limbs");
                            CGenerator* pTwigs = AddGenerator(rModel, "Branch", pLimbs, "Twigs");
                            ShapeTrunk(pTrunk, 30.0f, 1.2f);
                            ShapeBranches(pLimbs, 14.0f, 0.3f, 0.45f, 0.5f);
                            ShapeBranches(pTwigs, 8.0f, 0.3f, 0.4f, 0.5f);
                            CGenerator* pLeaves = AddGenerator(rModel, "Leaf Mesh", pTwigs, "Leaves");
                            // A full crown: many leaves along every twig.
                            SetCurve(pLeaves, "Generation:Frequency", 8.0f);
                            SetCurve(pLeaves, "Leaves:Size", 1.4f);
                            // The wood is drawn in "Bark" (id 1), the leaves in "Leaf" (id 2).
                            return pTrunk && pLimbs && pTwigs && pLeaves &&
                                   ChooseMaterial(pTrunk, "Materials:Branch", 1) &&
                                   ChooseMaterial(pLimbs, "Materials:Branch", 1) &&
                                   ChooseMaterial(pTwigs, "Materials:Branch", 1) &&
                                   ChooseMaterial(pLeaves, "Leaves:Type", 2);
                        });
    // A conifer: whorls of branches whose needles are batched leaves.
    bAll &= WriteSample(cApp, strFolder, "Conifer.gxm",
                        [](CTreeModel& rModel)
                        {
                            AddMaterials(rModel, {c_sBark, c_sNeedles});
                            CGenerator* pTree = rModel.FindTreeGenerator();
                            CGenerator* pTrunk = AddGenerator(rModel, "Branch", pTree, "Trunk");
                            CGenerator* pWhorls = AddGenerator(rModel, "Branch", pTrunk, "Whorls");
                            ShapeTrunk(pTrunk, 40.0f, 1.0f);
                            ShapeBranches(pWhorls, 30.0f, 0.45f, 0.3f, 0.35f);
                            CGenerator* pNeedles = AddGenerator(rModel, "BatchedLeaf", pWhorls, "Needles");
                            // Small needles all along every whorl.
                            SetCurve(pNeedles, "Generation:Frequency", 60.0f);
                            SetCurve(pNeedles, "Leaves:Size", 0.4f);
                            // The wood is drawn in "Bark" (id 1), the needles in "Needles" (id 2).
                            return pTrunk && pWhorls && pNeedles &&
                                   ChooseMaterial(pTrunk, "Materials:Branch", 1) &&
                                   ChooseMaterial(pWhorls, "Materials:Branch", 1) &&
                                   ChooseMaterial(pNeedles, "Leaves:Type", 2);
                        });
    // A young sapling: one stem with a few leaves.
    bAll &= WriteSample(cApp, strFolder, "Sapling.gxm",
                        [](CTreeModel& rModel)
                        {
                            AddMaterials(rModel, {c_sStem, c_sLeaf});
                            CGenerator* pTree = rModel.FindTreeGenerator();
                            CGenerator* pStem = AddGenerator(rModel, "Branch", pTree, "Stem");
                            ShapeTrunk(pStem, 8.0f, 0.25f);
                            CGenerator* pLeaves = AddGenerator(rModel, "Leaf Mesh", pStem, "Leaves");
                            // The stem is drawn in "Stem" (id 1), the leaves in "Leaf" (id 2).
                            return pStem && pLeaves && ChooseMaterial(pStem, "Materials:Branch", 1) &&
                                   ChooseMaterial(pLeaves, "Leaves:Type", 2);
                        });
    // A palm: a bare trunk with a crown of fronds on leaf stalks.
    bAll &= WriteSample(cApp, strFolder, "Palm.gxm",
                        [](CTreeModel& rModel)
                        {
                            AddMaterials(rModel, {c_sStem, c_sLeaf});
                            return BuildPalmSample(rModel, 1, 2, ChooseMaterial);
                        });
    // A columnar cactus: a thick stem with upturned arms, both covered in fins standing out as spines.
    bAll &= WriteSample(cApp, strFolder, "Cactus.gxm",
                        [](CTreeModel& rModel)
                        {
                            AddMaterials(rModel, {c_sCactus, c_sSpines});
                            // The spines are thorns: a cone mesh stored in the model file (mesh id 1), the
                            // cut-out mesh of "Spines".
                            const bool bThorn = AddThornMesh(rModel, 1, 2);
                            CGenerator* pTree = rModel.FindTreeGenerator();
                            CGenerator* pStem = AddGenerator(rModel, "Branch", pTree, "Stem");
                            CGenerator* pArms = AddGenerator(rModel, "Branch", pStem, "Arms");
                            ShapeTrunk(pStem, 10.0f, 1.2f);
                            ShapeBranches(pArms, 3.0f, 0.3f, 0.45f, 0.6f);
                            SetCurve(pArms, "Generation:First", 0.35f);
                            SetCurve(pArms, "Generation:Last", 0.65f);
                            bool bFins = true;
                            for (CGenerator* pParent : {pStem, pArms})
                            {
                                CGenerator* pSpines = AddGenerator(rModel, "Fin", pParent, "Spines");
                                bFins = bFins && pSpines != nullptr;
                                SetCurve(pSpines, "Generation:Frequency", pParent == pStem ? 160.0f : 70.0f);
                                // Short thorns standing out of the skin, bent a little toward the tip.
                                SetCurve(pSpines, "Fins:Size", 0.16f);
                                SetCurve(pSpines, "Deformation:Scale:X", 1.0f);
                                // None on the closing tips, whose surface runs out under a fin.
                                SetCurve(pSpines, "Generation:Last", 0.9f);
                                SetCurve(pSpines, "Deformation:Curl", 0.15f);
                                SetCurve(pSpines, "Orientation:Start angle", 0.1f);
                                bFins = bFins && ChooseMaterial(pSpines, "Fins:Type", 2) &&
                                        ChooseListMesh(pSpines, "Fins:Type", -9);
                            }
                            // The stem and arms are drawn in "Cactus" (id 1), the spines in "Spines" (id 2).
                            return bThorn && pStem && pArms && bFins &&
                                   ChooseMaterial(pStem, "Materials:Branch", 1) &&
                                   ChooseMaterial(pArms, "Materials:Branch", 1);
                        });
    // The generator templates beside the samples' folder (a second argument names another folder).
    const QString strTemplates =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir(strFolder).absoluteFilePath("../templates");
    bAll &=
        WriteShippedTemplates(strTemplates, [&](CTreeDocument* pDocument) { cApp.m_pDocument = pDocument; });
    // The sketch pad's templates in the data folder beside the templates.
    bAll &= WriteSketchTemplates(QDir(strTemplates).absoluteFilePath("../app_data/sketch"),
                                 [&](CTreeDocument* pDocument) { cApp.m_pDocument = pDocument; });
    return bAll ? 0 : 1;
}
