// The material set pane of the real window: it lists the active tree's material sets, each edit of a
// set or of its members is one undo step that undo and redo give back and the model file keeps, a
// member's season curve is its material's own, and the add/remove dialog and the copy/paste menu add,
// remove, reorder and copy whole sets.
#include "MainWindowTestSupport.h"
#include "assets/AssetAddRemoveDialog.h"
#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMaterialSetPane.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "eye/EyeBezierSpline.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{
using TMembers = std::vector<std::pair<int32_t, float>>;

// A curve by its values at eleven even positions.
std::vector<float> Samples(const EyeBezierSpline& cCurve)
{
    std::vector<float> v;
    for (int i = 0; i <= 10; ++i)
        v.push_back(EvaluateCurve(&cCurve, float(i) / 10.0f));
    return v;
}

class MaterialSetPaneUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_strModel = CopySampleInto(m_cDir.path(), "Broadleaf.gxm");
        ASSERT_FALSE(m_strModel.isEmpty());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1200, 900);
        m_pWindow->show();
        m_pPane = m_pWindow->findChild<CAssetMaterialSetPane*>("AssetMaterialSetPane");
        m_pMaterialPane = m_pWindow->findChild<CAssetMaterialPane*>("AssetMaterialPane");
        ASSERT_NE(m_pPane, nullptr);
        ASSERT_NE(m_pMaterialPane, nullptr);
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void Open(const QString& strPath)
    {
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, false, false));
        // The idle pass hands the panes the new model.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                return Tree() != nullptr && m_pMaterialPane->GetCurrentMaterial() != -1 &&
                       m_pPane->GetAssets() == &Assets();
            },
            5000));
    }

    CTreeWindow* Tree() { return m_pWindow->GetCurrentTreeWindow(true); }
    CAssets& Assets() { return *Tree()->m_cTreeModel.GetAssets(); }
    CAssets::SMaterial& Set() { return Assets().GetMaterials()[size_t(m_pPane->GetCurrentSet())]; }
    TMembers Members()
    {
        TMembers v;
        for (const CAssets::SMaterialMember& r : Set().m_vMembers)
            v.emplace_back(r.m_nID, r.m_fWeight);
        return v;
    }
    template <class T> T* Child(const char* szName)
    {
        T* pChild = m_pPane->findChild<T*>(szName);
        EXPECT_NE(pChild, nullptr) << szName;
        return pChild;
    }
    QComboBox* NameCombo() { return Child<QComboBox>("m_pwNameCombo"); }
    CSplineButton* SetCurveButton()
    {
        return Child<QGroupBox>("groupBox_2")->findChild<CSplineButton*>("CurveButton");
    }
    CMaterialGroupChildWidget* Row(size_t i)
    {
        EXPECT_LT(i, m_pPane->GetChildRows().size());
        return i < m_pPane->GetChildRows().size() ? m_pPane->GetChildRows()[i] : nullptr;
    }
    QStringList Listed()
    {
        QStringList astr;
        for (int i = 0; i < NameCombo()->count(); ++i)
            astr << NameCombo()->itemText(i);
        return astr;
    }
    // The sets of the library, in order.
    QStringList Sets()
    {
        QStringList astr;
        for (const CAssets::SMaterial& r : Assets().GetMaterials())
            if (r.m_bIsGroup)
                astr << QString::fromStdString(r.m_strName);
        return astr;
    }
    // The ids of the plain materials by library position (-1 where a set stands).
    std::vector<int32_t> PlainPositions()
    {
        std::vector<int32_t> v;
        for (const CAssets::SMaterial& r : Assets().GetMaterials())
            v.push_back(r.m_bIsGroup ? -1 : r.m_nID);
        return v;
    }
    CAssets::SMaterial& Plain(int n)
    {
        for (CAssets::SMaterial& r : Assets().GetMaterials())
            if (!r.m_bIsGroup && n-- == 0)
                return r;
        ADD_FAILURE() << "too few plain materials";
        return Assets().GetMaterials().front();
    }

    // "Make New Set..." of the material pane on its plain material n.
    void MakeSetOf(int n)
    {
        m_pMaterialPane->findChild<QComboBox*>("m_pwNameCombo")->setCurrentIndex(n);
        QTest::mouseClick(m_pMaterialPane->findChild<QPushButton*>("m_pMakeNewGroup"), Qt::LeftButton);
        EndStep();
    }
    void Trigger(int nData)
    {
        QAction* pAction = m_pPane->GetCopyPasteAction(nData);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled()) << nData;
        pAction->trigger();
        EndStep();
    }

    void EndStep() { Tree()->FlushPendingUndo(); }
    uint64_t UndoState() { return Tree()->GetUndoState(); }

    void TypeNumber(QDoubleSpinBox* pSpin, double dValue)
    {
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::number(dValue, 'f', 3));
        QTest::keyClick(pSpin, Qt::Key_Return);
    }
    // A mouse drag on the spin box: a press in its text, three moves up, the release.
    void DragUp(QWidget* pSpin)
    {
        const QPoint pt(10, pSpin->height() / 2);
        const auto Send = [&](QEvent::Type eType, const QPoint& ptAt, Qt::MouseButtons eButtons)
        {
            QMouseEvent cEvent(eType, ptAt, pSpin->mapToGlobal(ptAt),
                               eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, eButtons,
                               Qt::NoModifier);
            QApplication::sendEvent(pSpin, &cEvent);
        };
        Send(QEvent::MouseButtonPress, pt, Qt::LeftButton);
        for (int n = 1; n <= 3; ++n)
            Send(QEvent::MouseMove, pt - QPoint(0, 3 * n), Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, pt - QPoint(0, 9), Qt::NoButton);
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }

    // Works the add/remove dialog once it is up, then answers it.
    void WithDialog(const std::function<void(CAssetAddRemoveDialog&)>& fnWork)
    {
        bool bSeen = false;
        std::function<void()> fnPoll;
        fnPoll = [&]
        {
            auto* pDialog = qobject_cast<CAssetAddRemoveDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr || !pDialog->isVisible())
            {
                QTimer::singleShot(10, fnPoll);
                return;
            }
            bSeen = true;
            EXPECT_EQ(pDialog->windowTitle(), "Material Sets");
            fnWork(*pDialog);
        };
        QTimer::singleShot(0, fnPoll);
        QTest::mouseClick(Child<QPushButton>("m_pwAddRemove"), Qt::LeftButton);
        EXPECT_TRUE(bSeen);
        EndStep();
    }
    static void Click(CAssetAddRemoveDialog& rDialog, const char* szButton)
    {
        auto* pButton = rDialog.findChild<QAbstractButton*>(szButton);
        ASSERT_NE(pButton, nullptr) << szButton;
        ASSERT_TRUE(pButton->isEnabled()) << szButton;
        QTest::mouseClick(pButton, Qt::LeftButton);
    }
    static void Select(CAssetAddRemoveDialog& rDialog, int nRow)
    {
        QListWidget* pList = rDialog.findChild<QListWidget*>("m_pwList");
        pList->clearSelection();
        pList->item(nRow)->setSelected(true);
    }

    QTemporaryDir m_cDir;
    QString m_strModel;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CAssetMaterialSetPane* m_pPane = nullptr;
    CAssetMaterialPane* m_pMaterialPane = nullptr;
};

