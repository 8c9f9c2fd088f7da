/*
 * Fills the pane's controls from one mesh of the bound library, writes file choices, drops, pastes
 * and list changes back, and has the model compute again what uses the changed meshes. The name
 * combo's position decides which mesh is current: RefreshControls refills everything from it, with
 * m_bRefreshing set so that the slots its changes reach return at once. An edit runs in a fixed
 * order: RecordUndo, change the library, RefreshModelChoices for the generators and materials,
 * RefreshControls for the form. Mesh pointers and references point into the library's vector, so
 * they hold only until meshes are added, removed or reordered. File choices and drops on a level
 * field both end in Filename.
 */
#include "platform/QtOpenGL.h"

#include "editors/AssetMeshPane.h"

#include "assets/AssetAddRemoveDialog.h"
#include "assets/AssetPaths.h"
#include "assets/MeshTextFile.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetPaneCommon.h"
#include "editors/OpenGLPreview.h"
#include "editors/OptimalMeshDialog.h"
#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"
#include "widgets/ClickAwayDialog.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
const char* const c_szAlignmentKey = "preferences/meshpane/showalignmenthelp";

QString AssetBarsFolder()
{
    return QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
           "/../app_data/";
}

// The path without what follows its last "." (the whole path when it has none).
std::string CutAtLastDot(const std::string& strPath)
{
    // The search covers the whole string and takes the last dot, so "trees/oak.v2.obj" becomes
    // "trees/oak.v2".
    const size_t nDot = strPath.rfind('.');
    return nDot == std::string::npos ? strPath : strPath.substr(0, nDot);
}

// "oak_lod12" becomes "oak_lod"; a name made of digits alone becomes empty.
std::string StripTrailingDigits(std::string str)
{
    while (!str.empty() && str.back() >= '0' && str.back() <= '9')
        str.pop_back();
    return str;
}

// The length test comes first, because the start of the substring would wrap around for a name
// shorter than three characters.
bool EndsWithLod(const std::string& str)
{
    return str.size() >= 3 &&
           QString::fromStdString(str.substr(str.size() - 3)).compare("lod", Qt::CaseInsensitive) == 0;
}

// The name a mesh added from the file takes.
std::string MeshNameFromPath(const std::string& strPath)
{
    return GetFileNameFromPath(CutAtLastDot(strPath), "/\\");
}
} // namespace

// AcceptsDrop searches this text for "*." plus the extension, so an extension added here is
// accepted by dropping as well as by the file dialogs.
const char* const CAssetMeshPane::c_szMeshFilter =
    "Supported meshes (*.gxh *.obj *.gxr *.fbx *.xml);;Grovix mesh (*.gxh);;Wavefront object (*.obj);;"
    "Autodesk FBX (*.fbx);;Grovix raw file (*.xml);;All files (*.*)";

// The form has to exist before Connect and the icons, and the closing RefreshControls puts it into
// its unbound state, since no library is set yet. The preview is not made here; code that uses
// m_pwPreview therefore tests it for null.
CAssetMeshPane::CAssetMeshPane(QWidget* pParent) : QDockWidget(pParent)
{
    BuildForm();
    Connect();
    const QString strBars = AssetBarsFolder() + "Asset Bars/";
    m_pwDrag->setIcon(QIcon(strBars + "drag.png"));
    m_pwCopyPaste->setIcon(QIcon(strBars + "copy_paste.png"));
    for (QPushButton* pExport : m_apExport)
        pExport->setIcon(QIcon(strBars + "export.png"));
    QSettings cSettings;
    if (cSettings.contains(c_szAlignmentKey))
        m_pwShowAlignmentHelp->setChecked(cSettings.value(c_szAlignmentKey).toBool());
    // The flag is static and so is shared by the previews; it is set even when nothing is stored,
    // from the check box's initial state.
    COpenGLPreview::s_bShowAlignmentHelp = m_pwShowAlignmentHelp->isChecked();
    // Connected only now, so that the stored state does not write itself back.
    connect(m_pwShowAlignmentHelp, &QCheckBox::toggled, this, &CAssetMeshPane::SlotAlignmentHelp);
    connect(m_pwComputeScale, &QPushButton::clicked, this, &CAssetMeshPane::ComputeScale);
    RefreshControls();
}

CAssetMeshPane::~CAssetMeshPane() = default;

