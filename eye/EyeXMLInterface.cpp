#include "eye/EyeXMLInterface.h"
#include "eye/EyeSysApp.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Element and attribute names the parser accepts: a letter, "_", ":" or a non-ASCII byte first, then
// also digits, "-" and ".". Anything else would make the written document unreadable.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsValidName(const std::string& strName)
{
    if (strName.empty() || !IsNameStart(static_cast<unsigned char>(strName[0])))
        return false;
    for (const char c : strName)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!IsNameStart(u) && !(u >= '0' && u <= '9') && u != '-' && u != '.')
            return false;
    }
    return true;
}

// Refuses a name that would corrupt the document, with a message for the programmer.
bool CheckName(const std::string& strName)
{
    if (IsValidName(strName))
        return true;
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] '%s' is no valid XML name; nothing was written.\n",
              strName.c_str());
    return false;
}
} // namespace

// How every document is parsed: the library's defaults, with element texts stored in their elements.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

// Private data of EyeXMLInterface. The element handles point into the document and become invalid
// when it is cleared.
class EyeXMLInterfaceDef
{
  public:
    explicit EyeXMLInterfaceDef(EyeXMLInterface* pOwner) : m_pOwner(pOwner) {}
    virtual ~EyeXMLInterfaceDef() = default;

    void Reset()
    {
        m_cDocument.reset();
        std::vector<char>().swap(m_vParsedText);
        m_cCursor = pugi::xml_node();
        m_cRoot = pugi::xml_node();
        m_cBase = pugi::xml_node();
    }
    // Parses the text in place: the document points into it, so it is kept with the document (no copy
    // of a text of many megabytes is made). An element's text is kept in the element itself instead of
    // a child node of its own: a model file is mostly elements holding one number each, and half the
    // nodes fewer make both the parse and every later walk over the elements faster. Readers, texts
    // and written documents are the same either way.
    pugi::xml_parse_result ParseInPlace(std::vector<char>&& vText)
    {
        m_vParsedText = std::move(vText);
        return m_cDocument.load_buffer_inplace(m_vParsedText.data(), m_vParsedText.size(), kParseOptions);
    }
    // After a successful parse: root and cursor are the document element, no base is saved.
    bool TakeParsedDocument()
    {
        m_cRoot = m_cDocument.document_element();
        m_cCursor = m_cRoot;
        m_cBase = pugi::xml_node();
        if (!m_cRoot)
        {
            Reset();
            return false;
        }
        return true;
    }
    // Takes a parse result: on failure the document is emptied and the reason is printed, naming
    // the source ("file 'name'" or "text").
    bool AcceptParse(const pugi::xml_parse_result& cResult, const std::string& strSource)
    {
        if (cResult && TakeParsedDocument())
            return true;
        Reset();
        EyePrintf(g_pSysApp, "<error>Failed to parse XML %s: %s (at byte %lld).\n", strSource.c_str(),
                  cResult ? "No document element found" : cResult.description(),
                  static_cast<long long>(cResult.offset));
        return false;
    }
    bool HasDocument() const { return !m_cRoot.empty(); }
    // New child element of the cursor holding a text (none when the text is empty).
    bool AppendValue(const std::string& strName, const char* szText)
    {
        if (!HasDocument() || !CheckName(strName))
            return false;
        pugi::xml_node cChild = m_cCursor.append_child(strName.c_str());
        if (!cChild)
            return false;
        if (szText && *szText)
            cChild.append_child(pugi::node_pcdata).set_value(szText);
        return true;
    }
    bool AppendAttribute(const std::string& strName, const char* szText)
    {
        if (!HasDocument() || !CheckName(strName))
            return false;
        pugi::xml_attribute cAttribute = m_cCursor.append_attribute(strName.c_str());
        return cAttribute && cAttribute.set_value(szText);
    }
    // The text of the named child element; null when the element is missing.
    const char* FindValue(const std::string& strName) const
    {
        if (!HasDocument())
            return nullptr;
        pugi::xml_node cChild = m_cCursor.child(strName.c_str());
        if (!cChild)
            return nullptr;
        return cChild.child_value();
    }
    const char* FindAttribute(const std::string& strName) const
    {
        if (!HasDocument())
            return nullptr;
        pugi::xml_attribute cAttribute = m_cCursor.attribute(strName.c_str());
        if (!cAttribute)
            return nullptr;
        return cAttribute.value();
    }

    EyeXMLInterface* m_pOwner;
    // The text a parsed-in-place document points into; declared before the document, which goes
    // first.
    std::vector<char> m_vParsedText;
    pugi::xml_document m_cDocument;
    pugi::xml_node m_cCursor;
    pugi::xml_node m_cRoot;
    pugi::xml_node m_cBase;
};

namespace
{
const char kMarker[] = "GXR 06.0.0";
const size_t kMarkerLength = 10;
const int kReadBlockSize = 131072;
const char kIndent[] = "\t";

// Output sink of the document writer that appends each chunk to an open gzip file.
class GzipXmlWriter : public pugi::xml_writer
{
  public:
    explicit GzipXmlWriter(gzFile pFile) : m_pFile(pFile) {}
    void write(const void* pData, size_t nSize) override
    {
        const char* pBytes = static_cast<const char*>(pData);
        while (nSize > 0 && !m_bFailed)
        {
            const unsigned nChunk = static_cast<unsigned>(std::min<size_t>(nSize, 1u << 30));
            if (gzwrite(m_pFile, pBytes, nChunk) != static_cast<int>(nChunk))
                m_bFailed = true;
            pBytes += nChunk;
            nSize -= nChunk;
        }
    }
    bool Failed() const { return m_bFailed; }

