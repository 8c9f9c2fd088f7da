// Long chains of real edits in the running program, one sample at a time: typed numbers, curve values,
// check boxes and choice lists in the property bar, renames, generators added, deleted, relinked,
// hidden and given new seeds from the generation editor, and in the viewport a node clicked in node
// editing, then dragged by a gizmo handle, a node handle or its move handle, hidden (H) or deleted
// (Delete), and in freehand editing bent or twisted by the bend gizmo, painted, a vertex of its mesh
// moved, or a branch drawn or click-placed on it. Every edit is one undo step; undoing them all
// gives back the document as it was opened (its autosave text) and the same geometry; redoing them all
// gives back the state after the chain. In the middle, three undos and two redos land exactly on the
// state before the last step, and the next edit empties the redo stack. A chain that lets the tree
// settle after every step also checks every undo and redo on the way against the state it stands for.
#include "GenerationEditorTestAccess.h"
#include "SaplingViewFixture.h"

#include "app/ModelFileNames.h"
#include "assets/Assets.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "generators/leaf/LeafMeshNode.h"
#include "generators/leaf/LeafNode.h"
#include "model/geometry/Skin.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/VertexEdits.h"
#include "render/TransformManipulator.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "tests/model/file/TreeDocumentTestSupport.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace undo_chain
{
// What one generator's nodes computed: vertices, triangles and the box of their vertex positions, at
// the first level of detail.
struct SGeneratorGeometry
{
    std::string m_strName;
    size_t m_nVertices = 0;
    size_t m_nTriangles = 0;
    float m_afMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};

    bool operator==(const SGeneratorGeometry& r) const
    {
        return m_strName == r.m_strName && m_nVertices == r.m_nVertices && m_nTriangles == r.m_nTriangles &&
               std::equal(m_afMin, m_afMin + 3, r.m_afMin) && std::equal(m_afMax, m_afMax + 3, r.m_afMax);
    }
};

std::string Describe(const std::vector<SGeneratorGeometry>& v)
{
    std::ostringstream c;
    for (const SGeneratorGeometry& r : v)
        c << r.m_strName << ": " << r.m_nVertices << " vertices, " << r.m_nTriangles << " triangles, ("
          << r.m_afMin[0] << " " << r.m_afMin[1] << " " << r.m_afMin[2] << ")-(" << r.m_afMax[0] << " "
          << r.m_afMax[1] << " " << r.m_afMax[2] << ")\n";
    return c.str();
}

// What a node's freehand record holds: its bends (count, cursor, each one's span, target and twist),
// its painted maps, its click spots and its vertex moves and added vertices.
std::vector<float> FreehandWords(const CNode* pNode)
{
    std::vector<float> v;
    const SFreeHandData* p = pNode != nullptr ? pNode->m_pFreeHand : nullptr;
    if (p == nullptr)
        return v;
    v.push_back(float(p->m_vBends.size()));
    v.push_back(float(p->m_nCurrentBendIndex));
    for (const SBend& r : p->m_vBends)
        v.insert(v.end(), {r.m_fPivot, r.m_fGrab, r.m_vecBendPos.x, r.m_vecBendPos.y, r.m_vecBendPos.z,
                           r.m_fCurvature, r.m_fTwist, r.m_bTwist ? 1.0f : 0.0f});
    for (const SPaintLayer& r : p->m_aPaintLayers)
    {
        v.push_back(float(r.m_vData.size()));
        v.insert(v.end(), r.m_vData.begin(), r.m_vData.end());
    }
    v.push_back(float(p->m_vClickSpots.size()));
    for (const auto& vRow : p->m_vVertexEdits)
        for (const auto& pEdits : vRow)
            if (pEdits != nullptr)
            {
                for (const EyeVec3& m : pEdits->m_aMoves)
                    v.insert(v.end(), {m.x, m.y, m.z});
                v.push_back(float(pEdits->m_aCustomVertices.size()));
            }
    return v;
}

// What the shown nodes of every generator computed; a generator the compute leaves alone (hidden, with
// nothing shown below it) counts as having none, whatever it kept from before it was hidden, and so
// do a hidden or deleted node and the nodes below it.
std::vector<SGeneratorGeometry> GeneratorGeometry(CTreeModel& rModel)
{
    std::vector<SGeneratorGeometry> v;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        SGeneratorGeometry s;
        s.m_strName = pGenerator->GetName();
        if (pGenerator->m_bSkipNodeUpdates)
        {
            v.push_back(s);
            continue;
        }
        for (CNode* pNode : pGenerator->GetNodes())
        {
            bool bLeftAlone = false;
            for (CNode* p = pNode; p != nullptr && !bLeftAlone; p = p->GetParentNode())
                bLeftAlone = p->IsHidden() || p->m_bDeleted;
            if (bLeftAlone)
                continue;
            std::vector<CSkin*> vSkins;
            pNode->CollectSkins(0, vSkins, true);
            for (const CSkin* pSkin : vSkins)
            {
                s.m_nVertices += pSkin->m_uiNumVertices;
                s.m_nTriangles += pSkin->GetTriangleCount();
                for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                    for (int k = 0; k < 3; ++k)
                    {
                        s.m_afMin[k] = std::min(s.m_afMin[k], pSkin->m_pVertices[i].m_vPosition[k]);
                        s.m_afMax[k] = std::max(s.m_afMax[k], pSkin->m_pVertices[i].m_vPosition[k]);
                    }
            }
        }
        v.push_back(s);
    }
    std::sort(v.begin(), v.end(),
              [](const SGeneratorGeometry& a, const SGeneratorGeometry& b)
              { return a.m_strName < b.m_strName; });
    return v;
}

// The text of an element's first child named strChild inside [nFrom, nTo) of strText; empty when none.
std::string ChildText(const std::string& strText, size_t nFrom, size_t nTo, const std::string& strChild)
{
    const size_t nOpen = strText.find("<" + strChild + ">", nFrom);
    if (nOpen == std::string::npos || nOpen >= nTo)
        return std::string();
    const size_t nBegin = nOpen + strChild.size() + 2;
    const size_t nClose = strText.find("</" + strChild + ">", nBegin);
    return nClose == std::string::npos || nClose > nTo ? std::string()
                                                       : strText.substr(nBegin, nClose - nBegin);
}

// Whether a node record is of a node the compute leaves alone: a hidden or a deleted one.
bool LeftAlone(const std::string& strRecord)
{
    return strRecord.find("<Hidden>true</Hidden>") != std::string::npos ||
           strRecord.find("<m_bDeleted>true</m_bDeleted>") != std::string::npos;
}

// The document text with its node records in a form that tells the tree of nodes, not the history of
// the computes that made it: every node GUID becomes the node's path (its parent's path, its
// generator and its place among the nodes of that generator under that parent), and the records are
// sorted by it. The compute makes nodes anew whenever it has to, each with a new GUID, and a
// generator's nodes join their parent node's children after the nodes already there; so after a
// generator came back (an undo of its deletion) the same tree lists its nodes in another order.
//
// The nodes of generators the compute leaves alone (hidden, with nothing shown below) keep what they
// held when they were hidden, computed or not: the compute walk skips them until they show again.
// Their records are left out, and so are those of the nodes below a hidden or deleted node.
std::string WithNodesByPath(const std::string& strText, const std::set<std::string>& setSkipped)
{
    const size_t nSection = strText.find("<Nodes>");
    const size_t nSectionEnd = nSection == std::string::npos ? nSection : strText.find("</Nodes>", nSection);
    if (nSectionEnd == std::string::npos)
        return strText;
    struct SRecord
    {
        std::string m_strText;
        std::string m_strGuid;
        std::string m_strPath;
    };
    std::vector<SRecord> vRecords;
    std::map<std::string, std::string> mapPaths;
    std::map<std::string, int> mapPlaces;
    std::set<std::string> setHidden;
    for (size_t nAt = strText.find("<Node Type=", nSection); nAt != std::string::npos && nAt < nSectionEnd;
         nAt = strText.find("<Node Type=", nAt + 1))
    {
        const size_t nEnd = strText.find("</Node>", nAt) + 7;
        SRecord sRecord;
        sRecord.m_strText = strText.substr(nAt, nEnd - nAt);
        sRecord.m_strGuid = ChildText(strText, nAt, nEnd, "GUID");
        const std::string strGenerator = ChildText(strText, nAt, nEnd, "GeneratorGUID");
        const std::string strParent = mapPaths[ChildText(strText, nAt, nEnd, "ParentGUID")];
        const std::string strKey = strParent + "/" + strGenerator;
        sRecord.m_strPath = strKey + "#" + std::to_string(mapPlaces[strKey]++);
        mapPaths[sRecord.m_strGuid] = sRecord.m_strPath;
        // The compute leaves the subtree below a hidden or deleted node alone as well.
        const bool bBelowHidden = setHidden.count(strParent) != 0;
        if (bBelowHidden || LeftAlone(sRecord.m_strText))
            setHidden.insert(sRecord.m_strPath);
        if (setSkipped.count(strGenerator) == 0 && !bBelowHidden)
            vRecords.push_back(sRecord);
    }
    // A node's name tells its start position, which the compute leaves as it was for a node it does not
    // place (one it leaves alone, or one without a place on its parent): the name then tells the
    // history of the node object, not the tree; so do the placed and skinned flags of a node the
    // compute leaves alone.
    for (SRecord& rRecord : vRecords)
    {
        std::vector<std::string> vHistory;
        if (LeftAlone(rRecord.m_strText))
            vHistory = {"Name", "m_bHasSkin", "m_bValidPosition"};
        else if (rRecord.m_strText.find("<m_bValidPosition>false</m_bValidPosition>") != std::string::npos)
            vHistory = {"Name"};
        for (const std::string& strField : vHistory)
        {
            const size_t nOpen = rRecord.m_strText.find("<" + strField + ">");
            const size_t nClose =
                nOpen == std::string::npos ? nOpen : rRecord.m_strText.find("</" + strField + ">", nOpen);
            if (nClose != std::string::npos)
                rRecord.m_strText.erase(nOpen, nClose + strField.size() + 3 - nOpen);
        }
    }
    for (SRecord& rRecord : vRecords)
        for (const char* szField : {"<GUID>", "<ParentGUID>"})
        {
            const size_t nOpen = rRecord.m_strText.find(szField);
            const size_t nBegin = nOpen == std::string::npos ? nOpen : nOpen + std::strlen(szField);
            const size_t nClose = nBegin == std::string::npos ? nBegin : rRecord.m_strText.find('<', nBegin);
            if (nClose != std::string::npos)
                rRecord.m_strText.replace(nBegin, nClose - nBegin,
                                          mapPaths[rRecord.m_strText.substr(nBegin, nClose - nBegin)]);
        }
    std::sort(vRecords.begin(), vRecords.end(),
              [](const SRecord& a, const SRecord& b) { return a.m_strPath < b.m_strPath; });
    std::string strNodes;
    for (const SRecord& rRecord : vRecords)
        strNodes += rRecord.m_strText + "\n";
    return strText.substr(0, nSection) + "<Nodes>\n" + strNodes + strText.substr(nSectionEnd);
}