void CAssetMeshPane::Connect()
{
    using C = CAssetMeshPane;
    // The combo's index signal is overloaded in some Qt versions, so the int form is picked
    // explicitly; the same holds for the spin boxes' valueChanged below.
    const auto Index = qOverload<int>(&QComboBox::currentIndexChanged);
    connect(m_pwCollectionGroupBox, &QGroupBox::toggled, this, &C::SlotCollection);
    connect(m_pwSpineCollectionStyle, Index, this, &C::SlotSpineStyle);
    connect(m_pwPivotStyle, Index, this, &C::SlotPivotStyle);
    for (QAction* pAction : m_apCopyPaste)
        connect(pAction, &QAction::triggered, this, &C::slotCopyPaste);
    connect(m_pwAddSpecial, &QPushButton::clicked, this, &C::AddSpecial);
    connect(m_pwAddRemove, &QPushButton::clicked, this, &C::AddRemove);
    connect(m_pwNameCombo, Index, this, &C::NameComboChange);
    for (int i = 0; i < 3; ++i)
    {
        connect(m_apBrowse[i], &QPushButton::clicked, this, &C::Browse);
        connect(m_apReload[i], &QPushButton::clicked, this, &C::Reload);
        connect(m_apFilename[i], &QLineEdit::editingFinished, this, &C::Filename);
        connect(m_apExport[i], &QPushButton::clicked, this, &C::Export);
    }
    connect(m_pwFixWinding, &QCheckBox::toggled, this, &C::FixWinding);
    connect(m_pwFlipNormals, &QCheckBox::toggled, this, &C::FlipNormals);
    connect(m_pSimpleAtDraft, &QCheckBox::toggled, this, &C::DraftIsSimple);
    connect(m_pwFlip, Index, this, &C::FlipChange);
    connect(m_pwOrient, Index, this, &C::OrientChange);
    connect(m_pwWind, Index, this, &C::WindChange);
    connect(m_pwRipple, Index, this, &C::RippleChange);
    // Connected to the press and not to the click: a drag has to begin while the mouse button is
    // still down.
    connect(m_pwDrag, &QPushButton::pressed, this, &C::Drag);
    // The empty overload list picks the slot without a material id, which goes through the pane
    // host when one is set.
    connect(m_pMakeCutout, &QPushButton::clicked, this, qOverload<>(&C::EditCutout));
    connect(m_pwLodCombo, Index, this, &C::LodIndexChanged);
    connect(m_pMoreLods, Index, this, &C::MoreChanged);
    // Ties a spin box to its four slots: each new value, the end of the edit, and the start and
    // end of a mouse spin. The end of a spin is shared by the three boxes, while the other slots
    // belong to one box.
    const auto Spins =
        [&](CDoubleSpinBox* pSpin, void (C::*pfnChanged)(double), void (C::*pfnDone)(), void (C::*pfnStart)())
    {
        connect(pSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, pfnChanged);
        connect(pSpin, &QDoubleSpinBox::editingFinished, this, pfnDone);
        connect(pSpin, &CDoubleSpinBox::StartSpin, this, pfnStart);
        connect(pSpin, &CDoubleSpinBox::EndSpin, this, &C::EndScroll);
    };
    Spins(m_pwCollisionScale, &C::CollisionScaleChanged, &C::CollisionScaleDone,
          &C::CollisionScaleStartScroll);
    Spins(m_pwWeight, &C::WeightChanged, &C::WeightDone, &C::WeightStartScroll);
    Spins(m_pwScale, &C::ScaleChanged, &C::ScaleDone, &C::ScaleStartScroll);
}

QAction* CAssetMeshPane::GetCopyPasteAction(int nData) const
{
    return nData >= 0 && nData < 4 ? m_apCopyPaste[nData] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Binding and filling

void CAssetMeshPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // The preview is made with the first model: a GL widget that appears lays the docks out again.
    if (m_pwPreview == nullptr && m_pAssets != nullptr)
    {
        m_pwPreview = new COpenGLPreview(m_pPreviewHolder);
        m_pwPreview->setObjectName("m_pwPreview");
        m_pwPreview->setMinimumSize(20, 20);
        m_pPreviewHolder->layout()->addWidget(m_pwPreview);
        m_pwPreview->show();
    }
    // A picked material leads to the mesh it is cut out with. Choosing that mesh in the combo
    // reaches NameComboChange, and the RefreshControls below keeps the chosen position.
    if (m_pAssets != nullptr && pModel->m_nPickedAssetId != -1)
    {
        for (const CAssets::SMaterial& rMaterial : m_pAssets->GetMaterials())
        {
            if (rMaterial.m_nID != pModel->m_nPickedAssetId)
                continue;
            const int nMesh = m_pAssets->GetMeshIndex(rMaterial.m_nCutoutMeshID);
            // The combo still holds the entries of the last refresh, so the position is checked
            // against its count and against the lone "No meshes" entry, which carries no data.
            if (nMesh >= 0 && nMesh < m_pwNameCombo->count() && m_pwNameCombo->itemData(0).isValid())
                m_pwNameCombo->setCurrentIndex(nMesh);
            break;
        }
    }
    RefreshControls();
}

CAssets::SMesh* CAssetMeshPane::Current()
{
    // The range is tested on each call because the library can lose meshes between two refreshes
    // while m_nCurrentMesh keeps its old value.
    if (m_pAssets == nullptr || m_nCurrentMesh < 0 || m_nCurrentMesh >= int(m_pAssets->GetMeshes().size()))
        return nullptr;
    return &m_pAssets->GetMeshes()[size_t(m_nCurrentMesh)];
}

bool CAssetMeshPane::CanEdit()
{
    return !m_bRefreshing && Current() != nullptr;
}

void CAssetMeshPane::RecordUndo(const char* szAction)
{
    // Call it before the change it names, so that the recorded state is the one to return to.
    if (g_pSysApp != nullptr && m_pAssets != nullptr)
        g_pSysApp->AddUndo(m_pAssets, szAction, false);
}

void CAssetMeshPane::RefreshModelChoices()
{
    // Without a current mesh the set stays empty: nothing is invalidated, but the model's mesh
    // choices are still renewed and the view redrawn.
    std::set<int32_t> setMeshes;
    if (const CAssets::SMesh* pMesh = Current())
        setMeshes.insert(pMesh->m_nID);
    RefreshModelChoices(setMeshes);
}