TEST_F(MaterialSetPaneUserTest, WithoutSetsOnlyTheListButtonsWork)
{
    // No tree: nothing to edit.
    EXPECT_EQ(Listed(), QStringList{"No material sets"});
    EXPECT_FALSE(Child<QWidget>("dockWidgetContents")->isEnabled());
    EXPECT_EQ(m_pPane->GetCurrentSet(), -1);

    // The sample has plain materials only.
    Open(m_strModel);
    ASSERT_TRUE(Sets().isEmpty());
    EXPECT_EQ(Listed(), QStringList{"No material sets"});
    EXPECT_TRUE(Child<QWidget>("dockWidgetContents")->isEnabled());
    EXPECT_EQ(m_pPane->GetCurrentSet(), -1);
    for (const char* szName : {"m_pAddChild", "m_pOverrideSeason", "m_pwNameCombo", "m_pwDrag"})
        EXPECT_FALSE(Child<QWidget>(szName)->isEnabled()) << szName;
    EXPECT_TRUE(Child<QWidget>("m_pwAddRemove")->isEnabled());
    EXPECT_TRUE(Child<QWidget>("m_pwCopyPaste")->isEnabled());
    for (int nData : {CAssetMaterialSetPane::eCopy, CAssetMaterialSetPane::ePaste,
                      CAssetMaterialSetPane::ePasteNew, CAssetMaterialSetPane::eDuplicate})
        EXPECT_FALSE(m_pPane->GetCopyPasteAction(nData)->isEnabled()) << nData;
    EXPECT_EQ(std::unique_ptr<QMimeData>(m_pPane->MakeDragData()), nullptr);
}

