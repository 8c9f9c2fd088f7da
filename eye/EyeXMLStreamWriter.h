#pragma once
#include <cstdio>
#include <deque>
#include <string>

// Forward-only XML writer that streams straight to a file without building a document, for large
// exports and material files. Start tags stay open for attributes until the next element, text or
// end; nested elements are indented with one tab per level. Every operation does nothing while no
// file is open.
class EyeXMLStreamWriter
{
public:
    EyeXMLStreamWriter();
    ~EyeXMLStreamWriter();
    EyeXMLStreamWriter(const EyeXMLStreamWriter&) = delete;
    EyeXMLStreamWriter& operator=(const EyeXMLStreamWriter&) = delete;

    // Ends and closes any open file, opens the file (UTF-8 path) for text writing and writes the
    // UTF-8 byte-order mark, the XML declaration unless bNoDeclaration, and the escaped comment when
    // it is not empty. Answers whether the file opened.
    bool WriteHeader(const std::string& strFileName, const std::string& strComment, bool bNoDeclaration);
    // Opens the start tag of a new element.
    void BeginElement(const std::string& strName);
    // Attributes of the start tag that is still open: escaped text, "%d" and "%g" ("C" locale).
    void WriteAttribute(const std::string& strName, const std::string& strText);
    void WriteIntAttribute(const std::string& strName, int nValue);
    void WriteFloatAttribute(const std::string& strName, float fValue);
    // Escaped text content; closes an open start tag with ">" on the same line.
    void WriteText(const std::string& strText);
    // Start tag, text and end tag on one indented line.
    void WriteElement(const std::string& strName, const std::string& strText);
    // Ends the innermost open element.
    void EndElement();
    // Ends every open element and closes the file. Answers false when a write or the close failed
    // since the file was opened (a full disk), true otherwise.
    bool EndAll();

    bool IsOpen() const { return m_pFile != nullptr; }

private:
    void Put(const char* szText);

    FILE* m_pFile = nullptr;
    // The last start tag is not yet closed with ">".
    bool m_bTagOpen = false;
    // The element being closed had child elements: its end tag goes on its own indented line.
    bool m_bHasChildren = false;
    // A write failed since the file was opened.
    bool m_bFailed = false;
    // Names of the open elements, outermost first; the length is the current depth.
    std::deque<std::string> m_dqOpenElements;
};