  private:
    gzFile m_pFile;
    bool m_bFailed = false;
};

// Output sink that appends each chunk to a text it owns.
class StringXmlWriter : public pugi::xml_writer
{
  public:
    void write(const void* pData, size_t nSize) override
    {
        m_strText.append(static_cast<const char*>(pData), nSize);
    }
    std::string m_strText;
};

// Output sink that compresses each chunk into a zlib stream behind four bytes for the text's length
// (big-endian), the form qCompress writes; a text beyond 2 GB fails as it does there.
class DeflateXmlWriter : public pugi::xml_writer
{
  public:
    explicit DeflateXmlWriter(int nLevel)
    {
        m_bFailed = deflateInit(&m_sStream, nLevel) != Z_OK;
        m_vOutput.resize(4);
    }
    ~DeflateXmlWriter() override { deflateEnd(&m_sStream); }
    DeflateXmlWriter(const DeflateXmlWriter&) = delete;
    DeflateXmlWriter& operator=(const DeflateXmlWriter&) = delete;

    void write(const void* pData, size_t nSize) override
    {
        m_nTextLength += nSize;
        if (m_nTextLength > static_cast<size_t>(INT_MAX))
            m_bFailed = true;
        if (!m_bFailed)
            Deflate(static_cast<const unsigned char*>(pData), nSize, Z_NO_FLUSH);
    }
    // The finished stream; false after a failure or for an empty text.
    bool Finish(std::vector<unsigned char>& vOutput)
    {
        if (m_bFailed || m_nTextLength == 0)
            return false;
        Deflate(nullptr, 0, Z_FINISH);
        if (m_bFailed)
            return false;
        for (int i = 0; i < 4; ++i)
            m_vOutput[static_cast<size_t>(i)] = static_cast<unsigned char>(m_nTextLength >> (24 - 8 * i));
        vOutput.swap(m_vOutput);
        return true;
    }

  private:
    // zlib writes into a block of its own, whose output is appended: room made in the output itself
    // would be filled with zeros first for every piece of text the library hands over.
    void Deflate(const unsigned char* pData, size_t nSize, int nFlush)
    {
        m_sStream.next_in = const_cast<Bytef*>(pData);
        m_sStream.avail_in = static_cast<uInt>(nSize);
        for (;;)
        {
            m_sStream.next_out = m_vBlock.data();
            m_sStream.avail_out = static_cast<uInt>(m_vBlock.size());
            const int nResult = deflate(&m_sStream, nFlush);
            const size_t nProduced = m_vBlock.size() - m_sStream.avail_out;
            m_vOutput.insert(m_vOutput.end(), m_vBlock.begin(),
                             m_vBlock.begin() + static_cast<ptrdiff_t>(nProduced));
            if (nResult == Z_STREAM_ERROR)
            {
                m_bFailed = true;
                return;
            }
            if (nFlush == Z_FINISH ? nResult == Z_STREAM_END
                                   : m_sStream.avail_in == 0 && m_sStream.avail_out > 0)
                return;
        }
    }

    z_stream m_sStream{};
    std::vector<unsigned char> m_vOutput;
    std::vector<unsigned char> m_vBlock = std::vector<unsigned char>(65536);
    size_t m_nTextLength = 0;
    bool m_bFailed = false;
};

// Inflates the zlib stream into vText, which starts at the announced length and grows while the
// stream holds more (as qUncompress does); false for a damaged or cut-off stream.
bool InflateAnnounced(const unsigned char* pData, size_t nSize, size_t nAnnounced, std::vector<char>& vText)
{
    z_stream sStream{};
    if (inflateInit(&sStream) != Z_OK)
        return false;
    sStream.next_in = const_cast<Bytef*>(pData);
    sStream.avail_in = static_cast<uInt>(nSize);
    vText.resize(nAnnounced);
    size_t nDone = 0;
    int nResult = Z_OK;
    for (;;)
    {
        if (nDone == vText.size())
        {
            if (vText.size() >= static_cast<size_t>(INT_MAX))
                break;
            vText.resize(std::min<size_t>(vText.size() * 2, static_cast<size_t>(INT_MAX)));
        }
        sStream.next_out = reinterpret_cast<Bytef*>(vText.data() + nDone);
        sStream.avail_out = static_cast<uInt>(vText.size() - nDone);
        nResult = inflate(&sStream, Z_FINISH);
        nDone = vText.size() - sStream.avail_out;
        if (nResult == Z_STREAM_END)
            break;
        // Out of room goes on with a larger buffer; anything else (also input that ends early) fails.
        if ((nResult != Z_OK && nResult != Z_BUF_ERROR) || sStream.avail_out != 0)
            break;
    }
    inflateEnd(&sStream);
    vText.resize(nDone);
    return nResult == Z_STREAM_END;
}

// Output sink for a plain file; remembers a failed write.
class FileXmlWriter : public pugi::xml_writer
{
  public:
    explicit FileXmlWriter(FILE* pFile) : m_pFile(pFile) {}
    void write(const void* pData, size_t nSize) override
    {
        if (std::fwrite(pData, 1, nSize, m_pFile) != nSize)
            m_bFailed = true;
    }
    bool Failed() const { return m_bFailed; }

