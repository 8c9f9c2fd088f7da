// The UV area editor reached from the material pane's "UV Areas" tab of the real window: new areas
// and their names, the form's clamp and ranges, one report per burst of edits with one undo step per
// opening, the popup's click-away flush, and the view's corner drags in the three edit modes.
#include "MaterialPaneFixture.h"
#include "editors/UVMeshDialog.h"
#include "editors/UVMeshWidget.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace
{
class UVAreaEditorUserTest : public CMaterialPaneFixture
{
  protected:
    void SetUp() override
    {
        CMaterialPaneFixture::SetUp();
        if (HasFatalFailure())
            return;
        Open(m_strModel);
        auto* pTabs = m_pPane->findChild<QTabWidget*>("m_pSettingsTabs");
        ASSERT_NE(pTabs, nullptr);
        pTabs->setCurrentIndex(pTabs->indexOf(m_pPane->findChild<QWidget*>("UVAreas")));
        ASSERT_EQ(pTabs->tabText(pTabs->currentIndex()), "UV Areas");
        QTest::qWait(20);
    }

    QPushButton* AddButton() { return m_pPane->findChild<QPushButton*>("m_pAddUVButton"); }
    QWidget* Row(int r)
    {
        auto* pRows = m_pPane->findChild<QWidget*>("m_pUVScrollContents");
        QLayoutItem* pItem = pRows != nullptr ? pRows->layout()->itemAt(r) : nullptr;
        return pItem != nullptr ? pItem->widget() : nullptr;
    }
    int Rows() { return m_pPane->findChild<QWidget*>("m_pUVScrollContents")->layout()->count(); }
    QPushButton* EditButton(int r) { return Row(r)->findChild<QPushButton*>("m_pEditUVButton"); }
    QToolButton* DeleteButton(int r) { return Row(r)->findChild<QToolButton*>("m_pDeleteMesh"); }

    CUVMeshDialog* Dialog() { return m_pWindow->findChild<CUVMeshDialog*>("UVEditor"); }
    Ui_UVMeshDialog& Form() { return *Dialog()->GetForm(); }
    CUVMeshWidget* View() { return Form().m_pwPreview; }

    // Gives the current material these areas (name, eight coordinates) and shows them in the pane.
    void SetAreas(const std::vector<std::pair<std::string, std::vector<float>>>& vAreas)
    {
        Material().m_vUVAreas.clear();
        for (const auto& [strName, vCorners] : vAreas)
        {
            CAssets::SUVArea s;
            s.m_strName = strName;
            std::copy(vCorners.begin(), vCorners.end(), s.m_afCorners);
            Material().m_vUVAreas.push_back(s);
        }
        m_pPane->RefreshControls();
    }
    // Opens the row's area as the user does, and lets the view paint once.
    void OpenArea(int r)
    {
        QTest::mouseClick(EditButton(r), Qt::LeftButton);
        ASSERT_NE(Dialog(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog()));
        Paint();
    }
    void Paint() { m_cLastFrame = View()->grabFramebuffer(); }
    std::vector<float> Corners(const CAssets::SUVArea& r) { return {r.m_afCorners, r.m_afCorners + 8}; }
    std::vector<float> Fields()
    {
        std::vector<float> v;
        for (int k = 0; k < 4; ++k)
            for (bool bY : {false, true})
                v.push_back(float(Form().Corner(k, bY)->value()));
        return v;
    }
    void ExpectRanges(float fMin, float fMax)
    {
        for (int k = 0; k < 4; ++k)
            for (bool bY : {false, true})
            {
                float a = 0, b = 0;
                Form().Corner(k, bY)->GetRange(a, b);
                EXPECT_EQ(a, fMin) << k << bY;
                EXPECT_EQ(b, fMax) << k << bY;
            }
    }

    // Mouse input on the view at texture coordinates (u, v), through the last paint's mapping.
    QPoint At(float u, float v)
    {
        const EyeVec3 w = View()->TextureToWindow(EyeVec3(u, v, 0));
        return QPoint(int(std::lround(w.x)), View()->height() - int(std::lround(w.y)));
    }
    void Mouse(QEvent::Type eType, QPoint pt, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
    {
        QMouseEvent e(eType, pt, View()->mapToGlobal(pt), eButton, eButtons, Qt::NoModifier);
        QApplication::sendEvent(View(), &e);
    }
    // A left-button drag from one texture point to another in a few steps.
    void Drag(float u0, float v0, float u1, float v1)
    {
        Mouse(QEvent::MouseMove, At(u0, v0), Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, At(u0, v0), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            Mouse(QEvent::MouseMove, At(u0 + (u1 - u0) * float(i) / 4.0f, v0 + (v1 - v0) * float(i) / 4.0f),
                  Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, At(u1, v1), Qt::LeftButton, Qt::NoButton);
    }
    // The corners of the view in window pixels.
    std::vector<EyeVec3> WindowCorners()
    {
        std::vector<EyeVec3> v;
        for (const EyeVec3& c : View()->m_avCorners)
            v.push_back(View()->TextureToWindow(c));
        return v;
    }

    QImage m_cLastFrame;
};

void ExpectCorners(const std::vector<float>& vActual, const std::vector<float>& vExpected, float fTolerance)
{
    ASSERT_EQ(vActual.size(), vExpected.size());
    for (size_t i = 0; i < vActual.size(); ++i)
        EXPECT_NEAR(vActual[i], vExpected[i], fTolerance) << "coordinate " << i;
}

const std::vector<float> c_vWhole = {0, 0, 1, 0, 1, 1, 0, 1};
} // namespace

TEST_F(UVAreaEditorUserTest, AddNamesTheAreaAndOpensItWholeInTheEditor)
{
    struct SCase
    {
        std::vector<std::string> vExisting;
        const char* szExpected;
    };
    const SCase aCases[] = {
        {{}, "Area"}, {{"Area", "Area_2"}, "Area_3"}, {{"Area_3"}, "Area"}, {{"area"}, "Area"}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szExpected);
        std::vector<std::pair<std::string, std::vector<float>>> vAreas;
        for (const std::string& s : c.vExisting)
            vAreas.push_back({s, {0.1f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f, 0.1f, 0.2f}});
        SetAreas(vAreas);
        EndStep();
        QTest::mouseClick(AddButton(), Qt::LeftButton);
        EndStep();
        EXPECT_EQ(Tree()->GetUndoName(), "material change");
        ASSERT_EQ(Material().m_vUVAreas.size(), c.vExisting.size() + 1);
        EXPECT_EQ(Material().m_vUVAreas.back().m_strName, c.szExpected);
        ExpectCorners(Corners(Material().m_vUVAreas.back()), c_vWhole, 0.0f);
        ASSERT_EQ(Rows(), int(c.vExisting.size()) + 1);
        EXPECT_EQ(EditButton(Rows() - 1)->text(), c.szExpected);
        // The editor shows the new area.
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_TRUE(Dialog()->isVisible());
        EXPECT_EQ(Dialog()->windowTitle(), "Edit Atlas UVs");
        EXPECT_EQ(Dialog()->GetArea(), int(c.vExisting.size()));
        EXPECT_EQ(Form().m_pName->text(), c.szExpected);
        ExpectCorners(Fields(), c_vWhole, 0.0f);
        EXPECT_EQ(Form().m_pMode->currentText(), "Vertical");
        EXPECT_TRUE(Form().m_pClamp->isChecked());
        ExpectRanges(0.0f, 1.0f);
        // The opening's report is a step of its own; undoing both takes the new area away again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsReportPending(); }, 3000));
        EndStep();
        EXPECT_EQ(Tree()->GetUndoName(), "uv area change");
        Dialog()->hide();
        m_pWindow->SlotUndo();
        EXPECT_EQ(Material().m_vUVAreas.size(), c.vExisting.size() + 1);
        m_pWindow->SlotUndo();
        EXPECT_EQ(Material().m_vUVAreas.size(), c.vExisting.size());
        EXPECT_EQ(Rows(), int(c.vExisting.size()));
    }
}

TEST_F(UVAreaEditorUserTest, ClampFollowsTheAreaAndTheEditMode)
{
    SetAreas({{"Inside", {0.1f, 0.2f, 0.6f, 0.2f, 0.6f, 0.7f, 0.1f, 0.7f}},
              {"Outside", {0.0f, 0.0f, 1.5f, 0.0f, 1.5f, 1.0f, 0.0f, 1.0f}}});
    // An area partly outside the texture is opened with the clamp off and left as it is.
    OpenArea(1);
    EXPECT_FALSE(Form().m_pClamp->isChecked());
    EXPECT_FLOAT_EQ(float(Form().m_pX1->value()), 1.5f);
    ExpectRanges(-100.0f, 100.0f);
    EXPECT_FALSE(View()->m_bClamp);
    ExpectCorners(Corners(Material().m_vUVAreas[1]), {0, 0, 1.5f, 0, 1.5f, 1, 0, 1}, 0.0f);

    // Checking the clamp again narrows the fields and pulls the area in.
    QTest::mouseClick(Form().m_pClamp, Qt::LeftButton);
    EXPECT_TRUE(Form().m_pClamp->isChecked());
    ExpectRanges(0.0f, 1.0f);
    EXPECT_TRUE(View()->m_bClamp);
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[1].m_afCorners[2], 1.0f);

    // "Box" switches the clamp off although the check box stays checked; the other modes restore it.
    struct SMode
    {
        int nIndex;
        bool bClamp;
    };
    for (const SMode& m : {SMode{1, false}, SMode{0, true}, SMode{1, false}, SMode{2, true}})
    {
        SCOPED_TRACE(m.nIndex);
        Form().m_pMode->setCurrentIndex(m.nIndex);
        EXPECT_TRUE(Form().m_pClamp->isChecked());
        EXPECT_EQ(Form().m_pClamp->isEnabled(), m.bClamp);
        EXPECT_EQ(Form().m_pClampLabel->isEnabled(), m.bClamp);
        EXPECT_EQ(View()->m_bClamp, m.bClamp);
        EXPECT_EQ(View()->m_eEditMode, m.nIndex);
        ExpectRanges(m.bClamp ? 0.0f : -100.0f, m.bClamp ? 1.0f : 100.0f);
    }
    // The mode and clamp stay for the next opening; a fully inside area keeps the clamp on.
    Dialog()->hide();
    OpenArea(0);
    EXPECT_EQ(Form().m_pMode->currentIndex(), 2);
    EXPECT_TRUE(Form().m_pClamp->isChecked());
    EXPECT_TRUE(View()->m_bClamp);
}

