#pragma once
// Support for the generation editor's mouse tests: an application object that answers the held keys
// and buttons as a test sets them and passes undo records and deselection to one document, a small
// real graph (Tree, two branches on level 1, a branch and a cap on level 2) laid out at known places in
// a view of known size, and presses, moves and releases at layout points.

#include "editors/GenerationEditor.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"
#include "support/SampleReadApp.h"
#include "support/StandInApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The editor's view grid, which the program keeps to the editor.
class CGenerationEditorTestAccess
{
  public:
    static EyeGrid& Grid(CGenerationEditor& rEditor) { return rEditor.m_cGrid; }
    // The force markers of the last frame drawn.
    static const std::vector<SForceMarker>& Markers(CGenerationEditor& rEditor)
    {
        return rEditor.m_vForceMarkers;
    }
    // One of the editor's images, and its plain white texture (0 when none is made).
    static EyeTexture& Image(CGenerationEditor& rEditor, int nIndex) { return rEditor.m_acTextures[nIndex]; }
    static unsigned int WhiteTexture(const CGenerationEditor& rEditor) { return rEditor.m_uiWhiteTexture; }
};

class CEditorTestApp : public CStandInApp
{
  public:
    bool IsControlDown() override { return m_bControl; }
    bool IsShiftDown() override { return m_bShift; }
    bool IsAltDown() override { return m_bAlt; }
    bool IsNavigating(int nKind) override { return nKind >= 0 && nKind < 3 && m_abButtons[nKind]; }
    bool IsPanGesture(bool) override { return !m_abButtons[0] && m_abButtons[1] && !m_abButtons[2]; }
    bool IsZoomGesture(bool) override { return false; }
    bool IsKeyDown(char cKey) override { return cKey == ' ' && m_bSpace; }
    float GetElapsedSeconds() override { return PreviousApp()->GetElapsedSeconds(); }
    std::string GetApplicationFolder() override { return PreviousApp()->GetApplicationFolder(); }
    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override
    {
        if (m_pDocument != nullptr)
            m_pDocument->AddUndo(dynamic_cast<EyePropertyContainer*>(pObject), strActionName, bCreated);
    }
    // The active tree window's objects: here the document's model.
    void SetAllSelected(bool bSelected) override
    {
        if (m_pDocument != nullptr)
            m_pDocument->m_cTreeModel.SetAllSelected(bSelected, !bSelected);
    }
    // Messages are kept for the test instead of printed.
    void Print(const std::string& strText) override { m_strOutput += strText; }
    // The messages printed since the last call.
    std::string TakeOutput() { return std::exchange(m_strOutput, std::string()); }
    void EnterGeneratorEditMode() override { ++m_nGeneratorEditModes; }
    void SelectionChanged(bool) override { ++m_nSelectionChanges; }

    bool m_bControl = false;
    bool m_bShift = false;
    bool m_bAlt = false;
    bool m_bSpace = false;
    bool m_abButtons[3] = {false, false, false};
    CTreeDocument* m_pDocument = nullptr;
    int m_nGeneratorEditModes = 0;
    int m_nSelectionChanges = 0;
    std::string m_strOutput;
};