  private:
    FILE* m_pFile;
    bool m_bFailed = false;
};

// Number texts -------------------------------------------------------------------------------------

// "%.*g" in the "C" locale.
std::string FormatReal(double dValue, int nPrecision)
{
    char szBuffer[64];
    // A whole number of at most nine digits (most values of a model: 0, 1, -1, counts) is printed as
    // its digits, as the general form with nine or more significant digits prints it, without the
    // far slower digit generation of a given precision.
    if (nPrecision >= 9 && std::fabs(dValue) < 1e9 && dValue == std::trunc(dValue))
    {
        char* pEnd = szBuffer;
        if (std::signbit(dValue))
            *pEnd++ = '-';
        pEnd = std::to_chars(pEnd, szBuffer + sizeof(szBuffer), static_cast<long>(std::fabs(dValue))).ptr;
        return std::string(szBuffer, pEnd);
    }
    const std::to_chars_result cResult =
        std::to_chars(szBuffer, szBuffer + sizeof(szBuffer), dValue, std::chars_format::general, nPrecision);
    return std::string(szBuffer, cResult.ptr);
}

locale_t CLocale()
{
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_cLocale;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Decimal, or hexadecimal after "0x", with an optional sign; leading white space skipped, trailing
// characters ignored, no digits 0, out-of-range values saturate.
int ParseInt(const char* szText)
{
    if (!szText)
        return 0;
    while (IsSpace(*szText))
        ++szText;
    bool bNegative = false;
    if (*szText == '+' || *szText == '-')
    {
        bNegative = *szText == '-';
        ++szText;
    }
    int nBase = 10;
    if (szText[0] == '0' && (szText[1] == 'x' || szText[1] == 'X'))
    {
        nBase = 16;
        szText += 2;
    }
    const unsigned long long uLimit = bNegative ? 2147483648ull : 2147483647ull;
    unsigned long long uValue = 0;
    for (;; ++szText)
    {
        int nDigit;
        const char c = *szText;
        if (c >= '0' && c <= '9')
            nDigit = c - '0';
        else if (nBase == 16 && c >= 'a' && c <= 'f')
            nDigit = c - 'a' + 10;
        else if (nBase == 16 && c >= 'A' && c <= 'F')
            nDigit = c - 'A' + 10;
        else
            break;
        uValue = uValue * nBase + nDigit;
        if (uValue > uLimit)
            uValue = uLimit + 1; // keeps growing bounded; saturated below
    }
    if (uValue > uLimit)
        uValue = uLimit;
    return bNegative ? static_cast<int>(-static_cast<long long>(uValue)) : static_cast<int>(uValue);
}

EyeXMLInterface::TNonFiniteHandler g_pfnNonFiniteHandler = nullptr;

// A text that reads as no finite number ("nan", "inf", or a magnitude beyond the type's range, which
// the conversion turns into infinity) is no value a writer wrote: it is reported and reads as the
// fallback, so that no such value reaches a compute.
template <class T> T FiniteOr(T tValue, const char* szName, const char* szText, T tFallback)
{
    if (std::isfinite(tValue))
        return tValue;
    if (g_pfnNonFiniteHandler != nullptr && szName != nullptr)
        g_pfnNonFiniteHandler(szName, szText);
    return tFallback;
}

double ParseDouble(const char* szText, const char* szName = "", double dFallback = 0.0)
{
    if (!szText)
        return 0.0;
    return FiniteOr(strtod_l(szText, nullptr, CLocale()), szName, szText, dFallback);
}

float ParseFloat(const char* szText, const char* szName = "", float fFallback = 0.0f)
{
    if (!szText)
        return 0.0f;
    return FiniteOr(strtof_l(szText, nullptr, CLocale()), szName, szText, fFallback);
}

bool ParseBool(const char* szText)
{
    return szText && strcasecmp(szText, "true") == 0;
}

// Base64 ------------------------------------------------------------------------------------------

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character ("=" counts as 0); -1 outside the alphabet.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return -1;
}

// Characters needed for nLength bytes: 6 x characters / 8 (rounded down) must reach nLength.
size_t Base64CharactersNeeded(int nLength)
{
    return (static_cast<size_t>(nLength) * 8 + 5) / 6;
}

// Bytes a base64 text holds, its trailing padding not counted.
int Base64ByteCount(const char* szText)
{
    size_t nCharacters = std::strlen(szText);
    while (nCharacters > 0 && szText[nCharacters - 1] == '=')
        --nCharacters;
    const size_t nBytes = nCharacters * 6 / 8;
    return nBytes > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(nBytes);
}

// Decoding of a text of nCharacters characters.
bool Base64Decode(const char* szText, size_t nCharacters, void* pBuffer, int nLength)
{
    if (nLength < 0 || (nLength > 0 && !pBuffer))
        return false;
    const size_t nNeeded = Base64CharactersNeeded(nLength);
    if (nCharacters < nNeeded)
        return false;
    // Check every character that will be used before touching the buffer, so that a damaged text
    // leaves the caller's data as it was.
    for (size_t i = 0; i < nNeeded; ++i)
    {
        if (Base64Value(static_cast<unsigned char>(szText[i])) < 0)
            return false;
    }
    // Nothing to decode: an empty array may come with no buffer at all.
    if (nLength == 0)
        return true;
    unsigned char* pBytes = static_cast<unsigned char*>(pBuffer);
    std::memset(pBytes, 0, static_cast<size_t>(nLength));
    unsigned uBits = 0;
    int nBitCount = 0;
    int nOut = 0;
    for (size_t i = 0; i < nNeeded && nOut < nLength; ++i)
    {
        uBits = (uBits << 6) | static_cast<unsigned>(Base64Value(static_cast<unsigned char>(szText[i])));
        nBitCount += 6;
        if (nBitCount >= 8)
        {
            nBitCount -= 8;
            pBytes[nOut++] = static_cast<unsigned char>(uBits >> nBitCount);
            uBits &= (1u << nBitCount) - 1;
        }
    }
    return true;
}

// Files ----------------------------------------------------------------------------------------------

// A temporary file beside the target that replaces it only once it was written completely, so that a
// failed save never leaves a half-written file in place of the previous one. Targets that are no
// regular files (devices, pipes) and folders where no temporary file can be made are written directly.
class CReplacingFile
{
  public:
    explicit CReplacingFile(const std::string& strTarget) : m_strTarget(strTarget)
    {
        // Write through a link to the file it names.
        char* szResolved = realpath(strTarget.c_str(), nullptr);
        if (szResolved)
        {
            m_strTarget = szResolved;
            std::free(szResolved);
        }
        struct stat sInfo;
        const bool bExists = stat(m_strTarget.c_str(), &sInfo) == 0;
        if (bExists && !S_ISREG(sInfo.st_mode))
        {
            m_nFd = open(m_strTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return;
        }
        std::string strTemplate = m_strTarget + ".XXXXXX";
        m_nFd = mkostemp(strTemplate.data(), O_CLOEXEC);
        if (m_nFd >= 0)
        {
            m_strTemporary = strTemplate;
            mode_t uMode;
            if (bExists)
                uMode = sInfo.st_mode & 07777;
            else
            {
                const mode_t uMask = umask(022);
                umask(uMask);
                uMode = 0666 & ~uMask;
            }
            fchmod(m_nFd, uMode);
        }
        else
            m_nFd = open(m_strTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    ~CReplacingFile()
    {
        if (m_nFd >= 0)
            close(m_nFd);
        if (!m_strTemporary.empty())
            unlink(m_strTemporary.c_str());
    }
    int GetFd() const { return m_nFd; }
    // Makes the written data durable and puts it in place of the target.
    bool Commit()
    {
        if (m_nFd < 0)
            return false;
        const bool bSynced = fsync(m_nFd) == 0 || errno == EINVAL || errno == EROFS;
        const bool bClosed = close(m_nFd) == 0;
        m_nFd = -1;
        if (!bSynced || !bClosed)
            return false;
        if (m_strTemporary.empty())
            return true;
        if (std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0)
            return false;
        m_strTemporary.clear();
        return true;
    }

  private:
    std::string m_strTarget;
    std::string m_strTemporary;
    int m_nFd = -1;
};

std::atomic<size_t> g_nLoadLimit{EyeXMLInterface::c_nDefaultLoadLimit};

// Reads a whole file through zlib's gzip reader, which passes files that are not gzip-compressed
// through unchanged. The data ends at the first marker. Answers a read error (a truncated or damaged
// gzip stream) unless the marker was already read, and stops reading once the data passes nLimit
// bytes without a marker.
enum class EReadResult
{
    Ok,
    CannotOpen,
    ReadError,
    TooLarge,
};

// The length a gzip file announces for its data (its last four bytes, little-endian), capped at a
// plausible share of the file's own size; 0 for a file that is not gzip compressed or cannot be read.
// Only a size to reserve: a damaged or multi-member file reads correctly with a wrong figure.
size_t AnnouncedGzipLength(const std::string& strFileName)
{
    FILE* pFile = std::fopen(strFileName.c_str(), "rb");
    if (!pFile)
        return 0;
    unsigned char aHead[2] = {0, 0};
    unsigned char aTail[4] = {0, 0, 0, 0};
    size_t nLength = 0;
    if (std::fread(aHead, 1, 2, pFile) == 2 && aHead[0] == 0x1f && aHead[1] == 0x8b &&
        std::fseek(pFile, 0, SEEK_END) == 0)
    {
        const long nFileSize = std::ftell(pFile);
        if (nFileSize > 4 && std::fseek(pFile, -4, SEEK_END) == 0 && std::fread(aTail, 1, 4, pFile) == 4)
        {
            const size_t nAnnounced = static_cast<size_t>(aTail[0]) | (static_cast<size_t>(aTail[1]) << 8) |
                                      (static_cast<size_t>(aTail[2]) << 16) |
                                      (static_cast<size_t>(aTail[3]) << 24);
            // Text compresses far less than zlib's limit of about 1032 to 1.
            nLength = std::min(nAnnounced, static_cast<size_t>(nFileSize) * 64);
        }
    }
    std::fclose(pFile);
    return nLength;
}

EReadResult ReadWholeFile(const std::string& strFileName, size_t nLimit, std::vector<char>& vData,
                          std::string& strError)
{
    vData.clear();
    // One block beyond the announced length: the read that finds the end needs room for a block.
    const size_t nAnnounced = AnnouncedGzipLength(strFileName);
    if (nAnnounced > 0)
        vData.reserve(std::min(nAnnounced, nLimit) + kReadBlockSize + 1);
    gzFile pFile = gzopen(strFileName.c_str(), "rb");
    if (!pFile)
        return EReadResult::CannotOpen;
    bool bError = false;
    bool bTooLarge = false;
    for (;;)
    {
        // At most one byte beyond the limit, which tells a file that exceeds it.
        const size_t nOld = vData.size();
        const unsigned nWanted =
            static_cast<unsigned>(std::min<size_t>(kReadBlockSize - 1, nLimit - nOld) + 1);
        vData.resize(nOld + nWanted);
        const int nRead = gzread(pFile, vData.data() + nOld, nWanted);
        vData.resize(nOld + static_cast<size_t>(std::max(nRead, 0)));
        if (vData.size() > nLimit)
        {
            bTooLarge = true;
            break;
        }
        if (nRead < static_cast<int>(nWanted))
        {
            int nErrorCode = Z_OK;
            const char* szError = gzerror(pFile, &nErrorCode);
            if (nRead < 0 || nErrorCode != Z_OK)
            {
                bError = true;
                if (nErrorCode == Z_ERRNO)
                    strError = std::strerror(errno);
                else
                    strError = szError ? szError : "read error";
            }
            break;
        }
    }
    gzclose(pFile);
    const auto itMarker = std::search(vData.begin(), vData.end(), kMarker, kMarker + kMarkerLength);
    const bool bHasMarker = itMarker != vData.end();
    vData.erase(itMarker, vData.end());
    if (bTooLarge && !bHasMarker)
    {
        std::vector<char>().swap(vData);
        return EReadResult::TooLarge;
    }
    if (bError && !bHasMarker)
        return EReadResult::ReadError;
    return EReadResult::Ok;
}

// The document text, tab indented; the declaration of a document made by NewDocument is kept, a
// loaded document gets the library's default one.
void WriteDocument(const pugi::xml_document& cDocument, pugi::xml_writer& cWriter)
{
    cDocument.save(cWriter, kIndent, pugi::format_default, pugi::encoding_utf8);
}

} // namespace

// EyeXMLInterface ---------------------------------------------------------------------------------------

EyeXMLInterface::EyeXMLInterface() : m_pDef(new EyeXMLInterfaceDef(this)) {}

EyeXMLInterface::~EyeXMLInterface()
{
    delete m_pDef;
}

void EyeXMLInterface::NewDocument(const std::string& strRootName, const std::string& strComment)
{
    m_pDef->Reset();
    // Without a valid root name there is no document: every later operation is refused.
    if (!CheckName(strRootName))
        return;
    pugi::xml_document& cDocument = m_pDef->m_cDocument;
    pugi::xml_node cDeclaration = cDocument.append_child(pugi::node_declaration);
    cDeclaration.append_attribute("version").set_value("1.0");
    cDeclaration.append_attribute("encoding").set_value("UTF-8");
    cDeclaration.append_attribute("standalone").set_value("no");
    if (!strComment.empty())
        cDocument.append_child(pugi::node_comment).set_value(strComment.c_str());
    m_pDef->m_cRoot = cDocument.append_child(strRootName.c_str());
    m_pDef->m_cCursor = m_pDef->m_cRoot;
}

void EyeXMLInterface::Clear()
{
    m_pDef->Reset();
}

bool EyeXMLInterface::IsValid() const
{
    return m_pDef->HasDocument();
}

bool EyeXMLInterface::AppendChild(const std::string& strName)
{
    if (!m_pDef->HasDocument() || !CheckName(strName))
        return false;
    pugi::xml_node cChild = m_pDef->m_cCursor.append_child(strName.c_str());
    if (!cChild)
        return false;
    m_pDef->m_cCursor = cChild;
    return true;
}

bool EyeXMLInterface::EnterChild(const std::string& strName)
{
    if (!m_pDef->HasDocument())
        return false;
    pugi::xml_node cChild = m_pDef->m_cCursor.child(strName.c_str());
    if (!cChild)
        return false;
    m_pDef->m_cCursor = cChild;
    return true;
}

bool EyeXMLInterface::FirstChild()
{
    if (!m_pDef->HasDocument())
        return false;
    pugi::xml_node cChild = m_pDef->m_cCursor.first_child();
    if (!cChild)
        return false;
    m_pDef->m_cCursor = cChild;
    return true;
}

bool EyeXMLInterface::NextSibling()
{
    if (!m_pDef->HasDocument())
        return false;
    pugi::xml_node cSibling = m_pDef->m_cCursor.next_sibling();
    if (!cSibling)
        return false;
    m_pDef->m_cCursor = cSibling;
    return true;
}

size_t EyeXMLInterface::CountNextSiblings() const
{
    if (!m_pDef->HasDocument())
        return 0;
    size_t nCount = 0;
    for (pugi::xml_node cSibling = m_pDef->m_cCursor.next_sibling(); cSibling; cSibling = cSibling.next_sibling())
        ++nCount;
    return nCount;
}

bool EyeXMLInterface::Parent()
{
    if (!m_pDef->HasDocument())
        return false;
    const pugi::xml_node cStop = m_pDef->m_cBase ? m_pDef->m_cBase : m_pDef->m_cRoot;
    if (m_pDef->m_cCursor == cStop)
        return false;
    pugi::xml_node cParent = m_pDef->m_cCursor.parent();
    // Never above the document element.
    if (!cParent || cParent.type() != pugi::node_element)
        return false;
    m_pDef->m_cCursor = cParent;
    return true;
}

void EyeXMLInterface::SetBase()
{
    if (m_pDef->HasDocument() && !m_pDef->m_cBase)
        m_pDef->m_cBase = m_pDef->m_cCursor;
}

bool EyeXMLInterface::GoToBase()
{
    if (!m_pDef->HasDocument())
        return false;
    m_pDef->m_cCursor = m_pDef->m_cBase ? m_pDef->m_cBase : m_pDef->m_cRoot;
    return true;
}

void EyeXMLInterface::ClearBase()
{
    if (!m_pDef->HasDocument() || !m_pDef->m_cBase)
        return;
    m_pDef->m_cCursor = m_pDef->m_cBase;
    m_pDef->m_cBase = pugi::xml_node();
}

std::string EyeXMLInterface::GetName() const
{
    if (!m_pDef->HasDocument())
        return std::string();
    return m_pDef->m_cCursor.name();
}

namespace
{
// Equal element names, compared in line: the names asked for are short, and a model file asks for
// millions of them, where the call into the library's general comparison costs more than the loop.
inline bool SameElementName(const char* a, const char* b)
{
    while (*a == *b)
    {
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
    return false;
}
} // namespace

bool EyeXMLInterface::IsNamed(const char* szName) const
{
    return m_pDef->HasDocument() && SameElementName(m_pDef->m_cCursor.name(), szName);
}

std::string EyeXMLInterface::GetText() const
{
    if (!m_pDef->HasDocument())
        return std::string();
    return m_pDef->m_cCursor.text().get();
}

std::string EyeXMLInterface::GetBaseName() const
{
    if (!m_pDef->HasDocument())
        return std::string();
    return (m_pDef->m_cBase ? m_pDef->m_cBase : m_pDef->m_cRoot).name();
}

// Typed values ------------------------------------------------------------------------------------------

bool EyeXMLInterface::ReadBool(const std::string& strName, bool bDefault) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? ParseBool(szText) : bDefault;
}

int EyeXMLInterface::ReadInt(const std::string& strName, int nDefault) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? ParseInt(szText) : nDefault;
}

float EyeXMLInterface::ReadFloat(const std::string& strName, float fDefault) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? ParseFloat(szText, strName.c_str(), fDefault) : fDefault;
}

double EyeXMLInterface::ReadDouble(const std::string& strName, double dDefault) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? ParseDouble(szText, strName.c_str(), dDefault) : dDefault;
}