void CAssetMeshPane::RefreshModelChoices(const std::set<int32_t>& setMeshes)
{
    if (m_pModel != nullptr)
    {
        // Before the choices follow the library: a generator still names a mesh that went.
        if (m_pAssets != nullptr)
            InvalidateUsers(*m_pModel, *m_pAssets, setMeshes);
        m_pModel->RefreshMeshChoices(true, true);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Gives each mesh, by id, one string of its settings, so that two states of the library can be
// compared by their strings. The name is not part of it: a mere rename does not count as a change.
// The geometry of a mesh read from files is not part of it either; there the file names stand for
// it.
std::map<int32_t, std::string> CAssetMeshPane::GetSettingKeys(const CAssets& rAssets)
{
    std::map<int32_t, std::string> mapKeys;
    for (const CAssets::SMesh& r : rAssets.GetMeshes())
    {
        std::string strKey;
        for (const SMeshData& rLevel : r.m_vLods)
            strKey += rLevel.m_strFilename + "|";
        for (int32_t n : {r.m_nFlip, r.m_nOrient, r.m_nSpineStyle, r.m_nPivotStyle, r.m_nMoreLodsMeshID,
                          r.m_nCutoutMaterialID, int32_t(r.m_bRippleDirectionIsNormal),
                          int32_t(r.m_bDraftIsSimple), int32_t(r.m_bPerLevelScale), int32_t(r.m_bFixWinding),
                          int32_t(r.m_bFlipNormals), int32_t(r.m_bEmbedded), int32_t(r.m_bCollection)})
            strKey += " " + std::to_string(n);
        for (float f : {r.m_vWind.x, r.m_vWind.y, r.m_vWind.z, r.m_vRippleDir.x, r.m_vRippleDir.y,
                        r.m_vRippleDir.z, r.m_fWeight, r.m_fCollisionScale, r.m_fScale})
        {
            // Nine significant digits tell any two different float values apart; 0.1f, for
            // example, is written as 0.100000001.
            char szValue[32];
            std::snprintf(szValue, sizeof(szValue), " %.9g", double(f));
            strKey += szValue;
        }
        // Embedded geometry (a cut-out) has no file to tell a change by: its content does.
        if (r.m_bEmbedded)
        {
            // One running hash goes over all levels of the mesh; each byte is mixed in by an
            // exclusive or and a multiplication that wraps at 64 bits, so the order of the data
            // matters too.
            uint64_t uiHash = 14695981039346656037ull;
            const auto Hash = [&uiHash](const void* pData, size_t uiBytes)
            {
                for (size_t i = 0; i < uiBytes; ++i)
                    uiHash = (uiHash ^ static_cast<const uint8_t*>(pData)[i]) * 1099511628211ull;
            };
            for (const SMeshData& rLevel : r.m_vLods)
            {
                for (const SMeshVertex& v : rLevel.m_vVertices)
                {
                    // The two members are hashed one by one and not as a whole vertex, so other
                    // vertex data, or padding between members, cannot change the key.
                    Hash(&v.m_vPosition, sizeof(v.m_vPosition));
                    Hash(&v.m_vTexCoords, sizeof(v.m_vTexCoords));
                }
                Hash(rLevel.m_vIndices.data(), rLevel.m_vIndices.size() * sizeof(uint32_t));
                // The counts per level are written out next to the hash, so the same bytes split
                // differently between levels still give another key.
                strKey += " " + std::to_string(rLevel.m_vVertices.size()) + "/" +
                          std::to_string(rLevel.m_vIndices.size());
            }
            strKey += " " + std::to_string(uiHash);
        }
        mapKeys[r.m_nID] = strKey;
    }
    return mapKeys;
}

// The set is taken by value because it grows here: first by the meshes that depend on the given
// ones, then it leads to the materials cut out with any of them. The model gets both, as geometry
// may name a mesh directly or reach it through a material.
void CAssetMeshPane::InvalidateUsers(CTreeModel& rModel, const CAssets& rAssets, std::set<int32_t> setMeshes)
{
    if (setMeshes.empty())
        return;
    // A mesh takes its further levels from the chain its more-levels mesh starts.
    for (bool bGrown = true; bGrown;)
    {
        // Passes repeat until one adds nothing, since a dependent mesh may stand earlier in the
        // list than the one it depends on. If mesh 9 takes further levels from 7, and 7 from 5, a
        // change of 5 adds 7 and then 9. A ring of meshes ends the loop too, because an id is
        // inserted just once.
        bGrown = false;
        for (const CAssets::SMesh& r : rAssets.GetMeshes())
            if (r.m_nMoreLodsMeshID != -1 && setMeshes.count(r.m_nMoreLodsMeshID) != 0 &&
                setMeshes.insert(r.m_nID).second)
                bGrown = true;
    }
    std::set<int32_t> setMaterials;
    for (const CAssets::SMaterial& r : rAssets.GetMaterials())
        if (setMeshes.count(r.m_nCutoutMeshID) != 0 ||
            std::any_of(r.m_vSupplementalCutoutMeshIDs.begin(), r.m_vSupplementalCutoutMeshIDs.end(),
                        [&](int32_t nId) { return setMeshes.count(nId) != 0; }))
            setMaterials.insert(r.m_nID);
    rModel.InvalidateMeshUsers(setMeshes);
    // A material may also be used through a set that lists it, so the sets holding these materials
    // are added before the model is told.
    if (!setMaterials.empty())
        rModel.InvalidateMaterialUsers(CAssetMaterialPane::WithSetsHolding(rAssets, setMaterials));
}

void CAssetMeshPane::InvalidateChangedUsers(CTreeModel& rModel, const CAssets& rAssets,
                                            const std::map<int32_t, std::string>& mapBefore)
{
    // mapBefore has to come from GetSettingKeys, taken before the library changed; the keys taken
    // now are compared with it, and only meshes that differ are passed on.
    InvalidateUsers(rModel, rAssets, GetSettingChanges(mapBefore, GetSettingKeys(rAssets)));
}

void CAssetMeshPane::RefreshAssetPanes()
{
    // The other panes list meshes too (the material pane's cut-out rows); they read the library again.
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

bool CAssetMeshPane::Ask(const char* szQuestion)
{
    // Any result other than Yes counts as a refusal, and the callers then leave out the step they
    // asked about.
    return QMessageBox::question(window(), QString(), szQuestion, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

// The combo's position is the input and the library the source; everything else in the form is
// overwritten. The flag is raised before the first control changes and has to be lowered on both
// ways out, or the slots that test it would stay dead.
void CAssetMeshPane::RefreshControls()
{
    m_bRefreshing = true;
    m_pContents->setEnabled(m_pAssets != nullptr);
    const bool bHasMeshes = m_pAssets != nullptr && !m_pAssets->GetMeshes().empty();
    if (m_pAssets != nullptr)
    {
        // Every nested widget is switched first and the exceptions follow. The enabling per mesh
        // further down has to stay after this loop, which would otherwise undo it.
        for (QWidget* pWidget : m_pContents->findChildren<QWidget*>())
            pWidget->setEnabled(bHasMeshes);
        // These stay usable in an empty library, because they are the ways to its first mesh.
        // Paste needs a current mesh to overwrite as well as a held copy; paste as new needs the
        // copy alone.
        m_pwAddRemove->setEnabled(true);
        m_pwAddSpecial->setEnabled(true);
        m_pwCopyPaste->setEnabled(true);
        m_apCopyPaste[eCopy]->setEnabled(bHasMeshes);
        m_apCopyPaste[ePaste]->setEnabled(m_bHasCopy && bHasMeshes);
        m_apCopyPaste[ePasteNew]->setEnabled(m_bHasCopy);
        m_apCopyPaste[eDuplicate]->setEnabled(bHasMeshes);
    }
    if (!bHasMeshes)
    {
        m_pwNameCombo->clear();
        m_pwNameCombo->addItem("No meshes");
        m_pwNameCombo->setCurrentIndex(0);
        if (m_pwPreview != nullptr)
            m_pwPreview->SetMesh(nullptr, false);
        for (CMyLineEdit* pEdit : m_apFilename)
        {
            pEdit->clear();
            pEdit->setStyleSheet(" ");
        }
        m_nCurrentMesh = -1;
        m_bRefreshing = false;
        return;
    }

    std::vector<CAssets::SMesh>& vMeshes = m_pAssets->GetMeshes();
    // Mesh entries carry their position; the "No meshes" entry carries nothing.
    int nIndex = m_pwNameCombo->itemData(0).isValid() ? m_pwNameCombo->currentIndex() : -1;
    m_pwNameCombo->clear();
    for (size_t i = 0; i < vMeshes.size(); ++i)
        m_pwNameCombo->addItem(QString::fromStdString(vMeshes[i].m_strName), int(i));
    if (nIndex < 0 || nIndex >= int(vMeshes.size()))
        nIndex = 0;
    m_pwNameCombo->setCurrentIndex(nIndex);
    m_nCurrentMesh = nIndex;
    CAssets::SMesh& rMesh = vMeshes[size_t(nIndex)];

    // The level files; embedded meshes and collections have none to edit.
    const bool bFileBased = !rMesh.m_bEmbedded && !rMesh.m_bCollection;
    // Levels 0 to 2 are read without a size check, so a mesh must carry at least three entries in
    // m_vLods, empty ones included.
    for (int i = 0; i < 3; ++i)
    {
        const SMeshData& rLevel = rMesh.m_vLods[size_t(i)];
        if (bFileBased)
            m_apFilename[i]->setText(QString::fromStdString(rLevel.m_strFilename));
        else
            m_apFilename[i]->setText(rLevel.m_vIndices.empty() ? QString() : QString("<Embedded>"));
        m_apFilename[i]->setEnabled(bFileBased);
        m_apReload[i]->setEnabled(bFileBased);
        // Browse stays open for an embedded mesh, unlike the field and Reload: choosing a file
        // there is the way back from embedded to file based. Export depends on geometry alone, so
        // it also works for embedded meshes and collections.
        m_apBrowse[i]->setEnabled(!rMesh.m_bCollection);
        m_apExport[i]->setEnabled(!rLevel.m_vIndices.empty());
    }
    // An embedded mesh or a collection shows these four at their neutral positions and disabled;
    // the stored values are not changed here.
    m_pwFixWinding->setChecked(bFileBased && rMesh.m_bFixWinding);
    m_pwFlipNormals->setChecked(bFileBased && rMesh.m_bFlipNormals);
    m_pwFlip->setCurrentIndex(bFileBased ? rMesh.m_nFlip : 0);
    m_pwOrient->setCurrentIndex(bFileBased ? OrientPosition(rMesh.m_nOrient) : 0);
    for (QWidget* pWidget : {static_cast<QWidget*>(m_pwFixWinding), static_cast<QWidget*>(m_pwFlipNormals),
                             static_cast<QWidget*>(m_pwFlip), static_cast<QWidget*>(m_pwOrient)})
        pWidget->setEnabled(bFileBased);
    m_pMakeCutout->setEnabled(!rMesh.m_bCollection);
    m_pMakeCutout->setToolTip(
        "Opens the cut-out editor: the mesh is drawn or generated over a material's texture");

    if (m_pwPreview != nullptr)
        m_pwPreview->SetMesh(&rMesh, false);
    // The flag is lowered for this one call, as LodIndexChanged returns at once while it is set.
    // The call is made directly because the level combo did not change and so sends no signal,
    // although the mesh behind it may be another.
    m_bRefreshing = false;
    LodIndexChanged(m_pwLodCombo->currentIndex());
    m_bRefreshing = true;

    m_pwCollectionGroupBox->setChecked(rMesh.m_bCollection);
    m_pwSpineCollectionStyle->setCurrentIndex(rMesh.m_nSpineStyle);
    m_pwPivotStyle->setCurrentIndex(rMesh.m_nPivotStyle);
    m_pwSpineCollectionStyle->setEnabled(rMesh.m_bCollection);
    m_pwPivotStyle->setEnabled(rMesh.m_bCollection);
    m_pwWind->setCurrentIndex(WindPosition(rMesh.m_vWind));
    m_pwRipple->setCurrentIndex(RipplePosition(rMesh));
    m_pwCollisionScale->setValue(rMesh.m_fCollisionScale);
    m_pwWeight->setValue(rMesh.m_fWeight);
    m_pSimpleAtDraft->setChecked(rMesh.m_bDraftIsSimple);
    // Replaces the texts set above in all three fields, including those of levels without
    // geometry.
    if (rMesh.m_bEmbedded)
        for (CMyLineEdit* pEdit : m_apFilename)
            pEdit->setText("Embedded");

    // The entries carry mesh ids, not positions, since the mesh itself is left out and the
    // positions are shifted after it. An id that matches no other mesh leaves "None" selected.
    m_pMoreLods->clear();
    m_pMoreLods->addItem("None", -1);
    for (const CAssets::SMesh& rOther : vMeshes)
    {
        if (&rOther == &rMesh)
            continue;
        m_pMoreLods->addItem(QString::fromStdString(rOther.m_strName), rOther.m_nID);
        if (rOther.m_nID == rMesh.m_nMoreLodsMeshID)
            m_pMoreLods->setCurrentIndex(m_pMoreLods->count() - 1);
    }
    m_pwScale->setValue(rMesh.m_fScale);
    m_bRefreshing = false;
}

void CAssetMeshPane::OnIdleRefresh(bool bGeometryChanged)
{
    if (m_pwPreview != nullptr)
    {
        if (bGeometryChanged)
            m_pwPreview->Refresh();
        m_pwPreview->update();
    }
    RefreshControls();
}

void CAssetMeshPane::NameComboChange(int iCurrentIndex)
{
    // The second test drops a signal for the mesh already shown, which saves a full refresh.
    if (m_bRefreshing || iCurrentIndex == m_nCurrentMesh)
        return;
    m_nCurrentMesh = iCurrentIndex;
    RefreshControls();
    m_pwLodCombo->setCurrentIndex(0);
}

void CAssetMeshPane::LodIndexChanged(int nIndex)
{
    if (m_bRefreshing)
        return;
    const CAssets::SMesh* pMesh = Current();
    if (pMesh != nullptr && nIndex >= 0 && nIndex < 3)
    {
        const SMeshData& rLevel = pMesh->m_vLods[size_t(nIndex)];
        const bool bQuads = m_pModel != nullptr && m_pModel->UseQuadsForMeshes();
        // Quads take four indices a face and triangles three: 24 triangle indices give F:8, and 16
        // quad indices give F:4.
        const size_t nFaces = bQuads ? rLevel.m_vQuadIndices.size() / 4 : rLevel.m_vIndices.size() / 3;
        QString strStats = QString("V:%1  F:%2").arg(rLevel.m_vVertices.size()).arg(nFaces);
        // Anchors and leaf references are shown as one sum, which is left out when it is zero.
        const size_t nAnchors = rLevel.m_vAnchors.size() + rLevel.m_vLeafReferences.size();
        if (nAnchors > 0)
            strStats += QString("  A:%1").arg(nAnchors);
        m_pwStats->setText(strStats);
    }
    if (m_pwPreview != nullptr)
        m_pwPreview->SetLod(nIndex);
}

void CAssetMeshPane::LineEditFocused(QLineEdit* pEdit)
{
    for (int i = 0; i < 3; ++i)
    {
        if (pEdit != m_apFilename[i])
            continue;
        const CAssets::SMesh* pMesh = Current();
        // A blank field of a level without vertices does not switch the level, so the preview
        // stays on visible geometry while a file name is typed there.
        if (pMesh != nullptr && pMesh->m_vLods[size_t(i)].m_vVertices.empty() && pEdit->text().isEmpty())
            return;
        m_pwLodCombo->setCurrentIndex(i);
        return;
    }
}

void CAssetMeshPane::resizeEvent(QResizeEvent* pEvent)
{
    QDockWidget::resizeEvent(pEvent);
    if (m_pwPreview != nullptr)
        m_pwPreview->setMinimumHeight(height() / 5);
    m_pPreviewHolder->setMinimumHeight(height() / 5);
}

// ---------------------------------------------------------------------------------------------
// Level files

template <class TWidget> int CAssetMeshPane::SenderLevel(TWidget* const (&apWidgets)[3]) const
{
    // sender() is set only while a slot runs through a signal; a direct call gives -1, which
    // callers either refuse or turn into level 0.
    const QObject* pSender = sender();
    for (int i = 0; i < 3; ++i)
        if (pSender != nullptr && pSender == apWidgets[i])
            return i;
    return -1;
}

// Looks next to the chosen file for the files of levels 1 and 2 and stores their names; loading is
// left to the caller. For "oak_lod0.obj" the digits and "lod" are cut off, leaving the prefix
// "oak_", and the files that sort after the chosen one, such as "oak_lod1.obj" and "oak_lod2.obj",
// fill the two levels. A name without such an ending is used whole as the prefix. A level for
// which no file is found keeps the name it had.
void CAssetMeshPane::FindLodFiles(const std::string& strPath, CAssets::SMesh& rMesh)
{
    const std::string strFolder = GetDirectoryFromPath(strPath, "/\\");
    const std::string strBase = GetFileNameFromPath(CutAtLastDot(strPath), "/\\");
    std::string strPrefix = StripTrailingDigits(strBase);
    strPrefix = EndsWithLod(strPrefix) ? strPrefix.substr(0, strPrefix.size() - 3) : strBase;
    QStringList astrFilters;
    for (const char* szExtension : {"*.gxh", "*.obj", "*.gxr", "*.fbx", "*.xml"})
        astrFilters << QString::fromStdString(strPrefix) + szExtension;
    const QDir cFolder(QString::fromStdString(strFolder.empty() ? std::string(".") : strFolder));
    const QStringList astrFiles =
        cFolder.entryList(astrFilters, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    bool bAfterChosen = false;
    int nLevel = 1;
    for (const QString& strFile : astrFiles)
    {
        const std::string strListed = strFolder + strFile.toStdString();
        if (!bAfterChosen)
        {
            // Files up to and including the chosen one are passed over. The comparison is by exact
            // text, so if the chosen path is not met in this spelling, no level is filled.
            bAfterChosen = strListed == strPath;
            continue;
        }
        // The prefix alone also lets through files such as "oak_bark.obj"; only names that end in
        // "lod" and optional digits count as levels.
        if (!EndsWithLod(StripTrailingDigits(CutAtLastDot(strListed))))
            continue;
        rMesh.m_vLods[size_t(nLevel)].m_strFilename = strListed;
        if (++nLevel > 2)
            break;
    }
}

void CAssetMeshPane::Filename()
{
    const int nLevel = SenderLevel(m_apFilename);
    if (nLevel < 0 || !CanEdit())
        return;
    CAssets::SMesh& rMesh = *Current();
    const std::string strFile = m_apFilename[nLevel]->text().toStdString();
    // Leaving a field unchanged is no edit; a file chosen or dropped is loaded even when it is the same.
    const bool bChosen = m_bFileChosen;
    // The mark is used up here, before the early return, so that it cannot make a later, unchanged
    // edit look like a chosen file.
    m_bFileChosen = false;
    if (!bChosen && strFile == rMesh.m_vLods[size_t(nLevel)].m_strFilename)
        return;
    RecordUndo("load mesh");
    rMesh.m_vLods[size_t(nLevel)].m_strFilename = strFile;
    // The question comes after RecordUndo, so the level names found belong to the same undo step
    // as the chosen file. Only the first level starts such a search.
    if (nLevel == 0 && Ask("Attempt to find associated LOD meshes?"))
        FindLodFiles(strFile, rMesh);
    m_pAssets->LoadMeshFile(rMesh, nLevel);
    RefreshModelChoices();
    if (m_pwPreview != nullptr)
        m_pwPreview->SetLod(nLevel);
    m_pwLodCombo->setCurrentIndex(nLevel);
    if (m_pwPreview != nullptr)
        m_pwPreview->SetMesh(nullptr, false);
    RefreshControls();
}

void CAssetMeshPane::Browse()
{
    if (m_bRefreshing || Current() == nullptr || !m_fnOpenFileName)
        return;
    // A call that did not come from one of the three buttons acts on the first level.
    const int nLevel = std::max(0, SenderLevel(m_apBrowse));
    if (Current()->m_bEmbedded &&
        !Ask("Loading a file will delete this asset's embedded data.\n\nDo you wish to continue?"))
        return;
    m_pwLodCombo->setCurrentIndex(nLevel);
    const std::string strStart =
        GetDirectoryFromPath(Current()->m_vLods[size_t(nLevel)].m_strFilename, "/\\");
    const QString strFile =
        m_fnOpenFileName(this, "Open Mesh", c_szMeshFilter, QString::fromStdString(strStart));
    if (strFile.isEmpty())
        return;
    // The mesh has to be file based and its field enabled and filled before the signal is sent,
    // because Filename takes the path from the field. Going through the field's signal also lets
    // Filename find the level by its sender, and the mark makes it load a path equal to the stored
    // one.
    Current()->m_bEmbedded = false;
    m_apFilename[nLevel]->setEnabled(true);
    m_apFilename[nLevel]->setText(strFile);
    m_bFileChosen = true;
    m_apFilename[nLevel]->EmitEditingFinished();
}

void CAssetMeshPane::Reload()
{
    const int nLevel = SenderLevel(m_apReload);
    if (nLevel < 0 || !CanEdit())
        return;
    m_pAssets->LoadMeshFile(*Current(), nLevel);
    // The preview is emptied first, and RefreshControls then hands it the mesh again; the mesh's
    // address is the same before and after the load.
    if (m_pwPreview != nullptr)
        m_pwPreview->SetMesh(nullptr, false);
    RefreshControls();
    RefreshModelChoices();
    if (m_pwPreview != nullptr)
        m_pwPreview->SetLod(nLevel);
    m_pwLodCombo->setCurrentIndex(nLevel);
}

void CAssetMeshPane::Export()
{
    if (!CanEdit() || !m_fnSaveFileName)
        return;
    const int nLevel = std::max(0, SenderLevel(m_apExport));
    CAssets::SMesh& rMesh = *Current();
    // "trees/oak.fbx" suggests "trees/oak.obj"; a level without a file name suggests the mesh's
    // name instead.
    std::string strSuggested = CutAtLastDot(rMesh.m_vLods[size_t(nLevel)].m_strFilename);
    if (strSuggested.empty())
        strSuggested = rMesh.m_strName;
    const QString strPath = m_fnSaveFileName(this, "Save Mesh", "Wavefront object (*.obj);;",
                                             QString::fromStdString(strSuggested + ".obj"));
    if (strPath.isEmpty())
        return;
    // A failed write keeps the level's file and geometry as they were.
    if (!WriteMeshAssetFile(m_pAssets, rMesh, nLevel, strPath.toStdString()))
        return;
    // From here on the level refers to the exported file. An embedded mesh is not loaded from it
    // and keeps its own geometry; the name then just serves as the next suggestion.
    rMesh.m_vLods[size_t(nLevel)].m_strFilename = strPath.toStdString();
    if (!rMesh.m_bEmbedded)
        m_pAssets->LoadMeshFile(rMesh, -1);
    RefreshControls();
}

// ---------------------------------------------------------------------------------------------
// Adding meshes from files

unsigned CAssetMeshPane::AddMeshFromFile(const std::string& strPath, bool bFindLods)
{
    // Needs a bound library, and the undo step is the caller's, so that a caller can put several
    // files into one step. The result is the new mesh's position, which stays right only while no
    // mesh before it is removed or moved.
    const unsigned nIndex = m_pAssets->AddMesh(MeshNameFromPath(strPath), -1);
    CAssets::SMesh& rMesh = m_pAssets->GetMeshes()[nIndex];
    rMesh.m_vLods[0].m_strFilename = strPath;
    if (bFindLods)
        FindLodFiles(strPath, rMesh);
    m_pAssets->LoadMeshFile(rMesh, -1);
    return nIndex;
}

void CAssetMeshPane::ShowAddedMesh(unsigned nIndex, bool bRaise)
{
    m_pAssets->RebuildIndexMaps();
    // The first refresh puts the new mesh into the combo, without which its position could not be
    // selected; the second shows it.
    RefreshControls();
    m_pwNameCombo->setCurrentIndex(int(nIndex));
    RefreshControls();
    if (bRaise)
    {
        show();
        raise();
    }
    RefreshModelChoices();
    RefreshAssetPanes();
}

void CAssetMeshPane::AddSpecial()
{
    if (m_pAssets == nullptr || !m_fnOpenFileNames)
        return;
    m_pwAddSpecial->setDown(false);
    const QStringList astrFiles = m_fnOpenFileNames(this, "Open Mesh", c_szMeshFilter);
    int nLast = -1;
    for (const QString& strFile : astrFiles)
    {
        if (strFile.isEmpty())
            continue;
        // Each file chosen in the dialog is an undo step of its own, while a drop of several files
        // records a single one.
        RecordUndo("add mesh");
        nLast = int(AddMeshFromFile(strFile.toStdString(), true));
    }
    if (nLast >= 0)
        ShowAddedMesh(unsigned(nLast), true);
}

bool CAssetMeshPane::AcceptsDrop(const QMimeData* pData) const
{
    if (m_pAssets == nullptr || pData == nullptr || !pData->hasUrls())
        return false;
    const QString strFilter = c_szMeshFilter;
    for (const QUrl& cUrl : pData->urls())
    {
        const QString strFile = cUrl.toLocalFile();
        const int nDot = strFile.lastIndexOf('.');
        const QString strExtension = nDot < 0 ? QString() : strFile.mid(nDot + 1).toLower();
        // One file with an extension that the filter lacks refuses the whole drag. The extension
        // is compared in lower case, so "OAK.OBJ" is looked up as "*.obj".
        if (!strFilter.contains("*." + strExtension))
            return false;
    }
    return true;
}

void CAssetMeshPane::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (AcceptsDrop(pEvent->mimeData()))
        pEvent->acceptProposedAction();
}

void CAssetMeshPane::dropEvent(QDropEvent* pEvent)
{
    const QList<QUrl> aUrls = pEvent->mimeData()->urls();
    // The widget under the pointer decides what a drop means: a level field replaces that level's
    // file, the preview replaces the file of the level on show, and any other place adds a new
    // mesh for each file.
    QWidget* pUnder = QApplication::widgetAt(mapToGlobal(pEvent->pos()));
    int nLevel = -1;
    for (int i = 0; i < 3; ++i)
        if (pUnder == m_apFilename[i])
            nLevel = i;
    if (m_pwPreview != nullptr && pUnder == m_pwPreview)
        nLevel = m_pwLodCombo->currentIndex();
    if (nLevel >= 0)
    {
        const QString strFile = aUrls.isEmpty() ? QString() : aUrls.front().toLocalFile();
        // A drop on a level of an embedded mesh changes nothing; replacing embedded data goes
        // through Browse, which asks first.
        if (Current() != nullptr && !Current()->m_bEmbedded && !strFile.isEmpty())
        {
            m_apFilename[nLevel]->setText(strFile);
            m_bFileChosen = true;
            m_apFilename[nLevel]->EmitEditingFinished();
        }
    }
    else if (m_pAssets != nullptr)
    {
        int nLast = -1;
        for (const QUrl& cUrl : aUrls)
        {
            const QString strFile = cUrl.toLocalFile();
            if (strFile.isEmpty())
                continue;
            // Recorded just before the first file that is really added, so a drop without local
            // files leaves no undo step.
            if (nLast < 0)
                RecordUndo("add mesh");
            nLast = int(AddMeshFromFile(strFile.toStdString(), false));
        }
        if (nLast >= 0)
            ShowAddedMesh(unsigned(nLast), false);
    }
    pEvent->acceptProposedAction();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// The mesh list

void CAssetMeshPane::AddRemove()
{
    if (m_pAssets == nullptr)
        return;
    m_pwAddRemove->setDown(false);
    CAssetAddRemoveDialog cDialog(window());
    cDialog.SetTitle("Mesh", "Meshes");
    std::vector<std::pair<std::string, int32_t>> vNames;
    m_pAssets->GetMeshNames(vNames);
    // The last value is the id of the mesh an entry is copied from; -1 marks an entry without a
    // source.
    for (const auto& [strName, nId] : vNames)
        cDialog.m_vEntries.push_back({strName, nId, -1});
    // The id is kept and not the position, because the dialog may reorder the list.
    const int32_t nCurrentId = Current() != nullptr ? Current()->m_nID : -1;
    if (cDialog.exec() != QDialog::Accepted)
        return;
    RecordUndo("meshes change");
    std::vector<CAssets::SMesh>& vMeshes = m_pAssets->GetMeshes();
    int32_t nFirstNew = -1;
    // setGone starts with every mesh and later loses the kept ones; what remains are the removed
    // meshes, whose users have to compute again.
    std::set<int32_t> setKept, setGone;
    for (const CAssets::SMesh& rMesh : vMeshes)
        setGone.insert(rMesh.m_nID);
    for (CAssetAddRemoveDialog::SEntry& rEntry : cDialog.m_vEntries)
    {
        if (rEntry.m_nID == -1)
        {
            const unsigned nIndex = m_pAssets->AddMesh(rEntry.m_strName, -1);
            // The new id is written back into the entry, since the removal and the ordering below
            // find meshes by the entries' ids.
            rEntry.m_nID = vMeshes[nIndex].m_nID;
            if (nFirstNew == -1)
                nFirstNew = rEntry.m_nID;
            const int nSource = rEntry.m_nSourceID == -1 ? -1 : m_pAssets->GetMeshIndex(rEntry.m_nSourceID);
            if (nSource >= 0)
            {
                const CAssets::SMesh sSource = vMeshes[size_t(nSource)];
                vMeshes[nIndex] = sSource;
                // The copy has overwritten the new mesh's id with that of its source; without this
                // line two meshes would answer to one id. The pointer to the further levels is not
                // taken over from the source.
                vMeshes[nIndex].m_nID = rEntry.m_nID;
                vMeshes[nIndex].m_pMoreLodsInfo = nullptr;
            }
            vMeshes[nIndex].m_strName = rEntry.m_strName;
            m_pAssets->RebuildIndexMaps();
        }
        setKept.insert(rEntry.m_nID);
    }
    for (size_t i = 0; i < vMeshes.size();)
    {
        // After a removal the next mesh stands at the same position, so the index moves on only
        // when a mesh is kept.
        if (setKept.count(vMeshes[i].m_nID) == 0)
            m_pAssets->RemoveMesh(unsigned(i));
        else
            ++i;
    }
    for (int32_t nId : setKept)
        setGone.erase(nId);
    // Brings the library into the dialog's order by swaps; after step i the positions 0 to i are
    // final. With A B C in the library and C A B in the dialog, the first step gives C B A and the
    // second C A B.
    for (size_t i = 0; i < cDialog.m_vEntries.size() && i < vMeshes.size(); ++i)
    {
        const CAssetAddRemoveDialog::SEntry& rEntry = cDialog.m_vEntries[i];
        if (vMeshes[i].m_nID != rEntry.m_nID)
            for (size_t q = i + 1; q < vMeshes.size(); ++q)
                if (vMeshes[q].m_nID == rEntry.m_nID)
                {
                    std::swap(vMeshes[i], vMeshes[q]);
                    break;
                }
        vMeshes[i].m_strName = rEntry.m_strName;
    }
    RefreshControls();
    m_pAssets->RebuildIndexMaps();
    // A newly added mesh is shown first of all, otherwise the one that was current, wherever it
    // stands now. If that one was removed, the position chosen by RefreshControls stays.
    const int nShow = m_pAssets->GetMeshIndex(nFirstNew != -1 ? nFirstNew : nCurrentId);
    if (nShow >= 0)
        m_pwNameCombo->setCurrentIndex(nShow);
    RefreshAssetPanes();
    RefreshModelChoices(setGone);
}

// sSource must not refer to a mesh inside the library's vector, since AddMesh may move the
// elements; the callers pass the held copy or a local one. They also record the undo step.
void CAssetMeshPane::AddCopyOf(const CAssets::SMesh& sSource, const std::string& strName)
{
    const unsigned nIndex = m_pAssets->AddMesh(strName, -1);
    CAssets::SMesh& rNew = m_pAssets->GetMeshes()[nIndex];
    // The name is read back from the new mesh and not taken from strName, so the name the library
    // gave it survives the assignment below.
    const std::string strNewName = rNew.m_strName;
    const int32_t nNewId = rNew.m_nID;
    rNew = sSource;
    rNew.m_strName = strNewName;
    rNew.m_nID = nNewId;
    rNew.m_pMoreLodsInfo = nullptr;
    m_pAssets->RebuildIndexMaps();
    RefreshModelChoices();
    RefreshControls();
    m_pwNameCombo->setCurrentIndex(m_pwNameCombo->count() - 1);
    QCoreApplication::processEvents();
    RefreshControls();
    RefreshAssetPanes();
}

void CAssetMeshPane::slotCopyPaste(bool)
{
    auto* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr || m_bRefreshing || m_pAssets == nullptr)
        return;
    CAssets::SMesh* pCurrent = Current();
    switch (pAction->data().toInt())
    {
    case eCopy:
        if (pCurrent == nullptr)
            return;
        // The held copy is a full value, so it outlives later edits or the removal of the mesh it
        // was taken from. The refresh afterwards enables the two paste actions.
        m_sClipboard = *pCurrent;
        m_sClipboard.m_pMoreLodsInfo = nullptr;
        m_bHasCopy = true;
        RefreshControls();
        break;
    case ePaste:
    {
        if (pCurrent == nullptr || !m_bHasCopy)
            return;
        RecordUndo("paste mesh");
        // Paste replaces the settings and geometry but not the identity: materials and generators
        // refer to the mesh by its id, and these references have to keep leading to it.
        const std::string strName = pCurrent->m_strName;
        const int32_t nId = pCurrent->m_nID;
        *pCurrent = m_sClipboard;
        pCurrent->m_strName = strName;
        pCurrent->m_nID = nId;
        pCurrent->m_pMoreLodsInfo = nullptr;
        RefreshControls();
        RefreshModelChoices();
        RefreshAssetPanes();
        break;
    }
    case ePasteNew:
        if (!m_bHasCopy)
            return;
        RecordUndo("paste mesh");
        AddCopyOf(m_sClipboard, m_sClipboard.m_strName);
        break;
    case eDuplicate:
    {
        if (pCurrent == nullptr)
            return;
        RecordUndo("duplicate mesh");
        // A local copy is needed because AddCopyOf adds to the vector that pCurrent points into.
        const CAssets::SMesh sSource = *pCurrent;
        AddCopyOf(sSource, sSource.m_strName);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Dragging onto the model and the cut-out editor

QMimeData* CAssetMeshPane::MakeDragData()
{
    CAssets::SMesh* pMesh = Current();
    if (pMesh == nullptr)
        return nullptr;
    return MakeAssetDragData("GX_Mesh", SAssetDrop::eMesh, m_nCurrentMesh, pMesh->m_nID);
}

void CAssetMeshPane::Drag()
{
    if (!CanEdit())
        return;
    // The drag takes over the mouse and with it the release the button waits for, so the button is
    // raised by hand before the drag starts.
    m_pwDrag->setDown(false);
    StartAssetDrag(this, MakeDragData());
}

// The id -1 leaves the mesh's stored cut-out material as it is.
void CAssetMeshPane::EditCutout()
{
    // Through the main window, which first takes the button's press back from itself.
    if (SAssetPaneHost::s_fnEditCutout)
        SAssetPaneHost::EditCutout(-1);
    else
        EditCutout(-1);
}

void CAssetMeshPane::EditCutout(int iMaterialID)
{
    if (!CanEdit())
        return;
    CAssets::SMesh* pMesh = Current();
    // A mesh read from files is converted once, after a question; refusing it opens no editor and
    // changes nothing. The undo step is recorded before the flag changes, and the mesh is fetched
    // again after the calls in between instead of relying on the old pointer.
    if (!pMesh->m_bEmbedded)
    {
        if (!Ask("Editing this mesh will convert it to embedded.\nIt will no longer reference files on "
                 "disk.\n\n"
                 "Do you wish to continue?"))
            return;
        RecordUndo("embed mesh");
        pMesh = Current();
        pMesh->m_bEmbedded = true;
        RefreshControls();
        pMesh = Current();
    }
    if (iMaterialID != -1)
        pMesh->m_nCutoutMaterialID = iMaterialID;
    // The editor is made at the first use and kept for later ones, with the main window as its
    // parent, or the pane when there is none.
    if (m_pCutoutEditor == nullptr)
    {
        m_pCutoutEditor =
            new COptimalMeshDialog(GetApplicationMainWindow() != nullptr ? GetApplicationMainWindow() : this);
        m_pCutoutEditor->setObjectName("CutoutEditor");
    }
    m_pCutoutEditor->EditMesh(m_pAssets, pMesh);
}
