// The material pane of the real window: it lists the active tree's plain materials, each setting it
// edits is one undo step that undo and redo give back and the model file keeps, and its copy/paste
// menu and "Make New Set..." add, copy and paste whole materials as one step each.
#include "MaterialPaneFixture.h"
#include "assets/AssetAddRemoveDialog.h"
#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "editors/OpenGLPreview.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace
{
// The fixture adds helpers that look up widgets and library entries anew on each call, because
// rows and materials change while a test runs. PlainMaterials() is the expected value to hold
// against Listed(), the names shown in the pane's combo. CutoutCombo() and CutoutRows() read the
// mesh tab by layout position, and TypeNumber() enters a value through key events instead of
// setValue().
class MaterialPaneUserTest : public CMaterialPaneFixture
{
  protected:
    // The mesh combo of a cut-out mesh row (0: the primary cut-out mesh).
    QComboBox* CutoutCombo(int nRow)
    {
        // The row is found by its place in the scroll area's layout, so a pointer from an earlier
        // call should not be kept across an edit. itemAt() gives null past the last row and
        // widget() gives null for a spacer; both end as a null combo here.
        QWidget* pRows = Child<QWidget>("m_pMeshScrollContents");
        QLayoutItem* pItem = pRows != nullptr ? pRows->layout()->itemAt(nRow) : nullptr;
        return pItem != nullptr && pItem->widget() != nullptr ? pItem->widget()->findChild<QComboBox*>()
                                                              : nullptr;
    }
    // This counts layout items, which the tests take as one primary row plus one row for each
    // supplemental mesh: two supplemental ids mean three rows.
    int CutoutRows() { return Child<QWidget>("m_pMeshScrollContents")->layout()->count(); }

    // The names of the library's plain materials, in order.
    QStringList PlainMaterials()
    {
        QStringList astr;
        // Material sets share the library with plain materials, so a position in the returned list
        // equals a library position only as long as no set comes before it.
        for (const CAssets::SMaterial& r : Assets().GetMaterials())
            if (!r.m_bIsGroup)
                astr << QString::fromStdString(r.m_strName);
        return astr;
    }

    void TypeNumber(QDoubleSpinBox* pSpin, double dValue)
    {
        // Selecting the text first makes the typed digits replace the old number instead of being
        // inserted into it. The value is typed with three decimals, 0.25 as "0.250", so a finer
        // value would be rounded. Return then commits the entry.
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::number(dValue, 'f', 3));
        QTest::keyClick(pSpin, Qt::Key_Return);
    }
};

// This test walks from no model, through a loaded one, to a library that holds nothing but sets.
// The last stage overwrites the flags of the whole library, so checks that need plain materials
// have to stand before it.
TEST_F(MaterialPaneUserTest, ListsThePlainMaterialsOfTheActiveTreeOnly)
{
    // No tree: nothing to edit.
    EXPECT_EQ(Listed(), QStringList{"No materials"});
    EXPECT_FALSE(Child<QWidget>("dockWidgetContents")->isEnabled());
    // The value -1 means that no material is current. Open() in the fixture waits for this value
    // to change, so the pane must report it before a model is loaded.
    EXPECT_EQ(m_pPane->GetCurrentMaterial(), -1);

    Open(m_strModel);
    // Two plain materials are the least the test can work with: entry 1 is chosen below, and the
    // back material combo needs another material to offer.
    ASSERT_GE(PlainMaterials().size(), 2);
    EXPECT_EQ(Listed(), PlainMaterials());
    EXPECT_TRUE(Child<QWidget>("dockWidgetContents")->isEnabled());

    // Choosing an entry makes its material current; every control shows that material.
    Assets().GetMaterials()[1].m_strUserData = "second";
    // The user datum was written straight into the library, so the pane learns of it only when the
    // current entry changes and the controls are loaded again.
    NameCombo()->setCurrentIndex(1);
    EXPECT_EQ(m_pPane->GetCurrentMaterial(), 1);
    EXPECT_EQ(Child<QLineEdit>("m_pwUserData")->text(), "second");
    // A drag carries the material's kind, library position and id, four little-endian bytes each.
    {
        // The caller owns the returned drag data; no drag is started here that would take it over,
        // so the unique_ptr deletes it at the end of the block.
        std::unique_ptr<QMimeData> pData(m_pPane->MakeDragData());
        ASSERT_NE(pData, nullptr);
        const QByteArray aPayload = pData->data("GX_Material");
        ASSERT_EQ(aPayload.size(), 12);
        // Word(i) puts the i-th 32-bit value together from its bytes, lowest first, whatever the
        // byte order of the machine. The id 258, for example, arrives as 2, 1, 0, 0 and is read as
        // 2 + 1 * 256. The cast to uint8_t must come first, since a char above 127 may be negative
        // and would fill the upper bits when widened.
        const auto Word = [&](int i)
        {
            return int32_t(uint32_t(uint8_t(aPayload[4 * i])) | uint32_t(uint8_t(aPayload[4 * i + 1])) << 8 |
                           uint32_t(uint8_t(aPayload[4 * i + 2])) << 16 |
                           uint32_t(uint8_t(aPayload[4 * i + 3])) << 24);
        };
        EXPECT_EQ(Word(0), 1);
        // The second word is the position of the material in the library, which is 1 because entry
        // 1 was chosen above.
        EXPECT_EQ(Word(1), 1);
        EXPECT_EQ(Word(2), Material().m_nID);
    }
    // The back material combo offers every other plain material, never the current one.
    QComboBox* pBack = Child<QComboBox>("m_pBackMaterial");
    // "None" takes the place of the current material, so the count equals the number of plain
    // materials: with five of them, the combo holds "None" and the four others.
    ASSERT_EQ(pBack->count(), PlainMaterials().size());
    EXPECT_EQ(pBack->itemText(0), "None");
    for (int i = 1; i < pBack->count(); ++i)
        EXPECT_NE(pBack->itemData(i).toInt(), Material().m_nID) << i;

    // A set made from it is not listed; the combo stays on the material.
    const QString strMaterial = NameCombo()->currentText();
    // The click goes through the real button, and EndStep() follows before the undo name is read,
    // as it does after the other edits in these tests.
    QTest::mouseClick(Child<QPushButton>("m_pMakeNewGroup"), Qt::LeftButton);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "add material set");
    const CAssets::SMaterial& rSet = Assets().GetMaterials().back();
    EXPECT_TRUE(rSet.m_bIsGroup);
    EXPECT_EQ(QString::fromStdString(rSet.m_strName), strMaterial + " Set");
    // The new set starts with a single member, the material that was current at the click,
    // referred to by id and with full weight.
    ASSERT_EQ(rSet.m_vMembers.size(), 1u);
    EXPECT_EQ(rSet.m_vMembers[0].m_nID, Material().m_nID);
    EXPECT_EQ(rSet.m_vMembers[0].m_fWeight, 1.0f);
    EXPECT_EQ(Listed(), PlainMaterials());
    EXPECT_EQ(NameCombo()->currentText(), strMaterial);

    // A library of sets only: no material to edit, the menu offers nothing but a held copy.
    for (CAssets::SMaterial& r : Assets().GetMaterials())
        r.m_bIsGroup = true;
    // The flags were changed behind the pane's back, without an undo step, so it has to be told to
    // read the library again.
    m_pPane->RefreshControls();
    EXPECT_EQ(Listed(), QStringList{"No materials"});
    EXPECT_EQ(m_pPane->GetCurrentMaterial(), -1);
    EXPECT_FALSE(Child<QWidget>("m_pwTwoSided")->isEnabled());
    EXPECT_FALSE(m_pPane->GetCopyPasteAction(CAssetMaterialPane::eDuplicate)->isEnabled());
}

