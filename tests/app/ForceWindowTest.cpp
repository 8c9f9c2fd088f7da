// Forces in the real main window: a Direction force added to a sample through the tree window is one
// undo step, bends the branches the view shows and draws in the viewport; undoing the step takes the
// force and its bend away again.
#include "MainWindowTestSupport.h"
#include "editors/GenerationEditor.h"
#include "eye/EyeBezierSpline.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/GeometryForce.h"
#include "support/HeadlessApp.h"
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QResizeEvent>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace
{
std::vector<EyeVec3> CollectPositions(CTreeModel& rModel)
{
    std::vector<EyeVec3> vPositions;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (CNode* pNode : pGenerator->GetNodes())
            for (int32_t nSkin = 0; nSkin < 4; ++nSkin)
                if (const CSkin* pSkin = pNode->GetSkin(0, nSkin))
                    for (uint32_t v = 0; v < pSkin->m_uiNumVertices; ++v)
                        vPositions.push_back(pSkin->m_pVertices[v].m_vPosition);
    return vPositions;
}

float LargestMove(const std::vector<EyeVec3>& a, const std::vector<EyeVec3>& b)
{
    if (a.size() != b.size())
        return 1e9f;
    float fMax = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        fMax = std::max(fMax, (a[i] - b[i]).Length());
    return fMax;
}

// Pixels of a frame that differ from another frame of the same size, above the status line (which
// shows compute times).
int CountChangedPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()) - 24; ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Pixels in the pure yellow of a selected scene object.
int CountSelectionYellowPixels(const QImage& cFrame)
{
    int n = 0;
    for (int y = 0; y < cFrame.height() - 24; ++y)
        for (int x = 0; x < cFrame.width(); ++x)
        {
            const QRgb c = cFrame.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 70 ? 1 : 0;
        }
    return n;
}

int CountMagentaPixels(const QImage& cFrame)
{
    int n = 0;
    for (int y = 0; y < cFrame.height() - 24; ++y)
        for (int x = 0; x < cFrame.width(); ++x)
        {
            const QRgb c = cFrame.pixel(x, y);
            n += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) > 180 ? 1 : 0;
        }
    return n;
}
} // namespace

class ForceWindowTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // Frames until the view has computed and drawn the model; the last frame.
    QImage Settle()
    {
        QImage cFrame;
        for (int i = 0; i < 4; ++i)
            cFrame = m_pView->grabFramebuffer();
        while (m_pView->GetStartFrames() > 0)
            cFrame = m_pView->grabFramebuffer();
        return m_pView->grabFramebuffer();
    }

    // The window with a copy of the sapling sample open, its view 320 pixels square; the sample's tree
    // window, null when the sample could not be opened.
    CTreeWindow* OpenSapling()
    {
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        {
            CCapturedOutput cQuiet(false);
            if (!m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false))
                return nullptr;
        }
        CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
        for (CDisplaySystemWidget* pWidget : m_pWindow->findChildren<CDisplaySystemWidget*>())
            if (pWidget->GetDisplaySystem() == pTree)
                m_pView = pWidget;
        if (pTree == nullptr || m_pView == nullptr)
            return nullptr;
        const QSize cSize(320, 320);
        m_pView->resize(cSize);
        m_pView->grabFramebuffer();
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        return pTree;
    }

    // The first generator of a level (level 1: the sapling's stem).
    static CGenerator* GeneratorOfLevel(const CTreeModel& rModel, int32_t nLevel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetLevel() == nLevel)
                return pGenerator;
        return nullptr;
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CDisplaySystemWidget* m_pView = nullptr;
};

