// The generation editor's layout of real models: icon targets and layout bounds in the Standard and
// Compact styles, the automatic orientation, arranging by links with its animation, the order values
// and the reordering of a level by parent.

#include "editors/GenerationEditor.h"
#include "EditorMouseTestSupport.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "support/GeneratorTestKinds.h"
#include "support/HeadlessApp.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// Takes the registered application object off its place while the scoped application lives.
struct SLayoutAppDetacher
{
    SLayoutAppDetacher() : m_pPrevious(g_pSysApp) { g_pSysApp = nullptr; }
    EyeSysApp* m_pPrevious;
};

// An application whose clock the test sets and which counts update requests.
class CLayoutClockApp : private SLayoutAppDetacher, public CHeadlessApp
{
  public:
    CLayoutClockApp()
    {
        SetEcho(false);
        BeginCapture();
    }
    ~CLayoutClockApp() override
    {
        EndCapture();
        g_pSysApp = m_pPrevious;
    }
    float GetElapsedSeconds() override { return m_fNow; }
    void RequestUpdate(int) override { ++m_nUpdates; }

    float m_fNow = 100.0f;
    int m_nUpdates = 0;
};

} // namespace

// A model with its own Tree generator and stick generators added below it.
struct SEditorTree
{
    SEditorTree() : pRootGenerator(model.FindTreeGenerator()) {}
    CGenerator* AddSticks(CGenerator* pParent)
    {
        CTestStickNode* pTemplate = new CTestStickNode;
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = new CGenerator(&model, pTemplate);
        model.AddGenerator(pGenerator);
        model.CreateLink(pParent, pGenerator);
        return pGenerator;
    }
    CTreeModel model;
    CGenerator* pRootGenerator;
};

namespace
{
// Class-wide settings at their defaults for each test, whatever the store held.
class GenerationEditorLayout : public ::testing::Test
{
  protected:
    void SetUp() override { CGenerationEditor::ResetSettings(); }
    void TearDown() override { CGenerationEditor::ResetSettings(); }
};

void ExpectBounds(const SGridBox& b, const SGridBox& cExpected, const std::string& strCase)
{
    EXPECT_NEAR(b.fMinX, cExpected.fMinX, 1e-4f) << strCase;
    EXPECT_NEAR(b.fMinY, cExpected.fMinY, 1e-4f) << strCase;
    EXPECT_NEAR(b.fMaxX, cExpected.fMaxX, 1e-4f) << strCase;
    EXPECT_NEAR(b.fMaxY, cExpected.fMaxY, 1e-4f) << strCase;
}
} // namespace

