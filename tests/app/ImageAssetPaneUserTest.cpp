// The displacement and mask panes of the real window: each lists its kind's assets of the active tree,
// adds assets from image files and drops, edits the list in the add/remove dialog, copies and pastes
// settings, and edits the current asset's settings; every edit is one undo step that undo and redo
// give back, that the model file keeps, and that recomputes the generators using the asset only.
#include "MainWindowTestSupport.h"
#include "assets/AssetAddRemoveDialog.h"
#include "assets/Assets.h"
#include "editors/AssetDisplacementPane.h"
#include "editors/AssetMaskPane.h"
#include "editors/OpenGLPreview.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <set>

namespace
{
class ImageAssetPaneUserTest : public MainWindowFixture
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
        m_pDisplacements = m_pWindow->findChild<CAssetDisplacementPane*>("AssetDisplacementPane");
        m_pMasks = m_pWindow->findChild<CAssetMaskPane*>("AssetMaskPane");
        ASSERT_NE(m_pDisplacements, nullptr);
        ASSERT_NE(m_pMasks, nullptr);
        // Two images: a left-to-right ramp in red (and in blue and grey), its mirror in green; and a flat
        // grey.
        QImage cImage(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                cImage.setPixel(x, y, qRgba(x * 16, 255 - x * 16, x * 8, 255));
        m_strRamp = m_cDir.filePath("Ramp.png");
        ASSERT_TRUE(cImage.save(m_strRamp, "PNG"));
        cImage.fill(qRgba(40, 40, 40, 255));
        m_strFlat = m_cDir.filePath("Flat.old.png");
        ASSERT_TRUE(cImage.save(m_strFlat, "PNG"));
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void Open(const QString& strPath)
    {
        CTreeWindow* pBefore = Tree();
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, false, false));
        // The idle pass hands the panes the new model.
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                return Tree() != nullptr && Tree() != pBefore && m_pMasks->GetCurrent() != -1 &&
                       Listed(m_pMasks) == NamesOf(Assets().GetMasks());
            },
            5000));
    }

    CTreeWindow* Tree() { return m_pWindow->GetCurrentTreeWindow(true); }
    CTreeModel& Model() { return Tree()->m_cTreeModel; }
    CAssets& Assets() { return *Model().GetAssets(); }
    template <class T> static T* Child(QWidget* pPane, const char* szName)
    {
        T* pChild = pPane->findChild<T*>(szName);
        EXPECT_NE(pChild, nullptr) << szName;
        return pChild;
    }
    static QComboBox* Names(QWidget* pPane) { return Child<QComboBox>(pPane, "m_pwNameCombo"); }
    static QStringList Listed(QWidget* pPane)
    {
        QStringList astr;
        for (int i = 0; i < Names(pPane)->count(); ++i)
            astr << Names(pPane)->itemText(i);
        return astr;
    }
    template <class TRecord> static QStringList NamesOf(const std::vector<TRecord>& vRecords)
    {
        QStringList astr;
        for (const TRecord& r : vRecords)
            astr << QString::fromStdString(r.m_strName);
        return astr;
    }
    CAssets::SRoughness& Displacement()
    {
        return Assets().GetDisplacements()[size_t(m_pDisplacements->GetCurrent())];
    }
    CAssets::SMask& Mask() { return Assets().GetMasks()[size_t(m_pMasks->GetCurrent())]; }

    void EndStep() { Tree()->FlushPendingUndo(); }
    uint64_t UndoState() { return Tree()->GetUndoState(); }

    // Drops the files on the pane as a file manager does; whether the pane took the drag.
    static bool DropFiles(QWidget* pPane, const QStringList& astrFiles)
    {
        QMimeData cData;
        QList<QUrl> aUrls;
        for (const QString& strFile : astrFiles)
            aUrls << QUrl::fromLocalFile(strFile);
        cData.setUrls(aUrls);
        const QPoint pt(pPane->width() / 2, pPane->height() / 2);
        // Straight to the pane: the application would offer a refused drag to the main window next.
        QDragEnterEvent cEnter(pt, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        cEnter.ignore();
        static_cast<QObject*>(pPane)->event(&cEnter);
        if (!cEnter.isAccepted())
            return false;
        QDropEvent cDrop(pt, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(pPane)->event(&cDrop);
        return true;
    }

    // Adds a displacement of the ramp through the pane's add button; it becomes current.
    void AddRampDisplacement()
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = m_strRamp;
        QTest::mouseClick(Child<QPushButton>(m_pDisplacements, "m_pwAddSpecial"), Qt::LeftButton);
        EndStep();
    }

    // Computes the model until nothing is left to compute.
    void ComputeAll()
    {
        QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
        auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
        ASSERT_NE(pGroup, nullptr);
        QElapsedTimer cTimer;
        cTimer.start();
        Model().m_eComputeStyle = 0;
        pGroup->GetView()->grabFramebuffer();
        while (cTimer.elapsed() < 60000 && (Model().NeedsCompute() || Model().m_bDeferredCompute))
            pGroup->GetView()->grabFramebuffer();
        for (CGenerator* pGenerator : Model().m_vGenerators)
            ASSERT_FALSE(pGenerator->m_bFullUpdate) << pGenerator->GetName();
    }

    QTemporaryDir m_cDir;
    QString m_strModel;
    QString m_strRamp;
    QString m_strFlat;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CAssetDisplacementPane* m_pDisplacements = nullptr;
    CAssetMaskPane* m_pMasks = nullptr;
};