// The document text with every parent-curve list that holds nothing but the flat curve at 1 written
// as an empty list. Reading an empty list gives a curve that flat one (the curve property's reading
// rule), so a generator whose curve had none yet comes back from an undo step with it; both evaluate
// alike.
std::string WithFlatParentCurvesEmpty(std::string strText)
{
    static const std::string c_strFlat = "<CompoundParentSpline Count=\"1\">\n"
                                         "\t\t\t\t\t\t<Spline DrawMode=\"false\">\n"
                                         "\t\t\t\t\t\t\t<ControlPoint>\n"
                                         "\t\t\t\t\t\t\t\t<X>0</X>\n"
                                         "\t\t\t\t\t\t\t\t<Y>1</Y>\n"
                                         "\t\t\t\t\t\t\t\t<TangentX>1</TangentX>\n"
                                         "\t\t\t\t\t\t\t\t<TangentY>0</TangentY>\n"
                                         "\t\t\t\t\t\t\t\t<Length>0</Length>\n"
                                         "\t\t\t\t\t\t\t</ControlPoint>\n"
                                         "\t\t\t\t\t\t\t<ControlPoint>\n"
                                         "\t\t\t\t\t\t\t\t<X>1</X>\n"
                                         "\t\t\t\t\t\t\t\t<Y>1</Y>\n"
                                         "\t\t\t\t\t\t\t\t<TangentX>1</TangentX>\n"
                                         "\t\t\t\t\t\t\t\t<TangentY>0</TangentY>\n"
                                         "\t\t\t\t\t\t\t\t<Length>0</Length>\n"
                                         "\t\t\t\t\t\t\t</ControlPoint>\n"
                                         "\t\t\t\t\t\t</Spline>\n"
                                         "\t\t\t\t\t</CompoundParentSpline>";
    static const std::string c_strEmpty = "<CompoundParentSpline Count=\"0\" />";
    for (size_t nAt = strText.find(c_strFlat); nAt != std::string::npos; nAt = strText.find(c_strFlat, nAt))
        strText.replace(nAt, c_strFlat.size(), c_strEmpty);
    return strText;
}

// The document text with every list of hand-drawn control-point offsets that holds nothing but zero
// offsets written as an empty list. Making a node's control-point objects (whenever its control points
// are shown, a view matter as the selection is) sizes the list to one entry per control point outside
// any undo step, and a node placed from either list sits alike.
std::string WithZeroControlPointOffsetsEmpty(std::string strText)
{
    static const std::string c_strCount = "<NumControlPointOffsets>";
    static const std::string c_strListEnd = "</ControlPointOffsets>";
    for (size_t nAt = strText.find(c_strCount); nAt != std::string::npos;
         nAt = strText.find(c_strCount, nAt + 1))
    {
        const size_t nCountEnd = strText.find('<', nAt + c_strCount.size());
        const size_t nList = strText.find("<ControlPointOffsets>", nAt);
        const size_t nNext = strText.find('<', nCountEnd + 1);
        if (nCountEnd == std::string::npos || nList == std::string::npos || nList != nNext)
            continue;
        const size_t nData = nList + std::strlen("<ControlPointOffsets>");
        const size_t nEnd = strText.find(c_strListEnd, nData);
        if (nEnd == std::string::npos)
            continue;
        const QByteArray aBytes =
            QByteArray::fromBase64(QByteArray::fromStdString(strText.substr(nData, nEnd - nData)));
        if (std::any_of(aBytes.begin(), aBytes.end(), [](char c) { return c != 0; }))
            continue;
        strText.replace(nAt, nEnd + c_strListEnd.size() - nAt, c_strCount + "0</NumControlPointOffsets>");
    }
    return strText;
}

// The document text without vertex-edit tables that hold no edit record, and without freehand
// records left with nothing else. The vertex tool makes the table of its node on demand (choosing the
// tool or pointing with it sizes the table outside any undo step); a table of empty entries edits no
// mesh, so the node computes alike with or without it.
std::string WithEmptyVertexEditTablesLeftOut(std::string strText)
{
    // Each candidate element is short: the patterns only look at the text from its opening tag to
    // its closing one, not at the long paint layers around it.
    static const std::regex c_reEmptyTable(
        "<VertexEdits>\\s*<NumSkins>\\d+</NumSkins>\\s*<NumLods>\\d+</NumLods>"
        "\\s*(<Editors\\s*/>|<Editors>\\s*</Editors>)\\s*</VertexEdits>");
    static const std::regex c_reEmptyRecord("<FreeHand>\\s*</FreeHand>|<FreeHand\\s*/>");
    auto LeaveOut = [&strText](const std::string& strOpen, const std::string& strClose, const std::regex& re)
    {
        size_t nAt = strText.find(strOpen);
        while (nAt != std::string::npos)
        {
            // The element ends at its closing tag, or at its opening tag when that closes itself.
            const size_t nTagEnd = strText.find('>', nAt);
            const size_t nClose = strText.find(strClose, nAt);
            const size_t nEnd = nTagEnd != std::string::npos && strText[nTagEnd - 1] == '/' ? nTagEnd + 1
                                : nClose == std::string::npos                               ? nClose
                                                              : nClose + strClose.size();
            if (nEnd != std::string::npos && nEnd - nAt <= 512 &&
                std::regex_match(strText.cbegin() + std::ptrdiff_t(nAt),
                                 strText.cbegin() + std::ptrdiff_t(nEnd), re))
            {
                // With the line break and indent that the writer puts before the element.
                size_t nFrom = nAt;
                while (nFrom > 0 && std::isspace(static_cast<unsigned char>(strText[nFrom - 1])))
                    --nFrom;
                strText.erase(nFrom, nEnd - nFrom);
                nAt = strText.find(strOpen, nFrom);
                continue;
            }
            nAt = strText.find(strOpen, nAt + 1);
        }
    };
    LeaveOut("<VertexEdits>", "</VertexEdits>", c_reEmptyTable);
    LeaveOut("<FreeHand", "</FreeHand>", c_reEmptyRecord);
    return strText;
}

// The document text without what follows the viewport rather than the edits, which no undo step
// holds: the views' cameras and clip planes (they follow navigation and the tree's bounds when a frame
// is drawn) and the gizmo's mode (a choice of tool, as the selection is).
std::string WithoutViewState(std::string strText)
{
    const size_t nFrom = strText.find("<Near_Clip>");
    const size_t nTo = nFrom == std::string::npos ? nFrom : strText.find("</Projection_Lower_Right>", nFrom);
    if (nTo != std::string::npos)
        strText.erase(nFrom, nTo - nFrom);
    const size_t nMode = strText.find("<Name>Manipulator:Mode</Name>");
    const size_t nEnd = nMode == std::string::npos ? nMode : strText.find("</Property>", nMode);
    if (nEnd != std::string::npos)
        strText.erase(nMode, nEnd - nMode);
    return strText;
}

// The kinds of edit a chain is made of.
enum class EEdit
{
    TypedNumber,
    TypedCurveValue,
    CheckBox,
    Choice,
    Rename,
    AddGenerator,
    DeleteGenerator,
    Relink,
    Visibility,
    Randomize,
    // In the viewport, on a node clicked in node editing.
    GizmoDrag,
    NodeHandleDrag,
    MoveHandleDrag,
    HideNode,
    DeleteNode,
    // In freehand editing, each tool chosen on the freehand pane: the bend ring and the twist arc of
    // the bend gizmo dragged on the edit node, a paint stroke on it, a vertex of its mesh picked and
    // moved by the gizmo, a stroke drawn from a node and a click placing on one.
    BendRingDrag,
    TwistDrag,
    PaintStroke,
    VertexMove,
    HandDrawnStroke,
    ClickPlace,
    Count
};

const char* EditName(EEdit e)
{
    static const char* const c_aszNames[] = {
        "typed number",   "typed curve value", "check box",        "choice",      "rename",
        "add generator",  "delete generator",  "relink",           "visibility",  "randomize",
        "gizmo drag",     "node handle drag",  "move handle drag", "hide node",   "delete node",
        "bend ring drag", "twist drag",        "paint stroke",     "vertex move", "hand-drawn stroke",
        "click place"};
    return c_aszNames[static_cast<int>(e)];
}

struct SChainCase
{
    const char* m_szSample;
    uint32_t m_uSeed;
    int m_nSteps;
    // The chain also edits nodes in the viewport.
    bool m_bInView = false;
    // The tree computes to its end after every step, so every undo and redo starts from a settled tree.
    bool m_bSettleEachStep = false;
};
} // namespace undo_chain

using namespace undo_chain;

class UndoChainUserTest : public CSaplingViewFixture, public ::testing::WithParamInterface<SChainCase>
{
  protected:
    // Generators added from the editor draw their seeds from the time: the chains add theirs at a
    // fixed one.
    void SetUp() override
    {
        CSaplingViewFixture::SetUp();
        CGenerator::SetSeedTime(1767225600u);
    }
    void TearDown() override
    {
        CSaplingViewFixture::TearDown();
        CGenerator::SetSeedTime(0);
    }

