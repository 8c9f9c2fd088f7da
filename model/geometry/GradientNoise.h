#pragma once
#include <cstdint>

// Coherent 2D and 3D noise with optional fractal layering.
//
// The kernels, fractal sums, 3D coordinate transforms, hash primes and gradient tables are those of
// the FastNoiseLite library, and every setting is numbered as there, so that a seed and a set of
// settings give the same field as that library does. The parameters are public and set one by one;
// whoever changes the noise type or the 3D rotation calls UpdateTransformType3D, and whoever
// changes the gain or the octave count calls UpdateFractalBounding.
//
// Sampling only reads the fields and constant tables, so several threads may sample one object at
// once.
class CGradientNoise
{
  public:
    enum ENoiseType : int32_t
    {
        NOISE_OPENSIMPLEX2 = 0,
        NOISE_OPENSIMPLEX2S = 1,
        NOISE_CELLULAR = 2,
        NOISE_PERLIN = 3,
        NOISE_VALUE_CUBIC = 4,
        NOISE_VALUE = 5
    };

    enum ERotationType3D : int32_t
    {
        ROTATION_NONE = 0,
        ROTATION_IMPROVE_XY_PLANES = 1,
        ROTATION_IMPROVE_XZ_PLANES = 2
    };

    enum ETransformType3D : int32_t
    {
        TRANSFORM_NONE = 0,
        TRANSFORM_IMPROVE_XY_PLANES = 1,
        TRANSFORM_IMPROVE_XZ_PLANES = 2,
        TRANSFORM_DEFAULT_OPENSIMPLEX2 = 3
    };

    // 4 and 5 are the library's domain-warp fractals; noise samples treat them like FRACTAL_NONE.
    enum EFractalType : int32_t
    {
        FRACTAL_NONE = 0,
        FRACTAL_FBM = 1,
        FRACTAL_RIDGED = 2,
        FRACTAL_PINGPONG = 3,
        FRACTAL_DOMAIN_WARP_PROGRESSIVE = 4,
        FRACTAL_DOMAIN_WARP_INDEPENDENT = 5
    };

    enum ECellularDistance : int32_t
    {
        CELLULAR_DISTANCE_EUCLIDEAN = 0,
        CELLULAR_DISTANCE_EUCLIDEAN_SQ = 1,
        CELLULAR_DISTANCE_MANHATTAN = 2,
        CELLULAR_DISTANCE_HYBRID = 3
    };

    enum ECellularReturn : int32_t
    {
        CELLULAR_RETURN_CELL_VALUE = 0,
        CELLULAR_RETURN_DISTANCE = 1,
        CELLULAR_RETURN_DISTANCE2 = 2,
        CELLULAR_RETURN_DISTANCE2_ADD = 3,
        CELLULAR_RETURN_DISTANCE2_SUB = 4,
        CELLULAR_RETURN_DISTANCE2_MUL = 5,
        CELLULAR_RETURN_DISTANCE2_DIV = 6
    };

    enum EDomainWarpType : int32_t
    {
        DOMAIN_WARP_OPENSIMPLEX2 = 0,
        DOMAIN_WARP_OPENSIMPLEX2_REDUCED = 1,
        DOMAIN_WARP_BASIC_GRID = 2
    };

    // Seed 1337, frequency 1.4, ValueCubic, no fractal, output scale 0.9.
    CGradientNoise();

    // Samples with frequency, skew (2D) or 3D transform, and the fractal type applied.
    float GetNoise2D(float x, float y) const;
    float GetNoise3D(float x, float y, float z) const;
    // GetNoise3D at nCount points (pX[i], pY[i], pZ[i]) into pOut[i], bit for bit the same values; the
    // cubic value noise without a 3D transform computes eight points at a time.
    void GetNoise3D(const float* pX, const float* pY, const float* pZ, float* pOut, int32_t nCount) const;

    // The kernel of m_eNoiseType with the given seed over coordinates that are already scaled:
    // no frequency, no skew or transform, no fractal. Noise types outside 0 to 5 give 0.
    float SingleNoise2D(int32_t nSeed, float x, float y) const;
    float SingleNoise3D(int32_t nSeed, float x, float y, float z) const;

    // Fractal sums over coordinates that are already scaled (and skewed or transformed).
    // Octave k uses m_nSeed + k. All return 0 when m_nOctaves is 0 or less.
    float FractalFbm2D(float x, float y) const;
    float FractalRidged2D(float x, float y) const;
    float FractalPingPong2D(float x, float y) const;
    float FractalFbm3D(float x, float y, float z) const;
    float FractalRidged3D(float x, float y, float z) const;
    float FractalPingPong3D(float x, float y, float z) const;

    // Restore the two derived fields after a change of type, rotation, gain or octaves.
    void UpdateTransformType3D();
    void UpdateFractalBounding();

    int32_t m_nSeed;
    float m_fFrequency;
    ENoiseType m_eNoiseType;
    ERotationType3D m_eRotationType3D;
    ETransformType3D m_eTransformType3D;
    EFractalType m_eFractalType;
    int32_t m_nOctaves;
    float m_fLacunarity;
    float m_fGain;
    float m_fWeightedStrength;
    float m_fPingPongStrength;
    float m_fFractalBounding;
    ECellularDistance m_eCellularDistance;
    ECellularReturn m_eCellularReturn;
    float m_fCellularJitter;
    // Domain-warp settings: carried with the object, never read by the noise operations.
    EDomainWarpType m_eDomainWarpType;
    ETransformType3D m_eWarpTransformType3D;
    float m_fDomainWarpAmp;
    // Factor the user multiplies each sample by; the noise operations never apply it.
    float m_fOutputScale;
};