// Both panes: unbound they offer nothing; bound to an empty library only the list buttons and, after a
// copy, "Paste new", which makes the first asset from the copy; a drag carries kind, position and id.
TEST_F(ImageAssetPaneUserTest, EmptyAndUnboundPanesOfferOnlyWhatTheyCan)
{
    struct SCase
    {
        CAssetImagePane* m_pPane;
        const char* m_szNone;
        const char* m_szMime;
        int32_t m_nKind;
        std::function<int()> m_fnCount;
        std::function<void()> m_fnEmpty;
    };
    const SCase asCases[] = {
        {m_pDisplacements, "No displacements", "GX_Roughness", 3,
         [&] { return int(Assets().GetDisplacements().size()); },
         [&]
         {
             while (!Assets().GetDisplacements().empty())
                 Assets().RemoveDisplacement(0);
         }},
        {m_pMasks, "No masks", "GX_Mask", 4, [&] { return int(Assets().GetMasks().size()); },
         [&]
         {
             while (!Assets().GetMasks().empty())
                 Assets().RemoveMask(0);
         }},
    };
    for (const SCase& c : asCases)
    {
        EXPECT_EQ(Listed(c.m_pPane), QStringList{c.m_szNone});
        EXPECT_FALSE(Child<QWidget>(c.m_pPane, "dockWidgetContents")->isEnabled());
        EXPECT_EQ(c.m_pPane->GetCurrent(), -1);
    }
    Open(m_strModel);
    // A new model's library holds the mask "Terrain".
    EXPECT_EQ(Listed(m_pMasks), QStringList{"Terrain"});
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 1) << "the Terrain page";
    AddRampDisplacement();
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szNone);
        ASSERT_GE(c.m_fnCount(), 1);
        // The current asset's drag payload.
        {
            std::unique_ptr<QMimeData> pData(c.m_pPane->MakeDragData());
            ASSERT_NE(pData, nullptr);
            const QByteArray aBytes = pData->data(c.m_szMime);
            ASSERT_EQ(aBytes.size(), 12);
            const int32_t anWords[3] = {c.m_nKind, c.m_pPane->GetCurrent(),
                                        c.m_pPane == m_pMasks ? Mask().m_nID : Displacement().m_nID};
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(uint8_t(aBytes[i]), uint8_t(uint32_t(anWords[i / 4]) >> (8 * (i % 4)))) << i;
        }
        const uint64_t nState = UndoState();
        c.m_pPane->GetCopyPasteAction(CAssetImagePane::eCopy)->trigger();
        EndStep();
        EXPECT_EQ(UndoState(), nState) << "a copy is no step";
        c.m_fnEmpty();
        c.m_pPane->RefreshControls();
        EXPECT_EQ(Listed(c.m_pPane), QStringList{c.m_szNone});
        for (const char* szEnabled : {"m_pwAddRemove", "m_pwAddSpecial", "m_pwCopyPaste"})
            EXPECT_TRUE(Child<QWidget>(c.m_pPane, szEnabled)->isEnabled()) << szEnabled;
        for (const char* szDisabled : {"m_pwNameCombo", "m_pwDrag", "m_pwFilename", "m_pwChannel"})
            EXPECT_FALSE(Child<QWidget>(c.m_pPane, szDisabled)->isEnabled()) << szDisabled;
        for (int nAction : {CAssetImagePane::eCopy, CAssetImagePane::ePaste, CAssetImagePane::eDuplicate})
            EXPECT_FALSE(c.m_pPane->GetCopyPasteAction(nAction)->isEnabled()) << nAction;
        ASSERT_TRUE(c.m_pPane->GetCopyPasteAction(CAssetImagePane::ePasteNew)->isEnabled());
        c.m_pPane->GetCopyPasteAction(CAssetImagePane::ePasteNew)->trigger();
        EndStep();
        EXPECT_EQ(c.m_fnCount(), 1);
        EXPECT_EQ(c.m_pPane->GetCurrent(), 0);
        EXPECT_NE(Listed(c.m_pPane), QStringList{c.m_szNone});
        EXPECT_TRUE(Child<QWidget>(c.m_pPane, "m_pwNameCombo")->isEnabled());
    }
    // The pasted displacement is the ramp again, with an image of its own.
    EXPECT_EQ(Displacement().m_strFilename, m_strRamp.toStdString());
    EXPECT_NE(Displacement().m_pfImage, nullptr);
    EXPECT_EQ(Tree()->GetUndoName(), "paste mask");
}

