#pragma once
// What the main-window tests read of the generation editor that the program keeps to the editor:
// its view grid (to find where an icon shows) and the place of the Forces icon.
#include "editors/GenerationEditor.h"

class CGenerationEditorTestAccess
{
  public:
    static const EyeGrid& Grid(CGenerationEditor& rEditor) { return rEditor.m_cGrid; }
    static EyeVec2 ForcesIcon(CGenerationEditor& rEditor) { return rEditor.m_vForcesIconPos; }
};
