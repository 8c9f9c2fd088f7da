/*
 * Keeps the CPU copy of the shader constants and sends it to the program that is bound. Drawing
 * code writes floats into the block; BindShaderProgram makes a program current, stores its two
 * uniform locations and uploads. Block values written after that reach the program at the next
 * Upload or bind, whereas the outline setters send theirs at once if the bound program reads them.
 * The locations are plain process-wide state without a lock.
 */
#include "eye/ConstantBuffer.h"

#include "eye/ShaderProgram.h"
#include "platform/OpenGL.h"

#include <cstring>
#include <utility>

CConstantBuffer g_cConstantBuffer;
float g_fMaterialVariationOff = 0.0f;

namespace
{
int32_t s_nBoundLocation = 0;
int32_t s_nBoundOutlineLocation = -1;
// The outline colour, then the round-point switch in x.
float s_aafOutline[2][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
// A program is current: location 0 is a valid uniform location, so the location alone cannot tell.
bool s_bProgramBound = false;

// The fixed sample kernel: points inside the unit disc.
const float c_afKernel[25][2] = {
    {0.220582902f, 0.507134676f},   {0.722004175f, 0.459627301f},    {0.442734092f, 0.763049126f},
    {-0.0539484099f, 0.321692586f}, {0.270600706f, 0.107292898f},    {0.05938356f, 0.949689686f},
    {-0.0948752016f, 0.644342482f}, {0.645307779f, 0.151530102f},    {-0.482804388f, 0.396805495f},
    {-0.389108002f, 0.814584196f},  {-0.232336804f, -0.0625534728f}, {-0.773656607f, -0.154341593f},
    {-0.491957396f, 0.0911713466f}, {0.0229236707f, -0.472869307f},  {-0.349480689f, -0.593163371f},
    {-0.461037397f, -0.268781185f}, {-0.838212729f, 0.351250291f},   {-0.807709396f, -0.45657751f},
    {0.154366001f, -0.173007697f},  {0.971588671f, 0.134290606f},    {0.858188212f, -0.326403886f},
    {0.430489898f, -0.67993772f},   {0.531932712f, -0.238138705f},   {0.00985608343f, -0.799642026f},
    {-0.634170175f, -0.747004211f}};

// The outline values to the bound program when it reads them.
void SendShaderOutline()
{
    // glUniform calls need a current program, so a colour set between an unbind and the next bind
    // is just kept; Upload sends it later.
    if (s_bProgramBound && s_nBoundOutlineLocation >= 0)
        glUniform4fv(s_nBoundOutlineLocation, 2, &s_aafOutline[0][0]);
}

// Swaps each pair across the diagonal once, as j starts past i, so a second call restores the
// matrix.
void TransposeAt(float* p)
{
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap(p[4 * i + j], p[4 * j + i]);
}
} // namespace

CConstantBuffer::CConstantBuffer()
{
    ResetToDefaults();
}

void CConstantBuffer::ResetToDefaults()
{
    std::memset(m_afValues, 0, sizeof(m_afValues));
    // The diagonals stand at floats 80, 84, 88 and 89, 93, 97: nine floats a matrix, packed
    // without padding to registers.
    for (int nBase : {80, 89})
        for (int i = 0; i < 3; ++i)
            m_afValues[nBase + 4 * i] = 1.0f;
    for (int k = 0; k < 25; ++k)
    {
        // Component z of register 119 + k: 4 * 119 + 2 = 478, and the last point ends at float
        // 575.
        m_afValues[478 + 4 * k] = c_afKernel[k][0];
        m_afValues[479 + 4 * k] = c_afKernel[k][1];
    }
}

void CConstantBuffer::Upload()
{
    for (int nBase : {0, 32, 48})
        TransposeAt(m_afValues + nBase);
    glUniform4fv(s_nBoundLocation, c_nRegisters, m_afValues);
    for (int nBase : {0, 32, 48})
        TransposeAt(m_afValues + nBase);
    SendShaderOutline();
}

void CConstantBuffer::SetTexture(unsigned uiTexture, unsigned uiUnit, bool bSetFiltering, bool bNoMipmaps)
{
    glActiveTexture(GL_TEXTURE0 + uiUnit);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    if (bSetFiltering)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The filters belong to the texture object and outlast this call. A mipmap filter on a
        // texture without its mipmap levels would make it incomplete, hence plain linear for
        // bNoMipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        bNoMipmaps ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    }
    glActiveTexture(GL_TEXTURE0);
}

void CConstantBuffer::Set4(int nFloat, float x, float y, float z, float w)
{
    m_afValues[nFloat] = x;
    m_afValues[nFloat + 1] = y;
    m_afValues[nFloat + 2] = z;
    m_afValues[nFloat + 3] = w;
}

void CConstantBuffer::Set4(int nFloat, const float* pafValues)
{
    std::memcpy(m_afValues + nFloat, pafValues, 16);
}

void CConstantBuffer::SetMatrix(int nFloat, const float* pafMatrix)
{
    std::memcpy(m_afValues + nFloat, pafMatrix, 64);
}

bool BindShaderProgram(const SShaderProgram& sProgram)
{
    // The program bound before stays current, with its locations.
    if (sProgram.m_uiProgram == 0)
        return false;
    // glUniform writes to the current program, so glUseProgram and both locations must come before
    // Upload.
    glUseProgram(sProgram.m_uiProgram);
    s_nBoundLocation = sProgram.m_nCBLocation;
    s_nBoundOutlineLocation = sProgram.m_nOutlineLocation;
    s_bProgramBound = true;
    g_cConstantBuffer.Upload();
    return true;
}

bool UnbindShaderProgram()
{
    s_nBoundLocation = 0;
    s_nBoundOutlineLocation = -1;
    s_bProgramBound = false;
    glUseProgram(0);
    return true;
}

int32_t GetBoundConstantLocation()
{
    return s_nBoundLocation;
}

bool IsShaderProgramBound()
{
    return s_bProgramBound;
}

void SetShaderOutlineColor(const float afColor[4])
{
    std::memcpy(s_aafOutline[0], afColor, sizeof(s_aafOutline[0]));
    SendShaderOutline();
}

const float* GetShaderOutlineColor()
{
    // Points into the live state: later colour changes show through it.
    return s_aafOutline[0];
}

void SetShaderOutlinePoints(bool bRoundPoints)
{
    s_aafOutline[1][0] = bRoundPoints ? 1.0f : 0.0f;
    SendShaderOutline();
}