// Files from the add button or dropped on the pane become assets named after the file; the add button
// records a step per file, a drop one for all; a drag with a file that is no image is refused whole.
TEST_F(ImageAssetPaneUserTest, ImageFilesBecomeAssetsNamedAfterThem)
{
    struct SNameCase
    {
        const char* m_szPath;
        const char* m_szName;
    };
    for (const SNameCase& c :
         {SNameCase{"D:/maps/bark.old.png", "bark.old"}, SNameCase{"D:/maps.old/bark", "maps"},
          SNameCase{"C:\\maps\\moss.tga", "moss"}, SNameCase{"plain", "plain"}})
        EXPECT_EQ(CAssetImagePane::NameFromPath(c.m_szPath), c.m_szName) << c.m_szPath;
    struct SDragCase
    {
        QStringList m_astrFiles;
        bool m_bAccepted;
    };
    const SDragCase asDrags[] = {
        {{"/maps/Bark.JPG"}, true},
        {{"/maps/x.dds"}, true},
        {{"/maps/bark"}, true},
        {{"/maps/x.jp"}, true},
        {{"/maps/a.png", "/maps/notes.txt"}, false},
        {{"/maps/notes.txt"}, false},
    };
    for (const SDragCase& c : asDrags)
    {
        QMimeData cData;
        QList<QUrl> aUrls;
        for (const QString& strFile : c.m_astrFiles)
            aUrls << QUrl::fromLocalFile(strFile);
        cData.setUrls(aUrls);
        EXPECT_EQ(CAssetImagePane::AcceptsImageUrls(&cData), c.m_bAccepted)
            << c.m_astrFiles.join(" ").toStdString();
    }
    {
        QMimeData cAsset;
        cAsset.setData("GX_Mask", QByteArray(12, 0));
        EXPECT_FALSE(CAssetImagePane::AcceptsImageUrls(&cAsset)) << "an asset drag carries no files";
    }
    // Unbound, even an image is refused.
    EXPECT_FALSE(DropFiles(m_pDisplacements, {m_strRamp}));

    Open(m_strModel);
    // The add button: one displacement with the defaults of a new one, shown.
    const uint64_t nState = UndoState();
    {
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = m_strRamp;
        QTest::mouseClick(Child<QPushButton>(m_pDisplacements, "m_pwAddSpecial"), Qt::LeftButton);
        ASSERT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        EXPECT_TRUE(cAnswerer.m_astrFileDialogs[0].startsWith("Open Displacement|"));
    }
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "add displacement");
    ASSERT_EQ(Assets().GetDisplacements().size(), 1u);
    EXPECT_EQ(Names(m_pDisplacements)->currentText(), "Ramp");
    EXPECT_EQ(Child<QComboBox>(m_pDisplacements, "m_pwChannel")->currentText(), "Greyscale");
    for (const char* szSlider : {"m_pSmoothing", "m_pBrightness", "m_pContrast"})
        EXPECT_EQ(Child<QSlider>(m_pDisplacements, szSlider)->value(), 0) << szSlider;
    EXPECT_TRUE(Child<QCheckBox>(m_pDisplacements, "m_pNormalize")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(m_pDisplacements, "m_pwFilename")->text(), m_strRamp);
    ASSERT_NE(Displacement().m_pfImage, nullptr);
    EXPECT_EQ(Displacement().m_nImageWidth, 16);
    // A cancelled dialog adds nothing and records nothing.
    const uint64_t nAdded = UndoState();
    {
        CModalAnswerer cAnswerer;
        QTest::mouseClick(Child<QPushButton>(m_pDisplacements, "m_pwAddSpecial"), Qt::LeftButton);
    }
    EndStep();
    EXPECT_EQ(UndoState(), nAdded);
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState);
    EXPECT_TRUE(Assets().GetDisplacements().empty());
    EXPECT_EQ(Listed(m_pDisplacements), QStringList{"No displacements"});

    // Three files dropped at once on the mask pane: three Image masks, one step, the last one shown on
    // the Image page with its image.
    const QString strThird = m_cDir.filePath("Third.png");
    ASSERT_TRUE(QFile::copy(m_strRamp, strThird));
    const size_t nMasks = Assets().GetMasks().size();
    ASSERT_TRUE(DropFiles(m_pMasks, {m_strRamp, m_strFlat, strThird}));
    EXPECT_FALSE(DropFiles(m_pMasks, {m_strRamp, m_cDir.filePath("notes.txt")}));
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "add mask");
    ASSERT_EQ(Assets().GetMasks().size(), nMasks + 3);
    EXPECT_EQ(Listed(m_pMasks).mid(int(nMasks)), QStringList({"Ramp", "Flat.old", "Third"}));
    EXPECT_EQ(m_pMasks->GetCurrent(), int(nMasks) + 2);
    EXPECT_EQ(Mask().m_eType, 2);
    EXPECT_NE(Mask().m_pfImage, nullptr);
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 0) << "the Image page";
    m_pWindow->SlotUndo();
    EXPECT_EQ(Assets().GetMasks().size(), nMasks) << "one step for the drop";
}

