#pragma once
// The drawing surface of the sketch pad: the user draws a tree as pencil strokes on paper. A stroke
// started on the ground line is a trunk, one started on another stroke a branch of it. The strokes
// form a tree rooted in the ground line; every finished stroke is smoothed and measured, and the
// stroke tree is turned into force objects and one fitted generator per stroke level.

#include "eye/EyeGrid.h"
#include "eye/EyeMath.h"
#include "eye/EyeTexture.h"

#include <QOpenGLWidget>
#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGenerator;
class CSplineProperty;
class CTreeModel;
class CTreeWindow;
class EyeBezierSpline;

// One sample of a stroke.
struct SSketchPoint
{
    float x = 0.0f;
    float y = 0.0f;
    // Unit normal: the local drawing direction (dx, dy) turned clockwise, (dy, -dx).
    float nx = 0.0f;
    float ny = 0.0f;
    // Arc length from the first point along the final smoothed line, and s / the stroke's length.
    float s = 0.0f;
    float t = 0.0f;
};

// The six measures of a stroke, in their order in the statistics.
enum ESketchMeasure : int32_t
{
    eSketchLength = 0,
    eSketchRelativeLength = 1,
    eSketchStartAngle = 2,
    eSketchDroop = 3,
    eSketchWiggleAmplitude = 4,
    eSketchWiggleFrequency = 5,
    eSketchMeasureCount = 6,
};

using TSketchCurve = std::vector<EyeVec2>;

// One stroke and one node of the stroke tree. A stroke owns its children.
struct SSketchStroke
{
    // Raw samples in drawing order.
    std::vector<SSketchPoint> m_vPoints;
    // The raw positions after two and after one smoothing pass; as many entries as points once the
    // stroke is finished, empty before.
    TSketchCurve m_vFinalLine;
    TSketchCurve m_vFirstLine;
    // The stroke it was started on; null for the ground line.
    SSketchStroke* m_pParent = nullptr;
    std::vector<std::unique_ptr<SSketchStroke>> m_vChildren;
    float m_fLength = 0.0f;
    // Where the stroke starts along its parent, 0 .. 1.
    float m_fPosition = 0.0f;
    // 0 for the ground line, the parent's level + 1 otherwise (1 = trunk).
    int32_t m_nLevel = -1;
    // The parent's raw segment the stroke starts on; -1 when unset.
    int32_t m_nParentSegment = -1;
    std::array<float, eSketchMeasureCount> m_afStatistics{};
    // One record per ancestor depth: (position, ratio) per measure.
    std::vector<std::array<EyeVec2, eSketchMeasureCount>> m_vAncestorSamples;
    TSketchCurve m_vDroopProfile;
    TSketchCurve m_vWiggleProfile;

    bool IsFinished() const { return !m_vPoints.empty() && m_vFinalLine.size() == m_vPoints.size(); }
};

// The summary of the strokes of one level while its generator is made.
struct SSketchLevel
{
    SSketchLevel(int32_t nLevel);

    int32_t m_nCount = 0;
    float m_fFirst = 1.0f;
    float m_fLast = 0.0f;
    std::array<float, eSketchMeasureCount> m_afMaxima;
    // [depth][measure]: pair k of record i of every stroke of the level.
    std::vector<std::array<TSketchCurve, eSketchMeasureCount>> m_vSamples;
    TSketchCurve m_vDroopProfile;
    float m_fDroopWeight = 0.0f;
    TSketchCurve m_vWiggleProfile;
    float m_fWiggleWeight = 0.0f;
    // The droop maximum weakened by the level's wiggle.
    float m_fDroop = 0.0f;
};

class CSketch : public QOpenGLWidget
{
  public:
    explicit CSketch(QWidget* pParent);
    ~CSketch() override;

    // The model and window that receive the generators; not owned.
    void SetTreeModel(CTreeModel* pModel) { m_pTreeModel = pModel; }
    void SetTreeWindow(CTreeWindow* pWindow) { m_pTreeWindow = pWindow; }

    // Loads the reference image; on success the image is 40 units wide with the picture's
    // proportions and stands at (0, 0) with scale 1. A failure keeps the stored file and placement.
    bool LoadBackgroundImage(const std::string& strFile);
    // Converts the stroke tree into three force objects and one generator per stroke level under the
    // model's Tree generator.
    void MakeGenerators();