TEST_F(UVAreaEditorUserTest, ABurstOfEditsIsOneReportAndOneUndoStepPerOpening)
{
    SetAreas({{"Leaf", {0.1f, 0.2f, 0.6f, 0.2f, 0.6f, 0.7f, 0.1f, 0.7f}}});
    EndStep();
    // The dialog is open and shown once and its opening's burst is over, so that the opening below runs
    // no event loop: from its click to the checks of the pending report nothing can end the burst,
    // however slowly a loaded machine draws.
    OpenArea(0);
    {
        QSignalSpy cFirstOpening(Dialog(), &CUVMeshDialog::UVAreaChanged);
        ASSERT_TRUE(cFirstOpening.wait(20000));
    }
    EndStep();
    const uint64_t nState = Tree()->GetUndoState();
    // Opening writes the area back and starts the burst.
    QSignalSpy cReports(Dialog(), &CUVMeshDialog::UVAreaChanged);
    QElapsedTimer cClock;
    cClock.start();
    QTest::mouseClick(EditButton(0), Qt::LeftButton);
    ASSERT_TRUE(Dialog()->isVisible());
    ASSERT_TRUE(Dialog()->IsReportPending());
    // Typed values and a rename within the burst.
    Form().m_pX1->setFocus();
    Form().m_pX1->selectAll();
    QTest::keyClicks(Form().m_pX1, "0.8");
    QTest::keyClick(Form().m_pX1, Qt::Key_Return);
    Form().m_pName->setFocus();
    Form().m_pName->selectAll();
    QTest::keyClicks(Form().m_pName, "Twig");
    QTest::keyClick(Form().m_pName, Qt::Key_Return);
    // Leaving the name field finishes it once more, within the burst.
    Form().m_pShowColor->setFocus();
    // The record already holds both; the report is still pending.
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[2], 0.8f);
    EXPECT_EQ(Material().m_vUVAreas[0].m_strName, "Twig");
    EXPECT_EQ(cReports.count(), 0);
    EXPECT_EQ(EditButton(0)->text(), "Leaf");
    // One report for the whole burst, not before its quiet second; the wait is a hang guard (a loaded
    // machine may run the timer late).
    ASSERT_TRUE(cReports.wait(20000));
    EXPECT_GE(cClock.elapsed(), 900);
    ASSERT_EQ(cReports.count(), 1);
    EXPECT_TRUE(cReports.at(0).at(0).toBool());
    EXPECT_EQ(EditButton(0)->text(), "Twig");
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "uv area change");

    // A second burst reports without an undo step; changing only the mode also reports.
    const uint64_t nEdited = Tree()->GetUndoState();
    Form().m_pMode->setCurrentIndex(2);
    ASSERT_TRUE(cReports.wait(20000));
    ASSERT_EQ(cReports.count(), 2);
    EXPECT_FALSE(cReports.at(1).at(0).toBool());
    EndStep();
    EXPECT_EQ(Tree()->GetUndoState(), nEdited);
    // The display buttons never report.
    QTest::mouseClick(Form().m_pShowOpacity, Qt::LeftButton);
    QTest::mouseClick(Form().m_pShowAll, Qt::LeftButton);
    EXPECT_TRUE(View()->GetShowOpacity());
    EXPECT_EQ(View()->GetOtherAreas(), 0);
    QTest::qWait(1300);
    EXPECT_EQ(cReports.count(), 2);

    // Undo gives back the area as it was opened, redo the edit; the model file keeps it.
    Dialog()->hide();
    m_pWindow->SlotUndo();
    EXPECT_EQ(Tree()->GetUndoState(), nState);
    ASSERT_EQ(Material().m_vUVAreas.size(), 1u);
    EXPECT_EQ(Material().m_vUVAreas[0].m_strName, "Leaf");
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[2], 0.6f);
    m_pWindow->SlotRedo();
    EXPECT_EQ(Material().m_vUVAreas[0].m_strName, "Twig");
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[2], 0.8f);
    const int32_t nId = Material().m_nID;
    const QString strSaved = m_cDir.filePath("Areas.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    // A copy is read (the saved file is open already: opening it again only brings its tab forward).
    const QString strCopy = m_cDir.filePath("Areas copy.gxm");
    ASSERT_TRUE(QFile::copy(strSaved, strCopy));
    Open(strCopy);
    // The editor no longer holds the closed model's library.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog()->GetMaterial() == nullptr; }, 5000));
    const CAssets::SMaterial* pMaterial = Assets().GetMaterial(nId);
    ASSERT_NE(pMaterial, nullptr);
    ASSERT_EQ(pMaterial->m_vUVAreas.size(), 1u);
    EXPECT_EQ(pMaterial->m_vUVAreas[0].m_strName, "Twig");
    ExpectCorners(Corners(pMaterial->m_vUVAreas[0]), {0.1f, 0.2f, 0.8f, 0.2f, 0.6f, 0.7f, 0.1f, 0.7f}, 1e-6f);
}