// The displacement's settings: each slider, the check box, the channel and the file name is one undo
// step that processes the image again; undo and redo give it back and the model file keeps it.
TEST_F(ImageAssetPaneUserTest, DisplacementSettingsAreOneStepEachAndKeptByTheFile)
{
    Open(m_strModel);
    m_pDisplacements->raise();
    AddRampDisplacement();
    // The image's samples, which each setting changes.
    const auto Samples = [&]
    {
        const CAssets::SRoughness& r = Displacement();
        return r.m_pfImage == nullptr
                   ? std::vector<float>()
                   : std::vector<float>(r.m_pfImage, r.m_pfImage + r.m_nImageWidth * r.m_nImageHeight);
    };
    struct SCase
    {
        const char* m_szName;
        const char* m_szUndo;
        std::function<void()> m_fnEdit;
        std::function<bool(const CAssets::SRoughness&)> m_fnEdited;
    };
    const SCase asCases[] = {
        {"normalize", "displacement change",
         [&] { QTest::mouseClick(Child<QCheckBox>(m_pDisplacements, "m_pNormalize"), Qt::LeftButton); },
         [](const CAssets::SRoughness& r) { return !r.m_bNormalize; }},
        {"brightness", "displacement change",
         [&] { Child<QSlider>(m_pDisplacements, "m_pBrightness")->setValue(-2500); },
         [](const CAssets::SRoughness& r) { return r.m_fBrightness == -0.25f; }},
        {"smoothing", "displacement change",
         [&] { Child<QSlider>(m_pDisplacements, "m_pSmoothing")->setValue(5000); },
         [](const CAssets::SRoughness& r) { return r.m_fSmooth == 5.0f; }},
        {"contrast", "displacement change",
         [&] { Child<QSlider>(m_pDisplacements, "m_pContrast")->setValue(5000); },
         [](const CAssets::SRoughness& r) { return r.m_fContrast == 0.5f; }},
        {"channel", "channel change",
         [&] { Child<QComboBox>(m_pDisplacements, "m_pwChannel")->setCurrentIndex(2); },
         [](const CAssets::SRoughness& r) { return r.m_nChannel == 2; }},
        {"file", "load displacement",
         [&]
         {
             auto* pEdit = Child<QLineEdit>(m_pDisplacements, "m_pwFilename");
             pEdit->setFocus();
             pEdit->selectAll();
             QTest::keyClicks(pEdit, m_strFlat);
             QTest::keyClick(pEdit, Qt::Key_Return);
         },
         [&](const CAssets::SRoughness& r) { return r.m_strFilename == m_strFlat.toStdString(); }},
    };
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szName);
        const uint64_t nState = UndoState();
        const std::vector<float> vBefore = Samples();
        ASSERT_FALSE(vBefore.empty());
        c.m_fnEdit();
        EndStep();
        EXPECT_EQ(Tree()->GetUndoName(), c.m_szUndo);
        ASSERT_TRUE(c.m_fnEdited(Displacement()));
        EXPECT_NE(Samples(), vBefore) << "the image was processed again";
        const uint64_t nEdited = UndoState();
        m_pWindow->SlotUndo();
        EXPECT_EQ(UndoState(), nState);
        EXPECT_FALSE(c.m_fnEdited(Displacement()));
        EXPECT_EQ(Samples(), vBefore);
        m_pWindow->SlotRedo();
        EXPECT_EQ(UndoState(), nEdited);
        EXPECT_TRUE(c.m_fnEdited(Displacement()));
    }
    // The controls show the stored values again after a refresh.
    m_pDisplacements->RefreshControls();
    EXPECT_EQ(Child<QSlider>(m_pDisplacements, "m_pSmoothing")->value(), 5000);
    EXPECT_EQ(Child<QSlider>(m_pDisplacements, "m_pBrightness")->value(), -2500);
    // The same file name again reloads without a step.
    const uint64_t nState = UndoState();
    emit Child<QLineEdit>(m_pDisplacements, "m_pwFilename")->editingFinished();
    EndStep();
    EXPECT_EQ(UndoState(), nState);

    const QString strSaved = m_cDir.filePath("Displaced.gxm");
    ASSERT_TRUE(Tree()->Save(strSaved.toStdString(), false, false));
    // A copy is read: the saved file is open already, and opening it again only brings its tab forward.
    const QString strCopy = m_cDir.filePath("Displaced copy.gxm");
    ASSERT_TRUE(QFile::copy(strSaved, strCopy));
    Open(strCopy);
    ASSERT_EQ(Assets().GetDisplacements().size(), 1u);
    const CAssets::SRoughness& r = Assets().GetDisplacements()[0];
    EXPECT_EQ(r.m_fBrightness, -0.25f);
    EXPECT_EQ(r.m_fSmooth, 5.0f);
    EXPECT_EQ(r.m_fContrast, 0.5f);
    EXPECT_EQ(r.m_nChannel, 2);
    EXPECT_FALSE(r.m_bNormalize);
    EXPECT_EQ(r.m_strFilename, m_strFlat.toStdString());
}

