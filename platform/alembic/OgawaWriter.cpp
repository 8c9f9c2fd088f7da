/*
 * Writes the container strictly forward: Write appends bytes and m_uiEnd counts them, so a block's
 * reference is the value m_uiEnd had before its size or child count went out. Children must
 * therefore be added before the group that lists them, and Close comes last, as it seeks back into
 * the header. AddData and AddGroup throw when a write fails, while Open and Close answer false.
 */
#include "platform/alembic/OgawaWriter.h"

#include <cstring>
#include <stdexcept>

namespace abc
{
namespace
{
void LittleEndian64(uint64_t v, unsigned char* p)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
} // namespace

COgawaWriter::~COgawaWriter()
{
    Abandon();
}

bool COgawaWriter::Open(const std::string& strPath)
{
    Abandon();
    m_pFile = std::fopen(strPath.c_str(), "wb");
    if (m_pFile == nullptr)
        return false;
    const unsigned char acHeader[16] = {'O', 'g', 'a', 'w', 'a', 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    m_uiEnd = 0;
    try
    {
        Write(acHeader, sizeof(acHeader));
    }
    catch (const std::exception&)
    {
        Abandon();
        return false;
    }
    return true;
}

void COgawaWriter::Write(const void* pData, uint64_t uiSize)
{
    if (m_pFile == nullptr)
        throw std::runtime_error("The Ogawa file is not open.");
    if (uiSize > 0 && std::fwrite(pData, 1, uiSize, m_pFile) != uiSize)
        throw std::runtime_error("Writing the Ogawa file failed.");
    m_uiEnd += uiSize;
}

uint64_t COgawaWriter::AddData(const void* pData, uint64_t uiSize)
{
    return AddData(std::vector<const void*>{pData}, std::vector<uint64_t>{uiSize});
}

uint64_t COgawaWriter::AddData(const std::vector<const void*>& vParts, const std::vector<uint64_t>& vSizes)
{
    uint64_t uiTotal = 0;
    for (uint64_t uiSize : vSizes)
        uiTotal += uiSize;
    if (uiTotal == 0)
        return c_uiEmptyData;
    // Taken before the size goes out: 3 bytes added to a fresh file start at 16, answer
    // 0x8000000000000010 and leave m_uiEnd at 27.
    const uint64_t uiPosition = m_uiEnd;
    unsigned char acSize[8];
    LittleEndian64(uiTotal, acSize);
    Write(acSize, 8);
    for (size_t i = 0; i < vParts.size() && i < vSizes.size(); ++i)
        Write(vParts[i], vSizes[i]);
    return uiPosition | c_uiDataBit;
}

uint64_t COgawaWriter::AddGroup(const std::vector<uint64_t>& vChildren)
{
    if (vChildren.empty())
        return c_uiEmptyGroup;
    const uint64_t uiPosition = m_uiEnd;
    std::vector<unsigned char> vBytes(8 * (vChildren.size() + 1));
    LittleEndian64(vChildren.size(), vBytes.data());
    for (size_t i = 0; i < vChildren.size(); ++i)
        LittleEndian64(vChildren[i], vBytes.data() + 8 * (i + 1));
    Write(vBytes.data(), vBytes.size());
    return uiPosition;
}

bool COgawaWriter::Close(uint64_t uiRootGroup)
{
    if (m_pFile == nullptr)
        return false;
    unsigned char acRoot[8];
    LittleEndian64(uiRootGroup, acRoot);
    const unsigned char cFrozen = 0xFF;
    // The frozen byte comes last in the chain, so a failure while patching the root offset leaves
    // the file marked unfinished.
    bool bOk = std::fflush(m_pFile) == 0 && std::fseek(m_pFile, 8, SEEK_SET) == 0 &&
               std::fwrite(acRoot, 1, 8, m_pFile) == 8 && std::fseek(m_pFile, 5, SEEK_SET) == 0 &&
               std::fwrite(&cFrozen, 1, 1, m_pFile) == 1;
    // fclose stands first so that it runs even after a failure; it can fail itself while flushing.
    bOk = std::fclose(m_pFile) == 0 && bOk;
    m_pFile = nullptr;
    return bOk;
}

void COgawaWriter::Abandon()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

} // namespace abc
