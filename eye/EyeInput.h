#pragma once
#include "eye/EyeDisplayObject.h"

struct EyeInputDef;

// Base of generators and links: drawn by the tree model, never by a display system, and left out of
// the world bounds.
class EyeInput : public EyeDisplayObject
{
  public:
    EyeInput();
    ~EyeInput() override;

    // The input colour, hidden or not.
    const float* GetColor() override;
    bool ContributesToBounds() override;
    void Draw(SViewState* pView, bool bPicking) override;
    void DrawBoundingBox(SViewState* pView, bool bPicking) override;
    void DrawIcon() override;
    int32_t GetObjectCategory() override;

  private:
    std::unique_ptr<EyeInputDef> m_pDef;
};