// The mask's settings: a drag on a spin box is one step from its start, a typed value one step when
// confirmed; the choices and switches one step each; the Terrain page enables the limits it uses.
TEST_F(ImageAssetPaneUserTest, MaskSettingsAreOneStepEach)
{
    Open(m_strModel);
    m_pMasks->raise();
    Mask().m_fMinSlope = 0.2f;
    m_pMasks->RefreshControls();
    auto* pMin1 = static_cast<CDoubleSpinBox*>(Child<QDoubleSpinBox>(m_pMasks, "m_pwMin1"));
    const uint64_t nState = UndoState();
    emit pMin1->StartSpin();
    for (double d : {0.3, 0.4, 0.5})
    {
        pMin1->setValue(d);
        EXPECT_FLOAT_EQ(Mask().m_fMinSlope, float(d)) << "a drag writes through";
    }
    emit pMin1->EndSpin();
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "min slope change");
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nState) << "the drag was one step";
    EXPECT_FLOAT_EQ(Mask().m_fMinSlope, 0.2f);

    // A typed value changes nothing until it is confirmed.
    auto* pMax2 = Child<QDoubleSpinBox>(m_pMasks, "m_pwMax2");
    pMax2->setFocus();
    pMax2->selectAll();
    QTest::keyClicks(pMax2, "0.750");
    EXPECT_FLOAT_EQ(Mask().m_fMaxElevation, 1.0f);
    QTest::keyClick(pMax2, Qt::Key_Return);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "max elevation change");
    EXPECT_FLOAT_EQ(Mask().m_fMaxElevation, 0.75f);
    // Confirming it unchanged records nothing.
    const uint64_t nTyped = UndoState();
    QTest::keyClick(pMax2, Qt::Key_Return);
    EndStep();
    EXPECT_EQ(UndoState(), nTyped);

    // Relative elevation enables its limits; "Absolute elevation" swaps that.
    const auto Enabled = [&](const char* szName) { return Child<QWidget>(m_pMasks, szName)->isEnabled(); };
    ASSERT_TRUE(Mask().m_bUseRelative);
    EXPECT_TRUE(Enabled("m_pwMin2") && Enabled("m_pwMax2"));
    EXPECT_FALSE(Enabled("m_pwAbsMin") || Enabled("m_pwAbsMax"));
    QTest::mouseClick(Child<QRadioButton>(m_pMasks, "m_pwAbsolute"), Qt::LeftButton);
    EndStep();
    EXPECT_FALSE(Mask().m_bUseRelative);
    EXPECT_FALSE(Enabled("m_pwMin2") || Enabled("m_pwMax2"));
    EXPECT_TRUE(Enabled("m_pwAbsMin") && Enabled("m_pwAbsMax"));
    EXPECT_EQ(Tree()->GetUndoName(), "elevation change");

    // Behaviour and type: a step each; the type shows its page.
    Child<QComboBox>(m_pMasks, "m_pwBehavior")->setCurrentIndex(1);
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "behavior change");
    EXPECT_TRUE(Mask().m_bExclusive);
    const uint64_t nBeforeType = UndoState();
    Child<QComboBox>(m_pMasks, "m_pwType")->setCurrentIndex(2);
    EndStep();
    EXPECT_EQ(Mask().m_eType, 2);
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 0);
    EXPECT_EQ(Child<QLineEdit>(m_pMasks, "m_pwFilename")->text(), "");
    m_pWindow->SlotUndo();
    EXPECT_EQ(UndoState(), nBeforeType);
    EXPECT_EQ(Mask().m_eType, 0);
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 1);

    // A stored slope outside the box's range shows clamped and stays stored.
    Mask().m_fMaxSlope = 3.0f;
    m_pMasks->RefreshControls();
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(m_pMasks, "m_pwMax1")->value(), 1.0);
    EXPECT_EQ(Mask().m_fMaxSlope, 3.0f);
    // Texcoord limits take any float.
    Mask().m_eType = 1;
    Mask().m_fMaxU = 1e30f;
    m_pMasks->RefreshControls();
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 2);
    EXPECT_FLOAT_EQ(float(Child<QDoubleSpinBox>(m_pMasks, "m_pwMaxU")->value()), 1e30f);
}