TEST_F(MaterialSetPaneUserTest, ASetMadeInTheMaterialPaneShowsHereWithItsMember)
{
    Open(m_strModel);
    // The first material has a preview picture, the second one bytes that are no picture.
    {
        QImage cImage(64, 64, QImage::Format_RGB32);
        cImage.fill(Qt::red);
        QByteArray aBytes;
        QBuffer cBuffer(&aBytes);
        cBuffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(cImage.save(&cBuffer, "PNG"));
        Plain(0).m_vPreview.assign(aBytes.begin(), aBytes.end());
        Plain(1).m_vPreview = {1, 2, 3, 4};
    }
    const int32_t nFirst = Plain(0).m_nID;
    const int32_t nSecond = Plain(1).m_nID;
    const QString strFirst = QString::fromStdString(Plain(0).m_strName);
    MakeSetOf(0);
    EXPECT_EQ(Tree()->GetUndoName(), "add material set");

    // The main window shows this pane with the new set.
    EXPECT_TRUE(m_pPane->isVisible());
    EXPECT_EQ(Listed(), QStringList{strFirst + " Set"});
    ASSERT_NE(m_pPane->GetCurrentSet(), -1);
    EXPECT_TRUE(Set().m_bIsGroup);
    ASSERT_EQ(m_pPane->GetChildRows().size(), 1u);
    CMaterialGroupChildWidget* pRow = Row(0);
    EXPECT_EQ(pRow->m_pMaterial->currentText(), strFirst);
    EXPECT_EQ(pRow->m_pMaterial->currentData().toInt(), nFirst);
    EXPECT_EQ(pRow->m_pMaterial->count(), 2) << "every plain material, no set";
    EXPECT_DOUBLE_EQ(pRow->m_pWeight->value(), 1.0);
    const QList<QSize> aSizes = pRow->m_pPreview->icon().availableSizes();
    ASSERT_FALSE(aSizes.isEmpty());
    EXPECT_EQ(aSizes[0].width(), int(m_pWindow->GetLineWidth() * 50.0f + 0.5f));
    // Without the override the members' curves are edited, not the set's.
    EXPECT_TRUE(pRow->m_pSeason->isEnabled());
    EXPECT_FALSE(SetCurveButton()->isEnabled());

    // A drag carries the material kind, the set's library position and its id.
    {
        std::unique_ptr<QMimeData> pData(m_pPane->MakeDragData());
        ASSERT_NE(pData, nullptr);
        const QByteArray aPayload = pData->data("GX_Material");
        ASSERT_EQ(aPayload.size(), 12);
        const auto Word = [&](int i)
        {
            return int32_t(uint32_t(uint8_t(aPayload[4 * i])) | uint32_t(uint8_t(aPayload[4 * i + 1])) << 8 |
                           uint32_t(uint8_t(aPayload[4 * i + 2])) << 16 |
                           uint32_t(uint8_t(aPayload[4 * i + 3])) << 24);
        };
        EXPECT_EQ(Word(0), 1);
        EXPECT_EQ(Word(1), m_pPane->GetCurrentSet());
        EXPECT_EQ(Word(2), Set().m_nID);
    }

    // A member added shows its material's picture at once; bytes that are no picture show none.
    QTest::mouseClick(Child<QPushButton>("m_pAddChild"), Qt::LeftButton);
    EndStep();
    ASSERT_EQ(m_pPane->GetChildRows().size(), 2u);
    EXPECT_EQ(Members(), (TMembers{{nFirst, 1.0f}, {nFirst, 1.0f}}));
    EXPECT_FALSE(Row(1)->m_pPreview->icon().isNull());
    Row(1)->m_pMaterial->setFocus();
    QTest::keyClick(Row(1)->m_pMaterial, Qt::Key_Down);
    EndStep();
    EXPECT_EQ(Members(), (TMembers{{nFirst, 1.0f}, {nSecond, 1.0f}}));
    EXPECT_TRUE(Row(1)->m_pPreview->icon().isNull());

    // A member whose material is gone shows "<INVALID>", no picture and no curve to edit; it keeps its id.
    Set().m_vMembers[1].m_nID = 999999;
    m_pPane->RefreshControls();
    EXPECT_EQ(Row(1)->m_pMaterial->currentText(), "<INVALID>");
    EXPECT_EQ(Row(1)->m_pMaterial->currentData().toInt(), -1);
    EXPECT_TRUE(Row(1)->m_pPreview->icon().isNull());
    EXPECT_FALSE(Row(1)->m_pSeason->isEnabled());
    EXPECT_EQ(Set().m_vMembers[1].m_nID, 999999);

    // Rows are found from their own widgets only.
    EXPECT_EQ(m_pPane->FindChildRow(Row(1)->m_pDelete), 1);
    EXPECT_EQ(m_pPane->FindChildRow(nullptr), -1);
    EXPECT_EQ(m_pPane->FindChildRow(Child<QWidget>("m_pAddChild")), -1);

    // The preview button of a member shows its material in the material pane.
    QTest::mouseClick(Row(0)->m_pPreview, Qt::LeftButton);
    EXPECT_TRUE(m_pMaterialPane->isVisible());
    EXPECT_EQ(Assets().GetMaterials()[size_t(m_pMaterialPane->GetCurrentMaterial())].m_nID, nFirst);
}