TEST_F(UVAreaEditorUserTest, ClickingAwayReportsAtOnceAndHides)
{
    SetAreas({{"Leaf", {0.1f, 0.2f, 0.6f, 0.2f, 0.6f, 0.7f, 0.1f, 0.7f}}});
    OpenArea(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsReportPending(); }, 3000));
    QSignalSpy cReports(Dialog(), &CUVMeshDialog::UVAreaChanged);
    Form().m_pY3->setValue(0.9);
    ASSERT_TRUE(Dialog()->IsReportPending());
    // The user activates the main window.
    m_pWindow->activateWindow();
    QEvent cDeactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(Dialog(), &cDeactivate);
    EXPECT_EQ(cReports.count(), 1);
    EXPECT_FALSE(Dialog()->IsReportPending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog()->isVisible(); }, 2000));
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[7], 0.9f);
}

TEST_F(UVAreaEditorUserTest, DeletingARowRemovesThatAreaAndFreesTheEditor)
{
    SetAreas({{"A", c_vWhole}, {"B", c_vWhole}, {"C", c_vWhole}});
    OpenArea(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsReportPending(); }, 3000));
    EndStep();
    QTest::mouseClick(DeleteButton(1), Qt::LeftButton);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "material change");
    ASSERT_EQ(Material().m_vUVAreas.size(), 2u);
    EXPECT_EQ(Material().m_vUVAreas[0].m_strName, "A");
    EXPECT_EQ(Material().m_vUVAreas[1].m_strName, "C");
    EXPECT_EQ(Rows(), 2);
    // The editor's index would now name nothing; it lets go instead of writing there.
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(Dialog()->Area(), nullptr);
    Form().m_pX0->setValue(0.5);
    EXPECT_EQ(Material().m_vUVAreas[1].m_afCorners[0], 0.0f);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Material().m_vUVAreas.size(), 3u);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(UVAreaEditorUserTest, CornerDragsFollowTheEditMode)
{
    SetAreas({{"Leaf", c_vWhole}});
    OpenArea(0);
    QSignalSpy cMoves(View(), &CUVMeshWidget::AreaTransformed);

    // "Vertical" keeps an axis-aligned rectangle; the clamp stops the corner at the texture's corner.
    Form().m_pMode->setCurrentIndex(0);
    Paint();
    Drag(1.0f, 1.0f, 0.8f, 0.9f);
    ExpectCorners(Fields(), {0, 0, 0.8f, 0, 0.8f, 0.9f, 0, 0.9f}, 0.01f);
    ExpectCorners(Corners(Material().m_vUVAreas[0]), Fields(), 0.001f);
    EXPECT_GT(cMoves.count(), 0);
    Paint();
    Drag(0.8f, 0.9f, 1.4f, 1.3f);
    ExpectCorners(Fields(), {0, 0, 1, 0, 1, 1, 0, 1}, 0.001f);

    // A drag that starts over nothing changes nothing.
    Paint();
    Drag(0.5f, 0.5f, 0.6f, 0.6f); // inside: moves the whole area, clamped to the texture
    ExpectCorners(Fields(), c_vWhole, 0.001f);
    for (bool bY : {false, true})
        for (int k = 0; k < 4; ++k)
            Form().Corner(k, bY)->setValue(bY ? c_vWhole[size_t(2 * k + 1)] * 0.4f
                                              : 0.2f + c_vWhole[size_t(2 * k)] * 0.4f);
    Paint();
    const int nBefore = cMoves.count();
    Drag(0.05f, 0.9f, 0.3f, 0.95f);
    EXPECT_EQ(cMoves.count(), nBefore);
    ExpectCorners(Fields(), {0.2f, 0, 0.6f, 0, 0.6f, 0.4f, 0.2f, 0.4f}, 0.001f);

    // Whole-area move with the clamp: 0.2 to 0.6 dragged 0.7 to the right ends at 0.6 to 1.
    Paint();
    Drag(0.4f, 0.2f, 1.1f, 0.2f);
    ExpectCorners(Fields(), {0.6f, 0, 1, 0, 1, 0.4f, 0.6f, 0.4f}, 0.01f);

    // "Free": one corner moves alone, a crossed quad is allowed.
    Form().m_pMode->setCurrentIndex(2);
    Paint();
    Drag(1.0f, 0.4f, 0.5f, -0.2f);
    ExpectCorners(Fields(), {0.6f, 0, 1, 0, 0.5f, 0, 0.6f, 0.4f}, 0.01f);
    Paint();
    Drag(0.6f, 0.4f, 1.0f, 0.2f);
    ExpectCorners(Fields(), {0.6f, 0, 1, 0, 0.5f, 0, 1.0f, 0.2f}, 0.01f);
}

