#pragma once
// Reads a text file line by line and splits the current line into tokens typed as integer, real,
// string or colour (EyeProperty type numbers 3, 4, 6 and 9). Used by the OBJ and text mesh readers.

#include <cstdint>
#include <cstdio>

class EyeTextScanner
{
  public:
    static constexpr int c_nChunkSize = 4096;
    static constexpr int c_nMaxTokenLength = 1024;

    EyeTextScanner();
    virtual ~EyeTextScanner();
    EyeTextScanner(const EyeTextScanner&) = delete;
    EyeTextScanner& operator=(const EyeTextScanner&) = delete;

    // Opens a file (UTF-8 name), closing one still open; restarts the line counter. False for an
    // empty name or a file that cannot be opened.
    bool Open(const char* szFileName);
    // False when no file was open or closing failed.
    bool Close();

    // The next line (with its line feed) in the line buffer, carriage returns turned into blanks;
    // null at the end of the file or without a file. Valid until the next call.
    const char* ReadLine();
    // The next token of the current line, or null; with bReadLines, reads further lines when the
    // current one is used up. nType receives the token's type when bClassify is set (and 6 for
    // empty and quoted tokens). Valid until the next call.
    const char* NextToken(int& nType, bool bReadLines, bool bClassify);
    // NextToken without classification.
    const char* NextWord(bool bReadLines);
    // Moves the cursor past tabs, line ends, blanks (when blanks separate) and, when asked and
    // commas separate, at most one comma.
    void SkipBlanks(bool bSkipComma);

    void SetNumbersAsReal(bool bOn) { m_bNumbersAsReal = bOn; }
    void SetBlankSeparates(bool bOn) { m_bBlankSeparates = bOn; }
    void SetQuotedStrings(bool bOn) { m_bQuotedStrings = bOn; }

    // Lines read since the file was opened (the first line is line 1).
    int GetLineNumber() const { return m_nLineNumber; }
    std::int64_t GetBytesRead() const { return m_nBytesRead; }
    std::int64_t GetCharactersPassed() const { return m_nCharactersPassed; }

  private:
    void ResetState();
    // Makes room for at least nNeeded bytes in the line buffer (doubling it), keeping its contents.
    bool EnsureLineCapacity(std::size_t nNeeded);
    bool IsTokenEnd(char c) const;
    static int Classify(const char* szToken, int nLength, bool bNumbersAsReal);

    std::FILE* m_pFile = nullptr;
    char m_acChunk[c_nChunkSize];
    int m_nChunkBytes = 0;
    int m_nChunkPosition = 0;
    // Null when the next chunk must be read.
    const char* m_pChunk = nullptr;
    char* m_pLine = nullptr;
    std::size_t m_nLineCapacity = 0;
    // Null until a line has been read.
    char* m_pCursor = nullptr;
    bool m_bWhiteSpaceOnly = true;
    std::int64_t m_nBytesRead = 0;
    std::int64_t m_nCharactersPassed = 0;
    int m_nLineNumber = 0;
    char m_acToken[c_nMaxTokenLength + 1];
    bool m_bNumbersAsReal = false;
    bool m_bCommaSeparates = true;
    bool m_bBlankSeparates = false;
    bool m_bQuotedStrings = false;
};
