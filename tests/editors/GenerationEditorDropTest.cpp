// Dragging generators in the generation editor and where they land: the row under the mouse, the drop
// slots, links made by dropping on a generator, drops that are refused with their warnings, and the
// undo step every change of the graph makes (restored exactly, list order included).
#include "EditorMouseTestSupport.h"

TEST(GenerationEditorDropLevel, RowUnderTheMouseTruncatesTowardZero)
{
    const struct
    {
        float m_fCoordinate;
        int32_t m_nLevel;
    } asCases[] = {{5.9f, 1}, {6.0f, 2},  {-5.9f, 0}, {-6.1f, -1}, {0.0f, 0},   {1.99f, 0},
                   {2.0f, 1}, {9.99f, 2}, {10.0f, 3}, {-2.0f, 0},  {-10.0f, -2}};
    for (const auto& c : asCases)
        EXPECT_EQ(CGenerationEditor::DropLevelAt(c.m_fCoordinate), c.m_nLevel) << c.m_fCoordinate;
}

class GenerationEditorDropTest : public CEditorMouseFixture
{
  protected:
    // The drop level the editor finds with the grid's mouse at a view point.
    int32_t DropLevelWithMouseAt(const EyeVec2& vView)
    {
        SGridBox cView = Grid().GetView();
        const float x = (vView.x - cView.fMinX) / cView.GetWidth() * 400.0f;
        const float y = (vView.y - cView.fMinY) / cView.GetHeight() * 400.0f;
        Grid().PixelToGrid(x, y);
        m_pEditor->UpdateDropLevel();
        return m_pEditor->m_nDropLevel;
    }

    // Closes the open undo step as the main window's idle pass does.
    std::string CloseStep()
    {
        m_pDocument->FlushPendingUndo();
        return m_pDocument->GetUndoName();
    }

    // Undo as the main window does it: the document restores, the editor follows.
    void Undo()
    {
        m_pDocument->Undo();
        m_pEditor->RestoreAfterUndo();
    }
};

TEST_F(GenerationEditorDropTest, DropLevelReadsViewYInPortraitAndViewXInLandscape)
{
    EXPECT_EQ(DropLevelWithMouseAt(EyeVec2(0.0f, 5.9f)), 1);
    EXPECT_EQ(DropLevelWithMouseAt(EyeVec2(0.0f, 6.0f)), 2);
    EXPECT_EQ(DropLevelWithMouseAt(EyeVec2(9.0f, -2.5f)), 0);
    CGenerationEditor::s_bLandscape = true;
    EXPECT_EQ(DropLevelWithMouseAt(EyeVec2(6.0f, -5.9f)), 2);
    EXPECT_EQ(DropLevelWithMouseAt(EyeVec2(-6.1f, 5.9f)), -1);
}

TEST_F(GenerationEditorDropTest, DragCarriesTheSubtreeAndOffersSlotsOnlyBelowTheParent)
{
    // A press on the Tree generator never drags it.
    Press(EyeVec2(0, 0));
    MoveTo(EyeVec2(2, 2));
    EXPECT_TRUE(m_pEditor->m_mapDragged.empty());
    EXPECT_EQ(Grid().GetDragMode(), 2);
    Release(EyeVec2(2, 2));

    // Trunk takes Twig along; on level 2 the row of Twig's level offers the slots around Cap.
    Press(EyeVec2(-4, 4));
    MoveTo(EyeVec2(-4, 4.1f));
    EXPECT_TRUE(m_pEditor->m_mapDragged.empty()) << "a move of 2 pixels is no drag";
    MoveTo(EyeVec2(-2, 8));
    ASSERT_EQ(m_pEditor->m_mapDragged.size(), 2u);
    EXPECT_TRUE(m_pEditor->IsDragged(m_pTrunk));
    EXPECT_TRUE(m_pEditor->IsDragged(m_pTwig));
    EXPECT_EQ(m_pEditor->m_nDropLevel, 2);
    ASSERT_EQ(m_pEditor->m_vDropSlots.size(), 2u);
    EXPECT_EQ(m_pEditor->m_vDropSlots[0].m_nSide, 2);
    EXPECT_EQ(m_pEditor->m_vDropSlots[0].m_nIndex, 0);
    EXPECT_FLOAT_EQ(m_pEditor->m_vDropSlots[0].m_cRect.fMaxX, 3.0f);
    EXPECT_EQ(m_pEditor->m_vDropSlots[1].m_nSide, 0);
    EXPECT_EQ(m_pEditor->m_vDropSlots[1].m_nIndex, 1);
    EXPECT_FLOAT_EQ(m_pEditor->m_vDropSlots[1].m_cRect.fMinX, 5.0f);
    // Over its own child the drag finds no generator to land on.
    MoveTo(EyeVec2(-4, 8));
    EXPECT_EQ(m_pEditor->m_pHoverGenerator, nullptr);
    MoveTo(EyeVec2(9, 0.5f));
    Release(EyeVec2(9, 0.5f));
    EXPECT_TRUE(m_pEditor->m_mapDragged.empty());
    EXPECT_EQ(m_pTrunk->GetLevel(), 1);
    PlaceAtHome();

    // Twig, whose parent is on level 1, finds no slot on level 1.
    Press(EyeVec2(-4, 8));
    MoveTo(EyeVec2(0, 4.5f));
    ASSERT_FALSE(m_pEditor->m_mapDragged.empty());
    EXPECT_EQ(m_pEditor->m_nDropLevel, 1);
    EXPECT_TRUE(m_pEditor->m_vDropSlots.empty());
    Release(EyeVec2(0, 4.5f));
}

