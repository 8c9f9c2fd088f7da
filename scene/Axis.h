#pragma once
// CAxis: the orientation tripod of a view. Three short coloured axis lines labelled "X", "Y" and "Z" in
// a small square near the view's upper right corner, turned with the camera so that the user always
// sees how the world axes lie. It has no properties of its own and no part in the scene's bounds.

#include "eye/EyeDisplayObject.h"

#include <functional>

class CTreeModel;

// The square of the tripod in window coordinates (origin bottom left): x, y, width, height.
struct SAxisViewport
{
    int m_nX = 0;
    int m_nY = 0;
    int m_nSize = 0;
};

class CAxis : public EyeDisplayObject
{
  public:
    explicit CAxis(CTreeModel* pModel);
    ~CAxis() override;
    CAxis(const CAxis&) = delete;
    CAxis& operator=(const CAxis&) = delete;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    bool ContributesToBounds() override;
    bool WantsFrontOfChildList() override;
    bool Supports3DRendering() override;
    // The tripod, in the geometry pass (the anchors draw in the overlay pass).
    void Draw(SViewState* pView, bool bPicking) override;

    // Whether a view draws the tripod: display mode 2 always, 1 only while the axis is selected.
    bool IsDrawnInMode(int nMode) const;
    // The display mode in a view: the view's 3D icons mode ("None", "Selected only", "All"), capped by the
    // window's choice (m_fnDisplayMode; 0 there hides the tripod whatever the view says).
    int GetDisplayMode(const SViewState& rView) const;
    // Where the tripod goes in a view of the given rectangle with the given overlay line width.
    static SAxisViewport ComputeViewport(const int32_t anViewport[4], float fLineWidth);
    void DrawTripod(SViewState* pView);

    CTreeModel* m_pModel;
    // The window's cap on the display mode (0 none, 1 while selected, 2 always); no cap when unset.
    std::function<int()> m_fnDisplayMode;
};