void EyeXMLInterface::FindChildTexts(const char* const* aszNames, const char** aszTexts, size_t nNames) const
{
    size_t nOpen = nNames;
    for (size_t i = 0; i < nNames; ++i)
        aszTexts[i] = nullptr;
    if (!m_pDef->HasDocument())
        return;
    // Writers put the elements in the order the names are asked for, leaving out some: the search for
    // a child's name starts after the name the child before it had.
    size_t nNext = 0;
    for (pugi::xml_node cChild = m_pDef->m_cCursor.first_child(); cChild && nOpen > 0; cChild = cChild.next_sibling())
    {
        const char* szName = cChild.name();
        for (size_t k = 0, i = nNext; k < nNames; ++k, i = i + 1 < nNames ? i + 1 : 0)
        {
            if (aszTexts[i] == nullptr && SameElementName(szName, aszNames[i]))
            {
                aszTexts[i] = cChild.child_value();
                --nOpen;
                nNext = i + 1 < nNames ? i + 1 : 0;
                break;
            }
        }
    }
}

bool EyeXMLInterface::TextToBool(const char* szText)
{
    return ParseBool(szText);
}

int EyeXMLInterface::TextToInt(const char* szText)
{
    return ParseInt(szText);
}

float EyeXMLInterface::TextToFloat(const char* szText, float fFallback)
{
    return ParseFloat(szText, nullptr, fFallback);
}