// Copy, Paste, Paste new and Duplicate: Paste keeps the target's name and id and takes every other
// setting, also into another model; duplicates read images of their own.
TEST_F(ImageAssetPaneUserTest, CopyPasteTakesEverySettingButNameAndId)
{
    Open(m_strModel);
    ASSERT_TRUE(DropFiles(m_pMasks, {m_strRamp}));
    EndStep();
    CAssets::SMask& rSource = Mask();
    rSource.m_bExclusive = true;
    rSource.m_fFuzziness = 0.3f;
    rSource.m_nChannel = 1;
    rSource.m_nLayer = 2;
    rSource.m_fMinV = 0.25f;
    Assets().LoadMaskImage(rSource);
    const float* pfSourceImage = rSource.m_pfImage;
    ASSERT_NE(pfSourceImage, nullptr);
    m_pMasks->GetCopyPasteAction(CAssetImagePane::eCopy)->trigger();
    // Duplicate: a new mask with the settings and an image of its own.
    m_pMasks->GetCopyPasteAction(CAssetImagePane::eDuplicate)->trigger();
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "duplicate mask");
    ASSERT_EQ(Names(m_pMasks)->currentIndex(), Names(m_pMasks)->count() - 1);
    EXPECT_EQ(Mask().m_strName, "Ramp 2");
    EXPECT_EQ(Mask().m_nLayer, 2);
    EXPECT_NE(Mask().m_pfImage, nullptr);
    EXPECT_NE(Mask().m_pfImage, pfSourceImage);
    EXPECT_EQ(Assets().GetMasks()[Assets().GetMasks().size() - 2].m_pfImage, pfSourceImage)
        << "the source keeps its image";

    // Paste onto the first mask, "Terrain", in another model opened beside it.
    const QString strOther = m_cDir.filePath("Other.gxm");
    ASSERT_TRUE(QFile::copy(m_strModel, strOther));
    Open(strOther);
    Names(m_pMasks)->setCurrentIndex(0);
    ASSERT_EQ(Mask().m_strName, "Terrain");
    const int32_t nId = Mask().m_nID;
    m_pMasks->GetCopyPasteAction(CAssetImagePane::ePaste)->trigger();
    EndStep();
    EXPECT_EQ(Tree()->GetUndoName(), "paste mask");
    EXPECT_EQ(Mask().m_strName, "Terrain");
    EXPECT_EQ(Mask().m_nID, nId);
    EXPECT_TRUE(Mask().m_bExclusive);
    EXPECT_EQ(Mask().m_fFuzziness, 0.3f);
    EXPECT_EQ(Mask().m_eType, 2);
    EXPECT_EQ(Mask().m_nChannel, 1);
    EXPECT_EQ(Mask().m_nLayer, 2);
    EXPECT_EQ(Mask().m_fMinV, 0.25f);
    EXPECT_EQ(Mask().m_strFilename, m_strRamp.toStdString());
    EXPECT_NE(Mask().m_pfImage, nullptr) << "the image was read";
    EXPECT_EQ(Child<QStackedWidget>(m_pMasks, "m_pwStack")->currentIndex(), 0);
    m_pWindow->SlotUndo();
    EXPECT_EQ(Mask().m_eType, 0);
    EXPECT_FALSE(Mask().m_bExclusive);
}