// Each setting: the control as the user works it, the field it writes, and the undo step it records.
TEST_F(MaterialPaneUserTest, EachSettingIsOneUndoStepAndTheModelFileKeepsIt)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    // Materials are remembered by id and not by reference or position, because the same material
    // must be found again after undo, redo and a reload from disk.
    const int32_t nId = Material().m_nID;
    const int32_t nOtherId = Assets().GetMaterials()[1].m_nID;
    using TField = std::function<double(const CAssets::SMaterial&)>;
    // A case brings its field down to a double so that flags, enums, numbers and texts fit one
    // table. A text field becomes 1.0 when it equals the wanted text and 0.0 otherwise, so "tag 7"
    // is tested as a change from 0.0 to 1.0.
    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnEdit;
        TField m_fnField;
        double m_dWanted;
        const char* m_szUndo;
    };
    // The cases build on each other: each ends redone, so after the loop the material holds the
    // wanted values together, which the reload check at the end relies on. A new case should
    // therefore not overwrite a field that an earlier one has set.
    const std::vector<SCase> vCases = {
        {"two-sided",
         [&]
         {
             // The space key toggles the box that has the focus. It does not set a given state, so
             // the case works only if the material starts one-sided, which the ASSERT_NE in the
             // loop makes sure of.
             QCheckBox* pBox = Child<QCheckBox>("m_pwTwoSided");
             pBox->setFocus();
             QTest::keyClick(pBox, Qt::Key_Space);
         },
         [](const CAssets::SMaterial& r) { return double(r.m_bTwoSided); }, 1.0, "material change"},
        {"variation amount", [&] { Child<QSlider>("m_pVariationAmount")->setValue(2500); },
         [](const CAssets::SMaterial& r) { return double(r.m_fVariationAmount); }, 0.5, "material change"},
        {"max resolution", [&] { Child<QComboBox>("m_pwResolutionCombo")->setCurrentIndex(3); },
         [](const CAssets::SMaterial& r) { return double(r.m_eResolution); }, 3.0, "material change"},
        {"atlas handling", [&] { Child<QComboBox>("m_pAtlas")->setCurrentIndex(2); },
         [](const CAssets::SMaterial& r) { return double(r.m_nAtlas); }, 2.0, "material change"},
        {"atlas name", [&] { Type(Child<QLineEdit>("m_pAtlasName"), "Leaves"); },
         [](const CAssets::SMaterial& r) { return double(r.m_strAtlasName == "Leaves"); }, 1.0,
         "material change"},
        {"user data", [&] { Type(Child<QLineEdit>("m_pwUserData"), "tag 7"); },
         [](const CAssets::SMaterial& r) { return double(r.m_strUserData == "tag 7"); }, 1.0,
         "user data change"},
        {"back material",
         [&]
         {
             QComboBox* pBack = Child<QComboBox>("m_pBackMaterial");
             // The entry is looked up by material id, because its row differs from the library
             // position: "None" comes first, and the current material and the sets are left out.
             pBack->setCurrentIndex(pBack->findData(nOtherId));
         },
         [](const CAssets::SMaterial& r) { return double(r.m_nBackMaterialID); }, double(nOtherId),
         "material change"},
        {"back spacing", [&] { TypeNumber(Child<QDoubleSpinBox>("m_pBackSpacing"), 0.25); },
         [](const CAssets::SMaterial& r) { return double(r.m_fBackSpacing); }, 0.25, "material change"},
        {"unwrap scale", [&] { TypeNumber(Child<QDoubleSpinBox>("m_pwUnwrapScale"), 2.5); },
         [](const CAssets::SMaterial& r) { return double(r.m_fUnwrapScale); }, 2.5, "unwrap scale change"},
    };
    for (const SCase& sCase : vCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const double dBefore = sCase.m_fnField(Material());
        // If the sample already had the wanted value, the edit would change nothing and the checks
        // after it would prove nothing, so the test stops here instead.
        ASSERT_NE(dBefore, sCase.m_dWanted);
        // The state number identifies a point in the undo history. Returning to the same number
        // after a single undo shows that the edit recorded exactly one step; had it recorded two,
        // one undo would land between them.
        const uint64_t nState = UndoState();
        sCase.m_fnEdit();
        EndStep();
        // Material() is called afresh at each check, so the value comes from the library as it
        // stands after the edit, the undo or the redo. The tolerance allows for settings stored as
        // float and compared as double.
        EXPECT_NEAR(sCase.m_fnField(Material()), sCase.m_dWanted, 1e-5);
        EXPECT_NE(UndoState(), nState);
        EXPECT_EQ(Tree()->GetUndoName(), sCase.m_szUndo);
        // One undo gives the old value back, to the library and to the pane; redo the new one.
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState) << "one step";
        EXPECT_NEAR(sCase.m_fnField(Material()), dBefore, 1e-5);
        // Undo must also leave the same material current. Otherwise the comparisons on either side
        // of this line would be reading another material's fields.
        EXPECT_EQ(Material().m_nID, nId);
        m_pWindow->SlotRedo();
        EXPECT_NEAR(sCase.m_fnField(Material()), sCase.m_dWanted, 1e-5);
    }
    // The pane shows the redone values.
    EXPECT_TRUE(Child<QCheckBox>("m_pwTwoSided")->isChecked());
    // These controls were last touched in the middle of the loop, so they also show that later
    // undo and redo passes did not leave the pane with old values.
    EXPECT_EQ(Child<QSlider>("m_pVariationAmount")->value(), 2500);
    EXPECT_EQ(Child<QLineEdit>("m_pwUserData")->text(), "tag 7");

    // Saved and opened again, the material has every setting.
    const QString strSaved = m_cDir.filePath("Edited.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    // The lookup goes by id, which has to survive saving, because the material that is current
    // after loading need not be the one edited.
    CAssets::SMaterial* pMaterial = Assets().GetMaterial(nId);
    ASSERT_NE(pMaterial, nullptr);
    for (const SCase& sCase : vCases)
        EXPECT_NEAR(sCase.m_fnField(*pMaterial), sCase.m_dWanted, 1e-5) << sCase.m_szName;
}