double EyeXMLInterface::TextToDouble(const char* szText, double dFallback)
{
    return ParseDouble(szText, nullptr, dFallback);
}

EyeXMLInterface::TNonFiniteHandler EyeXMLInterface::SetNonFiniteHandler(TNonFiniteHandler pfnHandler)
{
    const TNonFiniteHandler pfnPrevious = g_pfnNonFiniteHandler;
    g_pfnNonFiniteHandler = pfnHandler;
    return pfnPrevious;
}

void EyeXMLInterface::ReadFloats(const char* const* aszNames, float* afValues, size_t nNames) const
{
    constexpr size_t c_nBatch = 16;
    for (size_t nFirst = 0; nFirst < nNames; nFirst += c_nBatch)
    {
        const size_t nCount = std::min(c_nBatch, nNames - nFirst);
        const char* aszTexts[c_nBatch];
        FindChildTexts(aszNames + nFirst, aszTexts, nCount);
        for (size_t i = 0; i < nCount; ++i)
        {
            if (aszTexts[i] != nullptr)
                afValues[nFirst + i] = ParseFloat(aszTexts[i], aszNames[nFirst + i], afValues[nFirst + i]);
        }
    }
}

std::string EyeXMLInterface::ReadString(const std::string& strName, const std::string& strDefault) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? std::string(szText) : strDefault;
}