TEST_F(GenerationEditorDropTest, RefusedDropsWarnAndChangeNothing)
{
    const struct
    {
        const char* m_szWhat;
        EyeVec2 m_vFrom;
        EyeVec2 m_vTo;
        const char* m_szWarning;
    } asCases[] = {
        {"onto a kind without children", EyeVec2(-4, 8), EyeVec2(4, 8),
         "<warning>'Cap' cannot have child generators; 'Twig' was not linked to it.\n"},
        {"onto the row of its parent", EyeVec2(-4, 8), EyeVec2(0, 4),
         "<warning>'Twig' cannot move down a level due to its link from 'Trunk'.\n"},
        {"onto the Tree generator's row", EyeVec2(4, 4), EyeVec2(7, 0.5f),
         "<warning>'Side' can not go below level 1.\n"},
        {"onto its own parent", EyeVec2(-4, 8), EyeVec2(-4, 4), ""},
        {"onto the Tree generator, its parent", EyeVec2(4, 4), EyeVec2(0, 0), ""},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        const auto vParents = Parents();
        const auto vLevels = Levels();
        m_pApp->TakeOutput();
        Drag(c.m_vFrom, c.m_vTo);
        EXPECT_EQ(m_pApp->TakeOutput(), c.m_szWarning);
        EXPECT_EQ(Parents(), vParents);
        EXPECT_EQ(Levels(), vLevels);
        EXPECT_EQ(CloseStep(), "") << "a refused drop is no undo step";
        EXPECT_TRUE(m_pEditor->m_mapDragged.empty());
        EXPECT_FALSE(m_pEditor->m_bGeneratorPressed);
        // The dragged icon glides back to where it was.
        EXPECT_LT(std::hypot(m_pTwig->m_vecGraphPosition.x + 4.0f, m_pTwig->m_vecGraphPosition.y - 8.0f),
                  1e-4f);
        EXPECT_LT(std::hypot(m_pSide->m_vecGraphPosition.x - 4.0f, m_pSide->m_vecGraphPosition.y - 4.0f),
                  1e-4f);
        PlaceAtHome();
    }
}

TEST_F(GenerationEditorDropTest, DroppingOnAGeneratorLinksItThereAsOneUndoStep)
{
    Drag(EyeVec2(-4, 8), EyeVec2(4, 4));
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pSide);
    std::vector<CLink*> vInto;
    Model().GetLinksInto(m_pTwig, vInto);
    EXPECT_EQ(vInto.size(), 1u) << "the link from Trunk is gone";
    EXPECT_EQ(m_pTwig->GetLevel(), 2);
    EXPECT_TRUE(m_pTwig->m_bEverBeenLinked);
    EXPECT_TRUE(m_pSide->m_bHasDescendants);
    EXPECT_FALSE(m_pTrunk->m_bHasDescendants);
    EXPECT_EQ(CloseStep(), "link creation");

    Undo();
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pTrunk);
    vInto.clear();
    Model().GetLinksInto(m_pTwig, vInto);
    EXPECT_EQ(vInto.size(), 1u);
    EXPECT_EQ(Model().m_vLinks.size(), 4u);
    EXPECT_TRUE(m_pTrunk->m_bHasDescendants);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 1, 1, 2, 2}));

    // Redo links it to Side again; then Trunk, now without children, goes one level below Twig.
    m_pDocument->Redo();
    m_pEditor->RestoreAfterUndo();
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pSide);
    EXPECT_EQ(m_pTwig->GetLevel(), 2);
    PlaceAtHome();
    Drag(EyeVec2(-4, 4), EyeVec2(-4, 8));
    EXPECT_EQ(Model().GetParent(m_pTrunk), m_pTwig);
    EXPECT_EQ(m_pTrunk->GetLevel(), 3);
}

TEST_F(GenerationEditorDropTest, DroppingLinksBelowTheTreeGeneratorAndKeepsTheSubtreeShape)
{
    Drag(EyeVec2(-4, 8), EyeVec2(0, 0));
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pTree);
    EXPECT_EQ(m_pTwig->GetLevel(), 1);
    EXPECT_EQ(CloseStep(), "link creation");
    PlaceAtHome();
    // Side with Cap onto Twig: Side lands on level 2 and Cap one below it.
    m_pTwig->SetGraphPosition(EyeVec2(-8, 4), true);
    Drag(EyeVec2(4, 4), EyeVec2(-8, 4));
    EXPECT_EQ(Model().GetParent(m_pSide), m_pTwig);
    EXPECT_EQ(m_pSide->GetLevel(), 2);
    EXPECT_EQ(m_pCap->GetLevel(), 3);
    EXPECT_EQ(Model().GetParent(m_pCap), m_pSide);
}