// The test compares state numbers at three points: before the drag, after it, and after entries
// that repeat the value already there. The last two must be equal, and one undo must lead back to
// the first.
TEST_F(MaterialPaneUserTest, ADragOnASpinBoxIsOneStepAndAnUnchangedEntryNone)
{
    Open(m_strModel);
    // The widget is looked up under its Qt base class, but the drag signals belong to
    // CDoubleSpinBox. The cast is not checked at run time, so the control has to stay of that
    // class.
    auto* pSpin = static_cast<CDoubleSpinBox*>(Child<QDoubleSpinBox>("m_pBackSpacing"));
    const uint64_t nState = UndoState();
    const float fBefore = Material().m_fBackSpacing;
    // The signals stand in for a mouse drag. The three values set between start and end are
    // intermediate ones, and they must merge into a single step that ends at 0.03.
    emit pSpin->StartSpin();
    for (double d : {0.01, 0.02, 0.03})
        pSpin->setValue(d);
    emit pSpin->EndSpin();
    EndStep();
    EXPECT_NEAR(Material().m_fBackSpacing, 0.03, 1e-6);
    const uint64_t nDragged = UndoState();
    EXPECT_NE(nDragged, nState);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState) << "the drag was one step";
    // Exact equality is right here, although floats are compared: undo must bring back the stored
    // value itself, not one computed again from the control.
    EXPECT_EQ(Material().m_fBackSpacing, fBefore);
    m_pWindow->SlotRedo();
    EXPECT_EQ(UndoState(), nDragged);
    // Leaving a field without a change records nothing.
    Type(Child<QLineEdit>("m_pwUserData"), QString::fromStdString(Material().m_strUserData));
    // This types "0.030" over a control that already holds 0.03 after the redo. The entry is
    // committed with Return, yet the value is unchanged and no step may follow.
    TypeNumber(pSpin, 0.03);
    EndStep();
    EXPECT_EQ(UndoState(), nDragged);
    // A colour pasted on a variation swatch is a step of its own.
    emit Child<CColorButton>("m_pVariation2")->pasteColor(QColor(255, 0, 0));
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "variation change");
    // The second swatch writes element 1 of the colour array. Its channels are stored from 0 to 1,
    // so the 255 of the pasted colour becomes 1.0.
    EXPECT_EQ(Material().m_avVariationColors[1][0], 1.0f);
    EXPECT_EQ(Material().m_avVariationColors[1][1], 0.0f);
}

TEST_F(MaterialPaneUserTest, CopyPasteMenuCopiesWholeMaterialsAsOneStepEach)
{
    Open(m_strModel);
    // The action is fetched again for each use, since what the menu enables depends on the current
    // material and on whether a copy is held. The check for an enabled entry keeps the test to
    // what a user could choose.
    const auto Trigger = [&](int nData)
    {
        QAction* pAction = m_pPane->GetCopyPasteAction(nData);
        ASSERT_NE(pAction, nullptr);
        ASSERT_TRUE(pAction->isEnabled()) << pAction->text().toStdString();
        pAction->trigger();
        EndStep();
    };
    QStringList astrMenu;
    // The numbers are action ids listed in the expected menu order. Id 4, the map adjustments,
    // comes before id 3, the duplicate, so the ids must not be taken for menu positions.
    for (int nData : {0, 1, 2, 4, 3})
        astrMenu << m_pPane->GetCopyPasteAction(nData)->text();
    EXPECT_EQ(astrMenu, QStringList({"Copy", "Paste", "Paste new", "Paste map adjustments", "Duplicate"}));
    // Nothing held yet: only copy and duplicate.
    EXPECT_FALSE(m_pPane->GetCopyPasteAction(CAssetMaterialPane::ePaste)->isEnabled());
    EXPECT_FALSE(m_pPane->GetCopyPasteAction(CAssetMaterialPane::ePasteNew)->isEnabled());

    NameCombo()->setCurrentIndex(0);
    CAssets::SMaterial& rFirst = Material();
    // These values are written directly and record no step. They mark the first material so that
    // the later checks can tell a copied setting from one the target already had; the gloss map
    // gets both a number and a flag.
    rFirst.m_strUserData = "first";
    rFirst.m_fUnwrapScale = 3.0f;
    rFirst.m_aMaps[CAssets::eMapGloss].m_fTexContrast = 0.5f;
    rFirst.m_aMaps[CAssets::eMapGloss].m_uiFlags |= CAssets::c_uiTexInvert;
    const std::string strFirst = rFirst.m_strName;
    const size_t nMaterials = Assets().GetMaterials().size();

    // Duplicate: a new material under a name of its own, with every setting, current and listed.
    Trigger(CAssetMaterialPane::eDuplicate);
    EXPECT_EQ(Tree()->GetUndoName(), "duplicate material");
    ASSERT_EQ(Assets().GetMaterials().size(), nMaterials + 1);
    const CAssets::SMaterial& rCopy = Assets().GetMaterials().back();
    // The duplicate is appended, so its position is the old count: in a library of five materials
    // it is number 5, counted from 0.
    EXPECT_EQ(m_pPane->GetCurrentMaterial(), int(nMaterials));
    EXPECT_EQ(rCopy.m_strName, strFirst + " 2");
    EXPECT_NE(rCopy.m_nID, rFirst.m_nID);
    EXPECT_EQ(rCopy.m_strUserData, "first");
    EXPECT_EQ(rCopy.m_fUnwrapScale, 3.0f);
    EXPECT_EQ(NameCombo()->currentText(), QString::fromStdString(rCopy.m_strName));
    // The id is kept by value because the undo on the next line removes the material. Redo has to
    // bring it back under the same id, or references to it from elsewhere in the model would no
    // longer match.
    const int32_t nCopyId = rCopy.m_nID;
    m_pWindow->SlotUndo();
    EXPECT_EQ(Assets().GetMaterials().size(), nMaterials);
    EXPECT_EQ(Listed(), PlainMaterials());
    m_pWindow->SlotRedo();
    EXPECT_NE(Assets().GetMaterial(nCopyId), nullptr);
    EXPECT_EQ(Listed(), PlainMaterials());

    // Copy the first, paste onto the second: the second takes everything but its name and id.
    NameCombo()->setCurrentIndex(0);
    Trigger(CAssetMaterialPane::eCopy);
    NameCombo()->setCurrentIndex(1);
    // The second material's name, id and colour file are noted before anything is pasted, because
    // they are what the two kinds of paste must leave alone or bring back.
    const std::string strSecond = Material().m_strName;
    const int32_t nSecondId = Material().m_nID;
    const std::string strSecondColor = Material().m_aMaps[CAssets::eMapColor].m_strTexFilename;
    // The smaller paste comes before the full one on purpose. Undoing the full paste must then
    // stop at the adjusted gloss map and not at the untouched material, which shows that the two
    // are separate steps.
    Trigger(CAssetMaterialPane::ePasteMapAdjustments);
    EXPECT_EQ(Tree()->GetUndoName(), "paste map adjustments");
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_fTexContrast, 0.5f);
    EXPECT_TRUE(Material().m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert);
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapColor].m_strTexFilename, strSecondColor) << "files stay";
    EXPECT_NE(Material().m_strUserData, "first") << "only the map adjustments";
    Trigger(CAssetMaterialPane::ePaste);
    EXPECT_EQ(Tree()->GetUndoName(), "paste material");
    EXPECT_EQ(Material().m_strName, strSecond);
    EXPECT_EQ(Material().m_nID, nSecondId);
    EXPECT_EQ(Material().m_strUserData, "first");
    m_pWindow->SlotUndo();
    EXPECT_NE(Material().m_strUserData, "first");
    EXPECT_EQ(Material().m_aMaps[CAssets::eMapGloss].m_fTexContrast, 0.5f) << "one step at a time";

    // Paste new: another material from the held copy.
    Trigger(CAssetMaterialPane::ePasteNew);
    EXPECT_EQ(Tree()->GetUndoName(), "paste material");
    EXPECT_EQ(Material().m_strUserData, "first");
    // The pasted material is appended and becomes current at once, so the current material and the
    // last one in the library are the same.
    EXPECT_EQ(Material().m_nID, Assets().GetMaterials().back().m_nID);
}
} // namespace