bool EyeXMLInterface::ReadBinary(const std::string& strName, void* pBuffer, int nLength) const
{
    const char* szText = m_pDef->FindValue(strName);
    if (!szText || !*szText)
        return false;
    if (nLength < 0 || (nLength > 0 && !pBuffer))
    {
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR] Binary value '%s' read with an invalid length %d.\n",
                  strName.c_str(), nLength);
        return false;
    }
    if (!Base64Decode(szText, std::strlen(szText), pBuffer, nLength))
    {
        EyePrintf(
            g_pSysApp,
            "<error>Damaged binary value '%s' in the document: its text does not decode into %d bytes.\n",
            strName.c_str(), nLength);
        return false;
    }
    return true;
}

int EyeXMLInterface::GetBinaryLength(const std::string& strName) const
{
    const char* szText = m_pDef->FindValue(strName);
    return szText ? Base64ByteCount(szText) : -1;
}

bool EyeXMLInterface::ReadBoolAttribute(const std::string& strName, bool bDefault) const
{
    const char* szText = m_pDef->FindAttribute(strName);
    return szText ? ParseBool(szText) : bDefault;
}

int EyeXMLInterface::ReadIntAttribute(const std::string& strName, int nDefault) const
{
    const char* szText = m_pDef->FindAttribute(strName);
    return szText ? ParseInt(szText) : nDefault;
}