TEST_F(UVAreaEditorUserTest, BoxDragsKeepRightAnglesOnScreenAroundThePivot)
{
    SetAreas({{"Leaf", {0.2f, 0.2f, 0.5f, 0.2f, 0.5f, 0.4f, 0.2f, 0.4f}}});
    OpenArea(0);
    Form().m_pMode->setCurrentIndex(1);
    Paint();
    const auto Angle = [](const std::vector<EyeVec3>& w, int a, int b, int c)
    {
        const EyeVec3 u = w[size_t(a)] - w[size_t(b)], v = w[size_t(c)] - w[size_t(b)];
        return u.Dot(v) / (u.Length() * v.Length());
    };
    const auto Edge = [](const std::vector<EyeVec3>& w, int a, int b)
    { return (w[size_t(a)] - w[size_t(b)]).Length(); };

    // Corner 2: turns and scales about the pivot; aspect and right angles stay, on screen.
    std::vector<EyeVec3> w = WindowCorners();
    const float fAspect = Edge(w, 1, 0) / Edge(w, 3, 0);
    Drag(0.5f, 0.4f, 0.45f, 0.7f);
    w = WindowCorners();
    EXPECT_NEAR(View()->m_avCorners[0].x, 0.2f, 1e-4f);
    EXPECT_NEAR(View()->m_avCorners[0].y, 0.2f, 1e-4f);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(Angle(w, (k + 3) % 4, k, (k + 1) % 4), 0.0f, 1e-3f) << k;
    EXPECT_NEAR(Edge(w, 1, 0) / Edge(w, 3, 0), fAspect, 1e-3f);
    EXPECT_GT(w[1].y - w[0].y, 1.0f); // it turned
    const EyeVec3 vTarget = View()->TextureToWindow(EyeVec3(0.45f, 0.7f, 0));
    EXPECT_NEAR((w[2] - vTarget).Length(), 0.0f, 1.5f);

    // Corner 1 keeps the height, corner 3 the width; no corner drag is clamped in this mode.
    Paint();
    float fHeight = Edge(WindowCorners(), 3, 0);
    const EyeVec3 c1 = View()->m_avCorners[1];
    Drag(c1.x, c1.y, 1.3f, 0.25f);
    w = WindowCorners();
    EXPECT_NEAR(Edge(w, 3, 0), fHeight, 1.0f);
    EXPECT_NEAR(Angle(w, 1, 0, 3), 0.0f, 1e-3f);
    EXPECT_GT(Form().m_pX1->value(), 1.2);
    Paint();
    const float fWidth = Edge(WindowCorners(), 1, 0);
    const EyeVec3 c3 = View()->m_avCorners[3];
    Drag(c3.x, c3.y, 0.1f, 0.9f);
    w = WindowCorners();
    EXPECT_NEAR(Edge(w, 1, 0), fWidth, 1.0f);
    EXPECT_NEAR(Angle(w, 1, 0, 3), 0.0f, 1e-3f);

    // Corner 0 turns the drag into a move of the whole box from its second step on (of four).
    Paint();
    const std::vector<float> vBefore = Fields();
    Drag(0.2f, 0.2f, 0.3f, 0.25f);
    const std::vector<float> vAfter = Fields();
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(vAfter[size_t(2 * k)] - vBefore[size_t(2 * k)], 0.075f, 0.01f) << k;
        EXPECT_NEAR(vAfter[size_t(2 * k + 1)] - vBefore[size_t(2 * k + 1)], 0.0375f, 0.01f) << k;
    }
}