// Each member edit as the user works it, the members it leaves, one undo step named the same.
TEST_F(MaterialSetPaneUserTest, EachMemberEditIsOneUndoStepAndTheModelFileKeepsIt)
{
    Open(m_strModel);
    MakeSetOf(0);
    const int32_t nFirst = Plain(0).m_nID;
    const int32_t nSecond = Plain(1).m_nID;
    const int32_t nSetId = Set().m_nID;
    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnEdit;
        std::function<void(const TMembers& vBefore, const TMembers& vAfter)> m_fnCheck;
    };
    const std::vector<SCase> vCases = {
        {"add", [&] { QTest::mouseClick(Child<QPushButton>("m_pAddChild"), Qt::LeftButton); },
         [&](const TMembers& vBefore, const TMembers& vAfter)
         {
             TMembers vWanted = vBefore;
             vWanted.emplace_back(nFirst, 1.0f);
             EXPECT_EQ(vAfter, vWanted);
         }},
        {"material",
         [&]
         {
             Row(1)->m_pMaterial->setFocus();
             QTest::keyClick(Row(1)->m_pMaterial, Qt::Key_Down);
         },
         [&](const TMembers& vBefore, const TMembers& vAfter) {
             EXPECT_EQ(vAfter, (TMembers{vBefore[0], {nSecond, 1.0f}}));
         }},
        {"typed weight", [&] { TypeNumber(Row(0)->m_pWeight, 2.5); },
         [&](const TMembers& vBefore, const TMembers& vAfter) {
             EXPECT_EQ(vAfter, (TMembers{{nFirst, 2.5f}, vBefore[1]}));
         }},
        {"dragged weight", [&] { DragUp(Row(1)->m_pWeight); },
         [&](const TMembers& vBefore, const TMembers& vAfter)
         {
             ASSERT_EQ(vAfter.size(), 2u);
             EXPECT_EQ(vAfter[0], vBefore[0]);
             EXPECT_EQ(vAfter[1].first, nSecond);
             EXPECT_GT(vAfter[1].second, 1.0f) << "the drag moved the weight up";
             EXPECT_FLOAT_EQ(vAfter[1].second, float(Row(1)->m_pWeight->value()));
         }},
        {"delete", [&] { QTest::mouseClick(Row(0)->m_pDelete, Qt::LeftButton); },
         [&](const TMembers& vBefore, const TMembers& vAfter) { EXPECT_EQ(vAfter, TMembers{vBefore[1]}); }},
    };
    for (const SCase& sCase : vCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const TMembers vBefore = Members();
        const uint64_t nState = UndoState();
        sCase.m_fnEdit();
        EndStep();
        const TMembers vAfter = Members();
        sCase.m_fnCheck(vBefore, vAfter);
        EXPECT_NE(UndoState(), nState);
        EXPECT_EQ(Tree()->GetUndoName(), "child material change");
        // One undo gives the members back, to the library and to the rows; redo the edited ones.
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState) << "one step";
        EXPECT_EQ(Members(), vBefore);
        EXPECT_EQ(Set().m_nID, nSetId);
        ASSERT_EQ(m_pPane->GetChildRows().size(), vBefore.size());
        for (size_t i = 0; i < vBefore.size(); ++i)
            EXPECT_FLOAT_EQ(float(Row(i)->m_pWeight->value()), vBefore[i].second) << i;
        m_pWindow->SlotRedo();
        EXPECT_EQ(Members(), vAfter);
        ASSERT_EQ(m_pPane->GetChildRows().size(), vAfter.size());
    }
    // Leaving a weight unchanged records nothing.
    const uint64_t nState = UndoState();
    TypeNumber(Row(0)->m_pWeight, Row(0)->m_pWeight->value());
    EndStep();
    EXPECT_EQ(UndoState(), nState);

    // Deleting the only member leaves an empty box; the set stays a set.
    const TMembers vKept = Members();
    QTest::mouseClick(Row(0)->m_pDelete, Qt::LeftButton);
    EndStep();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Members().empty());
    EXPECT_TRUE(Set().m_bIsGroup);
    EXPECT_TRUE(
        Child<QWidget>("scrollAreaWidgetContents_2")->findChildren<CMaterialGroupChildWidget*>().isEmpty());
    m_pWindow->SlotUndo();
    EXPECT_EQ(Members(), vKept);

    // Saved and opened again, the set has its members.
    const QString strSaved = m_cDir.filePath("Sets.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    ASSERT_NE(m_pPane->GetCurrentSet(), -1);
    EXPECT_EQ(Set().m_nID, nSetId);
    EXPECT_EQ(Members(), vKept);
    ASSERT_EQ(m_pPane->GetChildRows().size(), vKept.size());
    EXPECT_EQ(Row(0)->m_pMaterial->currentData().toInt(), vKept[0].first);
}