// The back side of a material is geometry: choosing a back material or its spacing recomputes the
// generators that use the material, and only those.
TEST_F(MaterialPaneUserTest, ABackSideRecomputesTheGeneratorsThatUseTheMaterialOnly)
{
    Open(m_strModel);
    // Some generators must use the material and some must not. If every generator used it, a
    // change that recomputed the whole tree would pass unnoticed.
    const int32_t nId = ChoosePartlyUsedMaterial();
    ASSERT_NE(nId, -1);
    // The mesh gives the cut-out combo an entry besides "None". It is added straight to the
    // library, so the pane has to refresh before the combo can offer it.
    Assets().AddMesh("Card", -1);
    m_pPane->RefreshControls();

    struct SCase
    {
        const char* m_szName;
        std::function<void()> m_fnEdit;
    };
    const SCase asCases[] = {
        {"back material",
         [&]
         {
             QComboBox* pBack = Child<QComboBox>("m_pBackMaterial");
             // The last entry is a real material whenever the combo has more than its leading
             // "None", so the choice does not depend on names in the sample.
             pBack->setCurrentIndex(pBack->count() - 1);
         }},
        {"back spacing", [&] { TypeNumber(Child<QDoubleSpinBox>("m_pBackSpacing"), 0.05); }},
        {"cut-out mesh", [&] { CutoutCombo(0)->setCurrentIndex(CutoutCombo(0)->count() - 1); }},
        {"paste",
         [&]
         {
             m_pPane->GetCopyPasteAction(CAssetMaterialPane::eCopy)->trigger();
             // The copy was taken with the back material chosen in the first case. Clearing the
             // field directly, without a step, makes the paste change it back, so the geometry
             // really differs; pasting identical values would give nothing to recompute.
             Material().m_nBackMaterialID = -1;
             m_pPane->GetCopyPasteAction(CAssetMaterialPane::ePaste)->trigger();
         }},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        // The check compares the update flag of each generator with its use of the material, so
        // the flags must be clear beforehand. A flag left from the case before would look like a
        // needless recompute, or hide a missing one. The tree is therefore computed again before
        // the undo and the redo too.
        ComputeAll();
        sCase.m_fnEdit();
        EndStep();
        ExpectUsersRecompute(nId, "edited");
        // Undo and redo put the old and the new back side on the same geometry.
        ComputeAll();
        m_pWindow->SlotUndo();
        ExpectUsersRecompute(nId, "undone");
        ComputeAll();
        m_pWindow->SlotRedo();
        ExpectUsersRecompute(nId, "redone");
    }
    // After the last redo the pane and the library must agree on the back material, so the combo's
    // stored id is compared with the field.
    EXPECT_EQ(Material().m_nBackMaterialID, Child<QComboBox>("m_pBackMaterial")->currentData().toInt());
}

