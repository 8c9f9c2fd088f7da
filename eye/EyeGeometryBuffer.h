#pragma once
#include <cstdint>
#include <vector>

class EyeGeometryBufferDef;
class EyeImmediateModeBufferDef;

// Vertices of auxiliary geometry (lines, points, small meshes) kept in one array per attribute,
// drawn in OpenGL immediate mode or packed into one interleaved vertex buffer object. Attributes
// go to generic vertex attributes: 0 position, 2 normal, 3 colour, 8 to 15 texture coordinates
// 0 to 7. GL thread only.
class EyeGeometryBuffer
{
  public:
    // Positions of the byte offsets of the packed vertex (GetAttributeOffset).
    enum EAttribute
    {
        eAttributePosition = 0,
        eAttributeColor = 1,
        eAttributeNormal = 2,
        eAttributeTexCoord0 = 3, // texture coordinate k at 3 + k
        eAttributeCount = 11
    };
    static constexpr int c_nTexCoordArrays = 8;

    EyeGeometryBuffer();
    virtual ~EyeGeometryBuffer();
    EyeGeometryBuffer(const EyeGeometryBuffer&) = delete;
    EyeGeometryBuffer& operator=(const EyeGeometryBuffer&) = delete;

    // Packs the vertices into a vertex buffer object when buffered rendering can be used.
    virtual void FinishVertices() = 0;
    virtual int32_t GetVertexCount() = 0;
    // Draws the index list as the primitive kind (0 points, 1 line strip, 2 line loop, 3 lines,
    // 4 triangle strip, 5 triangle fan, 7 quad strip, 8 quads, others triangles).
    virtual bool Draw(int32_t nPrimitive);

    // Components per position: 3 or 4 are drawn.
    void SetCoordSize(int32_t nSize);
    int32_t GetCoordSize() const;
    // Components per vertex (1 to 4) of texture-coordinate array k.
    void SetTexCoordSize(int nArray, int32_t nSize);
    int32_t GetTexCoordSize(int nArray) const;
    // The vertices to draw, in order, as indices into the arrays.
    std::vector<int32_t>& GetIndices();

    // The packed vertices: buffer object (0 when none), bytes per vertex (-1 before packing),
    // byte offset of each attribute inside a vertex (-1 when absent), bytes uploaded, and the
    // copy kept when the upload failed (null when none).
    unsigned int GetVertexBufferName() const;
    int32_t GetStride() const;
    int32_t GetAttributeOffset(int nAttribute) const;
    int32_t GetBufferSize() const;
    const unsigned char* GetCpuCopy() const;

  protected:
    EyeGeometryBufferDef* m_pDef;
};

// The geometry buffer the framework uses: per-attribute arrays filled by the owner.
class EyeImmediateModeBuffer : public EyeGeometryBuffer
{
  public:
    // With n > 0 room for n vertices of up to four components is reserved in every array.
    explicit EyeImmediateModeBuffer(int32_t n = 0);
    ~EyeImmediateModeBuffer() override;

    // Packs the arrays into a vertex buffer object and empties them; with buffered rendering
    // unavailable nothing happens and the arrays stay for immediate drawing.
    void FinishVertices() override;
    // Recounted from the positions while they hold values; after a finish the count of the
    // finished vertices.
    int32_t GetVertexCount() override;
    bool Draw(int32_t nPrimitive) override;

    // A limit for the number of coordinates the owner means to put in; stored only.
    void SetMaxCoordSize(int32_t nLimit);
    int32_t GetMaxCoordSize() const;

    std::vector<float>& GetPositions();
    // One colour per vertex, bytes in memory order red, green, blue, alpha.
    std::vector<uint32_t>& GetColors();
    std::vector<float>& GetNormals();
    std::vector<float>& GetTexCoords(int nArray);

  private:
    EyeImmediateModeBufferDef* m_pImmediateDef;
};
