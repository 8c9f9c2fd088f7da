#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class EyeXMLInterfaceDef;

// An in-memory XML document with a cursor element. Every persisted object reads and writes itself
// through it: values are child elements or attributes of the cursor, read back with caller-supplied
// defaults; binary blobs travel as standard base64 text. Documents go to plain or gzip-compressed
// files, to text, or as a whole to a Qt-compressed memory buffer (undo snapshots, the clipboard).
//
// Numbers are written and read with "." as decimal point whatever the locale: floats with nine
// significant digits ("%.9g"), doubles with seventeen; booleans as "true" / "false".
//
// Without a document (no root element) every operation does nothing and answers false, the
// default or an empty text.
class EyeXMLInterface
{
  public:
    EyeXMLInterface();
    virtual ~EyeXMLInterface();
    EyeXMLInterface(const EyeXMLInterface&) = delete;
    EyeXMLInterface& operator=(const EyeXMLInterface&) = delete;

    // Smart-save flag: set by the model-file writer while it saves in smart-save form; node writers
    // then leave out the data a recompute reproduces. The document itself never reads it.
    bool SkipsGeneratedData() const { return m_bSmartSave; }
    void SetSkipsGeneratedData(bool bSkip) { m_bSmartSave = bSkip; }

    // Document and cursor ------------------------------------------------------------------------
    // Clears the document, adds the declaration (version 1.0, UTF-8, standalone "no"), the comment
    // when it is not empty and the root element; root and cursor point to the root.
    // Element and attribute names that the reader would not accept (empty, blanks, a digit first ...)
    // are refused with an internal-error message, so that a written document always loads again.
    void NewDocument(const std::string& strRootName, const std::string& strComment);
    // Empties the document and forgets root, cursor and base.
    void Clear();
    // A root element exists.
    bool IsValid() const;

    // Appends an element to the cursor and moves the cursor into it.
    bool AppendChild(const std::string& strName);
    // Moves the cursor to its first child element with exactly that name; false, cursor unchanged,
    // when there is none.
    bool EnterChild(const std::string& strName);
    // Moves the cursor to its first child node; false when it has none. A parsed element's plain text
    // is kept in the element itself, not as a child node (CDATA is a node of its own).
    bool FirstChild();
    // Moves the cursor to its next sibling node; false at the last one.
    bool NextSibling();
    // The number of sibling nodes after the cursor; the cursor stays where it is.
    size_t CountNextSiblings() const;
    // Moves the cursor to its parent, except on the saved base (on the root when no base is saved),
    // where it stays and answers false.
    bool Parent();
    // Saves the cursor as base element unless a base is saved already.
    void SetBase();
    // Moves the cursor to the saved base, or to the root when none is saved.
    bool GoToBase();
    // When a base is saved: moves the cursor to it and forgets it.
    void ClearBase();
    // Name and text of the cursor element; name of the saved base (of the root without one).
    std::string GetName() const;
    // The cursor element has that name (a comparison without a copy of the name, for loops over many
    // elements).
    bool IsNamed(const char* szName) const;
    std::string GetText() const;
    std::string GetBaseName() const;
    // Enters the strList child, if there is one, and calls fnReadItem with the cursor on each of its
    // child nodes named strItem; the cursor ends where it started.
    template <class TReadItem>
    void ReadListItems(const std::string& strList, const std::string& strItem, TReadItem fnReadItem)
    {
        if (!EnterChild(strList))
            return;
        if (FirstChild())
        {
            do
            {
                if (GetName() == strItem)
                    fnReadItem();
            } while (NextSibling());
            Parent();
        }
        Parent();
    }

    // Typed values -------------------------------------------------------------------------------
    // Readers look up the first child element of the cursor with that name and answer the default
    // only when it is missing. A present element without text reads 0, false or an empty text.
    bool ReadBool(const std::string& strName, bool bDefault) const;
    int ReadInt(const std::string& strName, int nDefault) const;
    float ReadFloat(const std::string& strName, float fDefault) const;
    double ReadDouble(const std::string& strName, double dDefault) const;
    std::string ReadString(const std::string& strName, const std::string& strDefault) const;
    // One pass over the cursor's children for several names at once: aszTexts[i] becomes the text of
    // the first child element named aszNames[i] (empty for one without text), null when there is none.
    // The names are distinct; asking in the order the elements are written is fastest.
    // Records with many values read this way instead of one search per name.
    void FindChildTexts(const char* const* aszNames, const char** aszTexts, size_t nNames) const;
    // The same rule as ReadFloat for each name, in one pass: afValues[i] keeps its value (the default)
    // only when the element is missing.
    void ReadFloats(const char* const* aszNames, float* afValues, size_t nNames) const;
    // A text that is no finite number of the type read ("nan", "inf", "1e308" as a float) reads as the
    // default (the fallback of the TextTo readers), and the handler, when one is set, is told the
    // element's name and text, so that a file read can count it as damage (the TextTo readers tell it
    // nothing: their callers check the texts themselves). Answers the handler set before.
    using TNonFiniteHandler = void (*)(const char* szName, const char* szText);
    static TNonFiniteHandler SetNonFiniteHandler(TNonFiniteHandler pfnHandler);
    // The value of a present element's text (from FindChildTexts) by the rules of ReadBool, ReadInt,
    // ReadFloat and ReadDouble.
    static bool TextToBool(const char* szText);
    static int TextToInt(const char* szText);
    static float TextToFloat(const char* szText, float fFallback = 0.0f);
    static double TextToDouble(const char* szText, double dFallback = 0.0);
    // Decodes the element's base64 text into exactly nLength bytes of the buffer. False for a
    // missing element, an empty or too short text or a character outside the base64 alphabet; the
    // buffer is then left as it was.
    bool ReadBinary(const std::string& strName, void* pBuffer, int nLength) const;
    // The number of bytes the element's base64 text holds (padding not counted), so that callers can
    // check a count read elsewhere before they size a buffer for it; -1 when the element is missing.
    int GetBinaryLength(const std::string& strName) const;

