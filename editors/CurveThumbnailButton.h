#pragma once
// CSplineButton: a push button that shows a small drawing of the parent curves or the profile curve
// of one or more curve properties. A left click belongs to the owner (it opens the curve editor); a
// right click copies the curve into a process-wide clipboard or pastes it into every property shown.
// The drawing is rendered at four times the button's size and cached until the properties, the view
// or the enabled state change.

#include "eye/EyeBezierSpline.h"

#include <QImage>
#include <QPushButton>

#include <vector>

class CSplineProperty;
class EyeProperty;

// The process-wide curve clipboards, shared with the curve editor widget.
extern EyeBezierSpline g_CurveClipboard;
extern std::vector<EyeBezierSpline> g_ParentCurvesClipboard;

// The rule every curve that reaches a property passes: at least two control points and strictly
// increasing x over the points at 1001 even parameters.
bool IsValidCurve(const EyeBezierSpline& cCurve);

// The number of parent levels a curve property offers: the ancestors of its generator (without the
// nearest for a generation curve), at least 1. The button's badge and the curve editor's level
// list count by this one rule.
int CountParentLevels(CSplineProperty* pProperty);
// The generators upstream of the property's generator, nearest first, that stand for its levels.
std::vector<class CGenerator*> ListParentLevelGenerators(CSplineProperty* pProperty);

// The message of a refused curve.
extern const char* const g_szInvalidCurve;

class CSplineButton : public QPushButton
{
    Q_OBJECT

  public:
    explicit CSplineButton(QWidget* pParent = nullptr);
    ~CSplineButton() override;

    // Shows the curve properties of the list (other properties are dropped), their profile or parent
    // curves, dimmed when they differ; the cached drawing is dropped.
    void SetProperties(const std::vector<EyeProperty*>& vProperties, bool bProfile, bool bDiffers);
    // The parent-curve index the badge shows (-1 without a property): the first custom curve.
    int GetBadgeIndex() const;
    // The parent levels of the first property (CountParentLevels).
    int CountLevels() const;

    // Copy and paste of the copy menu. Paste refuses (with a message, nothing changed) a clipboard
    // that holds an invalid curve.
    void CopyCurves();
    bool PasteCurves();
    // The clipboard of the shown view holds something (the "Paste" entry exists), and it is valid
    // (the entry is enabled).
    bool ClipboardFilled() const;
    bool ClipboardValid() const;

  protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    void RenderThumbnail(const QRect& rect, const QColor& cBackground);

    std::vector<CSplineProperty*> m_vProperties;
    QImage m_imgThumbnail;
    bool m_bProfile = true;
    bool m_bDiffers = false;
};
