// Picking in the generation editor: clicks with and without Ctrl and Shift, links picked by their
// segment or midpoint, rubber bands that replace or add to the selection, hover of overlapping icons,
// and the view's own gestures (wheel zoom, middle-button pan, double click to fit or collapse).
#include "EditorMouseTestSupport.h"

class GenerationEditorSelectionTest : public CEditorMouseFixture
{
  protected:
    std::string LinkInto(CGenerator* pChild)
    {
        std::vector<CLink*> vLinks;
        Model().GetLinksInto(pChild, vLinks);
        return vLinks.empty() ? std::string() : "link " + vLinks.front()->GetName();
    }

    void SetKeys(bool bControl, bool bShift, bool bRight)
    {
        m_pApp->m_bControl = bControl;
        m_pApp->m_bShift = bShift;
        m_pApp->m_abButtons[2] = bRight;
    }
};

TEST_F(GenerationEditorSelectionTest, ClicksSelectToggleAndPickLinks)
{
    const struct
    {
        const char* m_szWhat;
        EyeVec2 m_vAt;
        bool m_bControl, m_bShift, m_bRight;
        std::vector<std::string> m_vSelected; // "<Tree->Trunk>" stands for that link
    } asCases[] = {
        {"a generator", EyeVec2(-4, 4), false, false, false, {"Trunk"}},
        {"another one replaces it", EyeVec2(4.5f, 4.5f), false, false, false, {"Side"}},
        {"Ctrl adds", EyeVec2(-4, 4), true, false, false, {"Trunk", "Side"}},
        {"Shift on a selected one takes it out", EyeVec2(4, 4), false, true, false, {"Trunk"}},
        {"Ctrl with the right button held keeps it", EyeVec2(-4, 4), true, false, true, {"Trunk"}},
        {"the Tree generator, without moving", EyeVec2(0, 0), false, false, false, {"Tree"}},
        {"a link's midpoint", EyeVec2(-2.1f, 2.0f), false, false, false, {"<Trunk>"}},
        {"near a link's segment", EyeVec2(2.5f, 2.7f), false, false, false, {"<Side>"}},
        {"empty space clears", EyeVec2(8, -3), false, false, false, {}},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SetKeys(c.m_bControl, c.m_bShift, c.m_bRight);
        const int nModes = m_pApp->m_nGeneratorEditModes;
        Click(c.m_vAt);
        SetKeys(false, false, false);
        std::vector<std::string> vExpected;
        for (const std::string& str : c.m_vSelected)
            vExpected.push_back(str == "<Trunk>"  ? LinkInto(m_pTrunk)
                                : str == "<Side>" ? LinkInto(m_pSide)
                                                  : str);
        EXPECT_EQ(SelectedNames(), vExpected);
        const bool bGenerator = !vExpected.empty() && vExpected.front().rfind("link ", 0) != 0;
        EXPECT_EQ(m_pApp->m_nGeneratorEditModes, nModes + (bGenerator ? 1 : 0))
            << "a generator taken switches the tree window to generator editing";
    }
}

TEST_F(GenerationEditorSelectionTest, RubberBandsSelectGeneratorsElseLinks)
{
    const struct
    {
        const char* m_szWhat;
        EyeVec2 m_vFrom, m_vTo;
        bool m_bControl;
        std::vector<std::string> m_vSelected;
    } asCases[] = {
        {"two centres inside replace the selection",
         EyeVec2(-6, 2.5f),
         EyeVec2(6, 5.5f),
         false,
         {"Trunk", "Side"}},
        {"with Ctrl they add to it", EyeVec2(-6, 2.5f), EyeVec2(6, 5.5f), true, {"Trunk", "Side", "Cap"}},
        {"the band grows by 0.7", EyeVec2(-3.4f, 7.4f), EyeVec2(-2, 10), false, {"Twig"}},
        {"drawn right to left and upward", EyeVec2(6, 5.5f), EyeVec2(2.5f, 2.5f), false, {"Side"}},
        {"no centre but a link's midpoint", EyeVec2(1.2f, 1.2f), EyeVec2(2.8f, 2.8f), false, {"<Side>"}},
        {"less than 4 pixels is a click", EyeVec2(8, -3), EyeVec2(8.1f, -2.9f), false, {}},
    };
    for (const auto& c : asCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        Model().SetAllSelected(false, true);
        m_pCap->SetSelected(true);
        m_pApp->m_bControl = c.m_bControl;
        Drag(c.m_vFrom, c.m_vTo);
        m_pApp->m_bControl = false;
        std::vector<std::string> vExpected;
        for (const std::string& str : c.m_vSelected)
            vExpected.push_back(str == "<Side>" ? LinkInto(m_pSide) : str);
        EXPECT_EQ(SelectedNames(), vExpected);
        EXPECT_EQ(Grid().GetDragMode(), 0);
    }
}

TEST_F(GenerationEditorSelectionTest, OverlappingIconsHoverTheLaterAndClickTheFirst)
{
    m_pSide->SetGraphPosition(EyeVec2(-3.6f, 4), true);
    MoveTo(EyeVec2(-3.8f, 4));
    EXPECT_EQ(m_pEditor->m_pHoverGenerator, m_pSide) << "the later one in list order";
    Click(EyeVec2(-3.8f, 4));
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Trunk"}) << "the first one within 1 unit";
    // A press on both drags the later one.
    Press(EyeVec2(-3.8f, 4));
    MoveTo(EyeVec2(0, 12));
    EXPECT_TRUE(m_pEditor->IsDragged(m_pSide));
    EXPECT_FALSE(m_pEditor->IsDragged(m_pTrunk));
    MoveTo(EyeVec2(9, 0.5f));
    Release(EyeVec2(9, 0.5f));
}