    void Open(const char* szSample)
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        // The software renderer's time grows with the view's pixels. The chains that edit in the
        // viewport keep the large view their nodes and strokes were drawn in; the others need no more
        // than a small one.
        m_pWindow->resize(m_bLargeView ? QSize(1600, 1000) : QSize(1100, 800));
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        m_strModel = CopySampleInto(m_cModels.path(), szSample);
        ASSERT_FALSE(m_strModel.isEmpty());
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(m_strModel, false, false));
        }
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        m_pModel = &m_pTree->m_cTreeModel;
        m_pEditor = m_pWindow->GetGenerationEditor();
        ASSERT_NE(m_pEditor, nullptr);
        m_pWindow->WindowActivated();
        ASSERT_EQ(m_pEditor->GetTreeModel(), m_pModel);
        m_pBar = m_pWindow->GetPropertyBar();
        ASSERT_NE(m_pBar, nullptr);
        m_pView = TreeView();
        ASSERT_NE(m_pView, nullptr);
        m_pHandle = m_pView->window()->windowHandle();
        ASSERT_NE(m_pHandle, nullptr);
        ASSERT_TRUE(WaitForSettledTree(*m_pWindow, *m_pModel));
        CloseStep();
    }

    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    // The idle pass of the program: it ends the open undo step.
    void CloseStep()
    {
        m_pWindow->OnIdle();
        m_pTree->FlushPendingUndo();
    }

    // The document as the program's autosave writes it, without the save date.
    std::string Document()
    {
        std::set<std::string> setSkipped;
        for (const CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (pGenerator->m_bSkipNodeUpdates)
                setSkipped.insert(QByteArray(reinterpret_cast<const char*>(pGenerator->m_guid.Bytes()), 16)
                                      .toBase64()
                                      .toStdString());
        // The autosave copy writes the document as it stands; it is written for modified trees only,
        // so the tree counts as modified while it is written (an undo back to the saved state clears that).
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(false);
        const bool bModified = pTreeWindow != nullptr && pTreeWindow->m_bModified;
        if (pTreeWindow != nullptr)
            pTreeWindow->m_bModified = true;
        m_pWindow->SlotAutoSave();
        if (pTreeWindow != nullptr)
            pTreeWindow->m_bModified = bModified;
        return WithoutViewState(WithEmptyVertexEditTablesLeftOut(
            WithZeroControlPointOffsetsEmpty(WithFlatParentCurvesEmpty(WithNodesByPath(
                WithoutSaveDate(ReadDocumentText(BackupCopyPath(m_strModel).toStdString())), setSkipped)))));
    }

    struct SState
    {
        std::string m_strDocument;
        std::vector<SGeneratorGeometry> m_vGeometry;
    };

    // The settled tree's document and geometry, with nothing selected (the selection belongs to no
    // step).
    SState Settled()
    {
        SState s;
        m_pWindow->SetAllSelected(false);
        m_pWindow->OnIdle();
        EXPECT_TRUE(WaitForSettledTree(*m_pWindow, *m_pModel));
        s.m_strDocument = Document();
        s.m_vGeometry = GeneratorGeometry(*m_pModel);
        return s;
    }

    // An undo, or a redo, and the settled tree it leaves.
    SState UndoOrRedo(bool bRedo)
    {
        if (bRedo)
            m_pWindow->SlotRedo();
        else
            m_pWindow->SlotUndo();
        return Settled();
    }

    void ExpectSame(const SState& rExpected, const SState& rActual, const std::string& strWhen)
    {
        const std::string strDifference = FirstDifference(rActual.m_strDocument, rExpected.m_strDocument);
        EXPECT_TRUE(strDifference.empty()) << strWhen << ": the document differs " << strDifference;
        EXPECT_EQ(Describe(rActual.m_vGeometry), Describe(rExpected.m_vGeometry)) << strWhen;
    }

    uint32_t Next(uint32_t uBelow) { return uBelow == 0 ? 0 : static_cast<uint32_t>(m_cRandom() % uBelow); }

    std::vector<CGenerator*> NonRootGenerators()
    {
        std::vector<CGenerator*> v;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            if (pGenerator != m_pModel->FindTreeGenerator())
                v.push_back(pGenerator);
        return v;
    }

    CGenerator* AnyNonRoot()
    {
        const std::vector<CGenerator*> v = NonRootGenerators();
        return v.empty() ? nullptr : v[Next(uint32_t(v.size()))];
    }

    // Selects the generators as a click in the generation editor does and waits for the bar to show them.
    bool Select(const std::vector<CGenerator*>& vGenerators)
    {
        m_pModel->SetAllSelected(false, true);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        return QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                return m_pBar->GetObjects().size() == vGenerators.size() &&
                       !m_pBar->GetToolbox()->m_bRebuildPending;
            },
            5000);
    }

    // Selects a generator other than the Tree generator drawn from the chain's numbers and draws one of
    // the bar's rows of class TRow whose key and property pass the test (in the order of the keys);
    // null when there is none.
    template <typename TRow>
    TRow* PickRow(CGenerator*& rpGenerator, std::string& rstrKey,
                  const std::function<bool(const std::string&, EyeProperty*)>& fnTake)
    {
        rpGenerator = AnyNonRoot();
        if (rpGenerator == nullptr || !Select({rpGenerator}))
            return nullptr;
        std::vector<std::pair<std::string, TRow*>> vRows;
        for (const auto& [strKey, pItem] : m_pBar->GetRows())
            if (TRow* pRow = dynamic_cast<TRow*>(pItem);
                pRow != nullptr && pRow->GetProperty() != nullptr && fnTake(strKey, pRow->GetProperty()))
                vRows.emplace_back(strKey, pRow);
        if (vRows.empty())
            return nullptr;
        const auto& rPicked = vRows[Next(uint32_t(vRows.size()))];
        rstrKey = rPicked.first;
        return rPicked.second;
    }

    // Scrolls the row into view and waits until the widget shows.
    template <typename TWidget>
    TWidget* Show(CScrollableToolboxItem* pRow, const std::function<TWidget*()>& fnWidget)
    {
        m_pBar->GetToolbox()->ScrollToItem(pRow, true);
        TWidget* pWidget = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                pWidget = fnWidget();
                return pWidget != nullptr && pWidget->isVisible();
            },
            3000);
        return pWidget;
    }

    // Types the text into the spin box and confirms it with Enter.
    void Type(QAbstractSpinBox* pSpin, const QString& strText)
    {
        Activate();
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, strText);
        QTest::keyClick(pSpin, Qt::Key_Return);
    }

    // The nodes shown in the view that pass fnTake, each with the widget point of its middle (its spine's
    // middle where it has one), away from the view's edges.
    std::vector<std::pair<CNode*, QPoint>> NodesInView(const std::function<bool(CNode*)>& fnTake)
    {
        m_pView->grabFramebuffer();
        std::vector<std::pair<CNode*, QPoint>> vNodes;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
            {
                if (pNode == nullptr || pNode->m_bDeleted || !pNode->IsVisibleInTree(false) || !fnTake(pNode))
                    continue;
                EyeVec3 vMiddle;
                if (!pNode->SupportsBends() || !pNode->FindSpineAt(0.5f, vMiddle, 0))
                {
                    const EyeBounds b = pNode->GetBoundingBox();
                    if (!b.IsValid())
                        continue;
                    vMiddle = b.GetCenter();
                }
                const QPoint c = ToWidget(vMiddle);
                if (m_pView->rect().adjusted(40, 40, -40, -40).contains(c))
                    vNodes.emplace_back(pNode, c);
            }
        return vNodes;
    }

    // Node editing and a click on a node drawn from the chain's numbers (of those whose middle shows in
    // the view and that pass fnTake): the node the click selected, which may be another one in front
    // of it; null when the click selected none. pAt gets the point clicked. With nTries, other nodes
    // are clicked while the click selects one that fails fnTake.
    CNode* ClickANode(const std::function<bool(CNode*)>& fnTake, QPoint* pAt = nullptr, int nTries = 1)
    {
        m_pWindow->SetAllSelected(false);
        m_pTree->SlotNodeEdit();
        const std::vector<std::pair<CNode*, QPoint>> vNodes = NodesInView(fnTake);
        for (int nTry = 0; nTry < nTries && !vNodes.empty(); ++nTry)
        {
            const QPoint c = vNodes[Next(uint32_t(vNodes.size()))].second;
            (void)ClickInView(c, [&] { return m_pModel->GetEditNode() != nullptr; });
            if (pAt != nullptr)
                *pAt = c;
            CNode* pClicked = m_pModel->GetEditNode();
            if (pClicked != nullptr && pClicked->IsSelected() && fnTake(pClicked))
                return pClicked;
        }
        return nullptr;
    }

    // Space for freehand editing and the freehand pane's button of the tool, as a user chooses it.
    bool ChooseFreehandTool(const char* szButton, uint32_t uiTool)
    {
        CEditTools& rTools = *m_pTree->Get3dDisplaySystem()->GetEditTools();
        QTest::keyClick(m_pView, Qt::Key_Space);
        if (!QTest::qWaitFor([&] { return rTools.GetEditMode() == 2; }, 2000))
            return false;
        QToolButton* pButton = m_pWindow->findChild<QToolButton*>(szButton);
        if (pButton == nullptr || !QTest::qWaitFor([&] { return pButton->isVisible(); }, 3000))
            return false;
        QTest::mouseClick(pButton, Qt::LeftButton);
        // The view takes the focus back before the pointer comes in: its focus-in hover reads the
        // screen's cursor, which the test's mouse events do not move.
        m_pView->setFocus();
        (void)QTest::qWaitFor([&] { return m_pView->hasFocus(); }, 1000);
        return rTools.GetFreehandTool() == uiTool;
    }

    // A press on the widget point, the mouse moved by cBy in steps with the button held, and the release.
    void DragInView(const QPoint& cFrom, const QPoint& cBy)
    {
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
        for (int i = 1; i <= 8; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFrom + cBy * i / 8));
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom + cBy));
    }

    // Back to generator editing after an edit in the viewport, where the other edits work.
    void LeaveNodeEditing()
    {
        m_pWindow->SetAllSelected(false);
        m_pTree->SlotGeneratorEdit();
    }

    // One edit in the viewport; false (and no change) when there is nothing in the view to apply it to.
    bool ApplyInView(EEdit eEdit, std::string& strWhat)
    {
        C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
        CEditTools& rTools = *rSystem.GetEditTools();
        CTransformManipulator& rGizmo = *rSystem.m_pTransformManipulator;
        const bool bWithParent = eEdit == EEdit::MoveHandleDrag;
        CNode* pNode = ClickANode([&](CNode* p) { return !bWithParent || p->GetParentNode() != nullptr; });
        if (pNode == nullptr)
            return false;
        const std::vector<CNode*>& vOfItsKind = pNode->GetGenerator()->GetNodes();
        strWhat = pNode->GetGenerator()->GetName() + " node " +
                  std::to_string(std::find(vOfItsKind.begin(), vOfItsKind.end(), pNode) - vOfItsKind.begin());
        switch (eEdit)
        {
        case EEdit::GizmoDrag:
        {
            // W, E or R: the arrows, rings or boxes; one handle of the mode is dragged.
            static const struct
            {
                Qt::Key m_eKey;
                int32_t m_nFirst, m_nLast;
                const char* m_szName;
            } c_aModes[] = {
                {Qt::Key_W, 1, 6, "move"}, {Qt::Key_E, 7, 9, "rotate"}, {Qt::Key_R, 11, 17, "scale"}};
            const auto& rMode = c_aModes[Next(3)];
            QTest::keyClick(m_pView, rMode.m_eKey);
            m_pView->grabFramebuffer();
            if (!rGizmo.HasTargets())
                return false;
            EyeDisplayObject* pTarget = rGizmo.m_vTargets[0].m_pObject;
            std::vector<QPoint> vGrabs;
            const qreal r = m_pView->devicePixelRatioF();
            for (const SHandleSegment& rSegment : rGizmo.m_vHandleSegments)
                if (const int32_t h = rGizmo.RemapHandle(rSegment.m_nHandle);
                    h >= rMode.m_nFirst && h <= rMode.m_nLast)
                    vGrabs.emplace_back(
                        int(std::lround(0.5 * (rSegment.m_afFirst[0] + rSegment.m_afSecond[0]) / r)),
                        m_pView->height() -
                            int(std::lround(0.5 * (rSegment.m_afFirst[1] + rSegment.m_afSecond[1]) / r)));
            if (vGrabs.empty())
                return false;
            const QPoint cGrab = vGrabs[Next(uint32_t(vGrabs.size()))];
            QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
            QTest::mouseMove(m_pHandle, InWindow(cGrab));
            const bool bHovered = QTest::qWaitFor(
                [&]
                {
                    const int32_t h = rGizmo.GetHoveredHandle();
                    return h >= rMode.m_nFirst && h <= rMode.m_nLast;
                },
                2000);
            if (!bHovered)
                return false;
            const int32_t nHandle = rGizmo.GetHoveredHandle();
            const EyeMatrix4 mBefore = pTarget->GetLocalMatrix();
            const QPoint cBy(Next(2) == 0 ? 40 : -40, Next(2) == 0 ? 30 : -30);
            DragInView(cGrab, cBy);
            strWhat += std::string(" ") + rMode.m_szName + " handle " + std::to_string(nHandle);
            const EyeMatrix4 mAfter = pTarget->GetLocalMatrix();
            LeaveNodeEditing();
            return !(mAfter == mBefore);
        }
        case EEdit::NodeHandleDrag:
        {
            m_pView->grabFramebuffer();
            QPoint cGrab, cAlong;
            const int32_t nRecord = FindRingDial(cGrab, cAlong, pNode);
            if (nRecord < 0)
                return false;
            EyeProperty* pProperty = m_pTree->GetNodeManipulators()->GetRecord(size_t(nRecord)).m_pProperty;
            strWhat += " " + pProperty->GetName();
            QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
            QTest::mouseMove(m_pHandle, InWindow(cGrab));
            if (!QTest::qWaitFor([&] { return rTools.GetHoveredNodeHandle() == nRecord; }, 2000))
                return false;
            const double dBefore = pProperty->GetReal();
            DragInView(cGrab, cAlong * (Next(2) == 0 ? 4 : -4));
            const double dAfter = pProperty->GetReal();
            LeaveNodeEditing();
            return dAfter != dBefore;
        }
        case EEdit::MoveHandleDrag:
        {
            QTest::mouseMove(m_pHandle, InWindow(ToWidget(pNode->GetStartPosition()) + QPoint(2, 2)));
            m_pView->grabFramebuffer();
            if (!rTools.IsMoveHandleVisible())
                return false;
            const QPoint cHandle = ToWidget(rTools.GetMoveHandlePosition());
            QTest::mouseMove(m_pHandle, InWindow(cHandle));
            if (!QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == CEditTools::eMoveHandle; },
                                 2000))
                return false;
            const float fPosition = pNode->GetCommonEditFloat(CNode::eEditPosition);
            const float fRotation = pNode->GetCommonEditFloat(CNode::eEditRotation);
            DragInView(cHandle, QPoint(Next(2) == 0 ? 30 : -30, Next(2) == 0 ? 40 : -40));
            const bool bMoved = pNode->GetCommonEditFloat(CNode::eEditPosition) != fPosition ||
                                pNode->GetCommonEditFloat(CNode::eEditRotation) != fRotation;
            LeaveNodeEditing();
            return bMoved;
        }
        case EEdit::HideNode:
        {
            const bool bHidden = pNode->IsHidden();
            QTest::keyClick(m_pView, Qt::Key_H);
            const bool bNow = pNode->IsHidden();
            LeaveNodeEditing();
            EXPECT_NE(bNow, bHidden) << strWhat;
            return bNow != bHidden;
        }
        case EEdit::DeleteNode:
        {
            // A hand-drawn node goes from its generator with its subtree; any other stays as deleted.
            const std::vector<CNode*>& vNodes = pNode->GetGenerator()->GetNodes();
            QTest::keyClick(m_pView, Qt::Key_Delete);
            const bool bDeleted =
                std::find(vNodes.begin(), vNodes.end(), pNode) == vNodes.end() || pNode->m_bDeleted;
            LeaveNodeEditing();
            EXPECT_TRUE(bDeleted) << strWhat;
            return bDeleted;
        }
        default:
            break;
        }
        LeaveNodeEditing();
        return false;
    }

    // Generators, and the nodes with their click spots: what a stroke or a click placing adds to.
    std::pair<size_t, size_t> PlacedCounts()
    {
        size_t nNodesAndSpots = 0;
        for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode != nullptr && !pNode->m_bDeleted)
                    nNodesAndSpots +=
                        1 + (pNode->m_pFreeHand != nullptr ? pNode->m_pFreeHand->m_vClickSpots.size() : 0);
        return {m_pModel->m_vGenerators.size(), nNodesAndSpots};
    }

    // One edit with a freehand tool, chosen as a user does; false (and no change) when the view shows
    // nothing the tool works on.
    bool ApplyFreehand(EEdit eEdit, std::string& strWhat)
    {
        C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
        CEditTools& rTools = *rSystem.GetEditTools();
        auto Name = [](CNode* pNode)
        {
            const std::vector<CNode*>& v = pNode->GetGenerator()->GetNodes();
            return pNode->GetGenerator()->GetName() + " node " +
                   std::to_string(std::find(v.begin(), v.end(), pNode) - v.begin());
        };
        if (eEdit == EEdit::HandDrawnStroke || eEdit == EEdit::ClickPlace)
        {
            // From generator editing, on any node the tool starts on.
            const bool bStroke = eEdit == EEdit::HandDrawnStroke;
            const std::vector<std::pair<CNode*, QPoint>> vNodes =
                NodesInView([&](CNode* p) { return !p->IsStartNode() && (!bStroke || p->CanBeHandDrawn()); });
            if (vNodes.empty())
                return false;
            const auto& rPicked = vNodes[Next(uint32_t(vNodes.size()))];
            strWhat = Name(rPicked.first);
            const QPoint cBy = bStroke ? QPoint(Next(2) == 0 ? 96 : -96, -48) : QPoint();
            const auto sBefore = PlacedCounts();
            if (ChooseFreehandTool(bStroke ? "m_pHandDraw" : "m_pClickPlacement",
                                   bStroke ? CEditTools::eHandDraw : CEditTools::eClickPlace))
                SpaceStrokeInView(rPicked.second, cBy);
            LeaveNodeEditing();
            (void)WaitForSettledTree(*m_pWindow, *m_pModel);
            return PlacedCounts() != sBefore;
        }
        QPoint cAt;
        CNode* pNode = ClickANode(
            [&](CNode* p)
            {
                if (eEdit == EEdit::PaintStroke)
                    return p->GetPaintSurface() != nullptr;
                if (eEdit == EEdit::VertexMove)
                    return p->SupportsVertexEdits();
                return p->SupportsBends();
            },
            &cAt, 3);
        if (pNode == nullptr)
            return false;
        strWhat = Name(pNode);
        bool bChanged = false;
        // The undo steps before a gizmo gesture (the vertex tool), to tell its step from none.
        size_t nStepsBeforeGizmo = SIZE_MAX;
        std::vector<float> vBefore;
        switch (eEdit)
        {
        case EEdit::BendRingDrag:
        case EEdit::TwistDrag:
        {
            if (!ChooseFreehandTool("m_pBend", CEditTools::eBend))
                break;
            // Hovering the node shows the gizmo there; the twist arc takes its side when drawn.
            QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(3, 3)));
            m_pView->grabFramebuffer();
            if (!QTest::qWaitFor([&] { return rTools.HasCurrentBend(); }, 2000))
                break;
            m_pView->grabFramebuffer();
            const bool bRing = eEdit == EEdit::BendRingDrag;
            const QPoint cRing = ToWidget(rTools.GetBendEndPosition());
            const QPoint cGrab =
                bRing ? cRing
                      : ToWidget(rTools.GetBendEndPosition() +
                                 rTools.GetTwistAxis() * (rTools.GetBendRingUnitsPerPixel() * 47.5f));
            const uint32_t uiHandle = bRing ? CEditTools::eBendRing : CEditTools::eBendTwist;
            QTest::mouseMove(m_pHandle, InWindow(cGrab + QPoint(1, 1)));
            QTest::mouseMove(m_pHandle, InWindow(cGrab));
            if (!QTest::qWaitFor([&] { return rTools.GetHoveredBendHandle() == uiHandle; }, 2000))
                break;
            // The ring sideways; the twist along its arc, across the line from the ring.
            const QPoint cOut = cGrab - cRing;
            const int nSign = Next(2) == 0 ? 1 : -1;
            const QPoint cBy =
                bRing ? QPoint(40 * nSign, Next(2) == 0 ? 20 : -20) : QPoint(-cOut.y(), cOut.x()) * nSign / 2;
            vBefore = FreehandWords(pNode);
            DragInView(cGrab, cBy);
            strWhat += bRing ? " ring" : " twist";
            bChanged = FreehandWords(pNode) != vBefore;
            break;
        }
        case EEdit::PaintStroke:
        {
            if (!ChooseFreehandTool("m_pPaintDisplacement", CEditTools::ePaint))
                break;
            // Space and a move: the brush lands on the node where the mouse points.
            QTest::keyPress(m_pView, Qt::Key_Space);
            QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(1, 0)));
            QTest::mouseMove(m_pHandle, InWindow(cAt));
            m_pView->grabFramebuffer();
            if (QTest::qWaitFor([&] { return rTools.IsBrushOnSurface(); }, 2000))
            {
                // The right button takes away.
                const Qt::MouseButton eButton = Next(4) < 2 ? Qt::LeftButton : Qt::RightButton;
                vBefore = FreehandWords(pNode);
                QTest::mousePress(m_pHandle, eButton, Qt::NoModifier, InWindow(cAt));
                for (int i = 1; i <= 6; ++i)
                {
                    QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(0, -3 * i)));
                    QTest::qWait(15);
                }
                QTest::mouseRelease(m_pHandle, eButton, Qt::NoModifier, InWindow(cAt + QPoint(0, -18)));
                strWhat += eButton == Qt::LeftButton ? " painted" : " painted away";
                // Every press is one undo step, also one whose dabs change no layer value: undo and
                // redo of that step give the same document back.
                if (FreehandWords(pNode) == vBefore)
                    strWhat += " (no value changed)";
                bChanged = true;
            }
            QTest::keyRelease(m_pView, Qt::Key_Space);
            break;
        }
        case EEdit::VertexMove:
        {
            if (!ChooseFreehandTool("m_pVertexEdit", CEditTools::eVertex))
                break;
            CloseStep();
            nStepsBeforeGizmo = m_pTree->m_vUndo.size();
            SVertexEdits* pEdits = rTools.GetCurrentMeshEdits();
            if (pEdits == nullptr || pEdits->m_pSkin == nullptr)
                break;
            // A vertex of the mesh that the pointer finds: the one nearest to the clicked point, else
            // one drawn from the mesh (the pick needs one the viewer sees).
            uint32_t uiVertex = 0;
            float fNearest = FLT_MAX;
            const uint32_t uiCount = pEdits->m_pSkin->m_uiNumVertices;
            for (uint32_t i = 0; i < uiCount; ++i)
                if (const QPoint c = ToWidget(pEdits->GetMeshPosition(i)) - cAt;
                    float(c.manhattanLength()) < fNearest)
                {
                    fNearest = float(c.manhattanLength());
                    uiVertex = i;
                }
            QPoint cVertex;
            bool bHovered = false;
            for (int nTry = 0; nTry < 6 && !bHovered && uiCount > 0; ++nTry)
            {
                if (nTry > 0)
                    uiVertex = Next(uiCount);
                cVertex = ToWidget(pEdits->GetMeshPosition(uiVertex));
                if (!m_pView->rect().adjusted(20, 20, -20, -20).contains(cVertex))
                    continue;
                QTest::mouseMove(m_pHandle, InWindow(cVertex + QPoint(1, 1)));
                QTest::mouseMove(m_pHandle, InWindow(cVertex));
                bHovered = QTest::qWaitFor([&] { return rTools.IsVertexHovered(); }, 500);
            }
            if (!bHovered)
                break;
            QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cVertex));
            CTransformManipulator& rGizmo = *rSystem.m_pTransformManipulator;
            if (!QTest::qWaitFor(
                    [&]
                    {
                        m_pView->grabFramebuffer();
                        return rTools.GetSelectedVertexCount() >= 1 && rGizmo.HasTargets();
                    },
                    3000))
                break;
            // An arrow of the move gizmo dragged outwards: the drawn one, or the next one that the
            // pointer finds (an arrow toward the viewer is too short to grab).
            const int nFirst = int(Next(3));
            const QPoint cOrigin = ToWidget(rGizmo.m_mFrame.GetTranslation());
            int nAxis = -1;
            QPoint cArrow;
            for (int k = 0; k < 3 && nAxis < 0; ++k)
            {
                const int nTry = (nFirst + k) % 3;
                EyeVec3 vArrow;
                vArrow[nTry] = 0.7f * rGizmo.m_fSize;
                cArrow = ToWidget(rGizmo.m_mFrame.TransformPoint(vArrow));
                if ((cArrow - cOrigin).manhattanLength() < 8)
                    continue;
                QTest::mouseMove(m_pHandle, InWindow(cArrow + QPoint(1, 1)));
                QTest::mouseMove(m_pHandle, InWindow(cArrow));
                if (QTest::qWaitFor([&] { return rGizmo.GetHoveredHandle() == nTry + 1; }, 1000))
                    nAxis = nTry;
            }
            if (nAxis < 0)
                break;
            vBefore = FreehandWords(pNode);
            DragInView(cArrow, cArrow - cOrigin);
            strWhat += " vertex " + std::to_string(uiVertex) + " along " + "XYZ"[nAxis];
            bChanged = FreehandWords(pNode) != vBefore;
            break;
        }
        default:
            break;
        }
        // A press on a gizmo records its manipulation step at the press, also when the gesture moves
        // nothing (the vertex click landing on a handle, a drag that moves the vertex nowhere): that
        // step is the gesture's one step, and its undo and redo give the same document back.
        if (nStepsBeforeGizmo != SIZE_MAX && !bChanged)
        {
            CloseStep();
            if (m_pTree->m_vUndo.size() > nStepsBeforeGizmo)
            {
                strWhat += " (no value changed)";
                bChanged = true;
            }
        }
        LeaveNodeEditing();
        return bChanged;
    }

    // One edit of the kind; false (and no change) when the model offers nothing to apply it to.
    // strWhat names what was edited.
    bool Apply(EEdit eEdit, std::string& strWhat)
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strButton = "Yes";
        switch (eEdit)
        {
        case EEdit::TypedNumber:
        {
            CGenerator* pGenerator = nullptr;
            std::string strKey;
            // Seeds have an edit of their own.
            CGxiNumber* pRow = PickRow<CGxiNumber>(
                pGenerator, strKey,
                [](const std::string& strRow, EyeProperty* p)
                {
                    return (p->GetType() == EyeProperty::eInteger || p->GetType() == EyeProperty::eReal) &&
                           !p->HasChoices() && !p->IsSplineProperty() && !p->IsMultiProperty() &&
                           strRow.find("Seed") == std::string::npos;
                });
            if (pRow == nullptr)
                return false;
            EyeProperty* pProperty = pRow->GetProperty();
            CDoubleSpinBox* pSpin = Show<CDoubleSpinBox>(pRow, [&] { return pRow->m_pwSpinBox; });
            if (pSpin == nullptr)
                return false;
            float fMin = 0.0f, fMax = 0.0f;
            pSpin->GetRange(fMin, fMax);
            const bool bInteger = pProperty->GetType() == EyeProperty::eInteger;
            const double dNow = bInteger ? double(pProperty->GetInt()) : double(pProperty->GetReal());
            // A small step up or down, inside the range.
            double dStep = bInteger ? 1.0 : std::max(0.01, std::min(1.0, 0.1 * double(fMax - fMin)));
            double dNew = dNow + ((Next(2) == 0) ? dStep : -dStep);
            if (dNew > fMax || dNew < fMin)
                dNew = dNow - (dNew - dNow);
            if (dNew > fMax || dNew < fMin)
                return false;
            Type(pSpin, bInteger ? QString::number(int(std::lround(dNew))) : QString::number(dNew, 'f', 2));
            strWhat = pGenerator->GetName() + " " + strKey + " typed " + std::to_string(dNew);
            // A value beyond the property's range may clamp back to the stored one: no edit then.
            const double dAfter = bInteger ? double(pProperty->GetInt()) : double(pProperty->GetReal());
            return dAfter != dNow;
        }
        case EEdit::TypedCurveValue:
        {
            CGenerator* pGenerator = nullptr;
            std::string strKey;
            CGxiSpline* pRow = PickRow<CGxiSpline>(
                pGenerator, strKey, [](const std::string&, EyeProperty* p) { return p->IsSplineProperty(); });
            if (pRow == nullptr)
                return false;
            auto* pCurve = dynamic_cast<CSplineProperty*>(pRow->GetProperty());
            CDoubleSpinBox* pSpin = Show<CDoubleSpinBox>(
                pRow, [&] { return qobject_cast<CDoubleSpinBox*>(pRow->GetFocusWidget()); });
            if (pCurve == nullptr || pSpin == nullptr)
                return false;
            float fMin = 0.0f, fMax = 0.0f;
            pSpin->GetRange(fMin, fMax);
            const float fNow = pCurve->m_fValue;
            const float fStep = std::max(0.01f, std::min(1.0f, 0.1f * (fMax - fMin)));
            float fNew = fNow + (Next(2) == 0 ? fStep : -fStep);
            if (fNew > fMax || fNew < fMin)
                fNew = fNow - (fNew - fNow);
            if (fNew > fMax || fNew < fMin)
                return false;
            Type(pSpin, QString::number(double(fNew), 'f', 2));
            strWhat = pGenerator->GetName() + " " + strKey + " typed " + std::to_string(fNew);
            // A value beyond the curve's range may clamp back to the stored one: no edit then.
            return pCurve->m_fValue != fNow;
        }
        case EEdit::CheckBox:
        {
            CGenerator* pGenerator = nullptr;
            std::string strKey;
            CGxiCheckbox* pRow = PickRow<CGxiCheckbox>(pGenerator, strKey,
                                                       [](const std::string&, EyeProperty* p)
                                                       { return p->GetType() == EyeProperty::eBoolean; });
            if (pRow == nullptr)
                return false;
            EyeProperty* pProperty = pRow->GetProperty();
            QCheckBox* pBox =
                Show<QCheckBox>(pRow, [&] { return qobject_cast<QCheckBox*>(pRow->GetFocusWidget()); });
            if (pBox == nullptr || !pBox->isEnabled())
                return false;
            const bool bNow = pProperty->GetBool();
            Activate();
            QTest::mouseClick(pBox, Qt::LeftButton, Qt::NoModifier, QPoint(6, pBox->height() / 2));
            strWhat = pGenerator->GetName() + " " + strKey;
            EXPECT_NE(pProperty->GetBool(), bNow) << strWhat;
            return pProperty->GetBool() != bNow;
        }
        case EEdit::Choice:
        {
            CGenerator* pGenerator = nullptr;
            std::string strKey;
            CGxiNumber* pRow = PickRow<CGxiNumber>(
                pGenerator, strKey, [](const std::string&, EyeProperty* p) { return p->HasChoices(); });
            if (pRow == nullptr)
                return false;
            EyeProperty* pProperty = pRow->GetProperty();
            CNoWheelComboBox* pCombo = Show<CNoWheelComboBox>(pRow, [&] { return pRow->m_pwCombo; });
            if (pCombo == nullptr || !pCombo->isEnabled())
                return false;
            // Another entry of the list, not one that imports a file.
            std::vector<int> vOthers;
            for (int i = 0; i < pCombo->count(); ++i)
                if (pCombo->itemData(i).toInt() >= 0 && pCombo->itemData(i).toInt() != pProperty->GetInt())
                    vOthers.push_back(i);
            if (vOthers.empty())
                return false;
            const int32_t nNow = pProperty->GetInt();
            pCombo->setCurrentIndex(vOthers[Next(uint32_t(vOthers.size()))]);
            strWhat = pGenerator->GetName() + " " + strKey;
            EXPECT_NE(pProperty->GetInt(), nNow) << strWhat;
            return pProperty->GetInt() != nNow;
        }
        case EEdit::Rename:
        {
            CGenerator* pGenerator = AnyNonRoot();
            if (pGenerator == nullptr || !Select({pGenerator}))
                return false;
            QLineEdit* pName = m_pBar->GetNameField();
            if (!pName->isVisible() || !pName->isEnabled())
                return false;
            const std::string strNew = "Renamed " + std::to_string(++m_nNames);
            Activate();
            pName->setFocus();
            pName->selectAll();
            QTest::keyClicks(pName, QString::fromStdString(strNew));
            QTest::keyClick(pName, Qt::Key_Return);
            strWhat = strNew;
            EXPECT_EQ(pGenerator->GetName(), strNew);
            return pGenerator->GetName() == strNew;
        }
        case EEdit::AddGenerator:
        {
            // Under any generator, the Tree generator too.
            CGenerator* pParent = m_pModel->m_vGenerators[Next(uint32_t(m_pModel->m_vGenerators.size()))];
            const char* szKind = Next(2) == 0 ? "Branch" : "Leaf Mesh";
            int nTemplate = -1;
            for (uint32_t i = 0; i < m_pModel->GetNodeTemplateCount(); ++i)
                if (CNode* pTemplate = m_pModel->GetNodeTemplate(i);
                    pTemplate != nullptr && pTemplate->GetClassName() == szKind)
                    nTemplate = int(i);
            if (nTemplate < 0)
                return false;
            const size_t nBefore = m_pModel->m_vGenerators.size();
            g_pSysApp->SetAllSelected(false);
            pParent->SetSelected(true);
            std::srand(m_cRandom());
            m_pEditor->AddDefaultGenerator(nTemplate);
            strWhat = std::string(szKind) + " under " + pParent->GetName();
            // A kind that grows no children (fins, for one) takes none: no edit then.
            EXPECT_LE(m_pModel->m_vGenerators.size(), nBefore + 1) << strWhat;
            return m_pModel->m_vGenerators.size() == nBefore + 1;
        }
        case EEdit::DeleteGenerator:
        {
            if (NonRootGenerators().size() < 3)
                return false;
            CGenerator* pGenerator = AnyNonRoot();
            const size_t nBefore = m_pModel->m_vGenerators.size();
            g_pSysApp->SetAllSelected(false);
            pGenerator->SetSelected(true);
            strWhat = pGenerator->GetName();
            QKeyEvent cDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            m_pEditor->OnKeyPress(&cDelete);
            EXPECT_LT(m_pModel->m_vGenerators.size(), nBefore) << strWhat;
            return m_pModel->m_vGenerators.size() < nBefore;
        }
        case EEdit::Relink:
        {
            // A generator that has a parent is dragged onto another generator of its parent's kind,
            // with the mouse in the editor's view.
            std::vector<std::pair<CGenerator*, CGenerator*>> vPairs;
            for (CGenerator* pChild : NonRootGenerators())
            {
                CGenerator* pOld = m_pModel->GetParent(pChild);
                if (pOld == nullptr)
                    continue;
                for (CGenerator* pParent : m_pModel->m_vGenerators)
                    if (pParent != pChild && pParent != pOld &&
                        !m_pModel->LinkWouldCloseCycle(pParent, pChild) &&
                        pParent->GetTemplateNode()->GetClassName() == pOld->GetTemplateNode()->GetClassName())
                        vPairs.emplace_back(pParent, pChild);
            }
            if (vPairs.empty())
                return false;
            auto [pParent, pChild] = vPairs[Next(uint32_t(vPairs.size()))];
            QOpenGLWidget* pView = m_pEditor->GetWidget();
            m_pEditor->ZoomAll();
            if (!QTest::qWaitFor(
                    [&]
                    {
                        m_pWindow->OnIdle();
                        return m_pEditor->GetAnimFraction() >= 1.0f && !m_pEditor->IsFitViewPending();
                    },
                    5000))
                return false;
            const QPoint cFrom = CGenerationEditorTestAccess::IconPoint(*m_pEditor, pChild);
            const QPoint cTo = CGenerationEditorTestAccess::IconPoint(*m_pEditor, pParent);
            if (!pView->rect().contains(cFrom) || !pView->rect().contains(cTo) ||
                (cFrom - cTo).manhattanLength() < 20)
                return false;
            QWindow* pHandle = pView->window()->windowHandle();
            const QPoint cWindowFrom = CGenerationEditorTestAccess::InWindow(*m_pEditor, cFrom);
            const QPoint cWindowTo = CGenerationEditorTestAccess::InWindow(*m_pEditor, cTo);
            const size_t nSteps = m_pTree->m_vUndo.size();
            Activate();
            QTest::mouseMove(pHandle, cWindowFrom);
            QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, cWindowFrom);
            for (int i = 1; i <= 10; ++i)
            {
                QTest::mouseMove(pHandle, cWindowFrom + (cWindowTo - cWindowFrom) * i / 10);
                QTest::qWait(10);
            }
            QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, cWindowTo);
            CloseStep();
            strWhat = pChild->GetName() + " onto " + pParent->GetName();
            // A drop the editor took as a move along a row is an edit too.
            return m_pModel->GetParent(pChild) == pParent || m_pTree->m_vUndo.size() != nSteps;
        }
        case EEdit::Visibility:
        {
            CGenerator* pGenerator = AnyNonRoot();
            if (pGenerator == nullptr)
                return false;
            g_pSysApp->SetAllSelected(false);
            pGenerator->SetSelected(true);
            const bool bHidden = pGenerator->IsHidden();
            m_pEditor->SlotToggleVisibility();
            strWhat = pGenerator->GetName();
            EXPECT_NE(pGenerator->IsHidden(), bHidden) << strWhat;
            return pGenerator->IsHidden() != bHidden;
        }
        case EEdit::Randomize:
        {
            CGenerator* pGenerator = AnyNonRoot();
            if (pGenerator == nullptr || pGenerator->GetSeedProperties().empty())
                return false;
            g_pSysApp->SetAllSelected(false);
            pGenerator->SetSelected(true);
            auto Seeds = [&]
            {
                std::vector<int> v;
                for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                    v.push_back(rSeed.m_pProperty->GetInt());
                return v;
            };
            const auto vBefore = Seeds();
            std::srand(m_cRandom());
            m_pEditor->SlotRandomize();
            strWhat = pGenerator->GetName();
            return Seeds() != vBefore;
        }
        case EEdit::GizmoDrag:
        case EEdit::NodeHandleDrag:
        case EEdit::MoveHandleDrag:
        case EEdit::HideNode:
        case EEdit::DeleteNode:
            return ApplyInView(eEdit, strWhat);
        case EEdit::BendRingDrag:
        case EEdit::TwistDrag:
        case EEdit::PaintStroke:
        case EEdit::VertexMove:
        case EEdit::HandDrawnStroke:
        case EEdit::ClickPlace:
            return ApplyFreehand(eEdit, strWhat);
        case EEdit::Count:
            break;
        }
        return false;
    }

    // Applies one edit of a kind the chain draws (another kind when the model offers nothing for it)
    // and checks that it made exactly one undo step.
    void Edit(int nStep)
    {
        CloseStep();
        const size_t nBefore = m_pTree->m_vUndo.size();
        for (int nTry = 0; nTry < 20; ++nTry)
        {
            const EEdit eEdit = static_cast<EEdit>(Next(static_cast<uint32_t>(m_eKindsEnd)));
            std::string strWhat;
            if (!Apply(eEdit, strWhat))
            {
                CloseStep();
                ASSERT_EQ(m_pTree->m_vUndo.size(), nBefore)
                    << "an edit that changed nothing: " << EditName(eEdit) << ": " << strWhat
                    << " (recorded \"" << m_pTree->GetUndoName() << "\")";
                continue;
            }
            CloseStep();
            m_vDone.push_back(std::string(EditName(eEdit)) + ": " + strWhat);
            std::string strNames;
            for (size_t i = nBefore; i < m_pTree->m_vUndo.size(); ++i)
                strNames += " \"" + m_pTree->m_vUndo[i].m_strName + "\"";
            ASSERT_EQ(m_pTree->m_vUndo.size(), nBefore + 1)
                << "step " << nStep << ", " << m_vDone.back() << ", steps named" << strNames;
            EXPECT_TRUE(m_pTree->m_vRedo.empty()) << m_vDone.back();
            return;
        }
        FAIL() << "no edit applies";
    }

    std::string Chain() const
    {
        std::string s;
        for (const std::string& str : m_vDone)
            s += "  " + str + "\n";
        return s;
    }

    QString m_strModel;
    CTreeModel* m_pModel = nullptr;
    CGenerationEditor* m_pEditor = nullptr;
    CPropertyBar* m_pBar = nullptr;
    std::mt19937 m_cRandom;
    // The kinds of edit the chain draws from: those before this one.
    EEdit m_eKindsEnd = EEdit::GizmoDrag;
    int m_nNames = 0;
    std::vector<std::string> m_vDone;
    bool m_bLargeView = false;
};

