// Writes the sample models of the "samples" folder through the program's own document API, so that
// they can be made again whenever the model file grows:
//   grovix_make_samples <samples folder>
// Each sample's stored thumbnail is rendered as the program renders it on save, in a hidden OpenGL view
// of the sample (the program then needs a display: run it under xvfb-run where there is none).
// Each sample is a generator graph of the node kinds the program has; what a kind grows follows
// from the kind itself, so the files stay valid as the kinds gain their geometry.

#include "app/ImageRenderThumbnail.h"
#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "model/file/ModelFile.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "platform/GLContext.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "samples/source/MakeBranchMeshSample.h"
#include "samples/source/MakeCageCactusSample.h"
#include "samples/source/MakeConversionSample.h"
#include "samples/source/MakeDecalSample.h"
#include "samples/source/MakeGamePresets.h"
#include "samples/source/MakeKnotSample.h"
#include "samples/source/MakeLeafMesh.h"
#include "samples/source/MakePalmSample.h"
#include "samples/source/MakeStitchSample.h"
#include "samples/source/MakeSubDivSample.h"
#include "samples/source/MakeTemplates.h"
#include "samples/source/MakeThornMesh.h"
#include "samples/source/MakeZoneSample.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace
{
// The folder the samples are written into; their textures lie in its "textures" folder, and the
// model files name them relative to themselves.
QString g_strSampleFolder;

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
    // The shaders and render modes of the thumbnail, and the internal templates of an action, lie
    // beside the program's folder.
    std::string GetApplicationFolder() override
    {
        return m_bRendering || m_bRunningAction ? QCoreApplication::applicationDirPath().toStdString()
                                                : std::string();
    }
    EyeDisplaySystem* GetActiveDisplaySystem() override
    {
        return m_bRendering || m_bRunningAction ? m_pDocument : nullptr;
    }
    // The thumbnail is drawn in the context of the sample's hidden view; without a view (an action's bake)
    // the shared context draws.
    void MakeGLContextCurrent() override
    {
        if (m_pView != nullptr)
            m_pView->makeCurrent();
        else if (m_pSharedContext != nullptr)
            m_pSharedContext->makeCurrent(m_pSharedSurface);
    }
    // Runs an action of a node as the program runs its button: the program's folders there, the
    // document being built the active one. False without OpenGL, which the bakes need.
    bool RunAction(const std::function<bool()>& fnAction)
    {
        if (!m_bThumbnails)
        {
            std::printf("<grovix error> The sample's action needs OpenGL, which is not here.\n");
            return false;
        }
        m_bRunningAction = true;
        MakeGLContextCurrent();
        const bool bDone = fnAction();
        m_bRunningAction = false;
        return bDone;
    }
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
    CDisplaySystemWidget* m_pView = nullptr;
    // While a thumbnail is drawn the program's folders are there (shaders, render modes); the saved
    // samples are built without them, so that they hold only what their generators make.
    bool m_bRendering = false;
    // Whether OpenGL is there to draw thumbnails with; without it a save stores the black picture.
    bool m_bThumbnails = false;
    // While an action runs (RunAction) the program's folders are there too.
    bool m_bRunningAction = false;
    // The context every view shares with, current on its own surface when no view is.
    QOpenGLContext* m_pSharedContext = nullptr;
    QOffscreenSurface* m_pSharedSurface = nullptr;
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

// The picture the next save stores (the renderer the saves call hands it over).
std::vector<unsigned char> g_vThumbnail;

// Builds a sample into the model. A new generator draws its seeds from the clock; a sample gives its
// own clock reading instead (0: the real clock), so that it grows the same tree every time it is built.
bool BuildSample(CTreeModel& rModel, uint32_t uiSeed, const std::function<bool(CTreeModel&)>& fnBuild)
{
    CGenerator::SetSeedTime(uiSeed);
    const bool bBuilt = fnBuild(rModel);
    CGenerator::SetSeedTime(0);
    return bBuilt;
}

// The program's thumbnail of a sample: the sample built in a tree window shown by a hidden view, which
// computes and draws the model, and drawn as a save in the program draws it. Empty when it could not
// be drawn.
std::vector<unsigned char> RenderSampleThumbnail(CSampleApp& rApp, uint32_t uiSeed,
                                                 const std::function<bool(CTreeModel&)>& fnBuild)
{
    rApp.m_bRendering = true;
    // The view owns the window it shows.
    CTreeWindow* pWindow = new CTreeWindow;
    rApp.m_pDocument = pWindow;
    const bool bBuilt = BuildSample(pWindow->m_cTreeModel, uiSeed, fnBuild);
    CDisplaySystemGroupWidget cGroup(pWindow, nullptr, CompatibilitySurfaceFormat(), nullptr);
    QByteArray aJpeg;
    if (bBuilt)
    {
        rApp.m_pView = cGroup.GetView();
        const QSize cSize(512, 512);
        rApp.m_pView->resize(cSize);
        rApp.m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(rApp.m_pView, &cResize);
        for (int i = 0; i < 100 && rApp.m_pView->GetStartFrames() > 0; ++i)
            rApp.m_pView->grabFramebuffer();
        if (pWindow->Get3dDisplaySystem() != nullptr)
            pWindow->Get3dDisplaySystem()->ZoomAll();
        rApp.m_pView->grabFramebuffer();
        // The first picture of a new window is drawn before its programs and textures are ready.
        RenderModelThumbnail(pWindow);
        aJpeg = RenderModelThumbnail(pWindow);
        rApp.m_pView = nullptr;
    }
    rApp.m_pDocument = nullptr;
    rApp.m_bRendering = false;
    return std::vector<unsigned char>(aJpeg.begin(), aJpeg.end());
}

// One sample: its file name, the clock reading its generators draw their seeds from and what builds
// it.
struct SSample
{
    std::string m_strFile;
    uint32_t m_uiSeed;
    std::function<bool(CTreeModel&)> m_fnBuild;
};

// Builds every sample in a new document and saves it with its thumbnail; false when a kind is missing
// or a save fails. All documents are built before any tree window exists and saved once, after the
// pictures are drawn: each picture comes from the same sample built in a tree window, and the files are
// written from plain documents, so they keep no view of their own and open framed as a new tree does.
bool WriteSamples(CSampleApp& rApp, const QString& strFolder, const std::vector<SSample>& vSamples)
{
    std::vector<std::unique_ptr<CTreeDocument>> vDocuments;
    std::vector<bool> vBuilt;
    for (const SSample& rSample : vSamples)
    {
        vDocuments.push_back(std::make_unique<CTreeDocument>());
        rApp.m_pDocument = vDocuments.back().get();
        vBuilt.push_back(BuildSample(vDocuments.back()->m_cTreeModel, rSample.m_uiSeed, rSample.m_fnBuild));
        rApp.m_pDocument = nullptr;
    }
    std::vector<std::vector<unsigned char>> vPictures(vSamples.size());
    if (rApp.m_bThumbnails)
        for (size_t i = 0; i < vSamples.size(); ++i)
            if (vBuilt[i])
            {
                vPictures[i] = RenderSampleThumbnail(rApp, vSamples[i].m_uiSeed, vSamples[i].m_fnBuild);
                if (vPictures[i].empty())
                    std::printf("<grovix warning> The thumbnail of %s could not be drawn.\n",
                                vSamples[i].m_strFile.c_str());
            }
    bool bAll = true;
    for (size_t i = 0; i < vSamples.size(); ++i)
    {
        const std::string strPath =
            QDir(strFolder).filePath(QString::fromStdString(vSamples[i].m_strFile)).toStdString();
        g_vThumbnail = vPictures[i];
        if (!g_vThumbnail.empty())
            SetThumbnailRenderer(
                [](CTreeDocument*, std::vector<unsigned char>& vJpeg)
                {
                    vJpeg = g_vThumbnail;
                    return true;
                });
        rApp.m_pDocument = vDocuments[i].get();
        const bool bWritten = vBuilt[i] && vDocuments[i]->Save(strPath, false, false);
        rApp.m_pDocument = nullptr;
        SetThumbnailRenderer(nullptr);
        g_vThumbnail.clear();
        std::printf("%s %s\n", bWritten ? "wrote" : "failed", strPath.c_str());
        bAll &= bWritten;
    }
    return bAll;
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
// radius where they start, and the least radius they keep where the parent tapers to its tip (a branch
// without radius there would be removed by the kill ratio).
void ShapeBranches(CGenerator* pBranches, float fFrequency, float fStartAngle, float fLengthOfParent,
                   float fRadiusOfParent, float fLeastRadius = 0.0f)
{
    SetCurve(pBranches, "Skin:Radius:Absolute", fLeastRadius);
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
    // Every view shares its programs and textures with the others, as in the program: what one sample's
    // view made stays usable after that view is gone.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication cApplication(argc, argv);
    CSampleApp cApp;
    QOpenGLContext cShared;
    QOffscreenSurface cSharedSurface;
    cShared.setFormat(CompatibilitySurfaceFormat());
    cShared.setShareContext(QOpenGLContext::globalShareContext());
    cSharedSurface.setFormat(CompatibilitySurfaceFormat());
    cSharedSurface.create();
    cApp.m_bThumbnails = QOpenGLContext::globalShareContext() != nullptr && cShared.create() &&
                         cShared.makeCurrent(&cSharedSurface) && InitializeGlew();
    if (!cApp.m_bThumbnails)
        std::printf("<grovix warning> No OpenGL here: the samples are saved with black thumbnails.\n");
    cApp.m_pSharedContext = &cShared;
    cApp.m_pSharedSurface = &cSharedSurface;
    const QString strFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("samples");
    QDir().mkpath(strFolder);
    g_strSampleFolder = strFolder;
    if (!QFileInfo::exists(QDir(strFolder).filePath("textures/Bark.png")))
        std::printf(
            "<grovix warning> %s has no textures yet: run grovix_make_sample_textures %s/textures first.\n",
            strFolder.toLocal8Bit().constData(), strFolder.toLocal8Bit().constData());
    bool bAll = true;

    // The mesh converter's conversion templates come first, in the internal templates beside the
    // templates (a second argument names another folder than the one beside the samples): a sample's
    // conversion loads one from the program's folder, which they are when the samples are written into
    // the program's own "samples".
    const QString strTemplates =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir(strFolder).absoluteFilePath("../templates");
    bAll &= WriteConversionTemplates(QDir(strTemplates).absoluteFilePath("../internal_templates"),
                                     [&](CTreeDocument* pDocument) { cApp.m_pDocument = pDocument; });

    // A broadleaf tree: trunk, two levels of branches and leaf meshes on the twigs.
    std::vector<SSample> vSamples;
    const auto AddSample =
        [&vSamples](const char* szFile, uint32_t uiSeed, std::function<bool(CTreeModel&)> fnBuild)
    {
        vSamples.push_back({szFile, uiSeed, std::move(fnBuild)});
        return true;
    };
    bAll &= AddSample("Broadleaf.gxm", 4198,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark, c_sLeaf});
                          CGenerator* pTree = rModel.FindTreeGenerator();
                          CGenerator* pTrunk = AddGenerator(rModel, "Branch", pTree, "Trunk");
                          CGenerator* pLimbs = AddGenerator(rModel, "Branch", pTrunk, "Limbs");
                          CGenerator* pTwigs = AddGenerator(rModel, "Branch", pLimbs, "Twigs");
                          ShapeTrunk(pTrunk, 30.0f, 1.2f);
                          ShapeBranches(pLimbs, 14.0f, 0.3f, 0.45f, 0.5f, 0.04f);
                          ShapeBranches(pTwigs, 8.0f, 0.3f, 0.4f, 0.5f, 0.02f);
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
    bAll &= AddSample("Conifer.gxm", 4198,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark, c_sNeedles});
                          CGenerator* pTree = rModel.FindTreeGenerator();
                          CGenerator* pTrunk = AddGenerator(rModel, "Branch", pTree, "Trunk");
                          CGenerator* pWhorls = AddGenerator(rModel, "Branch", pTrunk, "Whorls");
                          ShapeTrunk(pTrunk, 40.0f, 1.0f);
                          ShapeBranches(pWhorls, 30.0f, 0.45f, 0.3f, 0.35f, 0.03f);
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
    bAll &= AddSample("Sapling.gxm", 4198,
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
    bAll &= AddSample("Palm.gxm", 4846,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sStem, c_sLeaf});
                          return BuildPalmSample(rModel, 1, 2, ChooseMaterial);
                      });
    // Zones on the lower trunk: shoots with leaves grow only inside them.
    bAll &= AddSample("ZoneShoots.gxm", 5113,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sStem, c_sLeaf});
                          return BuildZoneSample(rModel, 1, 2, ChooseMaterial);
                      });
    // A columnar cactus: a thick stem with upturned arms, both covered in fins standing out as spines.
    bAll &= AddSample("Cactus.gxm", 3016,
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
                          ShapeBranches(pArms, 3.0f, 0.3f, 0.45f, 0.6f, 0.08f);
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
                              // None on an arm's base, which lies inside the stem.
                              if (pParent == pArms)
                                  SetCurve(pSpines, "Generation:First", 0.2f);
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
    // A shrub: a short stem with a few branches whose leaves are a folded leaf mesh stored in the model
    // file (mesh id 1, the cut-out mesh of "Leaf").
    bAll &= AddSample("Shrub.gxm", 5207,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sStem, c_sLeaf});
                          const bool bLeafMesh = AddFoldedLeafMesh(rModel, 1, 2);
                          CGenerator* pTree = rModel.FindTreeGenerator();
                          CGenerator* pStem = AddGenerator(rModel, "Branch", pTree, "Stem");
                          CGenerator* pBranches = AddGenerator(rModel, "Branch", pStem, "Branches");
                          ShapeTrunk(pStem, 4.0f, 0.25f);
                          ShapeBranches(pBranches, 6.0f, 0.35f, 0.45f, 0.7f, 0.02f);
                          // None at the stem's closing tip, where a branch would have no radius.
                          SetCurve(pBranches, "Generation:First", 0.3f);
                          SetCurve(pBranches, "Generation:Last", 0.8f);
                          CGenerator* pLeaves = AddGenerator(rModel, "Leaf Mesh", pBranches, "Leaves");
                          SetCurve(pLeaves, "Generation:Frequency", 6.0f);
                          SetCurve(pLeaves, "Leaves:Size", 0.6f);
                          // The wood is drawn in "Stem" (id 1), the leaves in "Leaf" (id 2) with its mesh.
                          return bLeafMesh && pStem && pBranches && pLeaves &&
                                 ChooseMaterial(pStem, "Materials:Branch", 1) &&
                                 ChooseMaterial(pBranches, "Materials:Branch", 1) &&
                                 ChooseMaterial(pLeaves, "Leaves:Type", 2) &&
                                 ChooseListMesh(pLeaves, "Leaves:Type", -9);
                      });
    // A smooth cactus: a SubD stem and its cap joined and rounded by a cage, with polygon arms.
    bAll &= AddSample("SmoothCactus.gxm", 3016,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sCactus});
                          return BuildCageCactusSample(rModel, 1, ChooseMaterial);
                      });
    // A knotted trunk with thorn meshes on its limbs.
    bAll &= AddSample("Knotted.gxm", 5207,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark, c_sSpines});
                          return BuildKnotSample(rModel, 1, 2, ChooseMaterial);
                      });
    // Limbs modelled as a mesh asset, welded to the trunk, with twigs and leaves on the meshes.
    bAll &= AddSample("LimbMeshes.gxm", 6113,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark, c_sLeaf, c_sStem});
                          return BuildBranchMeshSample(rModel, 1, 3, 2, ChooseMaterial);
                      });
    // The limb-mesh tree with ivy leaves pressed onto the bark of its trunk and limb meshes as decals.
    bAll &= AddSample(
        "Decals.gxm", 6113,
        [](CTreeModel& rModel)
        {
            const SSampleMaterial c_sIvy = {"Ivy", EyeVec3(0.8f, 1.0f, 0.75f), true, "Leaf.png", true};
            AddMaterials(rModel, {c_sBark, c_sLeaf, c_sStem, c_sIvy});
            return BuildDecalSample(rModel, 1, 3, 2, 4, ChooseMaterial);
        });
    // A trunk carrying on as a thinner top, joined by a band stitch.
    bAll &= AddSample("Stitched.gxm", 5207,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark});
                          return BuildStitchSample(rModel, 1, ChooseMaterial);
                      });
    // A column of pieces joined by a stitch of each style on a tube mesh.
    bAll &= AddSample("StitchStyles.gxm", 5209,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark, c_sStem});
                          return BuildStitchStylesSample(rModel, 1, 2, 70, ChooseMaterial);
                      });
    // A trunk and limbs of subdivision branches refined into one surface by a cage.
    bAll &= AddSample("SubDivTree.gxm", 3016,
                      [](CTreeModel& rModel)
                      {
                          AddMaterials(rModel, {c_sBark});
                          return BuildSubDivSample(rModel, 1, ChooseMaterial);
                      });
    // A scanned trunk piece with a mesh converter on it, and the trunk its region converts into, in the
    // bark the converter bakes into the samples' textures (the conversion reads its internal template).
    bAll &= AddSample(
        "ScannedTrunk.gxm", 5207,
        [&cApp](CTreeModel& rModel)
        {
            AddMaterials(rModel, {c_sBark});
            const std::string strMaps =
                QDir(g_strSampleFolder).absoluteFilePath("textures/ConvertedBark.png").toStdString();
            return BuildConversionSample(rModel, 1, 1, ChooseMaterial, strMaps,
                                         [&cApp](const std::function<bool()>& fnAction)
                                         { return cApp.RunAction(fnAction); });
        });
    bAll &= WriteSamples(cApp, strFolder, vSamples);
    // The generator templates beside the samples' folder.
    bAll &=
        WriteShippedTemplates(strTemplates, [&](CTreeDocument* pDocument) { cApp.m_pDocument = pDocument; });
    // The sketch pad's templates in the data folder beside the templates.
    bAll &= WriteSketchTemplates(QDir(strTemplates).absoluteFilePath("../app_data/sketch"),
                                 [&](CTreeDocument* pDocument) { cApp.m_pDocument = pDocument; });
    // The game export dialog's presets beside the templates.
    bAll &= WriteGamePresets(QDir(strTemplates).absoluteFilePath("../export_to_game_presets"));
    return bAll ? 0 : 1;
}