// "+/-": what the dialog ends with on OK is one step (duplicates read their own images, the removed
// current asset gives way to the one at its position); Cancel changes nothing.
TEST_F(ImageAssetPaneUserTest, TheListDialogEditsTheListInOneStep)
{
    Open(m_strModel);
    ASSERT_TRUE(DropFiles(m_pDisplacements, {m_strRamp, m_strFlat}));
    EndStep();
    const auto WithDialog = [&](std::function<void(CAssetAddRemoveDialog&)> fnWork)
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
            EXPECT_EQ(pDialog->windowTitle(), "Displacements");
            fnWork(*pDialog);
        };
        QTimer::singleShot(0, fnPoll);
        QTest::mouseClick(Child<QPushButton>(m_pDisplacements, "m_pwAddRemove"), Qt::LeftButton);
        EXPECT_TRUE(bSeen);
        EndStep();
    };
    const auto List = [](CAssetAddRemoveDialog& rDialog)
    { return rDialog.findChild<QListWidget*>("m_pwList"); };
    const auto Click = [](CAssetAddRemoveDialog& rDialog, const char* szButton)
    { QTest::mouseClick(rDialog.findChild<QAbstractButton*>(szButton), Qt::LeftButton); };
    const auto Select = [&](CAssetAddRemoveDialog& rDialog, int nRow)
    {
        List(rDialog)->clearSelection();
        List(rDialog)->item(nRow)->setSelected(true);
    };
    const uint64_t nState = UndoState();
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Select(rDialog, 0);
            Click(rDialog, "m_pwRemove");
            Click(rDialog, "cancelButton");
        });
    EXPECT_EQ(NamesOf(Assets().GetDisplacements()), QStringList({"Ramp", "Flat.old"}));
    EXPECT_EQ(UndoState(), nState);

    // Ramp, Flat.old: duplicate Ramp (after it), move Flat.old to the top, OK.
    Names(m_pDisplacements)->setCurrentIndex(0);
    const float* pfRamp = Displacement().m_pfImage;
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Select(rDialog, 0);
            Click(rDialog, "m_pwDuplicate");
            List(rDialog)->closePersistentEditor(List(rDialog)->item(1));
            Select(rDialog, 2);
            Click(rDialog, "m_pwMoveUp");
            Click(rDialog, "m_pwMoveUp");
            Click(rDialog, "okButton");
        });
    EXPECT_EQ(Tree()->GetUndoName(), "displacements change");
    const QStringList astrWanted = {"Flat.old", "Ramp", "Ramp Copy"};
    EXPECT_EQ(NamesOf(Assets().GetDisplacements()), astrWanted);
    EXPECT_EQ(Listed(m_pDisplacements), astrWanted);
    EXPECT_EQ(Names(m_pDisplacements)->currentText(), "Ramp Copy") << "the first new one is current";
    EXPECT_EQ(Displacement().m_strFilename, m_strRamp.toStdString());
    EXPECT_NE(Displacement().m_pfImage, nullptr);
    EXPECT_NE(Displacement().m_pfImage, pfRamp) << "an image of its own";
    EXPECT_EQ(Assets().GetDisplacements()[1].m_pfImage, pfRamp) << "Ramp kept its image through the swap";

    // Removing the current one (the last) shows the first.
    WithDialog(
        [&](CAssetAddRemoveDialog& rDialog)
        {
            Select(rDialog, 2);
            Click(rDialog, "m_pwRemove");
            Click(rDialog, "okButton");
        });
    EXPECT_EQ(Listed(m_pDisplacements), QStringList({"Flat.old", "Ramp"}));
    EXPECT_EQ(m_pDisplacements->GetCurrent(), 0);
    EXPECT_EQ(Child<QLineEdit>(m_pDisplacements, "m_pwFilename")->text(), m_strFlat);
    m_pWindow->SlotUndo();
    EXPECT_EQ(NamesOf(Assets().GetDisplacements()), astrWanted);
    m_pWindow->SlotUndo();
    EXPECT_EQ(NamesOf(Assets().GetDisplacements()), QStringList({"Ramp", "Flat.old"}));
}