TEST_P(UndoChainUserTest, EveryEditIsOneStepAndUndoRedoGiveTheStatesBack)
{
    const SChainCase& rCase = GetParam();
    m_bLargeView = rCase.m_bInView;
    ASSERT_NO_FATAL_FAILURE(Open(rCase.m_szSample));
    m_cRandom.seed(rCase.m_uSeed);
    m_eKindsEnd = rCase.m_bInView ? EEdit::Count : EEdit::GizmoDrag;
    const size_t nBase = m_pTree->m_vUndo.size();
    const SState sOriginal = Settled();
    // With the tree settled after every step, the state after each step by the size of the undo stack
    // then: every undo and redo is to give it back on its way.
    std::map<size_t, SState> mapSettled;
    mapSettled[nBase] = sOriginal;

    const int nMiddle = rCase.m_nSteps / 2;
    SState sBeforeLastStep;
    for (int nStep = 0; nStep < rCase.m_nSteps; ++nStep)
    {
        if (nStep == nMiddle - 1)
            sBeforeLastStep = Settled();
        if (nStep == nMiddle)
        {
            // Three back and two forward: the state before the last step.
            for (int i = 0; i < 3; ++i)
                m_pWindow->SlotUndo();
            for (int i = 0; i < 2; ++i)
                m_pWindow->SlotRedo();
            CloseStep();
            EXPECT_EQ(m_pTree->m_vRedo.size(), 1u);
            ExpectSame(sBeforeLastStep, Settled(), "three undos and two redos after\n" + Chain());
            m_vDone.push_back("(undo 3, redo 2)");
        }
        ASSERT_NO_FATAL_FAILURE(Edit(nStep)) << Chain();
        if (rCase.m_bSettleEachStep)
            mapSettled[m_pTree->m_vUndo.size()] = Settled();
    }
    ASSERT_TRUE(m_pTree->m_vRedo.empty());
    const SState sEdited = Settled();
    EXPECT_NE(sEdited.m_strDocument, sOriginal.m_strDocument);

    // Every step back: the document as it was opened.
    const size_t nSteps = m_pTree->m_vUndo.size() - nBase;
    for (size_t i = 0; i < nSteps; ++i)
    {
        m_pWindow->SlotUndo();
        if (rCase.m_bSettleEachStep)
            ExpectSame(mapSettled[m_pTree->m_vUndo.size()], Settled(),
                       "undo " + std::to_string(i + 1) + " of\n" + Chain());
    }
    EXPECT_EQ(m_pTree->m_vUndo.size(), nBase);
    ExpectSame(sOriginal, Settled(), "all undone after\n" + Chain());

    // Every step again: the edited document.
    for (size_t i = 0; i < nSteps; ++i)
    {
        m_pWindow->SlotRedo();
        if (rCase.m_bSettleEachStep)
            ExpectSame(mapSettled[m_pTree->m_vUndo.size()], Settled(),
                       "redo " + std::to_string(i + 1) + " of\n" + Chain());
    }
    EXPECT_TRUE(m_pTree->m_vRedo.empty());
    ExpectSame(sEdited, Settled(), "all redone after\n" + Chain());
}