TEST_F(ForceWindowTest, ADirectionForceBendsTheTreeDrawsAndGoesWithItsUndoStep)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    // The first frames bake ambient occlusion, which a recompute of the batches drops again; the
    // frames compared here are all of the unshaded tree.
    Settle();
    rModel.ClearAmbientOcclusion();
    const QImage cStraightFrame = Settle();
    const std::vector<EyeVec3> vStraight = CollectPositions(rModel);
    ASSERT_GT(vStraight.size(), 100u);

    // Every generator selected: the new force's bindings start switched on for each of them.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(true);
    pTree->FlushPendingUndo();
    const size_t nUndoSteps = pTree->m_vUndo.size();
    CForceObject* pForce = pTree->CreateForce(eForceDirection);
    ASSERT_NE(pForce, nullptr);
    EXPECT_EQ(pForce->GetName(), "Direction");
    pForce->SetRotation(EyeVec3(0, 1, 0), 90.0f);
    pForce->m_pStrengthProperty->SetReal(3.0);
    pTree->FlushPendingUndo();
    ASSERT_EQ(pTree->m_vUndo.size(), nUndoSteps + 1);
    EXPECT_EQ(pTree->m_vUndo.back().m_strName, "new force");
    // The next frames bind every generator to the force and compute the bent tree.
    Settle();
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        pGenerator->SetSelected(false);
    pForce->SetSelected(true);
    const QImage cBentFrame = Settle();
    // GROVIX_FORCE_FRAMES names a folder that keeps the frames for a look.
    const QString strFrames = qEnvironmentVariable("GROVIX_FORCE_FRAMES");
    if (!strFrames.isEmpty())
    {
        cStraightFrame.save(strFrames + "/straight.png");
        cBentFrame.save(strFrames + "/bent.png");
    }
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        EyeProperty* pBinding = pGenerator->FindProperty("Forces:Direction");
        ASSERT_NE(pBinding, nullptr) << pGenerator->GetName();
        EXPECT_TRUE(static_cast<CSplineProperty*>(pBinding)->m_bEnabled) << pGenerator->GetName();
    }
    const std::vector<EyeVec3> vBent = CollectPositions(rModel);
    EXPECT_GT(LargestMove(vBent, vStraight), 0.5f) << "the branches bend";
    // The force is one of the view's objects, and the frame shows it and the bent tree.
    const std::vector<EyeDisplayObject*>& vRoots = pTree->Get3dDisplaySystem()->m_vRootObjects;
    EXPECT_NE(std::find(vRoots.begin(), vRoots.end(), pForce), vRoots.end());
    EXPECT_GT(CountChangedPixels(cBentFrame, cStraightFrame), 100);
    // The force itself draws: selected, its model and indicator are yellow; deselected, the indicator
    // takes the force's own colour (magenta here, which nothing else in the view has) and the tree
    // stays as it is.
    pForce->m_pColorProperty->SetColorRGBA(1.0f, 0.0f, 1.0f, 1.0f);
    pForce->SetSelected(false);
    const QImage cDeselectedFrame = Settle();
    if (!strFrames.isEmpty())
        cDeselectedFrame.save(strFrames + "/deselected.png");
    EXPECT_LT(LargestMove(CollectPositions(rModel), vBent), 1e-4f);
    EXPECT_GT(CountSelectionYellowPixels(cBentFrame), CountSelectionYellowPixels(cDeselectedFrame) + 20);
    EXPECT_LT(CountMagentaPixels(cStraightFrame), 5);
    EXPECT_GT(CountMagentaPixels(cDeselectedFrame), 50);
    pForce->SetSelected(true);

    // Undo: the force goes, and the tree grows straight again.
    pTree->Undo();
    EXPECT_TRUE(rModel.m_vForces.empty());
    const QImage cUndoneFrame = Settle();
    EXPECT_TRUE(rModel.m_vForces.empty());
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        EXPECT_EQ(pGenerator->FindProperty("Forces:Direction"), nullptr) << pGenerator->GetName();
    EXPECT_LT(LargestMove(CollectPositions(rModel), vStraight), 1e-3f);
    if (!strFrames.isEmpty())
        cUndoneFrame.save(strFrames + "/undone.png");
    EXPECT_LT(CountChangedPixels(cUndoneFrame, cStraightFrame), 50);

    // Redo brings it back bent; deleting it is one undo step of its own.
    pTree->Redo();
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    Settle();
    EXPECT_LT(LargestMove(CollectPositions(rModel), vBent), 1e-3f);
    pTree->FlushPendingUndo();
    const size_t nBeforeDelete = pTree->m_vUndo.size();
    ASSERT_TRUE(rModel.DeleteObjects({rModel.m_vForces.front()}, true));
    pTree->FlushPendingUndo();
    EXPECT_EQ(pTree->m_vUndo.size(), nBeforeDelete + 1);
    EXPECT_TRUE(rModel.m_vForces.empty());
    Settle();
    EXPECT_LT(LargestMove(CollectPositions(rModel), vStraight), 1e-3f);
    pTree->Undo();
    ASSERT_EQ(rModel.m_vForces.size(), 1u);
    EXPECT_EQ(rModel.m_vForces.front()->GetName(), "Direction");
    Settle();
    EXPECT_LT(LargestMove(CollectPositions(rModel), vBent), 1e-3f);
}

