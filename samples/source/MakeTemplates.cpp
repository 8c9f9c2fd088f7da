// The generator templates of the "templates" folder: one default generator of every node kind that
// grows geometry (sub-folder "Generators") and a few small trees to hang under a selection (sub-folder
// "Trees"). Each template is the selection of a model built here, saved as a template; a text file
// beside each one is its description in the add-geometry dialog.
#include "samples/source/MakeTemplates.h"

#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
CGenerator* Add(CTreeModel& rModel, const std::string& strKind, CGenerator* pParent,
                const std::string& strName)
{
    CNode* pTemplate = rModel.FindNodeTemplateByClassName(strKind);
    if (pTemplate == nullptr)
    {
        std::printf("<grovix error> Node kind '%s' is not registered.\n", strKind.c_str());
        return nullptr;
    }
    CGenerator* pGenerator = rModel.CreateGenerator(pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    if (pParent != nullptr)
        rModel.CreateLink(pParent, pGenerator);
    if (!strName.empty())
        pGenerator->SetName(strName);
    pGenerator->SetSelected(true);
    return pGenerator;
}

void SetCurve(CGenerator* pGenerator, const std::string& strName, float fValue)
{
    std::vector<EyeProperty*> vProperties;
    pGenerator->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
        if (CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pProperty);
            pCurve != nullptr && pCurve->GetName() == strName)
        {
            pCurve->m_fValue = fValue;
            pCurve->NotifyChanged();
        }
}

void SetInt(CGenerator* pGenerator, const std::string& strName, int32_t nValue)
{
    if (EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strName) : nullptr)
        pProperty->SetInt(nValue);
}

// Branches along their parent, as a template is added under a trunk or a branch: how many per parent
// between a quarter of the way up and near its tip, the angle they leave it at (0 along the parent, 0.5
// square to it), their length and radius relative to the parent's, and the least radius they keep
// where the parent tapers to its tip (without it a branch there has no radius and is removed).
void ShapeSideBranches(CGenerator* pBranches, float fFrequency, float fStartAngle, float fLengthOfParent,
                       float fRadiusOfParent, float fLeastRadius)
{
    if (pBranches == nullptr)
        return;
    SetCurve(pBranches, "Generation:Frequency", fFrequency);
    SetCurve(pBranches, "Generation:First", 0.25f);
    SetCurve(pBranches, "Generation:Last", 0.95f);
    SetCurve(pBranches, "Spine:Orientation:Start angle", fStartAngle);
    SetCurve(pBranches, "Spine:Length:Absolute", 0.0f);
    SetCurve(pBranches, "Spine:Length:+ % of parent", fLengthOfParent);
    SetCurve(pBranches, "Skin:Radius:+ % of parent", fRadiusOfParent);
    SetCurve(pBranches, "Skin:Radius:Absolute", fLeastRadius);
}

// A branch generator of the name below pParent that stands upright with its own length and radius, as a
// mesh converter makes it (the converter sets both); none when the kind is not there. It carries on from
// the region it replaces, so it starts exactly as wide as its radius: no share of its parent's radius or
// length, not even a random one, and no flares at its foot.
CGenerator* AddConvertedBranch(CTreeModel& rModel, CGenerator* pParent, const char* szName)
{
    CGenerator* pGenerator = Add(rModel, "Branch", pParent, szName);
    if (pGenerator == nullptr)
        return nullptr;
    SetCurve(pGenerator, "Spine:Orientation:Start angle", 0.5f);
    for (const char* szShare : {"Spine:Length:+ % of parent", "Skin:Radius:+ % of parent"})
    {
        SetCurve(pGenerator, szShare, 0.0f);
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(szShare)))
            pCurve->SetVariance(0.0f);
    }
    SetCurve(pGenerator, "Displacement:Flares:Radius", 0.0f);
    return pGenerator;
}