// "Import material asset..." adds a material for the chosen image, named after it without its colour
// suffix, with the maps it finds beside it: one undo step for each file.
TEST_F(MaterialPaneUserTest, ImportedImagesBecomeMaterialsWithTheMapsBesideThem)
{
    Open(m_strModel);
    const QString strFolder = m_cDir.filePath("maps");
    ASSERT_TRUE(QDir().mkpath(strFolder));
    // The files hold the same small picture, since the expected results differ only by file name.
    QImage cImage(8, 8, QImage::Format_ARGB32);
    cImage.fill(qRgba(200, 100, 50, 255));
    const auto Make = [&](const char* szName) { ASSERT_TRUE(cImage.save(strFolder + "/" + szName, "PNG")); };
    for (const char* szName :
         {"Elm_Color.png", "Elm_Normal.png", "Elm_AO.png", "Ash.png", "Ash_Roughness.png", "Ash_Gloss.png",
          "Fir.png", "Fir_Roughness.png", "Fir_SubsurfaceAmount.png"})
        Make(szName);
    // The folder is cut off so that the table can list bare file names. An empty path gives an
    // empty name, which matches the "" that stands for an unfilled slot.
    const auto Map = [](const CAssets::SMaterial& r, int nMap)
    { return QFileInfo(QString::fromStdString(r.m_aMaps[nMap].m_strTexFilename)).fileName(); };
    struct SCase
    {
        const char* m_szChosen;
        const char* m_szName;
        std::vector<std::pair<int, const char*>> m_vMaps; // map slot, file ("" for none)
        bool m_bGlossInverted;
    };
    // Elm shows the colour suffix dropped from the name and the gloss slot left empty. Ash has
    // both a gloss and a roughness file; gloss wins and is not inverted. Fir has roughness alone,
    // which goes into the gloss slot with the invert flag, because a rough surface is one of low
    // gloss.
    const SCase asCases[] = {
        {"Elm_Color.png",
         "Elm",
         {{CAssets::eMapColor, "Elm_Color.png"},
          {CAssets::eMapNormal, "Elm_Normal.png"},
          {CAssets::eMapAO, "Elm_AO.png"},
          {CAssets::eMapGloss, ""}},
         false},
        {"Ash.png", "Ash", {{CAssets::eMapColor, "Ash.png"}, {CAssets::eMapGloss, "Ash_Gloss.png"}}, false},
        {"Fir.png",
         "Fir",
         {{CAssets::eMapGloss, "Fir_Roughness.png"},
          {CAssets::eMapSubsurfaceAmount, "Fir_SubsurfaceAmount.png"}},
         true},
    };
    QAction* pImport = m_pWindow->findChild<QAction*>("actionImport_material_asset");
    ASSERT_NE(pImport, nullptr);
    // The File menu offers the entry with a model open.
    EXPECT_TRUE(pImport->isEnabled());
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szChosen);
        const size_t nMaterials = Assets().GetMaterials().size();
        const uint64_t nState = UndoState();
        {
            // The answerer must exist before the action is triggered, because the file dialog is
            // modal and trigger() does not return until it is closed. The inner block ends its
            // life before the results are checked.
            CModalAnswerer cAnswerer;
            cAnswerer.m_strFile = strFolder + "/" + sCase.m_szChosen;
            pImport->trigger();
            ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
            EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].startsWith("Open Map|"));
        }
        EndStep();
        ASSERT_EQ(Assets().GetMaterials().size(), nMaterials + 1);
        const CAssets::SMaterial& rNew = Assets().GetMaterials().back();
        EXPECT_EQ(rNew.m_strName, sCase.m_szName);
        for (const auto& [nMap, szFile] : sCase.m_vMaps)
            EXPECT_EQ(Map(rNew, nMap), szFile) << nMap;
        EXPECT_EQ(bool(rNew.m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert),
                  sCase.m_bGlossInverted);
        // A found gloss or subsurface amount map reads its red channel at full strength.
        for (int nMap : {int(CAssets::eMapGloss), int(CAssets::eMapSubsurfaceAmount)})
        {
            // A slot with no file is skipped: Elm has neither map, Ash has gloss alone, and Fir
            // has both.
            if (!rNew.m_aMaps[nMap].m_strTexFilename.empty())
            {
                EXPECT_EQ(rNew.m_aMaps[nMap].m_vColor, EyeVec3(1.0f, 0.0f, 0.0f)) << nMap;
            }
        }
        // The new material is current, and one undo step takes it away again.
        EXPECT_EQ(NameCombo()->currentText(), sCase.m_szName);
        EXPECT_EQ(Tree()->GetUndoName(), "add material");
        // Each case is undone and redone before the next begins, so the count taken at the top of
        // the loop includes the materials of the earlier cases.
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState);
        EXPECT_EQ(Assets().GetMaterials().size(), nMaterials);
        EXPECT_EQ(Listed(), PlainMaterials());
        m_pWindow->SlotRedo();
        EXPECT_EQ(Assets().GetMaterials().back().m_strName, sCase.m_szName);
    }

    // An EXR map is read as the linear values it holds.
    CAssets::SMaterial sMaterial;
    // The copy is a PNG in content and an EXR in name, so the choice of linear reading must come
    // from the file extension, here in upper case. "Moss.EXR" itself is not created: the sibling
    // name is built from its path, "_Normal" going in before the extension.
    ASSERT_TRUE(QFile::copy(strFolder + "/Ash.png", strFolder + "/Moss_Normal.EXR"));
    ASSERT_TRUE(CAssetMaterialPane::TrySiblingMap((strFolder + "/Moss.EXR").toStdString(), "_Normal",
                                                  sMaterial, CAssets::eMapNormal, true));
    EXPECT_FALSE(sMaterial.m_aMaps[CAssets::eMapNormal].m_uiFlags & CAssets::c_uiTexToLinear);
    EXPECT_EQ(sMaterial.m_aMaps[CAssets::eMapNormal].m_vColor, EyeVec3(1.0f, 1.0f, 1.0f));
    // With no "Moss_Gloss.EXR" on disk the call reports false, which is how a caller can tell a
    // missing map from one that was filled in.
    EXPECT_FALSE(CAssetMaterialPane::TrySiblingMap((strFolder + "/Moss.EXR").toStdString(), "_Gloss",
                                                   sMaterial, CAssets::eMapGloss, true));
}