TEST_F(GenerationEditorSelectionTest, WheelPanAndDoubleClickMoveTheView)
{
    EyeGrid& rGrid = Grid();
    const SGridBox cHome = rGrid.GetView();
    EyeMouseState cState = State(EyeVec2(0, 6), 1);
    for (int nDelta : {-3, 0, 3})
    {
        m_pEditor->OnMouseWheel(&cState, nDelta);
        EXPECT_EQ(rGrid.GetView(), cHome) << nDelta << " is less than a step";
    }
    m_pEditor->OnMouseWheel(&cState, 120);
    // A wheel step of 120 widens the view by 30 pixels' worth about its centre; back narrows it.
    const SGridBox cZoomed = rGrid.GetView();
    EXPECT_NEAR(cZoomed.GetWidth(), cHome.GetWidth() * (1.0f + 60.0f / 400.0f), 1e-3f);
    EXPECT_NEAR(cZoomed.fMinX + cZoomed.fMaxX, cHome.fMinX + cHome.fMaxX, 1e-3f);
    m_pEditor->OnMouseWheel(&cState, -120);
    EXPECT_LT(rGrid.GetView().GetWidth(), cZoomed.GetWidth());

    // The middle button pans: the content follows the mouse.
    rGrid.SetView(cHome);
    Press(EyeVec2(0, 6), 1);
    MoveTo(EyeVec2(1, 6));
    Release(EyeVec2(1, 6), 1);
    EXPECT_NEAR(rGrid.GetView().fMinX, cHome.fMinX - 1.0f, 1e-3f);
    EXPECT_NEAR(rGrid.GetView().fMinY, cHome.fMinY, 1e-3f);

    // A double click on empty space fits the layout, on Trunk it folds Twig into it, on Cap (no
    // children) it changes nothing.
    PlaceAtHome();
    MoveTo(EyeVec2(8, -3));
    cState = State(EyeVec2(8, -3), 0);
    m_pEditor->OnMouseDoubleClick(&cState);
    EXPECT_NE(rGrid.GetView(), cHome);
    PlaceAtHome();
    MoveTo(EyeVec2(-4, 4));
    cState = State(EyeVec2(-4, 4), 0);
    m_pEditor->OnMouseDoubleClick(&cState);
    EXPECT_TRUE(m_pTrunk->m_bCollapsed);
    EXPECT_TRUE(m_pTwig->m_bHiddenByCollapse);
    EXPECT_LT(m_pEditor->GetAnimFraction(), 1.0f) << "the icons glide";
    m_pEditor->OnMouseDoubleClick(&cState);
    EXPECT_FALSE(m_pTrunk->m_bCollapsed);
    EXPECT_FALSE(m_pTwig->m_bHiddenByCollapse);
    PlaceAtHome();
    MoveTo(EyeVec2(4, 8));
    cState = State(EyeVec2(4, 8), 0);
    m_pEditor->OnMouseDoubleClick(&cState);
    EXPECT_FALSE(m_pCap->m_bCollapsed);
}

TEST_F(GenerationEditorSelectionTest, AGeneratorDeletedElsewhereIsNoLongerHoveredOrDragged)
{
    // Hovered, then deleted by another view: a double click without a move fits the view as over
    // empty space, and a right press selects nothing.
    MoveTo(EyeVec2(4, 8));
    ASSERT_EQ(m_pEditor->m_pHoverGenerator, m_pCap);
    ASSERT_TRUE(Model().DeleteObjects({m_pCap}, false));
    m_pCap = nullptr;
    const SGridBox cHome = Grid().GetView();
    EyeMouseState cState = State(EyeVec2(4, 8), 0);
    m_pEditor->OnMouseDoubleClick(&cState);
    EXPECT_NE(Grid().GetView(), cHome);
    EXPECT_EQ(m_pEditor->m_pHoverGenerator, nullptr);
    PlaceAtHome();

    // Deleted in the middle of its drag: the drag ends there and its release lands nothing.
    Press(EyeVec2(-4, 4));
    MoveTo(EyeVec2(0, 12));
    ASSERT_TRUE(m_pEditor->IsDragged(m_pTwig));
    ASSERT_TRUE(Model().DeleteObjects({m_pTwig}, false));
    m_pTwig = nullptr;
    MoveTo(EyeVec2(1, 12));
    EXPECT_TRUE(m_pEditor->m_mapDragged.empty());
    Release(EyeVec2(1, 12));
    EXPECT_EQ(m_pTrunk->GetLevel(), 1);
    EXPECT_EQ(Model().GetParent(m_pTrunk), m_pTree);
}

TEST_F(GenerationEditorSelectionTest, LandscapeTurnsTheMouseIntoLayoutSpace)
{
    UseLandscape();
    Click(EyeVec2(-4, 4));
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Trunk"});
    // The band's corners turn with the view: Trunk and Side stand inside it.
    Drag(EyeVec2(-6, 2.5f), EyeVec2(6, 5.5f));
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Trunk", "Side"}));
    // The row under the mouse is the view's x; a drop on Side links Twig there.
    MoveTo(EyeVec2(0, 5.9f));
    EXPECT_EQ(m_pEditor->m_nDropLevel, 1);
    Drag(EyeVec2(-4, 8), EyeVec2(4, 4));
    EXPECT_EQ(Model().GetParent(m_pTwig), m_pSide);
}