TEST_F(UVAreaEditorUserTest, WheelAndMiddleButtonZoomAndPanWithinLimits)
{
    SetAreas({{"Leaf", c_vWhole}});
    OpenArea(0);
    const auto Wheel = [&](int nDelta)
    {
        const QPoint pt(View()->width() / 2, View()->height() / 2);
        QWheelEvent e(pt, View()->mapToGlobal(pt), QPoint(), QPoint(0, nDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(View(), &e);
        Paint();
    };
    // Forward zooms out, never below 1.
    Wheel(120);
    EXPECT_EQ(View()->GetZoom(), 1.0f);
    Wheel(-1200);
    EXPECT_NEAR(View()->GetZoom(), 2.2f, 1e-4f);
    // The texture point at the centre stays there.
    const EyeVec3 vCentre =
        View()->WindowToTexture(EyeVec3(0.5f * float(View()->width()), 0.5f * float(View()->height()), 0));
    EXPECT_NEAR(vCentre.x, 0.5f, 1e-3f);
    EXPECT_NEAR(vCentre.y, 0.5f, 1e-3f);
    // A middle drag pans; it changes no corner.
    const QPoint pt(View()->width() / 2, View()->height() / 2);
    const float fPan = View()->GetPan()[0];
    Mouse(QEvent::MouseButtonPress, pt, Qt::MiddleButton, Qt::MiddleButton);
    Mouse(QEvent::MouseMove, pt + QPoint(20, 0), Qt::NoButton, Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, pt + QPoint(20, 0), Qt::MiddleButton, Qt::NoButton);
    Paint();
    EXPECT_NEAR(View()->GetPan()[0] - fPan, 20.0f / float(View()->width()), 1e-4f);
    ExpectCorners(Fields(), c_vWhole, 0.0f);
    // Back at zoom 1 the pan is cancelled and the texture centred.
    Wheel(1200);
    EXPECT_EQ(View()->GetZoom(), 1.0f);
    EXPECT_EQ(View()->GetPan()[0], 0.0f);
    EXPECT_EQ(View()->GetPan()[1], 0.0f);
    // Middle and left together zoom: an upward drag zooms out, a downward one in.
    Mouse(QEvent::MouseButtonPress, pt, Qt::MiddleButton, Qt::MiddleButton);
    Mouse(QEvent::MouseMove, pt + QPoint(0, 50), Qt::NoButton, Qt::MiddleButton | Qt::LeftButton);
    Paint();
    EXPECT_NEAR(View()->GetZoom(), 1.5f, 1e-4f);
    Mouse(QEvent::MouseButtonRelease, pt, Qt::MiddleButton, Qt::NoButton);
    ExpectCorners(Fields(), c_vWhole, 0.0f);
    // Reopening resets the view.
    Dialog()->hide();
    OpenArea(0);
    EXPECT_EQ(View()->GetZoom(), 1.0f);
}

TEST_F(UVAreaEditorUserTest, ExportAndImportCarryTheAreasThroughAFile)
{
    const auto Click = [&](const char* szButton, const QString& strFile)
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = strFile;
        QTest::mouseClick(m_pPane->findChild<QPushButton*>(szButton), Qt::LeftButton);
        return cAnswerer.m_astrFileDialogs;
    };
    const auto Text = [](const QString& strFile)
    {
        QFile f(strFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };

    // A material without areas writes the empty root.
    SetAreas({});
    const QString strEmpty = m_cDir.filePath("empty.xml");
    const QStringList astrDialogs = Click("m_pSaveUVs", strEmpty);
    ASSERT_EQ(astrDialogs.size(), 1);
    EXPECT_TRUE(astrDialogs[0].startsWith("Export UV Areas|XML Files (*.xml)"))
        << astrDialogs[0].toStdString();
    const QByteArray aEmpty = Text(strEmpty);
    EXPECT_TRUE(aEmpty.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\""))
        << aEmpty.toStdString();
    EXPECT_TRUE(aEmpty.contains("<!-- Grovix UV Areas -->"));
    EXPECT_TRUE(aEmpty.contains("\n<UVAreas />")) << aEmpty.toStdString();

    // Escaped names and short numbers; the file gives the areas back, twice when imported twice.
    SetAreas({{"a<b", {0.5f, 1, 0.1f, 0, 0.25f, 1e-7f, 0, 1}}, {"Bark", c_vWhole}});
    const QString strFile = m_cDir.filePath("areas.xml");
    Click("m_pSaveUVs", strFile);
    const QByteArray aText = Text(strFile);
    EXPECT_TRUE(
        aText.contains("\n<UVAreas>\n\t<UVArea Name=\"a&lt;b\" X0=\"0.5\" Y0=\"1\" X1=\"0.1\" Y1=\"0\" "
                       "X2=\"0.25\" Y2=\"1e-07\" X3=\"0\" Y3=\"1\" />\n"))
        << aText.toStdString();
    EXPECT_TRUE(aText.endsWith("</UVAreas>\n"));
    EndStep();
    const uint64_t nState = Tree()->GetUndoState();
    EXPECT_TRUE(
        Click("m_pLoadUVs", strFile)[0].startsWith("Import UV Areas|XML Files (*.xml);All Files (*.*)"));
    EndStep();
    Click("m_pLoadUVs", strFile);
    EndStep();
    ASSERT_EQ(Material().m_vUVAreas.size(), 6u);
    EXPECT_EQ(Rows(), 6);
    for (size_t i : {0u, 2u, 4u})
    {
        EXPECT_EQ(Material().m_vUVAreas[i].m_strName, "a<b");
        ExpectCorners(Corners(Material().m_vUVAreas[i]), {0.5f, 1, 0.1f, 0, 0.25f, 1e-7f, 0, 1}, 0.0f);
        EXPECT_EQ(Material().m_vUVAreas[i + 1].m_strName, "Bark");
    }
    EXPECT_EQ(Tree()->GetUndoName(), "uv area change");
    m_pWindow->SlotUndo();
    EXPECT_EQ(Material().m_vUVAreas.size(), 4u);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Material().m_vUVAreas.size(), 2u);
    EXPECT_EQ(Tree()->GetUndoState(), nState);
    m_pWindow->SlotRedo();
    EXPECT_EQ(Material().m_vUVAreas.size(), 4u);

    // Files that import nothing change nothing; missing attributes take the defaults.
    struct SCase
    {
        const char* szName;
        const char* szText;
        size_t nAdded;
    };
    const SCase aCases[] = {
        {"bare",
         "<UVAreas><Other Name=\"x\"/><UVArea/><UVArea Name=\"Stem\" X1=\"junk\" Y2=\"0.5\"/></UVAreas>", 2},
        {"other root", "<UVArea Name=\"x\" X0=\"1\"/>", 0},
        {"other case", "<uvareas><UVArea Name=\"x\"/></uvareas>", 0},
        {"no areas", "<UVAreas><Area Name=\"x\"/></UVAreas>", 0},
        {"damaged", "<UVAreas><UVArea", 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const QString strCase = m_cDir.filePath(QString(c.szName).replace(' ', '_') + ".xml");
        QFile f(strCase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.szText);
        f.close();
        EndStep();
        const uint64_t nBefore = Tree()->GetUndoState();
        const size_t nAreas = Material().m_vUVAreas.size();
        Click("m_pLoadUVs", strCase);
        EndStep();
        ASSERT_EQ(Material().m_vUVAreas.size(), nAreas + c.nAdded);
        if (c.nAdded == 0)
        {
            EXPECT_EQ(Tree()->GetUndoState(), nBefore);
        }
        else
        {
            EXPECT_EQ(Material().m_vUVAreas[nAreas].m_strName, "Area");
            ExpectCorners(Corners(Material().m_vUVAreas[nAreas]), {0, 0, 0, 0, 0, 0, 0, 0}, 0.0f);
            EXPECT_EQ(Material().m_vUVAreas[nAreas + 1].m_strName, "Stem");
            ExpectCorners(Corners(Material().m_vUVAreas[nAreas + 1]), {0, 0, 0, 0, 0, 0.5f, 0, 0}, 0.0f);
        }
    }
}

TEST_F(UVAreaEditorUserTest, AReportedEditRecomputesTheGeneratorsThatUseTheMaterialOnly)
{
    CTreeModel& rModel = Tree()->m_cTreeModel;
    const int32_t nId = ChoosePartlyUsedMaterial();
    ASSERT_NE(nId, -1);
    SetAreas({{"Leaf", {0.1f, 0.2f, 0.6f, 0.2f, 0.6f, 0.7f, 0.1f, 0.7f}}});
    OpenArea(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsReportPending(); }, 3000));
    EndStep();
    ComputeAll();
    QSignalSpy cReports(Dialog(), &CUVMeshDialog::UVAreaChanged);
    Form().m_pX2->setValue(0.9);
    // Nothing recomputes before the report; the report recomputes the users.
    EXPECT_FALSE(rModel.NeedsCompute());
    ASSERT_TRUE(cReports.wait(20000));
    EndStep();
    ExpectUsersRecompute(nId, "reported");
    // Undo and redo of the opening's step recompute them as well.
    ComputeAll();
    Dialog()->hide();
    m_pWindow->SlotUndo();
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[4], 0.6f);
    ExpectUsersRecompute(nId, "undone");
    ComputeAll();
    m_pWindow->SlotRedo();
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[4], 0.9f);
    ExpectUsersRecompute(nId, "redone");
}