// "+/-" edits the list of materials in the add/remove dialog: what the dialog ends with on OK is one
// undo step; Cancel changes nothing.
TEST_F(MaterialPaneUserTest, TheAddRemoveDialogAddsDuplicatesRenamesReordersAndRemovesInOneStep)
{
    Open(m_strModel);
    const auto WithDialog = [&](std::function<void(CAssetAddRemoveDialog&)> fnWork)
    { WithAddRemoveDialog("Materials", fnWork); };
    const auto List = &DialogList;
    const auto Click = &DialogClick;
    const auto Select = &DialogSelect;

    const QStringList astrBefore = PlainMaterials();
    ASSERT_GE(astrBefore.size(), 2);
    const size_t nMaterials = Assets().GetMaterials().size();
    const uint64_t nState = UndoState();
    // Cancelled after edits: nothing changes and no step is recorded.
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            // The dialog must open with the same names in the same order as the library's plain
            // materials, since the row numbers used below are positions in that list.
            QStringList astrListed;
            for (int i = 0; i < List(rDialog)->count(); ++i)
                astrListed << List(rDialog)->item(i)->text();
            EXPECT_EQ(astrListed, astrBefore);
            EXPECT_FALSE(rDialog.findChild<QAbstractButton*>("m_pwRemove")->isEnabled())
                << "nothing selected";
            // The edits include an addition and a removal, so a dialog that wrote to the library
            // before OK would be caught by the comparison after Cancel.
            Click(rDialog, "m_pwAdd");
            Select(rDialog, {0});
            Click(rDialog, "m_pwRemove");
            Click(rDialog, "cancelButton");
        });
    EXPECT_EQ(PlainMaterials(), astrBefore);
    EXPECT_EQ(UndoState(), nState);

    // The first material gets a user datum its duplicate must carry.
    Assets().GetMaterials()[size_t(NameCombo()->itemData(0).toInt())].m_strUserData = "original";
    const std::string strFirst = astrBefore[0].toStdString();
    const std::string strSecond = astrBefore[1].toStdString();
    const int32_t nSecondId = Assets().GetMaterials()[size_t(NameCombo()->itemData(1).toInt())].m_nID;
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            // A, B, ... : duplicate A (A Copy after A), rename B, move B up above A Copy, remove A, add.
            Select(rDialog, {0});
            Click(rDialog, "m_pwDuplicate");
            EXPECT_EQ(List(rDialog)->item(1)->text().toStdString(), strFirst + " Copy");
            // An editor open on the duplicated row would still hold its text, so it is closed
            // before other rows are renamed and moved.
            List(rDialog)->closePersistentEditor(List(rDialog)->item(1));
            List(rDialog)->item(2)->setText("Renamed");
            Select(rDialog, {2});
            // With A, B, C the list runs as follows: A, A Copy, B, C after the duplicate; A, A
            // Copy, Renamed, C after the rename; A, Renamed, A Copy, C after the move; Renamed, A
            // Copy, C after the removal; and "Material" at the end after the addition.
            Click(rDialog, "m_pwMoveUp");
            Select(rDialog, {0});
            Click(rDialog, "m_pwRemove");
            Click(rDialog, "m_pwAdd");
            Click(rDialog, "okButton");
        });
    EXPECT_EQ(Tree()->GetUndoName(), "materials change");
    QStringList astrWanted = astrBefore;
    astrWanted[0] = "Renamed";
    astrWanted[1] = QString::fromStdString(strFirst + " Copy");
    astrWanted << "Material";
    EXPECT_EQ(PlainMaterials(), astrWanted);
    EXPECT_EQ(Listed(), astrWanted);
    // Looking the material up by its old id shows that the rename kept it in place of making a new
    // one, so whatever refers to that id still finds it.
    EXPECT_EQ(Assets().GetMaterial(nSecondId)->m_strName, "Renamed") << "the same material, renamed";
    const CAssets::SMaterial* pCopy = nullptr;
    for (const CAssets::SMaterial& r : Assets().GetMaterials())
        if (r.m_strName == strFirst + " Copy")
            pCopy = &r;
    // The copy is searched for by name because its id is given only when the dialog's result is
    // applied.
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_strUserData, "original");
    // The first new material is current.
    EXPECT_EQ(NameCombo()->currentText(), QString::fromStdString(strFirst + " Copy"));

    // One undo gives the list back as it was, one redo the edited list.
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_EQ(PlainMaterials(), astrBefore);
    EXPECT_EQ(Assets().GetMaterials().size(), nMaterials);
    EXPECT_EQ(Listed(), astrBefore);
    m_pWindow->SlotRedo();
    EXPECT_EQ(PlainMaterials(), astrWanted);

    // Saved and opened again, in that order and under those names.
    const QString strSaved = m_cDir.filePath("Listed.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    EXPECT_EQ(PlainMaterials(), astrWanted);
}

// The cut-out meshes tab: a primary mesh and supplemental ones added, chosen and deleted, each one
// undo step, kept by the model file.
TEST_F(MaterialPaneUserTest, CutoutMeshRowsAddChooseAndDeleteAsOneStepEach)
{
    Open(m_strModel);
    // AddMesh() returns a position and not an id, so the id is read from the mesh list at once and
    // kept by value. The pane is refreshed after both meshes are in the library, so its combos can
    // offer them.
    const int32_t nCard = Assets().GetMeshes()[Assets().AddMesh("Card", -1)].m_nID;
    const int32_t nFan = Assets().GetMeshes()[Assets().AddMesh("Fan", -1)].m_nID;
    m_pPane->RefreshControls();
    const int32_t nId = Material().m_nID;
    ASSERT_EQ(CutoutRows(), 1 + int(Material().m_vSupplementalCutoutMeshIDs.size()));
    const size_t nBefore = Material().m_vSupplementalCutoutMeshIDs.size();
    // The button is looked up on each call, because the rows may be built anew when meshes are
    // added, deleted, undone or redone.
    const auto Delete = [&](int nRow)
    {
        return Child<QWidget>("m_pMeshScrollContents")
            ->layout()
            ->itemAt(nRow)
            ->widget()
            ->findChild<QToolButton*>("m_pDeleteMesh");
    };
    // Row 0 is the primary mesh, which can be set to "None" but not deleted, so its button is
    // disabled and has no text. Supplemental rows show an "X".
    EXPECT_FALSE(Delete(0)->isEnabled());
    EXPECT_EQ(Delete(0)->text(), "");
    QComboBox* pPrimary = CutoutCombo(0);
    ASSERT_NE(pPrimary, nullptr);
    EXPECT_EQ(pPrimary->itemText(0), "None");

    // Step() runs an edit, checks it, undoes it, compares with the state before, redoes it and
    // checks again. The check therefore runs twice and must not change anything. A case has to
    // record exactly one step, named "material change", and starts from what the previous case
    // left.
    const auto Step = [&](const char* szName, std::function<void()> fnEdit, std::function<void()> fnCheck)
    {
        SCOPED_TRACE(szName);
        const uint64_t nState = UndoState();
        // A full copy is needed here: a reference would follow the edit and leave nothing to
        // compare with after the undo.
        const CAssets::SMaterial sBefore = Material();
        fnEdit();
        EndStep();
        EXPECT_EQ(Tree()->GetUndoName(), "material change");
        fnCheck();
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState);
        EXPECT_EQ(Material().m_nCutoutMeshID, sBefore.m_nCutoutMeshID);
        EXPECT_EQ(Material().m_vSupplementalCutoutMeshIDs, sBefore.m_vSupplementalCutoutMeshIDs);
        EXPECT_EQ(CutoutRows(), 1 + int(sBefore.m_vSupplementalCutoutMeshIDs.size()));
        m_pWindow->SlotRedo();
        fnCheck();
    };
    Step(
        "primary", [&] { CutoutCombo(0)->setCurrentIndex(CutoutCombo(0)->findData(nCard)); },
        [&] { EXPECT_EQ(Material().m_nCutoutMeshID, nCard); });
    Step(
        "add", [&] { QTest::mouseClick(Child<QPushButton>("m_pAddMeshButton"), Qt::LeftButton); },
        [&]
        {
            // A new row starts with the id -1, shown as "None". The row index is the old number of
            // supplemental meshes plus one for the primary: with none before, the new row is 1 and
            // there are two rows.
            ASSERT_EQ(Material().m_vSupplementalCutoutMeshIDs.size(), nBefore + 1);
            EXPECT_EQ(Material().m_vSupplementalCutoutMeshIDs.back(), -1);
            ASSERT_EQ(CutoutRows(), int(nBefore) + 2);
            EXPECT_EQ(CutoutCombo(int(nBefore) + 1)->currentText(), "None");
            EXPECT_TRUE(Delete(int(nBefore) + 1)->isEnabled());
            EXPECT_EQ(Delete(int(nBefore) + 1)->text(), "X");
        });
    Step(
        "supplemental",
        [&]
        { CutoutCombo(int(nBefore) + 1)->setCurrentIndex(CutoutCombo(int(nBefore) + 1)->findData(nFan)); },
        [&] { EXPECT_EQ(Material().m_vSupplementalCutoutMeshIDs.back(), nFan); });
    Step(
        "unwrap", [&] { Child<QComboBox>("m_pUnwrapAction")->setCurrentIndex(1); },
        [&] { EXPECT_EQ(Material().m_nUnwrapAction, 1); });

    // Saved and opened again, then the supplemental row deleted.
    const QString strSaved = m_cDir.filePath("Cutouts.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    Open(strSaved);
    // After loading, another material may be current, so the edited one is chosen by the name its
    // id leads to before the pane is read.
    NameCombo()->setCurrentIndex(
        NameCombo()->findText(QString::fromStdString(Assets().GetMaterial(nId)->m_strName)));
    ASSERT_EQ(Material().m_nID, nId);
    EXPECT_EQ(Material().m_nCutoutMeshID, nCard);
    EXPECT_EQ(Material().m_vSupplementalCutoutMeshIDs.back(), nFan);
    EXPECT_EQ(Material().m_nUnwrapAction, 1);
    EXPECT_EQ(CutoutCombo(int(nBefore) + 1)->currentText(), "Fan");
    // The user opens the tab and clicks the row's "X".
    auto* pTabs = Child<QTabWidget>("m_pSettingsTabs");
    pTabs->setCurrentIndex(pTabs->indexOf(Child<QWidget>("Meshes")));
    EXPECT_EQ(pTabs->tabText(pTabs->currentIndex()), "Cutouts/Meshes");
    // The click needs a row that is visible and laid out, so the tab is opened first and the short
    // wait lets the pending layout events run.
    QTest::qWait(20);
    Step(
        "delete", [&] { QTest::mouseClick(Delete(int(nBefore) + 1), Qt::LeftButton); },
        [&]
        {
            EXPECT_EQ(Material().m_vSupplementalCutoutMeshIDs.size(), nBefore);
            EXPECT_EQ(CutoutRows(), int(nBefore) + 1);
        });
}