// An edit of a displacement or a mask recomputes the generators that use it, and only those; so do
// its undo and redo.
TEST_F(ImageAssetPaneUserTest, AnEditRecomputesTheGeneratorsThatUseTheAssetOnly)
{
    Open(m_strModel);
    m_pMasks->raise();
    ASSERT_GE(Model().m_vGenerators.size(), 2u);
    AddRampDisplacement();
    const int32_t nDisplacement = Displacement().m_nID;
    const int32_t nMask = Mask().m_nID;
    // One generator takes the displacement in its first displacement source, another the mask.
    CGenerator* pDisplaced = nullptr;
    for (CGenerator* pGenerator : Model().m_vGenerators)
    {
        const std::vector<SPropertyRecord>& vRecords = pGenerator->GetPropertyRecords();
        for (size_t r = 0; r < vRecords.size() && pDisplaced == nullptr; ++r)
            if (vRecords[r].m_bDisplacementSource && pGenerator->GetDerivedProperties()[r] != nullptr)
            {
                pGenerator->GetDerivedProperties()[r]->SetInt(nDisplacement);
                pDisplaced = pGenerator;
            }
    }
    ASSERT_NE(pDisplaced, nullptr);
    CGenerator* pMasked = nullptr;
    for (CGenerator* pGenerator : Model().m_vGenerators)
        if (pMasked == nullptr && pGenerator != pDisplaced && pGenerator->m_pMasksProperty != nullptr)
        {
            pGenerator->DropMask(nMask);
            pMasked = pGenerator;
        }
    ASSERT_NE(pMasked, nullptr);
    Model().RefreshMaskChoices();
    EndStep();
    const auto Uses = [&](CGenerator* pGenerator, int nKind, int32_t nId)
    {
        std::set<int32_t> asUsed[4];
        CTreeModel::CollectUsedAssets(pGenerator, asUsed[0], asUsed[1], asUsed[2], asUsed[3]);
        for (CNode* pNode : pGenerator->GetNodes())
            CTreeModel::CollectUsedAssets(pNode, asUsed[0], asUsed[1], asUsed[2], asUsed[3]);
        return asUsed[nKind].count(nId) != 0;
    };
    ASSERT_TRUE(Uses(pDisplaced, 2, nDisplacement));
    ASSERT_TRUE(Uses(pMasked, 3, nMask));
    struct SCase
    {
        const char* m_szName;
        int m_nKind;
        int32_t m_nId;
        std::function<void()> m_fnEdit;
    };
    const SCase asCases[] = {
        {"contrast", 2, nDisplacement,
         [&] { Child<QSlider>(m_pDisplacements, "m_pContrast")->setValue(3000); }},
        {"channel", 2, nDisplacement,
         [&] { Child<QComboBox>(m_pDisplacements, "m_pwChannel")->setCurrentIndex(1); }},
        {"min elevation", 3, nMask,
         [&]
         {
             auto* pSpin = Child<QDoubleSpinBox>(m_pMasks, "m_pwMin2");
             pSpin->setFocus();
             pSpin->selectAll();
             QTest::keyClicks(pSpin, "0.400");
             QTest::keyClick(pSpin, Qt::Key_Return);
         }},
        {"behavior", 3, nMask, [&] { Child<QComboBox>(m_pMasks, "m_pwBehavior")->setCurrentIndex(1); }},
    };
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szName);
        ComputeAll();
        c.m_fnEdit();
        EndStep();
        const auto ExpectUsersRecompute = [&](const char* szWhen)
        {
            EXPECT_TRUE(Model().NeedsCompute()) << szWhen;
            for (CGenerator* pGenerator : Model().m_vGenerators)
                EXPECT_EQ(pGenerator->m_bFullUpdate, Uses(pGenerator, c.m_nKind, c.m_nId))
                    << szWhen << " " << pGenerator->GetName();
        };
        ExpectUsersRecompute("edited");
        ComputeAll();
        m_pWindow->SlotUndo();
        ExpectUsersRecompute("undone");
        ComputeAll();
        m_pWindow->SlotRedo();
        ExpectUsersRecompute("redone");
    }
}
} // namespace