// An edit that asks the user something half way (a link that takes node edits with it, a node value
// that conflicts with its generator's) stays one undo step, though the idle pass comes while the
// question waits for its answer.
TEST_F(UndoChainUserTest, AQuestionAskedInsideAnEditKeepsItOneStep)
{
    ASSERT_NO_FATAL_FAILURE(Open("Sapling.gxm"));
    const std::vector<CGenerator*> vGenerators = NonRootGenerators();
    ASSERT_GE(vGenerators.size(), 2u);
    struct SCase
    {
        const char* m_szQuestion;
        const char* m_szButton;
        std::function<void()> m_fnAsk;
    };
    const SCase aCases[] = {
        {"node edit loss", "Yes", [&] { EXPECT_TRUE(m_pWindow->ConfirmNodeEditLoss(1)); }},
        {"node and generator conflict", "Node",
         [&] { EXPECT_EQ(m_pWindow->ResolveNodeGeneratorConflict("conflict", "detail"), 2); }},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szQuestion);
        CloseStep();
        const size_t nBefore = m_pTree->m_vUndo.size();
        CModalAnswerer cAnswer;
        cAnswer.m_strButton = c.m_szButton;
        g_pSysApp->AddUndo(vGenerators[0], "relink", false);
        // An idle pass is due while the question is open.
        m_pWindow->ScheduleIdle(1);
        c.m_fnAsk();
        EXPECT_EQ(cAnswer.m_astrBoxes.size(), 1);
        g_pSysApp->AddUndo(vGenerators[1], "relink", false);
        CloseStep();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nBefore + 1);
    }
}