// The graph, the editor on it and the mouse. Layout points (portrait): Tree (0, 0); Trunk (-4, 4)
// and Side (4, 4) under it; Twig (-4, 8) under Trunk, Cap (4, 8) under Side. The view shows x -10 to
// 10 and y -4 to 16 on 400 x 400 pixels: 20 pixels per unit.
class CEditorMouseFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CGenerationEditor::ResetSettings();
        m_pApp = std::make_unique<CEditorTestApp>();
        m_pDocument = std::make_unique<CTreeDocument>();
        m_pApp->m_pDocument = m_pDocument.get();
        CTreeModel& rModel = Model();
        m_pTree = rModel.FindTreeGenerator();
        ASSERT_NE(m_pTree, nullptr);
        m_pTrunk = Add("Branch", m_pTree, "Trunk");
        m_pSide = Add("Branch", m_pTree, "Side");
        m_pTwig = Add("Branch", m_pTrunk, "Twig");
        m_pCap = Add("Cap", m_pSide, "Cap");
        ASSERT_TRUE(m_pTrunk && m_pSide && m_pTwig && m_pCap);
        // New generators start with their level from the link; the list is the layout order.
        rModel.m_vGenerators = {m_pTree, m_pTrunk, m_pSide, m_pTwig, m_pCap};

        m_pEditor = std::make_unique<CGenerationEditor>();
        m_pEditor->SetSize(400, 400);
        m_pEditor->SetTreeModel(&rModel);
        m_pEditor->UpdateHasDescendants();
        PlaceAtHome();
        m_pDocument->ClearUndoStacks(true, true);
    }

    void TearDown() override
    {
        m_pEditor.reset();
        m_pApp->m_pDocument = nullptr;
        m_pDocument.reset();
        m_pApp.reset();
        CGenerationEditor::ResetSettings();
    }

    CGenerator* Add(const char* szKind, CGenerator* pParent, const char* szName)
    {
        return TestSupport::AddGeneratorOfKind(Model(), szKind, pParent, szName);
    }

    // Every icon at its place of the picture above, shown there at once, and the known view.
    void PlaceAtHome()
    {
        const std::pair<CGenerator*, EyeVec2> aPlaces[] = {{m_pTree, EyeVec2(0, 0)},
                                                           {m_pTrunk, EyeVec2(-4, 4)},
                                                           {m_pSide, EyeVec2(4, 4)},
                                                           {m_pTwig, EyeVec2(-4, 8)},
                                                           {m_pCap, EyeVec2(4, 8)}};
        for (const auto& [pGenerator, vPlace] : aPlaces)
            if (pGenerator != nullptr)
                pGenerator->SetGraphPosition(vPlace, true);
        Grid().SetMapSize(m_nWidth, m_nHeight);
        Grid().SetView(SGridBox(-10.0f, -4.0f, 10.0f, 16.0f));
    }

    // Levels run left to right: the same layout shows at view (y, -x), in a view from (-4, -10) to
    // (16, 10).
    void UseLandscape()
    {
        CGenerationEditor::s_bAutoOrient = false;
        CGenerationEditor::s_bLandscape = true;
        PlaceAtHome();
        Grid().SetView(SGridBox(-4.0f, -10.0f, 16.0f, 10.0f));
    }

    CTreeModel& Model() { return m_pDocument->m_cTreeModel; }
    EyeGrid& Grid() { return CGenerationEditorTestAccess::Grid(*m_pEditor); }

    // The window pixel (origin bottom left) of a layout point in portrait, in the editor's view.
    EyeVec2 Pixel(const EyeVec2& vLayout)
    {
        const SGridBox& r = Grid().GetView();
        const EyeVec2 v = CGenerationEditor::LayoutToView(vLayout);
        return EyeVec2((v.x - r.fMinX) / r.GetWidth() * float(m_nWidth),
                       (v.y - r.fMinY) / r.GetHeight() * float(m_nHeight));
    }

    EyeMouseState State(const EyeVec2& vLayout, int nButton)
    {
        EyeMouseState cState;
        cState.SetPosition(Pixel(vLayout));
        for (int i = 0; i < 3; ++i)
            cState.SetButton(i, m_pApp->m_abButtons[i]);
        cState.SetMode(nButton);
        return cState;
    }

    // A move from the last mouse position, in the pixel step the view gives.
    bool MoveTo(const EyeVec2& vLayout)
    {
        EyeMouseState cState = State(vLayout, 4);
        const EyeVec2 vDelta = cState.GetPosition() - m_vLastPixel;
        m_vLastPixel = cState.GetPosition();
        return m_pEditor->OnMouseMove(&cState, vDelta, nullptr);
    }

    void Press(const EyeVec2& vLayout, int nButton = 0)
    {
        MoveTo(vLayout);
        m_pApp->m_abButtons[nButton] = true;
        EyeMouseState cState = State(vLayout, nButton);
        m_pEditor->OnMouseDown(&cState);
    }

    void Release(const EyeVec2& vLayout, int nButton = 0)
    {
        m_pApp->m_abButtons[nButton] = false;
        EyeMouseState cState = State(vLayout, nButton);
        m_pEditor->OnMouseUp(&cState);
    }

    // A left drag from one layout point to another in small steps, released there.
    void Drag(const EyeVec2& vFrom, const EyeVec2& vTo)
    {
        Press(vFrom);
        for (int i = 1; i <= 8; ++i)
            MoveTo(vFrom + (vTo - vFrom) * (float(i) / 8.0f));
        Release(vTo);
    }

    void Click(const EyeVec2& vLayout)
    {
        Press(vLayout);
        Release(vLayout);
    }

    // The parent generator of each generator, in list order, and each level.
    std::vector<std::pair<CGenerator*, CGenerator*>> Parents()
    {
        std::vector<std::pair<CGenerator*, CGenerator*>> v;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            v.emplace_back(pGenerator, Model().GetParent(pGenerator));
        return v;
    }
    std::vector<int32_t> Levels()
    {
        std::vector<int32_t> v;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            v.push_back(pGenerator->GetLevel());
        return v;
    }
    std::vector<std::string> SelectedNames()
    {
        std::vector<std::string> v;
        for (CGenerator* pGenerator : Model().m_vGenerators)
            if (pGenerator->IsSelected())
                v.push_back(pGenerator->GetName());
        for (CLink* pLink : Model().m_vLinks)
            if (pLink->IsSelected())
                v.push_back("link " + pLink->GetName());
        return v;
    }

    std::unique_ptr<CEditorTestApp> m_pApp;
    std::unique_ptr<CTreeDocument> m_pDocument;
    std::unique_ptr<CGenerationEditor> m_pEditor;
    CGenerator* m_pTree = nullptr;
    CGenerator* m_pTrunk = nullptr;
    CGenerator* m_pSide = nullptr;
    CGenerator* m_pTwig = nullptr;
    CGenerator* m_pCap = nullptr;
    EyeVec2 m_vLastPixel;
    int m_nWidth = 400;
    int m_nHeight = 400;
};