TEST_F(GenerationEditorLayout, TargetsAndBoundsOfBothStyles)
{
    CLayoutClockApp app;
    // Each shape builds its generators below the tree's root generator and returns them in the order
    // of the expected targets (the root first).
    using TShape = std::function<std::vector<CGenerator*>(SEditorTree&)>;
    const TShape fnAlone = [](SEditorTree& t) { return std::vector<CGenerator*>{t.pRootGenerator}; };
    const TShape fnThree = [](SEditorTree& t)
    {
        std::vector<CGenerator*> v{t.pRootGenerator};
        for (int i = 0; i < 3; ++i)
            v.push_back(t.AddSticks(t.pRootGenerator));
        return v;
    };
    // A parent on level 1 whose only child sits on level 3: a spacer fills level 2.
    const TShape fnSpacer = [](SEditorTree& t)
    {
        CGenerator* a = t.AddSticks(t.pRootGenerator);
        CGenerator* b = t.AddSticks(a);
        b->SetLevel(3);
        return std::vector<CGenerator*>{t.pRootGenerator, a, b};
    };
    // Two parents on level 1 with two children each.
    const TShape fnTwoByTwo = [](SEditorTree& t)
    {
        CGenerator* a = t.AddSticks(t.pRootGenerator);
        CGenerator* b = t.AddSticks(t.pRootGenerator);
        CGenerator* a1 = t.AddSticks(a);
        CGenerator* a2 = t.AddSticks(a);
        CGenerator* b1 = t.AddSticks(b);
        CGenerator* b2 = t.AddSticks(b);
        return std::vector<CGenerator*>{t.pRootGenerator, a, b, a1, a2, b1, b2};
    };
    struct SCase
    {
        const char* m_szName;
        bool m_bCompact;
        TShape m_fnShape;
        std::vector<EyeVec2> m_vTargets;
        SGridBox m_cBounds;
    };
    const SCase aCases[] = {
        {"Tree alone, Standard", false, fnAlone, {{0, 0}}, SGridBox(-3.23f, -3.23f, 3.23f, 3.23f)},
        {"Tree alone, Compact", true, fnAlone, {{0, 0}}, SGridBox(-3.23f, -4.15f, 3.23f, 4.3f)},
        {"Tree and three on level 1, Standard",
         false,
         fnThree,
         {{0, 0}, {-4, 4}, {0, 4}, {4, 4}},
         SGridBox(-5.5f, -3.23f, 5.5f, 6.15f)},
        {"Tree and three on level 1, Compact",
         true,
         fnThree,
         {{0, 0}, {-4, 4}, {0, 4}, {4, 4}},
         SGridBox(-7.0f, -4.15f, 7.0f, 8.3f)},
        {"Spacer level, Standard",
         false,
         fnSpacer,
         {{0, 0}, {0, 4}, {0, 12}},
         SGridBox(-3.23f, -3.23f, 3.23f, 14.15f)},
        {"Empty level, Compact",
         true,
         fnSpacer,
         {{0, 0}, {0, 4}, {0, 12}},
         SGridBox(-3.23f, -4.15f, 3.23f, 16.3f)},
        {"Two by two, Standard",
         false,
         fnTwoByTwo,
         {{0, 0}, {-4, 4}, {4, 4}, {-8, 8}, {-4, 8}, {0, 8}, {4, 8}},
         SGridBox(-9.5f, -3.23f, 5.5f, 10.15f)},
        {"Two by two, Compact",
         true,
         fnTwoByTwo,
         {{0, 0}, {-2, 4}, {2, 4}, {-6, 8}, {-2, 8}, {2, 8}, {6, 8}},
         SGridBox(-9.0f, -4.15f, 9.0f, 12.3f)},
    };
    for (const SCase& c : aCases)
    {
        SEditorTree tree;
        const std::vector<CGenerator*> vGenerators = c.m_fnShape(tree);
        CGenerationEditor::s_bCompact = c.m_bCompact;
        CGenerationEditor cEditor;
        cEditor.SetTreeModel(&tree.model);
        ASSERT_EQ(vGenerators.size(), c.m_vTargets.size()) << c.m_szName;
        for (size_t i = 0; i < vGenerators.size(); ++i)
        {
            // Without an animation the icons stand on their targets.
            EXPECT_EQ(vGenerators[i]->m_vecGraphPosition, c.m_vTargets[i]) << c.m_szName << ", icon " << i;
            EXPECT_EQ(vGenerators[i]->GetGraphPosition(cEditor.GetAnimFraction()), c.m_vTargets[i])
                << c.m_szName << ", icon " << i;
        }
        ExpectBounds(cEditor.GetLayoutBounds(), c.m_cBounds, c.m_szName);
        cEditor.SetTreeModel(nullptr);
    }
}

TEST_F(GenerationEditorLayout, EmptyModelAndMissingStartGetDefaultBoundsAndTheMessage)
{
    CLayoutClockApp app;
    {
        // A model without generators (its Tree generator taken off the list while the editor looks).
        CTreeModel cModel;
        std::vector<CGenerator*> vKept;
        vKept.swap(cModel.m_vGenerators);
        CGenerationEditor cEditor;
        cEditor.SetTreeModel(&cModel);
        ExpectBounds(cEditor.GetLayoutBounds(), SGridBox(-11.5f, -3.23f, 11.5f, 4.65f), "empty model");
        cEditor.SetTreeModel(nullptr);
        vKept.swap(cModel.m_vGenerators);
    }
    // Two level-0 generators: the message once per layout in the Standard style (numbering), twice
    // in the Compact style (rows and numbering).
    for (const bool bCompact : {false, true})
    {
        SEditorTree tree;
        CGenerator* pSecond = new CGenerator(&tree.model, new CTestStickNode);
        tree.model.AddNodeTemplate(pSecond->GetTemplateNode());
        tree.model.AddGenerator(pSecond);
        CGenerationEditor::s_bCompact = bCompact;
        CGenerationEditor cEditor;
        app.EndCapture();
        app.BeginCapture();
        cEditor.SetTreeModel(&tree.model);
        const std::string strText = app.EndCapture();
        app.BeginCapture();
        const std::string strMessage = "<error>Failure to find exactly one start node (found 2).\n";
        size_t nCount = 0;
        for (size_t n = strText.find(strMessage); n != std::string::npos; n = strText.find(strMessage, n + 1))
            ++nCount;
        EXPECT_EQ(nCount, bCompact ? 2u : 1u) << (bCompact ? "Compact" : "Standard");
        cEditor.SetTreeModel(nullptr);
    }
}