float EyeXMLInterface::ReadFloatAttribute(const std::string& strName, float fDefault) const
{
    const char* szText = m_pDef->FindAttribute(strName);
    return szText ? ParseFloat(szText, strName.c_str(), fDefault) : fDefault;
}

std::string EyeXMLInterface::ReadStringAttribute(const std::string& strName,
                                                 const std::string& strDefault) const
{
    const char* szText = m_pDef->FindAttribute(strName);
    return szText ? std::string(szText) : strDefault;
}

bool EyeXMLInterface::WriteBool(const std::string& strName, bool bValue)
{
    return m_pDef->AppendValue(strName, bValue ? "true" : "false");
}

bool EyeXMLInterface::WriteInt(const std::string& strName, int nValue)
{
    return m_pDef->AppendValue(strName, std::to_string(nValue).c_str());
}

bool EyeXMLInterface::WriteFloat(const std::string& strName, float fValue)
{
    return m_pDef->AppendValue(strName, FormatReal(fValue, 9).c_str());
}

bool EyeXMLInterface::WriteDouble(const std::string& strName, double dValue)
{
    return m_pDef->AppendValue(strName, FormatReal(dValue, 17).c_str());
}

bool EyeXMLInterface::WriteString(const std::string& strName, const std::string& strText)
{
    return m_pDef->AppendValue(strName, strText.c_str());
}

bool EyeXMLInterface::WriteBinary(const std::string& strName, const void* pData, int nLength)
{
    if (nLength < 0 || (nLength > 0 && !pData))
        return false;
    std::string strText;
    EyeBase64Encode(pData, nLength, strText);
    return m_pDef->AppendValue(strName, strText.c_str());
}

bool EyeXMLInterface::WriteBoolAttribute(const std::string& strName, bool bValue)
{
    return m_pDef->AppendAttribute(strName, bValue ? "true" : "false");
}

bool EyeXMLInterface::WriteIntAttribute(const std::string& strName, int nValue)
{
    return m_pDef->AppendAttribute(strName, std::to_string(nValue).c_str());
}

bool EyeXMLInterface::WriteFloatAttribute(const std::string& strName, float fValue)
{
    return m_pDef->AppendAttribute(strName, FormatReal(fValue, 9).c_str());
}

bool EyeXMLInterface::WriteStringAttribute(const std::string& strName, const std::string& strText)
{
    return m_pDef->AppendAttribute(strName, strText.c_str());
}

// Files and buffers -------------------------------------------------------------------------------------

bool EyeXMLInterface::Load(const std::string& strFileName)
{
    m_pDef->Reset();
    std::vector<char> vData;
    std::string strError;
    const size_t nLimit = GetLoadLimit();
    switch (ReadWholeFile(strFileName, nLimit, vData, strError))
    {
    case EReadResult::CannotOpen:
        return false;
    case EReadResult::TooLarge:
        EyePrintf(g_pSysApp, "<error>XML file '%s' holds more than %llu bytes of data and was not read.\n",
                  strFileName.c_str(), static_cast<unsigned long long>(nLimit));
        return false;
    case EReadResult::ReadError:
        EyePrintf(g_pSysApp, "<error>Failed to read XML file '%s': %s.\n", strFileName.c_str(),
                  strError.c_str());
        return false;
    case EReadResult::Ok:
        break;
    }
    if (vData.empty())
    {
        EyePrintf(g_pSysApp, "<error>XML file '%s' holds no document.\n", strFileName.c_str());
        return false;
    }
    // Parsed in place, in the buffer it was read into.
    return m_pDef->AcceptParse(m_pDef->ParseInPlace(std::move(vData)), "file '" + strFileName + "'");
}

void EyeXMLInterface::SetLoadLimit(size_t nBytes)
{
    g_nLoadLimit = nBytes;
}

size_t EyeXMLInterface::GetLoadLimit()
{
    return g_nLoadLimit;
}

bool EyeXMLInterface::Save(const std::string& strFileName, bool bCompressed) const
{
    if (!m_pDef->HasDocument())
        return false;
    CReplacingFile cFile(strFileName);
    if (cFile.GetFd() < 0)
        return false;
    // The writers work on their own descriptor so that the original stays open for Commit.
    const int nFd = dup(cFile.GetFd());
    if (nFd < 0)
        return false;
    bool bWritten;
    if (bCompressed)
    {
        gzFile pFile = gzdopen(nFd, "wb");
        if (!pFile)
        {
            close(nFd);
            return false;
        }
        GzipXmlWriter cWriter(pFile);
        WriteDocument(m_pDef->m_cDocument, cWriter);
        const bool bClosed = gzclose(pFile) == Z_OK;
        bWritten = !cWriter.Failed() && bClosed;
    }
    else
    {
        FILE* pFile = fdopen(nFd, "wb");
        if (!pFile)
        {
            close(nFd);
            return false;
        }
        FileXmlWriter cWriter(pFile);
        WriteDocument(m_pDef->m_cDocument, cWriter);
        const bool bFlushed = std::fflush(pFile) == 0 && !std::ferror(pFile);
        const bool bClosed = std::fclose(pFile) == 0;
        bWritten = !cWriter.Failed() && bFlushed && bClosed;
    }
    return bWritten && cFile.Commit();
}