namespace
{
// Pixels in the pale yellow that marks the generators of a selected generator-made force.
int CountHighlightPixels(const QImage& cFrame)
{
    int n = 0;
    for (int y = 0; y < cFrame.height() - 24; ++y)
        for (int x = 0; x < cFrame.width(); ++x)
        {
            const QRgb c = cFrame.pixel(x, y);
            n += qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 100 && qBlue(c) < 160 ? 1 : 0;
        }
    return n;
}
} // namespace

// A Geometry force made of the trunk's generator draws that generator in its highlight colour while
// the force is selected, and not otherwise.
TEST_F(ForceWindowTest, ASelectedGeneratorMadeForceShowsItsGenerators)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    Settle();
    rModel.ClearAmbientOcclusion();

    CGenerator* pTrunk = GeneratorOfLevel(rModel, 1);
    ASSERT_NE(pTrunk, nullptr);
    CForceObject* pForce = pTree->CreateForce(eForceGeometry);
    ASSERT_NE(pForce, nullptr);
    pForce->FindProperty("Mesh:Source")->SetInt(1);
    pForce->SetGenerators({pTrunk});
    pForce->SetSelected(false);
    const QImage cPlain = Settle();
    pForce->SetSelected(true);
    const QImage cHighlighted = Settle();
    const QString strFrames = qEnvironmentVariable("GROVIX_FORCE_FRAMES");
    if (!strFrames.isEmpty())
    {
        cPlain.save(strFrames + "/plain.png");
        cHighlighted.save(strFrames + "/highlighted.png");
    }
    EXPECT_LT(CountHighlightPixels(cPlain), 10);
    EXPECT_GT(CountHighlightPixels(cHighlighted), 100);
}

namespace
{
QAction* FindMenuEntry(QMenu* pMenu, const QString& strText)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->text() == strText)
            return pAction;
        if (pAction->menu() != nullptr)
            if (QAction* pFound = FindMenuEntry(pAction->menu(), strText))
                return pFound;
    }
    return nullptr;
}
} // namespace

// A Geometry force made from the selected generators, through the tree window's forces menu or the
// generation editor's generator menu: one "new force" step, made of exactly those generators, named
// after the one generator, and left selected, so that the rename dialog that follows offers its name.
TEST_F(ForceWindowTest, AGeometryForceFromTheSelectionIsNamedSelectedAndOneUndoStep)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerator* pTrunk = GeneratorOfLevel(rModel, 1);
    ASSERT_NE(pTrunk, nullptr);

    struct SCase
    {
        const char* m_szWhere;
        std::function<void(QMenu&)> m_pfnBuild;
        QString m_strEntry;
    };
    const std::vector<SCase> vCases = {
        {"tree window", [&](QMenu& rMenu) { pTree->BuildForcesMenu(&rMenu); }, "From selected generators"},
        {"generation editor", [&](QMenu& rMenu) { pEditor->BuildGeneratorMenu(&rMenu, false); },
         "Make geometry force from selected"},
    };
    for (const SCase& rCase : vCases)
    {
        SCOPED_TRACE(rCase.m_szWhere);
        g_pSysApp->SetAllSelected(false);
        pTrunk->SetSelected(true);
        std::vector<EyeDisplayObject*> vSelected;
        rModel.UpdateCounts(vSelected, false);
        pTree->FlushPendingUndo();
        const size_t nUndoSteps = pTree->m_vUndo.size();
        const size_t nForces = rModel.m_vForces.size();
        QStringList vBoxes;
        {
            QMenu cMenu;
            rCase.m_pfnBuild(cMenu);
            QAction* pEntry = FindMenuEntry(&cMenu, rCase.m_strEntry);
            ASSERT_NE(pEntry, nullptr);
            ASSERT_TRUE(pEntry->isEnabled());
            // The rename dialog is cancelled: the force keeps the name it was given.
            CModalAnswerer cAnswerer;
            pEntry->trigger();
            vBoxes = cAnswerer.m_astrBoxes;
        }
        ASSERT_EQ(rModel.m_vForces.size(), nForces + 1);
        CForceObject* pForce = rModel.m_vForces.back();
        // Named after the generator (made unique among the model's objects).
        const std::string strName = pForce->GetName();
        EXPECT_EQ(strName.rfind(pTrunk->GetName(), 0), 0u) << strName;
        EXPECT_TRUE(pForce->IsSelected());
        EXPECT_FALSE(pTrunk->IsSelected());
        EXPECT_EQ(vBoxes, QStringList{QString::fromStdString("Rename Selected|New name|" + strName)});
        EXPECT_EQ(pForce->m_pSourceProperty->GetInt(), int(eForceSourceGenerators));
        std::vector<CGenerator*> vSet;
        pForce->ResolveGeneratorSet(vSet);
        EXPECT_EQ(vSet, std::vector<CGenerator*>{pTrunk});
        pTree->FlushPendingUndo();
        ASSERT_EQ(pTree->m_vUndo.size(), nUndoSteps + 1);
        EXPECT_EQ(pTree->m_vUndo.back().m_strName, "new force");
        pTree->Undo();
        EXPECT_EQ(rModel.m_vForces.size(), nForces);
        pTree->Redo();
        ASSERT_EQ(rModel.m_vForces.size(), nForces + 1);
        CForceObject* pRedone = rModel.m_vForces.back();
        EXPECT_EQ(pRedone->GetName(), strName);
        EXPECT_EQ(pRedone->m_pSourceProperty->GetInt(), int(eForceSourceGenerators));
        vSet.clear();
        pRedone->ResolveGeneratorSet(vSet);
        EXPECT_EQ(vSet, std::vector<CGenerator*>{pTrunk});
        // The next case starts from the model without this force.
        pTree->Undo();
        ASSERT_EQ(rModel.m_vForces.size(), nForces);
    }
}