    // The same rules for the first attribute of the cursor element with that name.
    bool ReadBoolAttribute(const std::string& strName, bool bDefault) const;
    int ReadIntAttribute(const std::string& strName, int nDefault) const;
    float ReadFloatAttribute(const std::string& strName, float fDefault) const;
    std::string ReadStringAttribute(const std::string& strName, const std::string& strDefault) const;

    // Writers append a child element to the cursor and leave the cursor where it is.
    bool WriteBool(const std::string& strName, bool bValue);
    bool WriteInt(const std::string& strName, int nValue);
    bool WriteFloat(const std::string& strName, float fValue);
    bool WriteDouble(const std::string& strName, double dValue);
    bool WriteString(const std::string& strName, const std::string& strText);
    bool WriteBinary(const std::string& strName, const void* pData, int nLength);

    // Append an attribute to the cursor element (an attribute of the same name is not replaced).
    bool WriteBoolAttribute(const std::string& strName, bool bValue);
    bool WriteIntAttribute(const std::string& strName, int nValue);
    bool WriteFloatAttribute(const std::string& strName, float fValue);
    bool WriteStringAttribute(const std::string& strName, const std::string& strText);

    // Files and buffers ---------------------------------------------------------------------------
    // Reads a plain or gzip-compressed file (UTF-8 path); the data is cut at the first "GXR 06.0.0"
    // marker. Root and cursor point to the document element. On failure the document is empty.
    // A file whose data (after decompression, up to the marker) exceeds the load limit is refused
    // with a message as soon as the limit is passed, so that a small damaged or hostile gzip stream
    // cannot expand into gigabytes.
    bool Load(const std::string& strFileName);
    // The load limit of every document of the process, in bytes of data; c_nDefaultLoadLimit (512 MB,
    // far above any model) unless set otherwise.
    static constexpr size_t c_nDefaultLoadLimit = size_t(512) << 20;
    static void SetLoadLimit(size_t nBytes);
    static size_t GetLoadLimit();
    // Writes the document with one tab per indentation level, UTF-8 without byte-order mark; gzip
    // compressed or plain.
    bool Save(const std::string& strFileName, bool bCompressed) const;
    // The document text with the same indentation; empty without a document.
    std::string SaveToString() const;
    // Parses the text; root and cursor point to the document element.
    bool LoadFromString(const std::string& strText);
    // The document text in Qt's qCompress form (4-byte big-endian length, then a zlib stream) in a
    // new array owned by the caller (delete[]); null and size 0 when there is nothing (or the text
    // exceeds 2 GB). nLevel is zlib's compression level (-1: zlib's default, 1: fastest).
    unsigned char* SaveToCompressedBuffer(int& nSize, int nLevel = -1) const;
    // Undoes SaveToCompressedBuffer and parses the text; on any failure the document is cleared.
    bool LoadFromCompressedBuffer(const unsigned char* pData, int nSize);

  private:
    bool m_bSmartSave = false;
    EyeXMLInterfaceDef* m_pDef;
};

// The document type every object's save and load hooks receive.
class EyeMasterXMLInterface : public EyeXMLInterface
{
  public:
    // The document's flag byte; while it is not 0, cards write no second list value.
    uint8_t GetFlagByte() const { return m_uFlagByte; }
    void SetFlagByte(uint8_t uFlags) { m_uFlagByte = uFlags; }

  private:
    uint8_t m_uFlagByte = 0;
};

// Standard base64 (RFC 4648, "=" padding) of nLength bytes into strText.
void EyeBase64Encode(const void* pData, int nLength, std::string& strText);
// Decodes base64 text into exactly nLength bytes of the buffer; characters after the last needed
// one are ignored and "=" counts as a zero digit. False, with the buffer left as it was, when the
// text is too short or a needed character lies outside the alphabet.
bool EyeBase64Decode(const std::string& strText, void* pBuffer, int nLength);

// The text with & < > ' " replaced by their XML entities; the text ends at its first NUL.
std::string EyeXMLEscape(const std::string& strText);