// Choosing a freehand tool on a node and pointing at it is no edit: no undo step, and the document
// (up to the vertex tool's empty vertex-edit table) and the geometry stay as they were.
TEST_F(UndoChainUserTest, ChoosingAFreehandToolOnANodeLeavesTheDocumentAlone)
{
    ASSERT_NO_FATAL_FAILURE(Open("Sapling.gxm"));
    m_cRandom.seed(7u);
    const SState sBefore = Settled();
    CloseStep();
    const size_t nSteps = m_pTree->m_vUndo.size();
    const struct
    {
        const char* m_szButton;
        uint32_t m_uiTool;
    } aTools[] = {{"m_pBend", CEditTools::eBend},
                  {"m_pPaintDisplacement", CEditTools::ePaint},
                  {"m_pVertexEdit", CEditTools::eVertex},
                  {"m_pHandDraw", CEditTools::eHandDraw},
                  {"m_pClickPlacement", CEditTools::eClickPlace}};
    for (const auto& t : aTools)
    {
        SCOPED_TRACE(t.m_szButton);
        QPoint cAt;
        CNode* pNode = ClickANode([](CNode* p) { return p->SupportsVertexEdits(); }, &cAt, 3);
        ASSERT_NE(pNode, nullptr);
        ASSERT_TRUE(ChooseFreehandTool(t.m_szButton, t.m_uiTool));
        QTest::mouseMove(m_pHandle, InWindow(cAt + QPoint(1, 1)));
        QTest::mouseMove(m_pHandle, InWindow(cAt));
        m_pView->grabFramebuffer();
        LeaveNodeEditing();
        CloseStep();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
        ExpectSame(sBefore, Settled(), std::string("after choosing ") + t.m_szButton);
    }
}