TEST_F(GenerationEditorLayout, AutomaticOrientationPutsTheLongSideAlongTheView)
{
    CLayoutClockApp app;
    struct SCase
    {
        const char* m_szName;
        int m_nWidth, m_nHeight;
        int m_nChain;    // generators in a chain below the root
        int m_nChildren; // generators directly below the root
        bool m_bLandscape;
    };
    const SCase aCases[] = {
        {"800 x 400 view, tall layout", 800, 400, 4, 0, true},
        {"400 x 800 view, tall layout", 400, 800, 4, 0, false},
        {"square view, square layout", 400, 400, 0, 0, false},
        {"400 x 800 view, wide layout", 400, 800, 0, 3, true},
        {"800 x 400 view, wide layout", 800, 400, 0, 3, false},
    };
    for (const SCase& c : aCases)
    {
        SEditorTree tree;
        CGenerator* pLast = tree.pRootGenerator;
        for (int i = 0; i < c.m_nChain; ++i)
            pLast = tree.AddSticks(pLast);
        for (int i = 0; i < c.m_nChildren; ++i)
            tree.AddSticks(tree.pRootGenerator);
        CGenerationEditor::s_bLandscape = !c.m_bLandscape;
        CGenerationEditor cEditor;
        cEditor.SetSize(c.m_nWidth, c.m_nHeight);
        cEditor.SetTreeModel(&tree.model);
        cEditor.UpdateAutoOrientation();
        EXPECT_EQ(CGenerationEditor::s_bLandscape, c.m_bLandscape) << c.m_szName;
        cEditor.SetTreeModel(nullptr);
    }

    // Landscape shows a layout point (x, y) at (y, -x), and mouse positions go back the same way.
    CGenerationEditor::s_bLandscape = true;
    EXPECT_EQ(CGenerationEditor::LayoutToView(EyeVec2(1.0f, 2.0f)), EyeVec2(2.0f, -1.0f));
    EXPECT_EQ(CGenerationEditor::ViewToLayout(EyeVec2(2.0f, -1.0f)), EyeVec2(1.0f, 2.0f));
    CGenerationEditor::s_bLandscape = false;
    EXPECT_EQ(CGenerationEditor::LayoutToView(EyeVec2(1.0f, 2.0f)), EyeVec2(1.0f, 2.0f));
}

TEST_F(GenerationEditorLayout, ArrangeFixesLevelsReordersAndAnimatesForAFifthOfASecond)
{
    CLayoutClockApp app;
    SEditorTree tree;
    CGenerator* a = tree.AddSticks(tree.pRootGenerator);
    CGenerator* b = tree.AddSticks(tree.pRootGenerator);
    CGenerator* bChild = tree.AddSticks(b);
    CGenerator* aChild = tree.AddSticks(a);
    // A generator two levels below its parent, and a list whose order does not follow the links.
    aChild->SetLevel(3);
    tree.model.m_vGenerators = {bChild, aChild, b, tree.pRootGenerator, a};

    CGenerationEditor cEditor;
    cEditor.SetTreeModel(&tree.model);
    const EyeVec2 vBefore = aChild->GetGraphPosition(1.0f);
    app.m_nUpdates = 0;
    cEditor.ArrangeGenerators();
    EXPECT_EQ(aChild->GetLevel(), 2);
    EXPECT_EQ(bChild->GetLevel(), 2);
    // Level 1 first, grouped by its parents' places; then the rest in the order the walk visited
    // (breadth first, children in link order).
    const std::vector<CGenerator*> vExpected = {a, b, tree.pRootGenerator, aChild, bChild};
    EXPECT_EQ(tree.model.m_vGenerators, vExpected);
    // The icons start where they stood.
    EXPECT_EQ(cEditor.GetAnimFraction(), 0.0f);
    EXPECT_EQ(aChild->GetGraphPosition(cEditor.GetAnimFraction()), vBefore);
    EXPECT_EQ(aChild->m_vecGraphPosition.y, 8.0f);

    app.m_fNow += 0.1f;
    const int nUpdatesBefore = app.m_nUpdates;
    EXPECT_TRUE(cEditor.Animate());
    EXPECT_NEAR(cEditor.GetAnimFraction(), 0.75f, 1e-3f); // 1 - (1 - 0.5)^2
    EXPECT_EQ(app.m_nUpdates, nUpdatesBefore);
    app.m_fNow += 0.15f;
    EXPECT_FALSE(cEditor.Animate());
    EXPECT_EQ(cEditor.GetAnimFraction(), 1.0f);
    EXPECT_EQ(app.m_nUpdates, nUpdatesBefore + 1);
    EXPECT_FALSE(cEditor.Animate());
    EXPECT_EQ(app.m_nUpdates, nUpdatesBefore + 1);
    EXPECT_EQ(aChild->GetGraphPosition(cEditor.GetAnimFraction()), aChild->m_vecGraphPosition);
    cEditor.SetTreeModel(nullptr);
}

