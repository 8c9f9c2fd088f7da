#pragma once
// CFreehandWidget: the pane the property bar shows instead of its rows while the current tree window
// is in freehand editing. A column of tool buttons chooses the freehand tool; a stack beside it shows
// that tool's options: the three brush panels (displacement, features, vertex colours), the bend tool,
// hand drawing with its conversion and control-point commands, vertex editing with soft selection, and
// click placement with the edit node's click placements. The pane keeps no tool state: every value
// lives in the current tree window's edit tools or in the edit node.

#include <QWidget>

#include <functional>
#include <vector>

class CDoubleSpinBox;
class CEditTools;
class CFreehandPaintWidget;
class CNode;
class CTreeWindow;
class EyeProperty;
struct SClickSpot;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

class CFreehandWidget : public QWidget
{
    Q_OBJECT

  public:
    // Stack pages, in order.
    enum EPage
    {
        ePagePaintDisplacement = 0,
        ePagePaintVertices = 1,
        ePagePaintVertexColors = 2,
        ePageBend = 3,
        ePageHandDraw = 4,
        ePageVertexEdit = 5,
        ePageClickPlacement = 6
    };

    explicit CFreehandWidget(QWidget* pParent = nullptr);

    // The property bar enters freehand editing: the button and page of the edit tools' tool show.
    void SyncToolPane();
    // Refills the click list from the edit node's click placements.
    void RefreshClickList();

    QToolButton* m_pBend = nullptr;
    QToolButton* m_pPaintDisplacement = nullptr;
    QToolButton* m_pHandDraw = nullptr;
    QToolButton* m_pClickPlacement = nullptr;
    QToolButton* m_pVertexEdit = nullptr;
    QToolButton* m_pPaintVertices = nullptr;
    QToolButton* m_pPaintVertexColors = nullptr;
    QLabel* m_pwModeMessage = nullptr;
    QStackedWidget* m_pStack = nullptr;
    CFreehandPaintWidget* m_pPaintWidget = nullptr;
    CFreehandPaintWidget* m_pPaintWidget_2 = nullptr;
    CFreehandPaintWidget* m_pPaintWidget_3 = nullptr;
    QLabel* m_pwVertexColorMessage = nullptr;
    QLabel* m_pwBendSizeLabel = nullptr;
    QSlider* m_pwBendBrushSize = nullptr;
    QLabel* m_pwBendCurvatureLabel = nullptr;
    QSlider* m_pwBendBrushCurvature = nullptr;
    QLabel* m_pwBendRotateLabel = nullptr;
    QCheckBox* m_pwBendGizmo = nullptr;
    QPushButton* m_pwBendIndexLeft = nullptr;
    QLabel* m_pwBendIndexLabel = nullptr;
    QPushButton* m_pwBendIndexRight = nullptr;
    QPushButton* m_pwBendClear = nullptr;
    QLabel* m_pwBendMessage = nullptr;
    QPushButton* m_pwConvertButton = nullptr;
    QPushButton* m_pwConvertGeneratorButton = nullptr;
    QPushButton* m_pwMoreControlPoints = nullptr;
    QPushButton* m_pwFewerControlPoints = nullptr;
    QPushButton* m_pwRedistributeControlPoints = nullptr;
    QCheckBox* m_pwVertexSoftSelection = nullptr;
    CDoubleSpinBox* m_pwVertexFalloffDistance = nullptr;
    QComboBox* m_pwVertexFalloffCurve = nullptr;
    QComboBox* m_pwVertexSkin = nullptr;
    QPushButton* m_pwVertexClearSelected = nullptr;
    QPushButton* m_pwVertexClearAll = nullptr;
    QLabel* m_pwVertexEditMessage = nullptr;
    QGroupBox* m_pwVertexSelectedGroup = nullptr;
    QTextBrowser* m_pwVertexReport = nullptr;
    QComboBox* m_pwNextClickID = nullptr;
    QListWidget* m_pwClickList = nullptr;
    QPushButton* m_pwRemoveClick = nullptr;
    QComboBox* m_pwSelectecClickID = nullptr;
    QPushButton* m_pwClearClicks = nullptr;

  public slots:
    // Re-reads every value from the edit tools and the edit node.
    void UpdateGUI();
    // Writes the bend and vertex settings back to the edit tools.
    void SaveGUI();
    void SaveGUI(int) { SaveGUI(); }
    void SaveGUI(double) { SaveGUI(); }
    // A tool button was clicked: its page shows and the edit tools take its tool.
    void ChangePane();
    void BendClear();
    void BendIndexLeft();
    void BendIndexRight();
    void BendGizmo(bool bChecked);
    void VertexClearSelected();
    void VertexClearAll();
    void ClearClicks();
    void RemoveClick();
    void ChangeClick(int nValue);
    void ChangeNextClick(int nValue);
    void UpdateClickListOptions();
    void ConvertToHandDrawn();
    void ConvertGeneratorToHandDrawn();
    void MoreControlPoints();
    void FewerControlPoints();
    void RedistributeControlPoints();

  private:
    // The edit tools and their edit node; either null when missing.
    CNode* EditNode(CEditTools*& rpTools) const;
    // Records one undo step, lets fnEdit change the edit node's click placements and shows the result;
    // nothing without a placement list or a selected row.
    void EditSelectedClicks(const std::function<void(std::vector<SClickSpot>&)>& fnEdit);
    bool IsClickRowSelected(size_t nRow) const;
    // The hand-drawn edit node with the curve-fit scalar property (null without), with its control
    // point objects removed in a new undo step.
    CNode* RefitNode(CTreeWindow*& rpWindow, EyeProperty*& rpScalar) const;
    // Moves the hand-drawn curve-fit scalar by half the node's scalar (fDirection +1 more points, -1
    // fewer).
    void StepControlPoints(float fDirection);
    QWidget* BuildPaintPage(CFreehandPaintWidget*& rpPanel, const char* szPage, const char* szPanel,
                            bool bColor);
    QWidget* BuildBendPage();
    QWidget* BuildHandDrawPage();
    QWidget* BuildVertexPage();
    QWidget* BuildClickPage();

    bool m_bUpdating = false;
};