// Every kind of the tree window's "Add force" menu: one "new force" step each, named after its kind,
// bound to every generator with a strength of 0.25 (switched on where a generator is selected; a
// constant profile for Knockout, a rising one for the others), and read back the same from the saved
// model.
TEST_F(ForceWindowTest, EveryKindOfTheForcesMenuBindsAndReadsBack)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    ASSERT_TRUE(rModel.m_vForces.empty());
    CGenerator* pTrunk = GeneratorOfLevel(rModel, 1);
    ASSERT_NE(pTrunk, nullptr);
    g_pSysApp->SetAllSelected(false);
    pTrunk->SetSelected(true);

    const std::vector<std::pair<QString, int32_t>> vKinds = {{"Direction", eForceDirection},
                                                             {"Magnet", eForceMagnet},
                                                             {"Gnarl", eForceGnarl},
                                                             {"Twist", eForceTwist},
                                                             {"Curl", eForceCurl},
                                                             {"Planar", eForcePlanar},
                                                             {"Return", eForceReturn},
                                                             {"Season light", eForceSeasonLight},
                                                             {"Season wind", eForceSeasonWind},
                                                             {"Knockout", eForceKnockout},
                                                             {"No specified mesh", eForceGeometry}};
    for (const auto& [strEntry, nKind] : vKinds)
    {
        SCOPED_TRACE(strEntry.toStdString());
        pTree->FlushPendingUndo();
        const size_t nUndoSteps = pTree->m_vUndo.size();
        QMenu cMenu;
        pTree->BuildForcesMenu(&cMenu);
        QAction* pEntry = FindMenuEntry(&cMenu, strEntry);
        ASSERT_NE(pEntry, nullptr);
        pEntry->trigger();
        pTree->FlushPendingUndo();
        EXPECT_EQ(pTree->m_vUndo.size(), nUndoSteps + 1);
        EXPECT_EQ(pTree->m_vUndo.back().m_strName, "new force");
        CForceObject* pForce = rModel.m_vForces.back();
        EXPECT_EQ(pForce->GetForceType(), nKind);
        EXPECT_EQ(pForce->GetName(), GetForceTypeName(nKind));
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            auto* pBinding =
                static_cast<CSplineProperty*>(pGenerator->FindProperty("Forces:" + pForce->GetName()));
            ASSERT_NE(pBinding, nullptr) << pGenerator->GetName();
            EXPECT_EQ(bool(pBinding->m_bEnabled), pGenerator == pTrunk) << pGenerator->GetName();
            EXPECT_FLOAT_EQ(pBinding->m_fValue, 0.25f);
            pBinding->EnsureProfileCurve();
            EXPECT_FLOAT_EQ(EvaluateCurve(pBinding->m_pProfileCurve, 0.0f),
                            nKind == eForceKnockout ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(EvaluateCurve(pBinding->m_pProfileCurve, 1.0f), 1.0f);
        }
    }
    // A few settings of their own, then the model is saved and read again.
    rModel.m_vForces[1]->SetTranslation(EyeVec3(3.0f, -2.0f, 7.0f));
    rModel.m_vForces[1]->m_pStrengthProperty->SetReal(1.5);
    rModel.m_vForces[2]->m_pAttenuationTypeProperty->SetInt(eAttenuationQuadratic);
    rModel.m_vForces[2]->m_pAttenuationDistanceProperty->SetReal(9.0);
    rModel.m_vForces[2]->Update();
    pTree->FlushPendingUndo();
    std::vector<std::tuple<std::string, int32_t, EyeVec3, double, float, float>> vSaved;
    for (CForceObject* pForce : rModel.m_vForces)
        vSaved.emplace_back(pForce->GetName(), pForce->GetForceType(), pForce->GetTranslation(),
                            pForce->GetStrength(), pForce->m_fFalloffStart, pForce->m_fFalloffEnd);
    const std::string strSaved = (m_cModels.path() + "/AllForces.gxm").toStdString();
    ASSERT_TRUE(pTree->Save(strSaved, false, false));
    // A copy is read: the saved file is open already, and opening it again only brings its tab forward.
    const QString strCopy = m_cModels.path() + "/AllForces copy.gxm";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(strSaved), strCopy));
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strCopy, false, false));
    }
    CTreeWindow* pRead = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pRead, pTree);
    CTreeModel& rRead = pRead->m_cTreeModel;
    ASSERT_EQ(rRead.m_vForces.size(), vSaved.size());
    for (size_t i = 0; i < vSaved.size(); ++i)
    {
        CForceObject* pForce = rRead.m_vForces[i];
        SCOPED_TRACE(pForce->GetName());
        pForce->Update();
        EXPECT_EQ(pForce->GetName(), std::get<0>(vSaved[i]));
        EXPECT_EQ(pForce->GetForceType(), std::get<1>(vSaved[i]));
        EXPECT_EQ(pForce->m_eType, std::get<1>(vSaved[i]));
        EXPECT_LT((pForce->GetTranslation() - std::get<2>(vSaved[i])).Length(), 1e-5f);
        EXPECT_DOUBLE_EQ(pForce->GetStrength(), std::get<3>(vSaved[i]));
        EXPECT_FLOAT_EQ(pForce->m_fFalloffStart, std::get<4>(vSaved[i]));
        EXPECT_FLOAT_EQ(pForce->m_fFalloffEnd, std::get<5>(vSaved[i]));
        for (CGenerator* pGenerator : rRead.m_vGenerators)
        {
            auto* pBinding =
                static_cast<CSplineProperty*>(pGenerator->FindProperty("Forces:" + pForce->GetName()));
            ASSERT_NE(pBinding, nullptr) << pGenerator->GetName();
            EXPECT_EQ(bool(pBinding->m_bEnabled), pGenerator->GetLevel() == 1) << pGenerator->GetName();
        }
    }
}

