#pragma once
// The one constant block every shader program reads: the uniform array "CB" of 169 four-float
// registers. The CPU keeps a single copy that the drawing code writes directly (float index i is
// register i / 4, component i % 4); binding a program sends the whole block to it.

#include <cstdint>

struct SShaderProgram;

class CConstantBuffer
{
  public:
    static constexpr int c_nRegisters = 169;
    static constexpr int c_nFloats = c_nRegisters * 4;

    // All zero except two 3x3 identities (floats 80-97) and the 25-point disc kernel (registers
    // 119-143, components z and w).
    CConstantBuffer();
    // Restores the contents a new block starts with.
    void ResetToDefaults();

    // Sends all 169 registers to the location of the program made current last; the matrices at
    // floats 0-15, 32-47 and 48-63 go transposed, the stored copy is left as it was.
    void Upload();
    // Binds a 2D texture to a unit (optionally with linear filtering), then makes unit 0 active again.
    void SetTexture(unsigned uiTexture, unsigned uiUnit, bool bSetFiltering, bool bNoMipmaps);

    // Writes four floats from a float index.
    void Set4(int nFloat, float x, float y, float z, float w);
    void Set4(int nFloat, const float* pafValues);
    // Writes sixteen floats (a column-major 4x4 matrix) from a float index.
    void SetMatrix(int nFloat, const float* pafMatrix);

    float m_afValues[c_nFloats];
};

// The process-wide block.
extern CConstantBuffer g_cConstantBuffer;

// 1 while the material set-up must leave out the materials' colour variation (billboard images of an
// export without texture variations), else 0.
extern float g_fMaterialVariationOff;

// False (nothing done) for program 0; else makes the program current, remembers its "CB" location and
// uploads the block.
bool BindShaderProgram(const SShaderProgram& sProgram);
// No program current; the remembered location becomes 0. Always true.
bool UnbindShaderProgram();
// The "CB" location of the program bound last (0 after an unbind).
int32_t GetBoundConstantLocation();
// Whether BindShaderProgram made a program current since the last unbind.
bool IsShaderProgramBound();

// The shader outline colour: the rim the solid programs draw around round points (the control
// points of the node under edit). It is no part of the constant block but a uniform of its own,
// "g_avOutline" (vec4[2]: the colour, then x = 1 while round points are drawn), sent with the block
// to programs that read it. Starts black, round points off.
void SetShaderOutlineColor(const float afColor[4]);
const float* GetShaderOutlineColor();
void SetShaderOutlinePoints(bool bRoundPoints);