TEST_F(GenerationEditorDropTest, RowDropsChangeLevelAndPlaceAsOneUndoStep)
{
    // Side to the first slot of level 1: it comes before Trunk in the list.
    Drag(EyeVec2(4, 4), EyeVec2(-7, 4));
    auto IndexOf = [&](CGenerator* p)
    {
        return std::find(Model().m_vGenerators.begin(), Model().m_vGenerators.end(), p) -
               Model().m_vGenerators.begin();
    };
    EXPECT_LT(IndexOf(m_pSide), IndexOf(m_pTrunk));
    EXPECT_EQ(m_pSide->GetLevel(), 1);
    EXPECT_EQ(CloseStep(), "generator move");
    Undo();
    EXPECT_LT(IndexOf(m_pTrunk), IndexOf(m_pSide)) << "undo restores the order of the level";
    EXPECT_EQ(Levels(), (std::vector<int32_t>{0, 1, 1, 2, 2}));

    // Trunk with Twig one row down, after Cap: Trunk on level 2, Twig on level 3, links as before.
    PlaceAtHome();
    Drag(EyeVec2(-4, 4), EyeVec2(7, 8));
    EXPECT_EQ(m_pTrunk->GetLevel(), 2);
    EXPECT_EQ(m_pTwig->GetLevel(), 3);
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pTrunk);
    EXPECT_EQ(Model().GetParent(m_pTrunk), m_pTree);
    EXPECT_EQ(CloseStep(), "generator move");
    Undo();
    EXPECT_EQ(m_pTrunk->GetLevel(), 1);
    EXPECT_EQ(m_pTwig->GetLevel(), 2);

    // Into a row no other generator has: appended to the end of the list.
    PlaceAtHome();
    Drag(EyeVec2(4, 8), EyeVec2(4, 12));
    EXPECT_EQ(m_pCap->GetLevel(), 3);
    EXPECT_EQ(Model().m_vGenerators.back(), m_pCap);

    // Back to the same place: nothing changes and no step is made.
    CloseStep();
    m_pDocument->ClearUndoStacks(true, true);
    PlaceAtHome();
    const auto vOrder = Model().m_vGenerators;
    m_pCap->SetGraphPosition(EyeVec2(4, 12), true);
    Drag(EyeVec2(4, 12), EyeVec2(4, 12.5f));
    EXPECT_EQ(Model().m_vGenerators, vOrder);
    EXPECT_EQ(CloseStep(), "");
}

// The order of a row is the icons' order only: a drop along the row recomputes nothing, a drop to
// another row recomputes the moved generators (some kinds shape their nodes by the level).
TEST_F(GenerationEditorDropTest, RowDropsRecomputeOnlyWhatTheyChange)
{
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_FALSE(Model().NeedsCompute());
    Drag(EyeVec2(4, 4), EyeVec2(-7, 4));
    ASSERT_EQ(m_pSide->GetLevel(), 1);
    EXPECT_FALSE(Model().NeedsCompute()) << "a new place in the row";

    CloseStep();
    PlaceAtHome();
    Drag(EyeVec2(-4, 4), EyeVec2(7, 8));
    ASSERT_EQ(m_pTrunk->GetLevel(), 2);
    EXPECT_TRUE(Model().NeedsCompute()) << "a new level";
}

// Linking the selection to the hovered generator: of the selected generators on higher levels the last
// in the model's list becomes the parent; a selected hovered generator links to nothing; undo gives the
// former link back.
TEST_F(GenerationEditorDropTest, LinkingTheSelectionToTheHoveredGeneratorTakesTheLastSelected)
{
    auto ParentOf = [&](CGenerator* pChild)
    {
        std::vector<CGenerator*> vParents;
        Model().GetParents(pChild, vParents);
        return vParents.size() == 1 ? vParents.front() : nullptr;
    };
    const struct
    {
        const char* m_szWhat;
        std::vector<CGenerator*> m_vSelected;
        CGenerator* m_pParent;
    } asCases[] = {
        {"three of higher levels", {m_pTree, m_pTrunk, m_pSide}, m_pSide},
        {"one of a higher level and one beside it", {m_pSide, m_pCap}, m_pSide},
        {"the hovered one among them", {m_pSide, m_pTwig}, m_pTrunk},
        {"the list's order, not the order of selecting", {m_pSide, m_pTree}, m_pSide},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        ASSERT_EQ(ParentOf(m_pTwig), m_pTrunk);
        Model().SetAllSelected(false, true);
        for (CGenerator* pGenerator : c.m_vSelected)
            pGenerator->SetSelected(true);
        CloseStep();
        m_pEditor->m_pHoverGenerator = m_pTwig;
        m_pEditor->LinkSelectedToHover();
        EXPECT_EQ(ParentOf(m_pTwig), c.m_pParent);
        EXPECT_EQ(m_pTwig->GetLevel(), 2);
        if (c.m_pParent != m_pTrunk)
        {
            EXPECT_EQ(CloseStep(), "link creation");
            Undo();
        }
        m_pEditor->m_pHoverGenerator = nullptr;
    }
}