namespace
{
// The generators whose skins a generator-made force's scene holds.
std::set<CGenerator*> GeneratorsInScene(const CGeometryForce& rForce)
{
    std::set<CGenerator*> setGenerators;
    for (const auto& [uiId, rEntry] : rForce.GetSceneGeometry())
        setGenerators.insert(rEntry.m_pGenerator);
    return setGenerators;
}
} // namespace

// Undoing and redoing a change of a generator-made force's generators (the generation editor's "Add
// selected to" and "Replace with selected in") gives the force its generators back, and the next
// compute builds its surface and its "Select generators" count from them.
TEST_F(ForceWindowTest, UndoingAChangeOfAForcesGeneratorsRebuildsItsSurface)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    CGenerator* pTrunk = GeneratorOfLevel(rModel, 1);
    CGenerator* pOther = GeneratorOfLevel(rModel, 2);
    ASSERT_TRUE(pTrunk != nullptr && pOther != nullptr);
    std::vector<EyeDisplayObject*> vSelected;
    const auto SelectOnly = [&](CGenerator* pGenerator)
    {
        g_pSysApp->SetAllSelected(false);
        pGenerator->SetSelected(true);
        rModel.UpdateCounts(vSelected, false);
    };
    SelectOnly(pTrunk);
    ASSERT_NE(pTree->CreateForceFromGenerators(false), nullptr);
    pTree->FlushPendingUndo();
    // The force of the current state (undo and redo may read it back into a new object).
    const auto Force = [&]() { return dynamic_cast<CGeometryForce*>(rModel.m_vForces.back()); };
    const auto ExpectSurface = [&](const std::set<CGenerator*>& setExpected, const char* szWhen)
    {
        SCOPED_TRACE(szWhen);
        Settle();
        CGeometryForce* pForce = Force();
        ASSERT_NE(pForce, nullptr);
        std::vector<CGenerator*> vSet;
        pForce->ResolveGeneratorSet(vSet);
        EXPECT_EQ(std::set<CGenerator*>(vSet.begin(), vSet.end()), setExpected);
        EXPECT_EQ(GeneratorsInScene(*pForce), setExpected);
        EXPECT_EQ(pForce->m_pSelectGeneratorsProperty->GetLabel(),
                  "Geometry:Select generators (" + std::to_string(setExpected.size()) + ")");
    };
    ExpectSurface({pTrunk}, "made");

    const std::vector<std::pair<QString, std::set<CGenerator*>>> vCases = {
        {"Add selected to", {pTrunk, pOther}}, {"Replace with selected in", {pOther}}};
    for (const auto& [strEntry, setEdited] : vCases)
    {
        SCOPED_TRACE(strEntry.toStdString());
        SelectOnly(pOther);
        {
            QMenu cMenu;
            pEditor->BuildGeneratorMenu(&cMenu, false);
            QAction* pSub = FindMenuEntry(&cMenu, strEntry);
            ASSERT_TRUE(pSub != nullptr && pSub->menu() != nullptr);
            QAction* pEntry = FindMenuEntry(pSub->menu(), QString::fromStdString(Force()->GetName()));
            ASSERT_NE(pEntry, nullptr);
            pEntry->trigger();
        }
        pTree->FlushPendingUndo();
        EXPECT_EQ(pTree->m_vUndo.back().m_strName, "force generators");
        ExpectSurface(setEdited, "edited");
        pTree->Undo();
        ExpectSurface({pTrunk}, "undone");
        pTree->Redo();
        ExpectSurface(setEdited, "redone");
        pTree->Undo();
        ExpectSurface({pTrunk}, "undone again");
    }
}

