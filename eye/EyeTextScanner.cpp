/*
 * Turns a text file into lines and lines into typed tokens through three buffers: a fixed chunk, a
 * growing line and a fixed token. Open resets the reading state, ReadLine copies characters from
 * the chunk until a line end and puts the cursor at the start of the line, and NextToken moves
 * that cursor on while it copies out one token. The cursor is null until a line has been read and
 * stands on the terminating NUL once the line is used up; that is when NextToken may call
 * ReadLine. Separator settings belong to the scanner and survive a new Open.
 */
#include "eye/EyeTextScanner.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr std::size_t c_nInitialLineCapacity = 1024;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}
} // namespace

// If malloc fails, the capacity stays 0 and ReadLine returns null because it tests m_pLine first.
EyeTextScanner::EyeTextScanner()
{
    m_pLine = static_cast<char*>(std::malloc(c_nInitialLineCapacity));
    m_nLineCapacity = m_pLine != nullptr ? c_nInitialLineCapacity : 0;
    if (m_pLine != nullptr)
        m_pLine[0] = '\0';
    m_acToken[0] = '\0';
}

EyeTextScanner::~EyeTextScanner()
{
    Close();
    std::free(m_pLine);
}

void EyeTextScanner::ResetState()
{
    m_nChunkBytes = 0;
    m_nChunkPosition = 0;
    m_pChunk = nullptr;
    m_pCursor = nullptr;
    m_bWhiteSpaceOnly = true;
    m_nBytesRead = 0;
    m_nCharactersPassed = 0;
    m_nLineNumber = 0;
}

bool EyeTextScanner::Open(const char* szFileName)
{
    if (m_pLine != nullptr)
        m_pLine[0] = '\0';
    if (szFileName == nullptr || szFileName[0] == '\0')
        return false;
    Close();
    m_pFile = std::fopen(szFileName, "r");
    if (m_pFile == nullptr)
    {
        // The name in the file system's own encoding, opened for binary reading.
        const QByteArray aEncoded = QFile::encodeName(QString::fromUtf8(szFileName));
        m_pFile = std::fopen(aEncoded.constData(), "rb");
    }
    // Also runs when both attempts failed, so the cursor is null and NextToken finds nothing left
    // from the previous file.
    ResetState();
    return m_pFile != nullptr;
}

// The line buffer and the counters are kept, so the line number can still be asked for afterwards.
bool EyeTextScanner::Close()
{
    if (m_pFile == nullptr)
        return false;
    const bool bClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    m_pChunk = nullptr;
    m_pCursor = nullptr;
    return bClosed;
}

bool EyeTextScanner::EnsureLineCapacity(std::size_t nNeeded)
{
    if (nNeeded <= m_nLineCapacity)
        return true;
    std::size_t nCapacity = m_nLineCapacity > 0 ? m_nLineCapacity : c_nInitialLineCapacity;
    // Doubling keeps the number of reallocations low for long lines: a need of 1025 bytes takes
    // 1024 to 2048.
    while (nCapacity < nNeeded)
        nCapacity *= 2;
    char* pLine = static_cast<char*>(std::realloc(m_pLine, nCapacity));
    // A failed realloc leaves the old block valid, so the member is replaced only after success
    // and the text read so far is kept.
    if (pLine == nullptr)
        return false;
    m_pLine = pLine;
    m_nLineCapacity = nCapacity;
    return true;
}

const char* EyeTextScanner::ReadLine()
{
    if (m_pFile == nullptr || m_pLine == nullptr)
        return nullptr;
    std::size_t nWritten = 0;
    m_bWhiteSpaceOnly = true;
    bool bComplete = false;
    while (!bComplete)
    {
        // A chunk usually holds several lines; what is left of it serves the next call, and a line
        // may also run across several chunks.
        if (m_pChunk == nullptr)
        {
            const std::size_t nRead = std::fread(m_acChunk, 1, c_nChunkSize, m_pFile);
            // At the end of the file the characters gathered so far still count as a line, so a
            // last line without a line feed is returned too.
            if (nRead == 0)
                break;
            for (std::size_t i = 0; i < nRead; ++i)
            {
                // A CR LF pair becomes a blank and a line feed, so it ends one line and not two.
                if (m_acChunk[i] == '\r')
                    m_acChunk[i] = ' ';
            }
            m_nBytesRead += static_cast<std::int64_t>(nRead);
            m_nChunkBytes = static_cast<int>(nRead);
            m_nChunkPosition = 0;
            m_pChunk = m_acChunk;
        }
        while (m_nChunkPosition < m_nChunkBytes)
        {
            // Room for this character and the terminating NUL; without memory for more, the line
            // ends here and the rest follows as the next line.
            if (!EnsureLineCapacity(nWritten + 2))
            {
                bComplete = true;
                break;
            }
            const char c = m_pChunk[m_nChunkPosition++];
            m_pLine[nWritten++] = c;
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ')
                m_bWhiteSpaceOnly = false;
            // The line feed has been stored already and stays part of the line. A NUL byte in the
            // file ends a line as well.
            if (IsLineEnd(c))
            {
                bComplete = true;
                break;
            }
        }
        m_pLine[nWritten] = '\0';
        if (m_nChunkPosition >= m_nChunkBytes)
            m_pChunk = nullptr;
    }
    if (nWritten == 0)
        return nullptr;
    ++m_nLineNumber;
    // Set only now, because growing the buffer may have moved it while the line was being read.
    m_pCursor = m_pLine;
    return m_pLine;
}