    // Stroke editing in sketch units, as the mouse does it ------------------------------------------
    // Finds the stroke closest to the mouse position within 1 unit, beating the current hover.
    void HitTest();
    // A left press at the mouse position: starts a stroke on the hovered stroke (after a hit test).
    // False when no stroke lies there.
    bool StartStroke();
    // A move with the left button held while drawing: appends a point once the mouse is more than 1
    // unit from the last one.
    void ExtendStroke();
    // Smooths and measures the arc length of the current stroke; it is no longer current afterwards.
    void FinishStroke();
    // Moves the mouse position to a point in sketch units.
    void SetMousePosition(const EyeVec2& vMouse) { m_vMouse = vMouse; }

    const SSketchStroke& GetGroundLine() const { return *m_pGroundLine; }
    const SSketchStroke* GetHoveredStroke() const { return m_pHoveredStroke; }
    const SSketchStroke* GetCurrentStroke() const { return m_pCurrentStroke; }
    float GetHoverPosition() const { return m_fHoverPosition; }
    EyeGrid& GetGrid() { return m_cGrid; }
    // The sketch-space position of a window pixel (Qt's top-left convention).
    EyeVec2 WindowToSketch(const QPoint& cPixel);

    // Reference image placement in sketch units.
    float m_fImageX = 0.0f;
    float m_fImageY = 0.0f;
    float m_fImageScale = 1.0f;
    float m_fImageWidth = 40.0f;
    float m_fImageHeight = 40.0f;
    std::string m_strImageFile;
    bool HasBackgroundImage() const { return m_cImageTexture.IsLoaded(); }

    // The computations on strokes -----------------------------------------------------------------
    // One smoothing pass: a moving average in the middle, the raw points blended back near the ends.
    static void SmoothStroke(TSketchCurve& vPoints);
    // Measures the stroke and its subtree, each stroke before its children (the ground line only
    // passes the walk on).
    static void ComputeStrokeStatistics(SSketchStroke& rStroke);
    static void ComputeDroop(SSketchStroke& rStroke);
    static void ComputeWiggle(SSketchStroke& rStroke);
    // Appends the ancestor samples of the stroke and its subtree; the measures must be there.
    static void CollectAncestorSamples(SSketchStroke& rStroke);
    // The (t, value) pairs resampled to nCount evenly spaced points from 0 to 1.
    static TSketchCurve ResampleCurve(const TSketchCurve& vPairs, int nCount);
    // The summary of every stroke of a level (measures and ancestor samples filled).
    static SSketchLevel GatherLevel(const SSketchStroke& rGround, int32_t nLevel);
    // The point of the segment a-b closest to p; rf its place along the segment, 0 .. 1 (0 when the
    // segment has no length).
    static EyeVec2 ClosestPointOnSegment(const EyeVec2& p, const EyeVec2& a, const EyeVec2& b, float& rf);
    // Replaces the curve's points by the pairs, straight from point to point.
    static void SetCurvePoints(EyeBezierSpline& rCurve, const TSketchCurve& vPairs);

  protected:
    void initializeGL() override;
    void resizeGL(int nWidth, int nHeight) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

  private:
    void DrawStroke(const SSketchStroke& rStroke);
    // Makes the generator of a level from its template, linked under the parent; null when the
    // template did not load.
    CGenerator* CreateLevelGenerator(CGenerator* pParent, const SSketchLevel& sLevel, int32_t nLevel);
    static void SetGenerationProperties(CGenerator* pGenerator, const SSketchLevel& sLevel, int32_t nLevel);
    static void SetShapeProperty(CGenerator* pGenerator, const SSketchLevel& sLevel, int32_t nLevel,
                                 int32_t nMeasure);

    int m_nWidth = 10;
    int m_nHeight = 10;
    EyeGrid m_cGrid;
    EyeVec2 m_vMouse;
    EyeVec2 m_vPreviousMouse;
    QPoint m_cScreen;
    QPoint m_cPreviousScreen;
    EyeTexture m_cPaperTexture;
    EyeTexture m_cGraphiteTexture;
    EyeTexture m_cImageTexture;
    CTreeModel* m_pTreeModel = nullptr;
    CTreeWindow* m_pTreeWindow = nullptr;
    std::unique_ptr<SSketchStroke> m_pGroundLine;
    SSketchStroke* m_pHoveredStroke = nullptr;
    SSketchStroke* m_pCurrentStroke = nullptr;
    EyeVec2 m_vHoverPoint;
    float m_fHoverPosition = 0.0f;
    int32_t m_nHoverSegment = -1;
};