// Deleting one of the generators a generator-made force is made of takes it out of the force's surface;
// undoing the deletion gives the force its generator back, and redoing it takes it away again.
TEST_F(ForceWindowTest, UndoingTheDeletionOfAForcesGeneratorGivesItBackToTheForce)
{
    CTreeWindow* pTree = OpenSapling();
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    CGenerator* pTrunk = GeneratorOfLevel(rModel, 1);
    CGenerator* pOther = GeneratorOfLevel(rModel, 2);
    ASSERT_TRUE(pTrunk != nullptr && pOther != nullptr);
    const std::string strOther = pOther->GetName();
    g_pSysApp->SetAllSelected(false);
    pTrunk->SetSelected(true);
    pOther->SetSelected(true);
    std::vector<EyeDisplayObject*> vSelected;
    rModel.UpdateCounts(vSelected, false);
    ASSERT_NE(pTree->CreateForceFromGenerators(false), nullptr);
    pTree->FlushPendingUndo();
    // The names of the generators the force's set and scene hold after the next compute.
    const auto Surface = [&]()
    {
        Settle();
        std::pair<std::set<std::string>, std::set<std::string>> sNames;
        auto* pForce = dynamic_cast<CGeometryForce*>(rModel.m_vForces.back());
        if (pForce == nullptr)
            return sNames;
        std::vector<CGenerator*> vSet;
        pForce->ResolveGeneratorSet(vSet);
        for (CGenerator* pGenerator : vSet)
            sNames.first.insert(pGenerator->GetName());
        for (CGenerator* pGenerator : GeneratorsInScene(*pForce))
            sNames.second.insert(pGenerator->GetName());
        return sNames;
    };
    const std::set<std::string> setBoth = {pTrunk->GetName(), strOther};
    const std::set<std::string> setTrunk = {pTrunk->GetName()};
    EXPECT_EQ(Surface(), std::make_pair(setBoth, setBoth));

    g_pSysApp->SetAllSelected(false);
    ASSERT_TRUE(rModel.DeleteObjects({pOther}, true));
    pTree->FlushPendingUndo();
    EXPECT_EQ(Surface(), std::make_pair(setTrunk, setTrunk)) << "deleted";
    pTree->Undo();
    EXPECT_EQ(Surface(), std::make_pair(setBoth, setBoth)) << "undone";
    pTree->Redo();
    EXPECT_EQ(Surface(), std::make_pair(setTrunk, setTrunk)) << "redone";
    pTree->Undo();
    EXPECT_EQ(Surface(), std::make_pair(setBoth, setBoth)) << "undone again";
}