// The add/remove dialog on its own: new and duplicated names, moves of runs of rows, removal.
TEST(AssetAddRemoveDialogTest, EditsItsEntriesAsTheButtonsSay)
{
    using SEntry = CAssetAddRemoveDialog::SEntry;
    // The slot is held as a member pointer, so the test calls the dialog's own operation on a
    // given selection without going through a button.
    struct SCase
    {
        const char* m_szName;
        std::vector<int> m_vSelected;
        void (CAssetAddRemoveDialog::*m_pfnSlot)();
        QStringList m_astrWanted;
        std::vector<int> m_vWantedSelected;
    };
    // A row at the edge cannot move, but the other selected rows still do. Moving rows 0 and 1 up
    // in A, B, C gives B, A, C, and only B, now at row 0, stays selected. Moving down mirrors
    // this. After a removal the selection goes to the row that took the removed one's place, or to
    // nothing if it was the last.
    const SCase asCases[] = {
        {"up a run", {1, 2}, &CAssetAddRemoveDialog::MoveUp, {"B", "C", "A"}, {0, 1}},
        {"up from the top", {0, 1}, &CAssetAddRemoveDialog::MoveUp, {"B", "A", "C"}, {0}},
        {"down from the bottom", {1, 2}, &CAssetAddRemoveDialog::MoveDown, {"A", "C", "B"}, {2}},
        {"down a run", {0, 1}, &CAssetAddRemoveDialog::MoveDown, {"C", "A", "B"}, {1, 2}},
        {"remove", {1}, &CAssetAddRemoveDialog::Remove, {"A", "C"}, {1}},
        {"remove the last", {2}, &CAssetAddRemoveDialog::Remove, {"A", "B"}, {}},
        {"add", {}, &CAssetAddRemoveDialog::Add, {"A", "B", "C", "Mask"}, {}},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        CAssetAddRemoveDialog cDialog(nullptr);
        cDialog.SetTitle("Mask", "Masks");
        // The entries are handed over before the dialog is shown, and the list rows are selected
        // after it. A, B and C carry the ids 1, 2 and 3, so that an id can later be worked out
        // from the letter.
        cDialog.m_vEntries = {SEntry{"A", 1, -1}, SEntry{"B", 2, -1}, SEntry{"C", 3, -1}};
        cDialog.show();
        auto* pList = cDialog.findChild<QListWidget*>("m_pwList");
        ASSERT_NE(pList, nullptr);
        for (int nRow : sCase.m_vSelected)
            pList->item(nRow)->setSelected(true);
        (cDialog.*sCase.m_pfnSlot)();
        QStringList astrNames;
        for (const SEntry& r : cDialog.m_vEntries)
            astrNames << QString::fromStdString(r.m_strName);
        EXPECT_EQ(astrNames, sCase.m_astrWanted);
        std::vector<int> vSelected;
        for (int i = 0; i < pList->count(); ++i)
        {
            // The visible list and the entries behind it must stay in the same order, since a row
            // number is used for both.
            EXPECT_EQ(pList->item(i)->text(), astrNames[i]);
            if (pList->item(i)->isSelected())
                vSelected.push_back(i);
        }
        EXPECT_EQ(vSelected, sCase.m_vWantedSelected);
        // The moved entries keep their ids.
        for (const SEntry& r : cDialog.m_vEntries)
        {
            // This leaves out the added "Mask", which is new and has no id to keep. For the others
            // the letter gives the id: 'C' - 'A' + 1 is 3.
            if (r.m_strName.size() == 1)
            {
                EXPECT_EQ(r.m_nID, r.m_strName[0] - 'A' + 1);
            }
        }
    }

    // Names made here: counted up past the names taken; a duplicate copies what its source copies.
    CAssetAddRemoveDialog cDialog(nullptr);
    cDialog.SetTitle("Mask", "Masks");
    // Both "Mask" and "Mask 2" are taken, so the next added entry has to be "Mask 3".
    cDialog.m_vEntries = {SEntry{"Mask", 4, -1}, SEntry{"Mask 2", 5, -1}, SEntry{"Bark", 7, -1}};
    cDialog.show();
    auto* pList = cDialog.findChild<QListWidget*>("m_pwList");
    EXPECT_FALSE(cDialog.findChild<QAbstractButton*>("m_pwRemove")->isEnabled());
    cDialog.Add();
    EXPECT_EQ(cDialog.m_vEntries.back().m_strName, "Mask 3");
    // Duplicate() works on the selection, so the old one is cleared first. The copy lands directly
    // below its source and is returned by value, because the next duplicate shifts the entries.
    const auto DuplicateRow = [&](int nRow)
    {
        pList->clearSelection();
        pList->item(nRow)->setSelected(true);
        cDialog.Duplicate();
        return cDialog.m_vEntries[size_t(nRow) + 1];
    };
    SEntry sCopy = DuplicateRow(2);
    EXPECT_EQ(sCopy.m_strName, "Bark Copy");
    // An id of -1 marks an entry that is not in the library yet. The source id names the existing
    // asset whose contents it takes.
    EXPECT_EQ(sCopy.m_nID, -1);
    EXPECT_EQ(sCopy.m_nSourceID, 7);
    EXPECT_TRUE(cDialog.findChild<QAbstractButton*>("m_pwRemove")->isEnabled());
    sCopy = DuplicateRow(2);
    EXPECT_EQ(sCopy.m_strName, "Bark Copy 2");
    // Bark, Bark Copy 2, Bark Copy: a copy of the copy.
    ASSERT_EQ(cDialog.m_vEntries[4].m_strName, "Bark Copy");
    sCopy = DuplicateRow(4);
    EXPECT_EQ(sCopy.m_strName, "Bark Copy Copy");
    // The copy of a copy points to the original, id 7, because the entry it was made from has the
    // id -1 and could not be looked up as a source.
    EXPECT_EQ(sCopy.m_nSourceID, 7);
    // A name typed in the list is taken as it is, a clash included.
    pList->item(0)->setText("Bark");
    // The edit of the list item must reach the entry behind it. Unlike a name made by the dialog,
    // it is not counted up, although "Bark" is already in use.
    EXPECT_EQ(cDialog.m_vEntries[0].m_strName, "Bark");
}