TEST_F(MaterialSetPaneUserTest, TheOverrideChoosesWhichSeasonCurvesAreEditedAndAMembersCurveIsItsMaterials)
{
    Open(m_strModel);
    const int32_t nFirst = Plain(0).m_nID;
    MakeSetOf(0);
    MakeSetOf(0);
    ASSERT_EQ(Sets().size(), 2);
    NameCombo()->setCurrentIndex(0);
    ASSERT_EQ(m_pPane->GetChildRows().size(), 1u);

    // A member's curve opens in the curve editor; a preset there changes the member material itself.
    const std::vector<float> vMaterialBefore = Samples(Assets().GetMaterial(nFirst)->m_cSeasonCurve);
    const std::vector<float> vSetBefore = Samples(Set().m_cSeasonCurve);
    QTest::mouseClick(Row(0)->m_pSeason, Qt::LeftButton);
    CSplineEditorDialog* pEditor = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_TRUE(pEditor->isVisible());
    ASSERT_EQ(pEditor->GetProperties().count(Row(0)->m_pSeasonCurve), 1u);
    const uint64_t nState = UndoState();
    pEditor->GetForm()->m_pwPresets->setCurrentIndex(3);
    EndStep();
    const std::vector<float> vEdited = Samples(Assets().GetMaterial(nFirst)->m_cSeasonCurve);
    EXPECT_NE(vEdited, vMaterialBefore);
    EXPECT_EQ(vEdited, Samples(Row(0)->m_pSeasonCurve->GetProfileSpline()));
    EXPECT_EQ(Samples(Set().m_cSeasonCurve), vSetBefore) << "the set's own curve stays";
    // The other set that holds the material shows the edited curve.
    NameCombo()->setCurrentIndex(1);
    EXPECT_EQ(Samples(Row(0)->m_pSeasonCurve->GetProfileSpline()), vEdited);
    // The edit is one step on the library.
    EXPECT_NE(UndoState(), nState);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_EQ(Samples(Assets().GetMaterial(nFirst)->m_cSeasonCurve), vMaterialBefore);
    EXPECT_EQ(Samples(Row(0)->m_pSeasonCurve->GetProfileSpline()), vMaterialBefore);
    pEditor->hide();

    // With the override on, the set's curve is edited and the members' are not.
    const uint64_t nBeforeOverride = UndoState();
    Child<QCheckBox>("m_pOverrideSeason")->setFocus();
    QTest::keyClick(Child<QCheckBox>("m_pOverrideSeason"), Qt::Key_Space);
    EndStep();
    EXPECT_TRUE(Set().m_bOverrideSeason);
    EXPECT_NE(UndoState(), nBeforeOverride);
    EXPECT_TRUE(SetCurveButton()->isEnabled());
    EXPECT_FALSE(Row(0)->m_pSeason->isEnabled());
    QTest::mouseClick(SetCurveButton(), Qt::LeftButton);
    ASSERT_TRUE(pEditor->isVisible());
    ASSERT_EQ(pEditor->GetProperties().count(m_pPane->GetSeasonCurve()), 1u);
    pEditor->GetForm()->m_pwPresets->setCurrentIndex(3);
    EndStep();
    EXPECT_NE(Samples(Set().m_cSeasonCurve), vSetBefore);
    EXPECT_EQ(Samples(Assets().GetMaterial(nFirst)->m_cSeasonCurve), vMaterialBefore);
    pEditor->hide();
    // Undo takes the override back, and with it which buttons work.
    m_pWindow->SlotUndo();
    m_pWindow->SlotUndo();
    EXPECT_FALSE(Set().m_bOverrideSeason);
    EXPECT_FALSE(SetCurveButton()->isEnabled());
    EXPECT_TRUE(Row(0)->m_pSeason->isEnabled());

    // A member deleted while the editor shows its curve takes the curve out of the editor.
    QTest::mouseClick(Row(0)->m_pSeason, Qt::LeftButton);
    ASSERT_TRUE(pEditor->isVisible());
    QTest::mouseClick(Row(0)->m_pDelete, Qt::LeftButton);
    EndStep();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pEditor->isVisible());
    EXPECT_TRUE(Members().empty());
}