std::string ChainCaseName(const ::testing::TestParamInfo<SChainCase>& rInfo)
{
    std::string s = rInfo.param.m_szSample;
    return s.substr(0, s.find('.')) + (rInfo.param.m_bInView ? "InView" : "") +
           (rInfo.param.m_bSettleEachStep ? "Settled" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Samples, UndoChainUserTest,
    ::testing::Values(SChainCase{"Sapling.gxm", 11u, 30}, SChainCase{"Broadleaf.gxm", 12u, 30},
                      SChainCase{"Conifer.gxm", 13u, 30}, SChainCase{"Palm.gxm", 14u, 30},
                      SChainCase{"Cactus.gxm", 15u, 30}, SChainCase{"Sapling.gxm", 21u, 30, true},
                      SChainCase{"Broadleaf.gxm", 22u, 30, true}, SChainCase{"Conifer.gxm", 23u, 30, true},
                      SChainCase{"Palm.gxm", 24u, 30, true}, SChainCase{"Cactus.gxm", 25u, 30, true},
                      SChainCase{"Sapling.gxm", 11u, 30, false, true},
                      SChainCase{"Sapling.gxm", 11u, 30, true, true}),
    ChainCaseName);

// A material typed into a row of a leaf list that has no seed of its own reaches the leaves at once:
// the cards take the shape of the new material's image, as a compute of the whole tree gives them,
// and so do the steps after it and their undos and redos.
TEST_F(UndoChainUserTest, ATypedLeafMaterialShapesTheCardsAsAWholeComputeDoes)
{
    ASSERT_NO_FATAL_FAILURE(Open("Sapling.gxm"));
    CGenerator* pLeaves = nullptr;
    CGenerator* pStem = nullptr;
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
    {
        if (pGenerator->GetName() == "Leaves")
            pLeaves = pGenerator;
        else if (pGenerator->GetName() == "Stem")
            pStem = pGenerator;
    }
    ASSERT_NE(pLeaves, nullptr);
    ASSERT_NE(pStem, nullptr);
    // What the whole tree computes from the document as it stands.
    auto WholeCompute = [&]
    {
        m_pModel->MarkAllDirty();
        return Settled();
    };
    const SState sOpened = Settled();

    ASSERT_TRUE(Select({pLeaves}));
    auto* pRow = dynamic_cast<CGxiNumber*>(m_pBar->GetRows().at("Leaves:Type:0:Material"));
    ASSERT_NE(pRow, nullptr);
    const int32_t nWas = pRow->GetProperty()->GetInt();
    const int32_t nTyped = nWas == 1 ? 2 : 1;
    // The two materials' images differ in shape, so the cards differ.
    ASSERT_NE(m_pModel->GetAssets()->GetMaterialAspect(nWas, -10),
              m_pModel->GetAssets()->GetMaterialAspect(nTyped, -10));
    CDoubleSpinBox* pSpin = Show<CDoubleSpinBox>(pRow, [&] { return pRow->m_pwSpinBox; });
    ASSERT_NE(pSpin, nullptr);
    Type(pSpin, QString::number(nTyped));
    ASSERT_EQ(pRow->GetProperty()->GetInt(), nTyped);
    CloseStep();
    const SState sTyped = Settled();
    EXPECT_NE(Describe(sTyped.m_vGeometry), Describe(sOpened.m_vGeometry));
    ExpectSame(WholeCompute(), sTyped, "the material typed");

    g_pSysApp->SetAllSelected(false);
    pStem->SetSelected(true);
    m_pEditor->SlotToggleVisibility();
    CloseStep();
    const SState sHidden = Settled();
    ExpectSame(WholeCompute(), sHidden, "the stem hidden");

    const struct
    {
        bool m_bRedo;
        const SState* m_pExpected;
        const char* m_szWhen;
    } aSteps[] = {{false, &sTyped, "the hiding undone"},
                  {false, &sOpened, "the material undone"},
                  {true, &sTyped, "the material redone"}};
    for (const auto& rStep : aSteps)
    {
        const SState sNow = UndoOrRedo(rStep.m_bRedo);
        ExpectSame(*rStep.m_pExpected, sNow, rStep.m_szWhen);
        ExpectSame(WholeCompute(), sNow, rStep.m_szWhen);
    }
}

namespace undo_chain
{
// Leaf lists of two rows without a seed of their own, each row another material.
constexpr const char* c_szSeedlessList = "Leaves:Type";

EyeMultiProperty* SeedlessList(CGenerator* pGenerator)
{
    EyeProperty* P = pGenerator != nullptr ? pGenerator->FindProperty(c_szSeedlessList) : nullptr;
    return P != nullptr && P->IsMultiProperty() ? static_cast<EyeMultiProperty*>(P) : nullptr;
}

int32_t SeedlessListRecord(CGenerator* pGenerator)
{
    const TPropertyRecords& vRecords = pGenerator->GetPropertyRecords();
    for (size_t r = 0; r < vRecords.size(); ++r)
        if (vRecords[r].m_strName == c_szSeedlessList)
            return static_cast<int32_t>(r);
    return -1;
}

EyeProperty* MaterialCell(EyeMultiProperty* pList, int nRow)
{
    const std::string strSuffix = ":Material";
    for (EyeProperty* pCell : pList->GetRow(nRow))
    {
        const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
        if (strName.size() >= strSuffix.size() &&
            strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
            return pCell;
    }
    return nullptr;
}

// The list row every node of the generator shows (found from its material, the rows' materials being
// distinct), in node order; a node whose leaf compute picks another material than it shows is marked
// with '!'.
std::string ShownRows(CGenerator* pGenerator)
{
    EyeMultiProperty* pList = SeedlessList(pGenerator);
    const int32_t nRecord = SeedlessListRecord(pGenerator);
    std::string strRows;
    if (pList == nullptr || nRecord < 0)
        return strRows;
    for (CNode* pNode : pGenerator->GetNodes())
    {
        if (pNode == nullptr || pNode->m_pDerivedValues == nullptr || nRecord >= pNode->m_nNumDerivedValues)
            continue;
        const int32_t nShown = pNode->m_pDerivedValues[nRecord].GetRawInt();
        char cRow = '?';
        for (int r = 0; r < static_cast<int>(pList->GetRowCount()); ++r)
            if (EyeProperty* pMaterial = MaterialCell(pList, r); pMaterial && pMaterial->GetInt() == nShown)
                cRow = static_cast<char>('0' + r);
        strRows += cRow;
        int32_t nPicked = 0;
        int32_t nGeometry = 0;
        GetSeasonMaterialForNode(pGenerator, pNode, nRecord, nPicked, nGeometry, true, nullptr);
        if (nPicked != nShown)
            strRows += '!';
    }
    return strRows;
}

CGenerator* GeneratorNamed(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}
} // namespace undo_chain

// With a leaf list of two rows without a seed of its own on a leaf mesh generator and on a leaf
// generator, every node shows the row its own draw gives: different nodes different rows, the same row
// after a typed row material, its undo and redo, and a compute of the whole tree, and the same rows once
// the document is saved and read again; the leaf compute picks the row the node shows.
TEST_F(UndoChainUserTest, EveryLeafKeepsItsRowOfASeedlessListThroughEditsUndoRedoAndAReload)
{
    ASSERT_NO_FATAL_FAILURE(Open("Sapling.gxm"));
    CGenerator* pStem = GeneratorNamed(*m_pModel, "Stem");
    ASSERT_NE(pStem, nullptr);
    // The sample's leaves, and cards of the leaf kind grown beside them.
    CNode* pTemplate = m_pModel->FindNodeTemplateByClassName("Leaf");
    ASSERT_NE(pTemplate, nullptr);
    CGenerator* pCards = m_pModel->CreateGenerator(pTemplate);
    ASSERT_NE(pCards, nullptr);
    pCards->SetName("Cards");
    ASSERT_NE(m_pModel->CreateLink(pStem, pCards), nullptr);
    pCards->m_bEverBeenLinked = true;
    SRandomStream nStream = 7;
    pCards->Randomize(&nStream);

    // A third material for the typed edits; the rows draw in "Leaf" (2) and "Stem" (1), weighted 3 to 1.
    CAssets* pAssets = m_pModel->GetAssets();
    ASSERT_NE(pAssets, nullptr);
    const int32_t nThird = pAssets->GetMaterials()[pAssets->AddMaterial("Bud", -1)].m_nID;
    m_pModel->RefreshMaterialChoices(true, false);
    const int32_t anMaterials[2] = {2, 1};
    const float afWeights[2] = {3.0f, 1.0f};
    const struct
    {
        const char* m_szGenerator;
        const char* m_szKind;
    } aCases[] = {{"Leaves", "Leaf Mesh"}, {"Cards", "Leaf"}};
    for (const auto& c : aCases)
    {
        CGenerator* pLeaves = GeneratorNamed(*m_pModel, c.m_szGenerator);
        ASSERT_NE(pLeaves, nullptr);
        ASSERT_EQ(pLeaves->GetTemplateNode()->GetClassName(), c.m_szKind);
        ASSERT_EQ(
            pLeaves->GetPropertyRecords()[static_cast<size_t>(SeedlessListRecord(pLeaves))].m_nSeedIndex, -1);
        // Enough leaves that both rows are drawn.
        EyeProperty* pFrequency = pLeaves->FindProperty("Generation:Frequency");
        ASSERT_TRUE(pFrequency != nullptr && pFrequency->IsSplineProperty());
        static_cast<CSplineProperty*>(pFrequency)->SetValue(40.0f);
        EyeMultiProperty* pList = SeedlessList(pLeaves);
        ASSERT_NE(pList, nullptr);
        while (pList->GetRowCount() < 2)
            ASSERT_NE(pList->AddRow(), nullptr);
        for (int r = 0; r < 2; ++r)
        {
            EyeProperty* pMaterial = MaterialCell(pList, r);
            ASSERT_NE(pMaterial, nullptr);
            pMaterial->SetInt(anMaterials[r]);
            EyeProperty* pWeight = pList->GetChild(r, static_cast<int>(pList->GetColumnCount()) - 1);
            if (pWeight->IsSplineProperty())
                static_cast<CSplineProperty*>(pWeight)->SetValue(afWeights[r]);
            else
                pWeight->SetReal(afWeights[r]);
        }
        pLeaves->EyePropertyContainer::Update();
    }
    m_pModel->MarkAllDirty();
    ASSERT_TRUE(WaitForTree(*m_pModel));
    CloseStep();

    auto Rows = [&]
    {
        (void)Settled();
        return ShownRows(GeneratorNamed(*m_pModel, "Leaves")) + " " +
               ShownRows(GeneratorNamed(*m_pModel, "Cards"));
    };
    auto WholeCompute = [&]
    {
        m_pModel->MarkAllDirty();
        return Rows();
    };
    const std::string strRows = Rows();
    for (const auto& c : aCases)
    {
        const std::string strOwn = ShownRows(GeneratorNamed(*m_pModel, c.m_szGenerator));
        ASSERT_GE(strOwn.size(), 4u) << c.m_szKind;
        EXPECT_NE(strOwn.find('0'), std::string::npos)
            << c.m_szKind << " " << strOwn << ": no leaf shows row 0";
        EXPECT_NE(strOwn.find('1'), std::string::npos)
            << c.m_szKind << " " << strOwn << ": no leaf shows row 1";
        // Three times as many leaves draw the first row as the second, give or take.
        EXPECT_GT(std::count(strOwn.begin(), strOwn.end(), '0'),
                  std::count(strOwn.begin(), strOwn.end(), '1'))
            << c.m_szKind << " " << strOwn;
    }
    EXPECT_EQ(WholeCompute(), strRows) << "a whole compute";

    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_szKind);
        CGenerator* pLeaves = GeneratorNamed(*m_pModel, c.m_szGenerator);
        ASSERT_TRUE(Select({pLeaves}));
        const std::string strKey = std::string(c_szSeedlessList) + ":1:Material";
        auto* pRow = dynamic_cast<CGxiNumber*>(m_pBar->GetRows().at(strKey));
        ASSERT_NE(pRow, nullptr);
        // On a tab that shows the row.
        m_pBar->ShowProperty(strKey);
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pWindow->OnIdle();
                return !m_pBar->GetToolbox()->m_bRebuildPending;
            },
            5000));
        pRow = dynamic_cast<CGxiNumber*>(m_pBar->GetRows().at(strKey));
        ASSERT_NE(pRow, nullptr);
        m_pBar->GetToolbox()->ScrollToItem(pRow, true);
        (void)QTest::qWaitFor([&] { return pRow->m_pwCombo != nullptr || pRow->m_pwSpinBox != nullptr; },
                              3000);
        // Typed into the row's number box, or chosen from its list of materials.
        if (pRow->m_pwCombo != nullptr)
        {
            CNoWheelComboBox* pCombo = Show<CNoWheelComboBox>(pRow, [&] { return pRow->m_pwCombo; });
            ASSERT_NE(pCombo, nullptr);
            const int nItem = pCombo->findData(nThird);
            ASSERT_GE(nItem, 0);
            Activate();
            pCombo->setFocus();
            pCombo->setCurrentIndex(nItem);
        }
        else
        {
            CDoubleSpinBox* pSpin = Show<CDoubleSpinBox>(pRow, [&] { return pRow->m_pwSpinBox; });
            ASSERT_NE(pSpin, nullptr);
            Type(pSpin, QString::number(nThird));
        }
        ASSERT_EQ(pRow->GetProperty()->GetInt(), nThird);
        CloseStep();
        EXPECT_EQ(Rows(), strRows) << "the material typed";
        EXPECT_EQ(WholeCompute(), strRows) << "the material typed, then a whole compute";

        const struct
        {
            bool m_bRedo;
            const char* m_szWhen;
        } aSteps[] = {{false, "undone"}, {true, "redone"}, {false, "undone again"}};
        for (const auto& rStep : aSteps)
        {
            if (rStep.m_bRedo)
                m_pWindow->SlotRedo();
            else
                m_pWindow->SlotUndo();
            EXPECT_EQ(MaterialCell(SeedlessList(pLeaves), 1)->GetInt(),
                      rStep.m_bRedo ? nThird : anMaterials[1])
                << rStep.m_szWhen;
            EXPECT_EQ(Rows(), strRows) << rStep.m_szWhen;
            EXPECT_EQ(WholeCompute(), strRows) << rStep.m_szWhen << ", then a whole compute";
        }
    }

    // Saved and read again, the document shows the rows the session showed.
    const std::string strSaved = QDir(m_cModels.path()).filePath("Saved.gxm").toStdString();
    ASSERT_TRUE(m_pTree->Save(strSaved, false, false));
    // A copy of the file is read (the saved file itself is open already: opening it again would only
    // bring its tab to the front).
    const QString strRead = QDir(m_cModels.path()).filePath("Read.gxm");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(strSaved), strRead));
    ASSERT_TRUE(m_pWindow->OpenModelFile(strRead, false, false));
    CTreeWindow* pReopened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pReopened, nullptr);
    ASSERT_NE(pReopened, m_pTree);
    ASSERT_TRUE(WaitForTree(pReopened->m_cTreeModel));
    EXPECT_EQ(ShownRows(GeneratorNamed(pReopened->m_cTreeModel, "Leaves")) + " " +
                  ShownRows(GeneratorNamed(pReopened->m_cTreeModel, "Cards")),
              strRows)
        << "read again";
}