// The twelve map tiles: a colour, a number, the enable toggle and a dropped file, each one undo
// step named after its map.
TEST_F(MaterialPaneUserTest, MapTilesEditTheMapsOneStepEach)
{
    Open(m_strModel);
    NameCombo()->setCurrentIndex(0);
    QWidget* pMaps = Child<QWidget>("m_pMaps");
    // Only direct children count as tiles, so a group box nested inside a tile would not shift the
    // indexes.
    const QList<QGroupBox*> apTiles = pMaps->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
    QStringList astrTitles;
    for (QGroupBox* pTile : apTiles)
        astrTitles << pTile->title();
    // The titles are compared in order because the tests pick a tile by its map number; a tile in
    // another place would make the cases below edit the wrong map.
    EXPECT_EQ(astrTitles, QStringList({"Color", "Opacity", "Normal", "Gloss", "Specular", "Metallic",
                                       "Subsurface", "Subsurface%", "AO", "Height", "Custom", "Custom2"}));
    ASSERT_EQ(apTiles.size(), CAssets::eMapCount);
    const auto Tile = [&](int k) { return apTiles[k]; };
    // The file is not created by this test; what is checked is that the dropped path is stored in
    // the map.
    const QString strDropped = m_cDir.filePath("Dropped.png");

    // The predicate says whether a map shows the wanted result. It must be false before the edit,
    // true after it, false after the undo and true after the redo. The cases use different maps,
    // so one does not disturb the start state of another.
    struct SCase
    {
        const char* m_szName;
        int m_nMap;
        std::function<void()> m_fnEdit;
        std::function<bool(const CAssets::SMaterialMap&)> m_fnDone;
        const char* m_szUndo;
    };
    const SCase asCases[] = {
        {"pasted colour", CAssets::eMapSpecular,
         [&] {
             emit Tile(CAssets::eMapSpecular)
                 ->findChild<CColorButton*>("MapColor")
                 ->pasteColor(QColor(0, 255, 0));
         },
         [](const CAssets::SMaterialMap& r) { return r.m_vColor == EyeVec3(0.0f, 1.0f, 0.0f); },
         "specular change"},
        {"typed number", CAssets::eMapGloss,
         [&] { TypeNumber(Tile(CAssets::eMapGloss)->findChild<QDoubleSpinBox*>("MapNumber"), 0.8); },
         [](const CAssets::SMaterialMap& r) { return std::abs(r.m_vColor[0] - 0.8f) < 1e-5f; },
         "gloss change"},
        {"dragged number", CAssets::eMapMetallic,
         [&]
         {
             auto* pSpin = static_cast<CDoubleSpinBox*>(
                 Tile(CAssets::eMapMetallic)->findChild<QDoubleSpinBox*>("MapNumber"));
             emit pSpin->StartSpin();
             for (double d : {0.3, 0.4, 0.5})
                 pSpin->setValue(d);
             // The end of the drag is followed by editingFinished, as when the box loses the focus
             // afterwards. That signal must not add a second step for a value already recorded.
             emit pSpin->EndSpin();
             emit pSpin->editingFinished();
         },
         [](const CAssets::SMaterialMap& r) { return std::abs(r.m_vColor[0] - 0.5f) < 1e-5f; },
         "metallic change"},
        {"toggled off", CAssets::eMapAO,
         [&]
         { QTest::mouseClick(Tile(CAssets::eMapAO)->findChild<QToolButton*>("MapEnabled"), Qt::LeftButton); },
         [](const CAssets::SMaterialMap& r) { return (r.m_uiFlags & CAssets::c_uiTexEnabled) == 0; },
         "ao change"},
        {"dropped file", CAssets::eMapNormal,
         [&] {
             emit Tile(CAssets::eMapNormal)
                 ->findChild<COpenGLPushButton*>("MapTexture")
                 ->FileDropped(strDropped);
         },
         [&](const CAssets::SMaterialMap& r) { return r.m_strTexFilename == strDropped.toStdString(); },
         "normal change"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        // A map that already had the wanted value would make the case meaningless, so it stops
        // here.
        ASSERT_FALSE(sCase.m_fnDone(Material().m_aMaps[sCase.m_nMap]));
        const uint64_t nState = UndoState();
        sCase.m_fnEdit();
        EndStep();
        EXPECT_TRUE(sCase.m_fnDone(Material().m_aMaps[sCase.m_nMap]));
        EXPECT_EQ(Tree()->GetUndoName(), sCase.m_szUndo);
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState) << "one step";
        EXPECT_FALSE(sCase.m_fnDone(Material().m_aMaps[sCase.m_nMap]));
        m_pWindow->SlotRedo();
        EXPECT_TRUE(sCase.m_fnDone(Material().m_aMaps[sCase.m_nMap]));
    }
    // The tiles show the redone maps.
    EXPECT_EQ(Tile(CAssets::eMapSpecular)->findChild<CColorButton*>("MapColor")->GetColor(),
              QColor(0, 255, 0));
    EXPECT_FALSE(Tile(CAssets::eMapAO)->findChild<QToolButton*>("MapEnabled")->isChecked());
    // Turning a map off also disables its texture button, and after the last redo the tile must
    // show both.
    EXPECT_FALSE(Tile(CAssets::eMapAO)->findChild<COpenGLPushButton*>("MapTexture")->isEnabled());
}
