#pragma once
// COptimalMeshWidget: the 2D view of the cut-out mesh editor. It holds the edited cut-out (outline
// points, pivot, mask, vertex colours, anchors and the straightening band), draws it over the
// (straightened) texture and turns mouse, wheel and keys into edits and view changes. Every change of
// the cut-out is reported through PivotMoved, every change of the band through CenterMoved; the dialog
// builds the meshes and hands them back for display. GUI thread only.

#include "editors/CutoutGeometry.h"

#include <QImage>
#include <QOpenGLWidget>

#include <cstdint>
#include <vector>

class QPainter;

class COptimalMeshWidget : public QOpenGLWidget
{
    Q_OBJECT

  public:
    // Tool modes, one per tool button of the dialog.
    enum EMode : int
    {
        eStraighten,
        eSelectMove,
        eAddPoints,
        eRemovePoints,
        eAddMask,
        eRemoveMask,
        eAddAnchors,
        eRemoveAnchors,
        ePaint
    };

    explicit COptimalMeshWidget(QWidget* pParent);
    ~COptimalMeshWidget() override;

    // Entering or leaving the straighten mode resets the view; drags end.
    void SetMode(int nMode);
    int GetMode() const { return m_nMode; }

    // The outline points without the pivot.
    void GetPoints(std::vector<EyeVec3>& vOut) const { vOut = m_sEdit.m_vPoints; }
    void SetPoints(const std::vector<EyeVec3>& vPoints);
    const EyeVec3& GetPivot() const { return m_sEdit.m_vPivot; }
    void SetPivot(const EyeVec3& vPivot);
    void GetMask(SCutoutBitGrid& rOut) const { rOut = m_sEdit.m_cMask; }
    void SetMask(const SCutoutBitGrid& cMask);
    void GetColors(std::vector<uint32_t>& vOut) const { vOut = m_sEdit.m_vColors; }
    void SetColors(const std::vector<uint32_t>& vColors);
    void GetAnchors(std::vector<EyeVec3>& vPoints, std::vector<int32_t>& vIds,
                    std::vector<int32_t>& vSides) const;
    void SetAnchors(const std::vector<EyeVec3>& vPoints, const std::vector<int32_t>& vIds,
                    const std::vector<int32_t>& vSides);
    // The pivot alone at (0.5, 0.25), no anchors; add-points mode.
    void ResetPoints();
    // No anchors; add-anchors mode.
    void ResetAnchors();
    // Every colour cell the paint colour.
    void ResetColor();
    // Every mask cell kept.
    void ResetMask();
    // Zoom 1, no pan.
    void ResetView();

    // The whole edit state, as the dialog stores and loads it.
    const SCutoutEdit& GetEdit() const { return m_sEdit; }
    CStraightenBand& GetBand() { return m_sEdit.m_cBand; }

    // What the view shows under the edit: the texture as it is (straighten mode) and straightened (every
    // other mode), either null for none; the material's aspect (width over height, 1 without one); the
    // outlines of the material's other cut-out meshes in texture space (three corners per triangle).
    void SetTexture(const QImage& cPlain, const QImage& cStraightened, float fMaterialAspect);
    void SetOtherMeshes(const std::vector<EyeVec3>& vTriangles)
    {
        m_vOtherMeshes = vTriangles;
        update();
    }
    const std::vector<EyeVec3>& GetOtherMeshes() const { return m_vOtherMeshes; }
    // The texture as the straighten mode shows it.
    const QImage& GetPlainTexture() const { return m_cPlainTexture; }
    float GetMaterialAspect() const { return m_fMaterialAspect; }
    // Rebuilds the band's polylines for the current material aspect.
    void UpdateStraighten() { m_sEdit.m_cBand.Update(m_fMaterialAspect); }

    void SetTriangulatedMesh(const std::vector<EyeVec3>& vPoints, const std::vector<uint32_t>& vIndices);
    void SetTessellatedMesh(const std::vector<EyeVec3>& vPoints, const std::vector<uint32_t>& vIndices);
    // The UV-warning test on the shown mesh (the tessellated one when it has triangles).
    bool FindTrianglesNeedingPoints(std::vector<uint32_t>* pOut) const;