// Every kind whose material list has no seed of its own, each column of the list's row, typed for the
// whole generator in generator editing or for one node in node editing: the settled tree is the one a
// compute of every node gives, after the value is typed and after its undo and its redo. A kind no
// sample holds is added under the stem first.
TEST_F(UndoChainUserTest, AValueTypedIntoAnUnseededListRowSettlesAsAWholeComputeDoes)
{
    static const struct
    {
        const char* m_szSample;
        const char* m_szKind;
        // Where a generator of the kind is added; null: the sample's own generator of the kind.
        const char* m_szAddUnder;
        const char* m_szColumn;
        bool m_bOnNode;
    } c_aCases[] = {
        {"Sapling.gxm", "Leaf Mesh", nullptr, "Material", true},
        {"Sapling.gxm", "Leaf", "Stem", "Material", false},
        {"Sapling.gxm", "Leaf", "Stem", "Material", true},
        {"Sapling.gxm", "Leaf", "Stem", "Geometry", true},
    };
    for (const auto& c : c_aCases)
    {
        const std::string strCase =
            std::string(c.m_szKind) + " " + c.m_szColumn + (c.m_bOnNode ? " on a node" : " on the generator");
        SCOPED_TRACE(strCase);
        m_pScope.reset();
        m_pWindow.reset();
        // The autosave of the case before is no backup to offer.
        QSettings().remove(c_strLastBackupFileKey);
        ASSERT_NO_FATAL_FAILURE(Open(c.m_szSample));
        CGenerator* pKind = nullptr;
        if (c.m_szAddUnder != nullptr)
        {
            int nTemplate = -1;
            for (uint32_t i = 0; i < m_pModel->GetNodeTemplateCount(); ++i)
                if (CNode* pTemplate = m_pModel->GetNodeTemplate(i);
                    pTemplate != nullptr && pTemplate->GetClassName() == c.m_szKind)
                    nTemplate = int(i);
            ASSERT_GE(nTemplate, 0);
            const std::vector<CGenerator*> vBefore = m_pModel->m_vGenerators;
            g_pSysApp->SetAllSelected(false);
            for (CGenerator* pGenerator : vBefore)
                pGenerator->SetSelected(pGenerator->GetName() == c.m_szAddUnder);
            m_pEditor->AddDefaultGenerator(nTemplate);
            CloseStep();
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
                if (std::find(vBefore.begin(), vBefore.end(), pGenerator) == vBefore.end())
                    pKind = pGenerator;
        }
        else
        {
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
                if (pGenerator->GetTemplateNode()->GetClassName() == c.m_szKind)
                    pKind = pGenerator;
        }
        ASSERT_NE(pKind, nullptr);
        auto WholeCompute = [&]
        {
            m_pModel->MarkAllDirty();
            return Settled();
        };
        const SState sBefore = Settled();

        if (c.m_bOnNode)
        {
            ASSERT_NE(ClickANode([&](CNode* p) { return p->GetGenerator() == pKind; }, nullptr, 8), nullptr);
            ASSERT_TRUE(QTest::qWaitFor(
                [&]
                {
                    m_pWindow->OnIdle();
                    return m_pBar->GetObjects().size() == 1 &&
                           m_pBar->GetObjects()[0] == m_pModel->GetEditNode() &&
                           !m_pBar->GetToolbox()->m_bRebuildPending;
                },
                5000));
        }
        else
            ASSERT_TRUE(Select({pKind}));
        // The kind's list without a seed, and the material of its generator's first row.
        std::string strList;
        int32_t nMaterial = 0;
        size_t nList = 0;
        int32_t nSecondRecord = 0;
        const std::vector<SPropertyRecord>& vRecords = pKind->GetPropertyRecords();
        for (size_t r = 0; r < vRecords.size(); ++r)
            if (vRecords[r].m_bMaterialList && vRecords[r].m_nSeedIndex == -1)
            {
                strList = vRecords[r].m_strName;
                nList = r;
                nSecondRecord = vRecords[r].m_nSecondValueRecord;
                const auto* pList = dynamic_cast<const EyeMultiProperty*>(pKind->GetDerivedProperties()[r]);
                ASSERT_NE(pList, nullptr);
                nMaterial = pList->GetRow(0).at(vRecords[r].m_bGeometryColumn ? 1 : 0)->GetInt();
            }
        ASSERT_FALSE(strList.empty());
        const std::string strKey = strList + ":0:" + c.m_szColumn;
        // What the kind's nodes hold of the list: each node's material and its own second column.
        auto NodeValues = [&]
        {
            std::vector<int32_t> v;
            for (CNode* pNode : pKind->GetNodes())
            {
                const SEditableValue* pValue = nullptr;
                if (auto* pLeaf = dynamic_cast<CLeafNode*>(pNode))
                    pValue = &pLeaf->m_aNodeValues[nList];
                else if (auto* pLeafMesh = dynamic_cast<CLeafMeshNode*>(pNode))
                    pValue = &pLeafMesh->m_aNodeValues[nList];
                v.push_back(pValue != nullptr ? pValue->GetIntOverride(pNode->m_vEdits) : INT32_MIN);
                v.push_back(pNode->GetSecondValue(nSecondRecord));
            }
            return v;
        };
        auto ExpectSameNodes = [&](const std::vector<int32_t>& vExpected, const std::vector<int32_t>& vActual,
                                   const char* szWhen)
        { EXPECT_EQ(::testing::PrintToString(vActual), ::testing::PrintToString(vExpected)) << szWhen; };
        const std::vector<int32_t> vBefore = NodeValues();
        ASSERT_EQ(m_pBar->GetRows().count(strKey), 1u) << strKey;
        auto* pRow = dynamic_cast<CGxiNumber*>(m_pBar->GetRows().at(strKey));
        ASSERT_NE(pRow, nullptr);
        EyeProperty* pCell = pRow->GetProperty();
        const int32_t nWas = pCell->GetInt();
        // Another entry of the column's list: not "Generated", not an import, and for the material
        // column a material whose image has another shape than the generator's material.
        ASSERT_TRUE(pCell->HasChoices());
        CNoWheelComboBox* pCombo = Show<CNoWheelComboBox>(pRow, [&] { return pRow->m_pwCombo; });
        ASSERT_NE(pCombo, nullptr);
        const CAssets& rAssets = *m_pModel->GetAssets();
        auto Takes = [&](int i)
        {
            const int n = pCombo->itemData(i).toInt();
            if (n <= -100 || n == nWas || pCombo->itemText(i) == "Generated")
                return false;
            return std::strcmp(c.m_szColumn, "Material") != 0 ||
                   (n > 0 && rAssets.GetMaterialAspect(n, -10) != rAssets.GetMaterialAspect(nMaterial, -10));
        };
        int nPick = 0;
        while (nPick < pCombo->count() && !Takes(nPick))
            ++nPick;
        ASSERT_LT(nPick, pCombo->count());
        pCombo->setCurrentIndex(nPick);
        ASSERT_NE(pCell->GetInt(), nWas);
        if (c.m_bOnNode)
            LeaveNodeEditing();
        CloseStep();
        const SState sTyped = Settled();
        const std::vector<int32_t> vTyped = NodeValues();
        EXPECT_NE(vTyped, vBefore);
        ExpectSame(WholeCompute(), sTyped, "the value typed");
        ExpectSameNodes(NodeValues(), vTyped, "the value typed");
        const struct
        {
            bool m_bRedo;
            const SState* m_pState;
            const std::vector<int32_t>* m_pNodes;
            const char* m_szWhen;
        } aSteps[] = {{false, &sBefore, &vBefore, "the value undone"},
                      {true, &sTyped, &vTyped, "the value redone"}};
        for (const auto& rStep : aSteps)
        {
            const SState sNow = UndoOrRedo(rStep.m_bRedo);
            const std::vector<int32_t> vNow = NodeValues();
            ExpectSame(*rStep.m_pState, sNow, rStep.m_szWhen);
            ExpectSameNodes(*rStep.m_pNodes, vNow, rStep.m_szWhen);
            ExpectSame(WholeCompute(), sNow, rStep.m_szWhen);
            ExpectSameNodes(NodeValues(), vNow, rStep.m_szWhen);
        }
    }
}