bool EyeTextScanner::IsTokenEnd(char c) const
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || (m_bBlankSeparates && c == ' ') ||
           (m_bCommaSeparates && c == ',');
}

void EyeTextScanner::SkipBlanks(bool bSkipComma)
{
    if (m_pCursor == nullptr)
        return;
    const char* pStart = m_pCursor;
    // Stopping at a second comma is what keeps empty fields visible: in "a,,b" the call after "a"
    // passes one comma and finds an empty token before the next.
    bool bCommaSkipped = false;
    for (;;)
    {
        const char c = *m_pCursor;
        if (c == '\t' || c == '\n' || c == '\r' || (m_bBlankSeparates && c == ' '))
            ++m_pCursor;
        else if (c == ',' && bSkipComma && m_bCommaSeparates && !bCommaSkipped)
        {
            bCommaSkipped = true;
            ++m_pCursor;
        }
        else
            break;
    }
    m_nCharactersPassed += m_pCursor - pStart;
}

// Decides by the first character and then by the digits: "#ff8000" is a colour, "abc" a string,
// "-12" an integer, and "1.5" or "1e5" a real. The colour test comes first, so it holds even when
// numbers are read as real.
int EyeTextScanner::Classify(const char* szToken, int nLength, bool bNumbersAsReal)
{
    if (szToken[0] == '#' && (nLength == 7 || nLength == 9))
    {
        bool bHex = true;
        for (int i = 1; i < nLength && bHex; ++i)
            bHex = IsHexDigit(szToken[i]);
        if (bHex)
            return EyeProperty::eColor;
    }
    if (nLength == 0 || IsLetter(szToken[0]))
        return EyeProperty::eString;
    if (bNumbersAsReal)
        return EyeProperty::eReal;
    // A minus sign alone has no digit after it and falls through to real.
    const int nFirstDigit = szToken[0] == '-' ? 1 : 0;
    if (nLength > nFirstDigit)
    {
        bool bDigits = true;
        for (int i = nFirstDigit; i < nLength && bDigits; ++i)
            bDigits = IsDigit(szToken[i]);
        if (bDigits)
            return EyeProperty::eInteger;
    }
    return EyeProperty::eReal;
}

const char* EyeTextScanner::NextToken(int& nType, bool bReadLines, bool bClassify)
{
    if (m_pCursor == nullptr || *m_pCursor == '\0')
    {
        // The inner call passes false, so one call reads at most one line. A line that holds just
        // a line feed gives an empty string token, not null.
        if (bReadLines && ReadLine() != nullptr)
            return NextToken(nType, false, true);
        return nullptr;
    }

    // A comma at the very start of the line means an empty first field: ",a" gives an empty token
    // and then "a".
    if (m_pCursor == m_pLine && *m_pCursor == ',' && m_bCommaSeparates)
    {
        ++m_pCursor;
        ++m_nCharactersPassed;
        m_acToken[0] = '\0';
        nType = EyeProperty::eString;
        return m_acToken;
    }

    SkipBlanks(true);
    // Reached after a trailing comma: "a," followed by the line end gives "a", an empty token and
    // then null.
    if (*m_pCursor == '\0')
    {
        m_acToken[0] = '\0';
        nType = EyeProperty::eString;
        return m_acToken;
    }

    const char* pStart = m_pCursor;
    int nLength = 0;
    // Separators inside the quotes belong to the token, so "a, b" in quotes stays whole. There is
    // no escape character; the next double quote ends the string.
    if (m_bQuotedStrings && *m_pCursor == '"')
    {
        ++m_pCursor;
        while (!IsLineEnd(*m_pCursor) && *m_pCursor != '"' && nLength < c_nMaxTokenLength)
            m_acToken[nLength++] = *m_pCursor++;
        m_acToken[nLength] = '\0';
        // A token of exactly 1024 characters passes without a warning. For a longer one the cursor
        // stays inside it, and the rest comes out as the next token.
        if (nLength == c_nMaxTokenLength && !IsLineEnd(*m_pCursor) && *m_pCursor != '"')
            EyePrintf(g_pSysApp, "<warning> Max word size of %d reached\n", c_nMaxTokenLength);
        if (*m_pCursor == '"')
            ++m_pCursor;
        else if (IsLineEnd(*m_pCursor))
            EyePrintf(g_pSysApp, "<warning> string \"%s\" on line %d missing closing double quotes\n",
                      m_acToken, m_nLineNumber);
        nType = EyeProperty::eString;
    }
    else
    {
        while (!IsTokenEnd(*m_pCursor) && nLength < c_nMaxTokenLength)
            m_acToken[nLength++] = *m_pCursor++;
        m_acToken[nLength] = '\0';
        if (nLength == c_nMaxTokenLength && !IsTokenEnd(*m_pCursor))
            EyePrintf(g_pSysApp, "<warning> Max word size of %d reached\n", c_nMaxTokenLength);
        if (bClassify)
            nType = Classify(m_acToken, nLength, m_bNumbersAsReal);
    }

    // Counts the token with its quotes; SkipBlanks adds the characters it passes itself, so
    // nothing is counted twice.
    m_nCharactersPassed += m_pCursor - pStart;
    // Passes the line end after the last token, so that the next call sees a used-up line. A comma
    // is left in place for the next call, which needs it to recognise empty fields.
    SkipBlanks(false);
    return m_acToken;
}

const char* EyeTextScanner::NextWord(bool bReadLines)
{
    // Receives a type that is dropped; NextToken needs somewhere to write it.
    int nType = EyeProperty::eString;
    return NextToken(nType, bReadLines, false);
}