    // The paint colour, bytes R, G, B, A.
    uint32_t m_uiPaintColor = 0xFF0000FFu;
    // 0 off, 1 low, 2 high, 3 always.
    int m_nUVWarningLevel = 1;
    // The brightness of the yellow tint of the texture on triangles flagged for more points (the
    // material's opacity colour).
    float m_fWarningTint = 1.0f;

    // View state, read by the tests and the framing.
    float GetZoom() const { return m_fZoom; }
    // The screen position (Qt's widget pixels, y down) of a point of the shown square, and back.
    QPointF SquareToWidget(const EyeVec3& v) const;
    EyeVec3 WidgetToSquare(const QPointF& pt) const;
    int GetActivePoint() const { return m_nActive; }
    const std::vector<bool>& GetPointSelection() const { return m_vSelected; }

  signals:
    void CenterMoved();
    void PivotMoved();

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintGL() override;

  private:
    // Points of the view: index 0 is the pivot, 1 onward the outline.
    size_t PointCount() const { return m_sEdit.m_vPoints.size() + 1; }
    EyeVec3& Point(size_t i) { return i == 0 ? m_sEdit.m_vPivot : m_sEdit.m_vPoints[i - 1]; }
    const EyeVec3& Point(size_t i) const { return i == 0 ? m_sEdit.m_vPivot : m_sEdit.m_vPoints[i - 1]; }
    // Screen space: pixels with y up from the bottom.
    EyeVec3 ToScreen(const EyeVec3& v) const;
    EyeVec3 ToSquare(const EyeVec3& v) const;
    EyeVec3 EventPosition(const QPointF& pt) const;
    float ShownAspect() const;
    // The square's layout factors for the widget size and aspect.
    void LayoutFactors(float& rfE, float& rfF) const;
    // Recomputes the transform from zoom and pan; with bApplyPending the pending zoom step first.
    void UpdateTransform(bool bApplyPending);
    float Unit() const;
    void SyncSelectionSizes();
    void PaintMask(const EyeVec3& a, const EyeVec3& b, float fRadius, bool bKeep);
    void PaintColor(const EyeVec3& a, const EyeVec3& b, float fRadius, uint32_t uiColor);
    void AnchorMenu();
    void Frame();
    // The plain texture in the tint of the UV warnings, made again when either changes.
    const QImage& WarningTexture();
    void DrawDisc(QPainter& rPainter, const EyeVec3& vScreen, float fRadius, const QColor& cColor,
                  bool bOutline);

    int m_nMode = eAddPoints;
    EyeVec3 m_vMouse;
    EyeVec3 m_vPress;
    SCutoutEdit m_sEdit;
    bool m_bDragging = false;
    int m_nActive = -1;
    std::vector<bool> m_vSelected;
    bool m_bAnchorDragging = false;
    int m_nActiveAnchor = -1;
    std::vector<bool> m_vAnchorSelected;

    QImage m_cPlainTexture;
    QImage m_cStraightTexture;
    QImage m_cWarningTexture;
    qint64 m_nWarningTextureKey = 0;
    float m_fWarningTextureTint = -1.0f;
    float m_fMaterialAspect = 1.0f;
    std::vector<EyeVec3> m_vOtherMeshes;
    std::vector<EyeVec3> m_vTriangulatedPoints;
    std::vector<uint32_t> m_vTriangulatedIndices;
    std::vector<EyeVec3> m_vTessellatedPoints;
    std::vector<uint32_t> m_vTessellatedIndices;

    float m_fZoom = 1.0f;
    float m_fPendingZoom = 0.0f;
    float m_fPanX = 0.0f;
    float m_fPanY = 0.0f;
    // Square to screen: x = base x + per unit x * u, y = base y + per unit y * v.
    float m_fBaseX = 0.0f;
    float m_fBaseY = 0.0f;
    float m_fPerUnitX = 1.0f;
    float m_fPerUnitY = 1.0f;
};