// Builds the selection in a new document and saves it as a template with its description.
bool WriteTemplate(const QString& strFolder, const QString& strFile, const QString& strDescription,
                   const std::function<void(CTreeDocument*)>& fnUse,
                   const std::function<bool(CTreeModel&, CGenerator*)>& fnBuild)
{
    QDir().mkpath(strFolder);
    CTreeDocument cDocument;
    fnUse(&cDocument);
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pTree = rModel.FindTreeGenerator();
    bool bDone = pTree != nullptr && fnBuild(rModel, pTree);
    const QString strPath = QDir(strFolder).filePath(strFile);
    bDone = bDone && cDocument.SaveAsTemplate(strPath.toStdString());
    fnUse(nullptr);
    if (bDone)
    {
        QFile cText(strPath.left(strPath.lastIndexOf('.')) + ".txt");
        if (cText.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&cText) << strDescription << "\n";
    }
    std::printf("%s %s\n", bDone ? "wrote" : "failed", strPath.toLocal8Bit().constData());
    return bDone;
}
} // namespace

bool WriteShippedTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse)
{
    bool bAll = true;
    // One generator of each kind that grows geometry of its own. A kind's defaults are the program's;
    // the branch template is what users add first, under a trunk, so it grows side branches.
    const std::vector<std::pair<std::string, QString>> vKinds = {{"Branch", "Branch"},
                                                                 {"Leaf Mesh", "Leaf_mesh"},
                                                                 {"BatchedLeaf", "Batched_leaves"},
                                                                 {"Frond", "Frond"},
                                                                 {"Cap", "Cap"},
                                                                 {"Fin", "Fin"},
                                                                 {"Knot", "Knot"},
                                                                 {"Card", "Card"},
                                                                 {"Decal", "Decal"}};
    const QString strGenerators = QDir(strFolder).filePath("Generators");
    for (const auto& [strKind, strFile] : vKinds)
        bAll &= WriteTemplate(
            strGenerators, strFile + ".gxt",
            strKind == "Branch" ? QString("Side branches along the selected trunk or branch.")
            : strKind == "Cap" ? QString("Side branches broken off along the selected trunk or branch, their "
                                         "open ends closed by caps.")
            : strKind == "Decal"
                ? QString("Small decals along the selected trunk or branch: choose a material with a "
                          "cut-out mesh to lay that mesh onto the bark.")
                : "A " + QString::fromStdString(strKind) + " generator with its default settings.",
            fnUse,
            [&, strKind = strKind](CTreeModel& rModel, CGenerator* pTree)
            {
                // A cap closes the open end of a branch: the trunk or branch it is added to
                // tapers to a point, so the template brings broken side branches to close.
                CGenerator* pParent = pTree;
                if (strKind == "Cap")
                {
                    pParent = Add(rModel, "Branch", pTree, "Broken branches");
                    ShapeSideBranches(pParent, 6.0f, 0.3f, 0.4f, 0.5f, 0.03f);
                    SetCurve(pParent, "Spine:Break:Chance", 1.0f);
                    if (pParent == nullptr)
                        return false;
                }
                CGenerator* pGenerator = Add(rModel, strKind, pParent, std::string());
                // One cap on the end of each break ("Breaks only").
                if (strKind == "Cap")
                    SetInt(pGenerator, "Generation:Shared:Extend parent", 6);
                if (strKind == "Branch")
                    ShapeSideBranches(pGenerator, 8.0f, 0.3f, 0.4f, 0.5f, 0.02f);
                // A few small decals along the lower part of the trunk or branch they are added to, each
                // turned its own way; they show as boxes until a material with a mesh is chosen.
                if (strKind == "Decal" && pGenerator != nullptr)
                {
                    SetCurve(pGenerator, "Generation:Frequency", 6.0f);
                    SetCurve(pGenerator, "Generation:First", 0.1f);
                    SetCurve(pGenerator, "Generation:Last", 0.6f);
                    SetCurve(pGenerator, "Mesh:Scale:Absolute", 0.3f);
                }
                return pGenerator != nullptr;
            });

    const QString strTrees = QDir(strFolder).filePath("Trees");
    bAll &= WriteTemplate(strTrees, "_Branches_with_leaves.gxt",
                          "Two levels of side branches with leaves on the outer one, for the selected trunk "
                          "or branch.",
                          fnUse,
                          [](CTreeModel& rModel, CGenerator* pTree)
                          {
                              CGenerator* pLimbs = Add(rModel, "Branch", pTree, "Limbs");
                              CGenerator* pTwigs = Add(rModel, "Branch", pLimbs, "Twigs");
                              CGenerator* pLeaves = Add(rModel, "Leaf Mesh", pTwigs, "Leaves");
                              ShapeSideBranches(pLimbs, 8.0f, 0.3f, 0.45f, 0.5f, 0.02f);
                              ShapeSideBranches(pTwigs, 6.0f, 0.3f, 0.4f, 0.5f, 0.01f);
                              if (pLeaves != nullptr)
                              {
                                  SetCurve(pLeaves, "Generation:Frequency", 8.0f);
                                  SetCurve(pLeaves, "Leaves:Size", 0.6f);
                              }
                              return pLimbs && pTwigs && pLeaves;
                          });
    // Added with nothing selected a template hangs under the Tree generator, so this one brings its
    // own leader: a young conifer standing on the ground, whorls of needled branches along it.
    bAll &=
        WriteTemplate(strTrees, "Conifer_whorls.gxt",
                      "A young conifer: a leader with whorls of branches covered in batched needles. Add it "
                      "with nothing selected to stand it on the ground.",
                      fnUse,
                      [](CTreeModel& rModel, CGenerator* pTree)
                      {
                          CGenerator* pLeader = Add(rModel, "Branch", pTree, "Leader");
                          CGenerator* pWhorls = Add(rModel, "Branch", pLeader, "Whorls");
                          CGenerator* pNeedles = Add(rModel, "BatchedLeaf", pWhorls, "Needles");
                          if (pLeader != nullptr)
                          {
                              // One stem at the centre of the ground, standing up.
                              SetCurve(pLeader, "Generation:First", 0.0f);
                              SetCurve(pLeader, "Generation:Last", 0.0f);
                              SetCurve(pLeader, "Spine:Orientation:Start angle", 0.5f);
                              SetCurve(pLeader, "Spine:Length:Absolute", 12.0f);
                              SetCurve(pLeader, "Skin:Radius:Absolute", 0.35f);
                              SetCurve(pLeader, "Skin:Radius:+ % of parent", 0.0f);
                          }
                          ShapeSideBranches(pWhorls, 24.0f, 0.4f, 0.3f, 0.35f, 0.015f);
                          if (pNeedles != nullptr)
                          {
                              SetCurve(pNeedles, "Generation:Frequency", 40.0f);
                              SetCurve(pNeedles, "Leaves:Size", 0.3f);
                          }
                          return pLeader && pWhorls && pNeedles;
                      });
    bAll &= WriteTemplate(strTrees, "Fronds_on_branches.gxt",
                          "Side branches that carry fronds, for the selected trunk or branch.", fnUse,
                          [](CTreeModel& rModel, CGenerator* pTree)
                          {
                              CGenerator* pBranches = Add(rModel, "Branch", pTree, "Branches");
                              CGenerator* pFronds = Add(rModel, "Frond", pBranches, "Fronds");
                              ShapeSideBranches(pBranches, 8.0f, 0.3f, 0.4f, 0.5f, 0.02f);
                              return pBranches && pFronds;
                          });
    // The small templates a click place or a stroke in the viewport creates its generator from.
    const QString strHandDrawn = QDir(strFolder).filePath("Hand Drawn");
    struct SHandDrawn
    {
        const char* szFile;
        const char* szName;
        const char* szDescription;
        float fFrequency;
    };
    const SHandDrawn aHandDrawn[] = {
        {"hand_drawn_trunk.gxt", "Trunk", "A hand-drawn trunk, drawn from the ground.", 1.0f},
        {"hand_drawn_branch.gxt", "Branches", "Hand-drawn branches, drawn on a branch.", 1.0f},
        {"hand_drawn_subd_branch.gxt", "Subdivision branches", "Hand-drawn branches on a subdivision branch.",
         1.0f},
        {"hand_drawn_target.gxt", "Mesh branches", "Hand-drawn branches on a branch mesh.", 1.0f},
        {"click_place.gxt", "Click placed", "Branches placed where the tree is clicked.", 0.0f}};
    for (const SHandDrawn& c : aHandDrawn)
        bAll &= WriteTemplate(strHandDrawn, c.szFile, c.szDescription, fnUse,
                              [&c](CTreeModel& rModel, CGenerator* pTree)
                              {
                                  CGenerator* pGenerator = Add(rModel, "Branch", pTree, c.szName);
                                  if (pGenerator != nullptr && c.fFrequency == 0.0f)
                                  {
                                      // Only clicked spots grow a node.
                                      SetCurve(pGenerator, "Generation:Frequency", 0.0f);
                                      // Sideways from the clicked place, a share of the parent long.
                                      SetCurve(pGenerator, "Spine:Orientation:Start angle", 0.5f);
                                      SetCurve(pGenerator, "Spine:Length:Absolute", 0.0f);
                                      SetCurve(pGenerator, "Spine:Length:+ % of parent", 0.35f);
                                      pGenerator->SetClickPlace(-3);
                                  }
                                  return pGenerator != nullptr;
                              });

    // The folders end with a separator between the single generators and the trees.
    QFile cSeparator(QDir(strFolder).filePath("Generators_.sep"));
    if (cSeparator.open(QIODevice::WriteOnly))
        cSeparator.close();
    return bAll;
}

