/*
 * Supplies the EyeDisplayObject overrides for objects with nothing of their own to draw: drawing
 * calls do nothing, bounds skip them, and each object's colour lives in its private definition.
 */
#include "eye/EyeInput.h"

// Private data of an input object.
struct EyeInputDef
{
    float m_afColor[4] = {1.0f, 0.5f, 0.5f, 1.0f};
};

EyeInput::EyeInput() : m_pDef(std::make_unique<EyeInputDef>()) {}

EyeInput::~EyeInput() = default;

const float* EyeInput::GetColor()
{
    return m_pDef->m_afColor;
}

bool EyeInput::ContributesToBounds()
{
    return false;
}

void EyeInput::Draw(SViewState* /*pView*/, bool /*bPicking*/) {}

void EyeInput::DrawBoundingBox(SViewState* /*pView*/, bool /*bPicking*/) {}

void EyeInput::DrawIcon() {}

int32_t EyeInput::GetObjectCategory()
{
    return 2;
}