std::string EyeXMLInterface::SaveToString() const
{
    if (!m_pDef->HasDocument())
        return std::string();
    StringXmlWriter cWriter;
    WriteDocument(m_pDef->m_cDocument, cWriter);
    return std::move(cWriter.m_strText);
}

bool EyeXMLInterface::LoadFromString(const std::string& strText)
{
    m_pDef->Reset();
    const pugi::xml_parse_result cResult =
        m_pDef->m_cDocument.load_buffer(strText.data(), strText.size(), kParseOptions);
    return m_pDef->AcceptParse(cResult, "text");
}

unsigned char* EyeXMLInterface::SaveToCompressedBuffer(int& nSize, int nLevel) const
{
    nSize = 0;
    if (!m_pDef->HasDocument())
        return nullptr;
    // The text goes through zlib as it is written (a text of many megabytes is never held whole);
    // the length in front is filled in at the end.
    DeflateXmlWriter cWriter(nLevel);
    WriteDocument(m_pDef->m_cDocument, cWriter);
    std::vector<unsigned char> vCompressed;
    if (!cWriter.Finish(vCompressed))
        return nullptr;
    unsigned char* pResult = new unsigned char[vCompressed.size()];
    std::memcpy(pResult, vCompressed.data(), vCompressed.size());
    nSize = static_cast<int>(vCompressed.size());
    return pResult;
}

bool EyeXMLInterface::LoadFromCompressedBuffer(const unsigned char* pData, int nSize)
{
    m_pDef->Reset();
    // The first four bytes announce the text length; a zlib stream cannot expand more than about
    // 1032 times, so a larger figure marks a damaged buffer before anything is allocated for it.
    unsigned long long uAnnounced = 0;
    bool bPlausible = pData && nSize > 4;
    if (bPlausible)
    {
        uAnnounced = (static_cast<unsigned long long>(pData[0]) << 24) |
                     (static_cast<unsigned long long>(pData[1]) << 16) |
                     (static_cast<unsigned long long>(pData[2]) << 8) | pData[3];
        bPlausible =
            uAnnounced > 0 && uAnnounced <= static_cast<unsigned long long>(nSize - 4) * 1032ull + 64;
    }
    // Inflated straight into the buffer the document is parsed in.
    std::vector<char> vText;
    if (bPlausible &&
        !InflateAnnounced(pData + 4, static_cast<size_t>(nSize - 4), static_cast<size_t>(uAnnounced), vText))
        vText.clear();
    if (vText.empty())
    {
        EyePrintf(g_pSysApp, "<error>Failed to decompress an XML buffer of %d bytes.\n", nSize);
        return false;
    }
    return m_pDef->AcceptParse(m_pDef->ParseInPlace(std::move(vText)), "text");
}

// Base64 and escaping -------------------------------------------------------------------------------------

void EyeBase64Encode(const void* pData, int nLength, std::string& strText)
{
    strText.clear();
    if (nLength <= 0 || !pData)
        return;
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    const size_t nBytes = static_cast<size_t>(nLength);
    strText.reserve((nBytes + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= nBytes; i += 3)
    {
        const unsigned uGroup = (unsigned(pBytes[i]) << 16) | (unsigned(pBytes[i + 1]) << 8) | pBytes[i + 2];
        strText += kBase64Alphabet[(uGroup >> 18) & 63];
        strText += kBase64Alphabet[(uGroup >> 12) & 63];
        strText += kBase64Alphabet[(uGroup >> 6) & 63];
        strText += kBase64Alphabet[uGroup & 63];
    }
    const size_t nLeft = nBytes - i;
    if (nLeft == 1)
    {
        const unsigned uGroup = unsigned(pBytes[i]) << 16;
        strText += kBase64Alphabet[(uGroup >> 18) & 63];
        strText += kBase64Alphabet[(uGroup >> 12) & 63];
        strText += "==";
    }
    else if (nLeft == 2)
    {
        const unsigned uGroup = (unsigned(pBytes[i]) << 16) | (unsigned(pBytes[i + 1]) << 8);
        strText += kBase64Alphabet[(uGroup >> 18) & 63];
        strText += kBase64Alphabet[(uGroup >> 12) & 63];
        strText += kBase64Alphabet[(uGroup >> 6) & 63];
        strText += '=';
    }
}

bool EyeBase64Decode(const std::string& strText, void* pBuffer, int nLength)
{
    return Base64Decode(strText.c_str(), std::strlen(strText.c_str()), pBuffer, nLength);
}

std::string EyeXMLEscape(const std::string& strText)
{
    std::string strResult;
    strResult.reserve(strText.size());
    for (const char c : strText)
    {
        switch (c)
        {
        case '\0':
            return strResult;
        case '&':
            strResult += "&amp;";
            break;
        case '<':
            strResult += "&lt;";
            break;
        case '>':
            strResult += "&gt;";
            break;
        case '\'':
            strResult += "&apos;";
            break;
        case '"':
            strResult += "&quot;";
            break;
        default:
            strResult += c;
        }
    }
    return strResult;
}