TEST_F(MaterialSetPaneUserTest, TheAddRemoveDialogAddsReordersDuplicatesAndRemovesSetsInOneStep)
{
    Open(m_strModel);
    MakeSetOf(0);
    // A plain material after the set, whose place the reordering of sets must keep.
    Assets().AddMaterial("Late", -1);
    Assets().RebuildIndexMaps();
    const std::vector<int32_t> vPlainBefore = PlainPositions();
    ASSERT_EQ(vPlainBefore.back(), Assets().GetMaterials().back().m_nID);
    const QString strFirstSet = Sets()[0];
    // The set gets what a duplicate must carry.
    Set().m_vMembers.push_back({Plain(1).m_nID, 0.5f});
    Set().m_bOverrideSeason = true;
    Set().m_cSeasonCurve.SetPreset(3);
    m_pPane->RefreshControls();
    const TMembers vMembers = Members();

    // Cancelled: nothing changes and no step is recorded.
    const uint64_t nState = UndoState();
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Click(rDialog, "m_pwAdd");
            Click(rDialog, "cancelButton");
        });
    EXPECT_EQ(Sets(), QStringList{strFirstSet});
    EXPECT_EQ(UndoState(), nState);

    // Two sets added in one run: the first of them is shown.
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Click(rDialog, "m_pwAdd");
            Click(rDialog, "m_pwAdd");
            Click(rDialog, "okButton");
        });
    EXPECT_EQ(Tree()->GetUndoName(), "material sets change");
    ASSERT_EQ(Sets().size(), 3);
    EXPECT_EQ(Listed(), Sets());
    EXPECT_EQ(NameCombo()->currentIndex(), 1);
    EXPECT_TRUE(Set().m_vMembers.empty());
    EXPECT_EQ(Assets().GetMaterials().back().m_bIsGroup, true);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Sets(), QStringList{strFirstSet});
    m_pWindow->SlotRedo();
    const QStringList astrThree = Sets();

    // The last set moved to the top and the first duplicated: the sets exchange places, the plain
    // materials keep theirs, and the duplicate is a full copy under its own id and the entry's name.
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Select(rDialog, 2);
            Click(rDialog, "m_pwMoveUp");
            Click(rDialog, "m_pwMoveUp");
            Select(rDialog, 1);
            Click(rDialog, "m_pwDuplicate");
            QListWidget* pList = rDialog.findChild<QListWidget*>("m_pwList");
            pList->closePersistentEditor(pList->item(2));
            Click(rDialog, "okButton");
        });
    const QStringList astrWanted = {astrThree[2], astrThree[0], strFirstSet + " Copy", astrThree[1]};
    EXPECT_EQ(Sets(), astrWanted);
    EXPECT_EQ(Listed(), astrWanted);
    std::vector<int32_t> vPlainWanted = vPlainBefore;
    vPlainWanted.insert(vPlainWanted.end(), {-1, -1, -1});
    EXPECT_EQ(PlainPositions(), vPlainWanted) << "the plain materials keep their places";
    // The duplicate is current.
    EXPECT_EQ(NameCombo()->currentText(), strFirstSet + " Copy");
    const CAssets::SMaterial& rCopy = Set();
    EXPECT_TRUE(rCopy.m_bIsGroup);
    EXPECT_TRUE(rCopy.m_bOverrideSeason);
    EXPECT_EQ(Members(), vMembers);
    NameCombo()->setCurrentIndex(1);
    const int32_t nOriginalId = Set().m_nID;
    const std::vector<float> vCurve = Samples(Set().m_cSeasonCurve);
    NameCombo()->setCurrentIndex(2);
    EXPECT_NE(Set().m_nID, nOriginalId);
    EXPECT_EQ(Samples(Set().m_cSeasonCurve), vCurve);

    // Removing the current set selects the one now at its position; past the end, the first.
    for (const QStringList& astrLeft : {QStringList{astrWanted[0], astrWanted[1], astrWanted[3]},
                                        QStringList{astrWanted[0], astrWanted[1]}})
    {
        const int nPosition = NameCombo()->currentIndex();
        WithDialog(
            [&](CAssetAddRemoveDialog& rDialog)
            {
                Select(rDialog, nPosition);
                Click(rDialog, "m_pwRemove");
                Click(rDialog, "okButton");
            });
        EXPECT_EQ(Sets(), astrLeft);
        EXPECT_EQ(NameCombo()->currentIndex(), nPosition < astrLeft.size() ? nPosition : 0);
        NameCombo()->setCurrentIndex(astrLeft.size() - 1);
    }
}