TEST_F(GenerationEditorLayout, OrderValuesRunLevelByLevelLeftToRight)
{
    CLayoutClockApp app;
    SEditorTree tree;
    CGenerator* a = tree.AddSticks(tree.pRootGenerator);
    CGenerator* b = tree.AddSticks(tree.pRootGenerator);
    CGenerator* b1 = tree.AddSticks(b);
    CGenerator* a1 = tree.AddSticks(a);
    CGenerationEditor cEditor;
    cEditor.SetTreeModel(&tree.model);
    EXPECT_EQ(tree.pRootGenerator->m_nOrderValue, 0);
    EXPECT_EQ(a->m_nOrderValue, 1);
    EXPECT_EQ(b->m_nOrderValue, 2);
    // a1 stands left of b1 (under a), although it comes later in the list.
    EXPECT_LT(a1->m_vecGraphPosition.x, b1->m_vecGraphPosition.x);
    EXPECT_EQ(a1->m_nOrderValue, 3);
    EXPECT_EQ(b1->m_nOrderValue, 4);
    EXPECT_TRUE(a->m_bHasDescendants);
    EXPECT_FALSE(a1->m_bHasDescendants);

    // Sorting level 2 by parent puts a1 (parent a, earlier in the list) first.
    cEditor.SortLevelByParent(2);
    ASSERT_GE(tree.model.m_vGenerators.size(), 2u);
    EXPECT_EQ(tree.model.m_vGenerators[0], a1);
    EXPECT_EQ(tree.model.m_vGenerators[1], b1);
    cEditor.SetTreeModel(nullptr);
}

// A resize keeps the height the view shows and gives it the width of the new shape, so a taller
// dock shows the same levels, narrower, instead of zooming out.
TEST_F(GenerationEditorLayout, AResizeKeepsTheShownHeightAndTakesTheNewWidth)
{
    struct SCase
    {
        const char* m_szName;
        int m_nWidth, m_nHeight;
        SGridBox m_cExpected;
    };
    const SCase aCases[] = {
        {"taller", 400, 800, SGridBox(-2.5f, -5.0f, 2.5f, 5.0f)},
        {"wider", 800, 400, SGridBox(-10.0f, -5.0f, 10.0f, 5.0f)},
        {"same shape", 200, 200, SGridBox(-5.0f, -5.0f, 5.0f, 5.0f)},
    };
    for (const SCase& c : aCases)
    {
        CGenerationEditor cEditor;
        EyeGrid& rGrid = CGenerationEditorTestAccess::Grid(cEditor);
        cEditor.SetSize(400, 400);
        ASSERT_TRUE(rGrid.SetViewBox(SGridBox(-5.0f, -5.0f, 5.0f, 5.0f)));
        cEditor.SetSize(c.m_nWidth, c.m_nHeight);
        const SGridBox& b = rGrid.GetView();
        EXPECT_NEAR(b.fMinX, c.m_cExpected.fMinX, 1e-4f) << c.m_szName;
        EXPECT_NEAR(b.fMinY, c.m_cExpected.fMinY, 1e-4f) << c.m_szName;
        EXPECT_NEAR(b.fMaxX, c.m_cExpected.fMaxX, 1e-4f) << c.m_szName;
        EXPECT_NEAR(b.fMaxY, c.m_cExpected.fMaxY, 1e-4f) << c.m_szName;
    }
}