bool WriteConversionTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse)
{
    // The mesh converter's conversions: one branch generator each, which the converter sizes to the
    // captured region (length, radius, displacement) and gives the baked material.
    bool bAll = true;
    const std::pair<const char*, const char*> aFiles[] = {{"convert_to_branch.gxt", "Branch"},
                                                          {"convert_to_trunk.gxt", "Trunk"}};
    for (const auto& [szFile, szName] : aFiles)
        bAll &= WriteTemplate(strFolder, szFile,
                              QString("The ") + szName + " a mesh converter makes from its region.", fnUse,
                              [szName = szName](CTreeModel& rModel, CGenerator* pTree)
                              { return AddConvertedBranch(rModel, pTree, szName) != nullptr; });
    // Conversion in place: a band stitch that places itself at the region's end on the converted mesh,
    // and the branch that grows on from it (the converter sizes the branch and gives both the material).
    bAll &= WriteTemplate(strFolder, "convert_in_place.gxt",
                          "The stitch and branch a mesh converter puts in place of its region.", fnUse,
                          [](CTreeModel& rModel, CGenerator* pTree)
                          {
                              CGenerator* pStitch = Add(rModel, "Stitch", pTree, "Stitch");
                              if (pStitch == nullptr)
                                  return false;
                              SetInt(pStitch, "Settings:Style", 1);
                              SetInt(pStitch, "Band Region:Geometry:UV style", 1);
                              SetInt(pStitch, "Settings:In place", 1);
                              return AddConvertedBranch(rModel, pStitch, "Branch") != nullptr;
                          });
    return bAll;
}

bool WriteSketchTemplates(const QString& strFolder, const std::function<void(CTreeDocument*)>& fnUse)
{
    // The sketch pad fits the generation and shape of the one generator of each file to the strokes.
    bool bAll = true;
    const std::pair<const char*, const char*> aSketch[] = {{"trunk.gxt", "Trunk"},
                                                           {"branch.gxt", "Branches"}};
    for (const auto& [szFile, szName] : aSketch)
        bAll &= WriteTemplate(strFolder, szFile, QString("The ") + szName + " generator of a sketched tree.",
                              fnUse,
                              [szName = szName](CTreeModel& rModel, CGenerator* pTree)
                              { return Add(rModel, "Branch", pTree, szName) != nullptr; });
    return bAll;
}