TEST_F(MaterialSetPaneUserTest, CopyPasteMenuCopiesWholeSetsAsOneStepEach)
{
    Open(m_strModel);
    MakeSetOf(0);
    MakeSetOf(1);
    NameCombo()->setCurrentIndex(0);
    Set().m_vMembers.push_back({Plain(1).m_nID, 0.25f});
    m_pPane->RefreshControls();
    // The first set is renamed in the dialog to the name of a plain material.
    const std::string strPlain = Plain(1).m_strName;
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            rDialog.findChild<QListWidget*>("m_pwList")->item(0)->setText(QString::fromStdString(strPlain));
            Click(rDialog, "okButton");
        });
    NameCombo()->setCurrentIndex(0);
    ASSERT_EQ(Set().m_strName, strPlain);
    const TMembers vCopied = Members();

    Trigger(CAssetMaterialSetPane::eCopy);
    EXPECT_TRUE(m_pPane->GetCopyPasteAction(CAssetMaterialSetPane::ePaste)->isEnabled());

    // Paste over the second set keeps its name and id.
    NameCombo()->setCurrentIndex(1);
    const int32_t nTargetId = Set().m_nID;
    const std::string strTarget = Set().m_strName;
    const TMembers vTarget = Members();
    Trigger(CAssetMaterialSetPane::ePaste);
    EXPECT_EQ(Tree()->GetUndoName(), "paste material set");
    EXPECT_EQ(Members(), vCopied);
    EXPECT_EQ(Set().m_nID, nTargetId);
    EXPECT_EQ(Set().m_strName, strTarget);
    ASSERT_EQ(m_pPane->GetChildRows().size(), vCopied.size());
    m_pWindow->SlotUndo();
    EXPECT_EQ(Members(), vTarget);

    // Paste new: a new set under a name the library makes unique, shown at once.
    const size_t nBefore = Assets().GetMaterials().size();
    Trigger(CAssetMaterialSetPane::ePasteNew);
    EXPECT_EQ(Tree()->GetUndoName(), "paste material set");
    ASSERT_EQ(Assets().GetMaterials().size(), nBefore + 1);
    EXPECT_EQ(m_pPane->GetCurrentSet(), int(nBefore));
    EXPECT_TRUE(Set().m_bIsGroup);
    EXPECT_EQ(Members(), vCopied);
    EXPECT_NE(Set().m_strName, strPlain);
    int nNamed = 0;
    for (const CAssets::SMaterial& r : Assets().GetMaterials())
        nNamed += r.m_strName == Set().m_strName ? 1 : 0;
    EXPECT_EQ(nNamed, 1);

    // Duplicate copies the current set into a new last one.
    const int32_t nSourceId = Set().m_nID;
    Trigger(CAssetMaterialSetPane::eDuplicate);
    EXPECT_EQ(Tree()->GetUndoName(), "duplicate material set");
    EXPECT_EQ(m_pPane->GetCurrentSet(), int(nBefore) + 1);
    EXPECT_NE(Set().m_nID, nSourceId);
    EXPECT_EQ(Members(), vCopied);
    // Undo reads every record back by its id, whatever the names.
    m_pWindow->SlotUndo();
    m_pWindow->SlotUndo();
    EXPECT_EQ(Assets().GetMaterials().size(), nBefore);
    std::set<int32_t> setIds;
    for (const CAssets::SMaterial& r : Assets().GetMaterials())
        EXPECT_TRUE(setIds.insert(r.m_nID).second) << r.m_nID;
    EXPECT_EQ(Listed(), Sets());
}
// A member's season curve weighs the set's members: the generators that use the material (directly or
// through a set) compute again, after the edit and after its undo and redo, and no others.
TEST_F(MaterialSetPaneUserTest, ASeasonCurveEditRecomputesTheGeneratorsThatUseTheMaterialOnly)
{
    Open(m_strModel);
    CTreeModel& rModel = Tree()->m_cTreeModel;
    QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
    auto* pGroup =
        pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
    ASSERT_NE(pGroup, nullptr);
    const auto ComputeAll = [&]
    {
        QElapsedTimer cTimer;
        cTimer.start();
        rModel.m_eComputeStyle = 0;
        pGroup->GetView()->grabFramebuffer();
        while (cTimer.elapsed() < 60000 && (rModel.NeedsCompute() || rModel.m_bDeferredCompute))
            pGroup->GetView()->grabFramebuffer();
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            ASSERT_FALSE(pGenerator->m_bFullUpdate) << pGenerator->GetName();
    };
    const auto Uses = [&](CGenerator* pGenerator, int32_t nId)
    {
        std::set<int32_t> setMaterials, setMeshes, setDisplacements, setMasks;
        CTreeModel::CollectUsedAssets(pGenerator, setMaterials, setMeshes, setDisplacements, setMasks);
        for (CNode* pNode : pGenerator->GetNodes())
            CTreeModel::CollectUsedAssets(pNode, setMaterials, setMeshes, setDisplacements, setMasks);
        return setMaterials.count(nId) != 0;
    };
    // A plain material some generators use and others not, the only member of a set.
    int nPlain = -1;
    for (int i = 0; i < 2 && nPlain == -1; ++i)
    {
        const auto nUsers = std::count_if(rModel.m_vGenerators.begin(), rModel.m_vGenerators.end(),
                                          [&](CGenerator* p) { return Uses(p, Plain(i).m_nID); });
        if (nUsers > 0 && size_t(nUsers) < rModel.m_vGenerators.size())
            nPlain = i;
    }
    ASSERT_NE(nPlain, -1);
    const int32_t nId = Plain(nPlain).m_nID;
    MakeSetOf(nPlain);
    ASSERT_EQ(m_pPane->GetChildRows().size(), 1u);

    const auto ExpectUsersRecompute = [&](const char* szWhen)
    {
        EXPECT_TRUE(rModel.NeedsCompute()) << szWhen;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            EXPECT_EQ(pGenerator->m_bFullUpdate, Uses(pGenerator, nId))
                << szWhen << " " << pGenerator->GetName();
    };
    ComputeAll();
    QTest::mouseClick(Row(0)->m_pSeason, Qt::LeftButton);
    CSplineEditorDialog* pEditor = m_pWindow->GetSplineEditorDialog();
    ASSERT_NE(pEditor, nullptr);
    pEditor->GetForm()->m_pwPresets->setCurrentIndex(3);
    EndStep();
    pEditor->hide();
    ExpectUsersRecompute("edited");
    ComputeAll();
    m_pWindow->SlotUndo();
    ExpectUsersRecompute("undone");
    ComputeAll();
    m_pWindow->SlotRedo();
    ExpectUsersRecompute("redone");
}
} // namespace