TEST_F(UVAreaEditorUserTest, HoverLightsTheHandleOrTheAreaUnderThePointer)
{
    SetAreas({{"Leaf", {0.2f, 0.2f, 0.6f, 0.2f, 0.6f, 0.6f, 0.2f, 0.6f}}});
    OpenArea(0);
    const auto Pixel = [&](float u, float v)
    {
        const QPoint pt = At(u, v);
        return m_cLastFrame.pixelColor(pt.x() * m_cLastFrame.width() / View()->width(),
                                       pt.y() * m_cLastFrame.height() / View()->height());
    };
    const auto Hover = [&](float u, float v)
    {
        Mouse(QEvent::MouseMove, At(u, v), Qt::NoButton, Qt::NoButton);
        Paint();
    };
    Hover(0.95f, 0.95f);
    EXPECT_EQ(View()->GetHandle(), CUVMeshWidget::c_nNoHandle);
    // Corner discs are red, the one under the pointer yellow (off its centre, where the label is).
    const QColor cIdle = Pixel(0.2f + 0.008f, 0.2f - 0.008f);
    EXPECT_GT(cIdle.red(), 150);
    EXPECT_LT(cIdle.green(), 90);
    const QColor cAreaIdle = Pixel(0.4f, 0.45f);
    Hover(0.2f, 0.2f);
    EXPECT_EQ(View()->GetHandle(), 0);
    const QColor cLit = Pixel(0.2f + 0.008f, 0.2f - 0.008f);
    EXPECT_GT(cLit.red(), 150);
    EXPECT_GT(cLit.green(), 150);
    EXPECT_LT(cLit.blue(), 90);
    // Inside the area the whole area lights: its tint turns from cyan to yellow.
    Hover(0.4f, 0.45f);
    EXPECT_EQ(View()->GetHandle(), CUVMeshWidget::c_nWholeArea);
    const QColor cAreaLit = Pixel(0.4f, 0.45f);
    EXPECT_GT(cAreaLit.red(), cAreaIdle.red() + 40);
    EXPECT_LT(cAreaLit.blue(), cAreaIdle.blue() - 40);
}

TEST_F(UVAreaEditorUserTest, OpeningAnotherAreaReportsThePendingEditOfTheFirst)
{
    SetAreas({{"A", c_vWhole}, {"B", c_vWhole}});
    EndStep();
    OpenArea(0);
    QSignalSpy cReports(Dialog(), &CUVMeshDialog::UVAreaChanged);
    Form().m_pX0->setValue(0.25);
    OpenArea(1);
    ASSERT_EQ(cReports.count(), 1);
    EXPECT_TRUE(cReports.at(0).at(0).toBool());
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "uv area change");
    EXPECT_EQ(Form().m_pName->text(), "B");
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[0], 0.25f);
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[1].m_afCorners[0], 0.0f);
    // The step keeps the first area as it was opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog()->IsReportPending(); }, 3000));
    EndStep();
    Dialog()->hide();
    m_pWindow->SlotUndo();
    m_pWindow->SlotUndo();
    EXPECT_FLOAT_EQ(Material().m_vUVAreas[0].m_afCorners[0], 0.0f);
}
