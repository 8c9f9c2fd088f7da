/*
 * Reads the text form of a USD layer into a tree of prims with attributes, relationships and
 * metadata, and answers lookups on that tree. ReadUsdaFile loads a file's text and hands it to
 * ParseUsda, which runs a recursive-descent parser with a single cursor over it. A prim is owned
 * by its parent's child list and also entered by path in the layer's map, which Prim and
 * Translation search. A syntax error stops the parse, and its message goes back with a line number
 * through rstrError. Lookups return pointers into the tree, so the layer must outlive them.
 */
#include "support/UsdaReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Flattens nested tuples and lists depth first: [(1, 2), (3, 4)] gives 1, 2, 3, 4, so the grouping
// is lost. Strings and words add nothing, and dictionary entries are not visited.
std::vector<double> SUsdaValue::Numbers() const
{
    std::vector<double> v;
    if (m_eKind == eNumber)
        v.push_back(m_dNumber);
    for (const SUsdaValue& s : m_vItems)
    {
        const std::vector<double> vItem = s.Numbers();
        v.insert(v.end(), vItem.begin(), vItem.end());
    }
    return v;
}

// Takes the direct items only, one text per item, so positions match those in the list. A single
// string value has no items and gives an empty result.
std::vector<std::string> SUsdaValue::Texts() const
{
    std::vector<std::string> v;
    for (const SUsdaValue& s : m_vItems)
        v.push_back(s.m_strText);
    return v;
}

const SUsdaAttribute* SUsdaPrim::Attribute(const std::string& strName) const
{
    auto it = m_mapAttributes.find(strName);
    return it == m_mapAttributes.end() ? nullptr : &it->second;
}

// The time must match a sample's time code exactly; nothing is interpolated or held. With samples
// at 1 and 3, asking for 2 gives the default value, or null when the attribute has none.
const SUsdaValue* SUsdaPrim::ValueAt(const std::string& strName, double dTime) const
{
    const SUsdaAttribute* a = Attribute(strName);
    if (a == nullptr)
        return nullptr;
    auto it = a->m_mapSamples.find(dTime);
    return it != a->m_mapSamples.end() ? &it->second : (a->m_bHasDefault ? &a->m_sDefault : nullptr);
}

const SUsdaRelationship* SUsdaPrim::Relationship(const std::string& strName) const
{
    auto it = m_mapRelationships.find(strName);
    return it == m_mapRelationships.end() ? nullptr : &it->second;
}

const SUsdaPrim* SUsdaPrim::Child(const std::string& strName) const
{
    for (const auto& p : m_vChildren)
        if (p->m_strName == strName)
            return p.get();
    return nullptr;
}

std::vector<std::string> SUsdaPrim::ChildNames() const
{
    std::vector<std::string> v;
    for (const auto& p : m_vChildren)
        v.push_back(p->m_strName);
    return v;
}

// Paths are absolute, such as "/World/Tree". The root "/" is not entered in the map, so asking for
// it gives null.
const SUsdaPrim* SUsdaLayer::Prim(const std::string& strPath) const
{
    auto it = m_mapPrims.find(strPath);
    return it == m_mapPrims.end() ? nullptr : it->second;
}

// Sums the default translations of the prim and its ancestors; rotations, scales and time samples
// play no part. With (0, 0, 5) on /World and (1, 0, 0) on /World/Tree, the path /World/Tree gives
// (1, 0, 5).
std::vector<double> SUsdaLayer::Translation(const std::string& strPath) const
{
    static const char* const s_aszTransformable[] = {"Xform", "Mesh", "BasisCurves", "PointInstancer",
                                                     "Points"};
    std::vector<double> v(3, 0.0);
    // Each step cuts the last path element: "/World/Tree", then "/World", then the empty string,
    // which ends the walk. The continues below still take this step, so a prim of another type is
    // passed over while its parents count.
    for (std::string s = strPath; !s.empty() && s != "/"; s = s.substr(0, s.rfind('/')))
    {
        const SUsdaPrim* p = Prim(s);
        if (p == nullptr || std::find(std::begin(s_aszTransformable), std::end(s_aszTransformable),
                                      p->m_strType) == std::end(s_aszTransformable))
            continue;
        const SUsdaAttribute* a = p->Attribute("xformOp:translate");
        if (a == nullptr || !a->m_bHasDefault)
            continue;
        const std::vector<double> vOffset = a->m_sDefault.Numbers();
        for (size_t i = 0; i < 3 && i < vOffset.size(); ++i)
            v[i] += vOffset[i];
    }
    return v;
}

namespace
{
// Parse methods share a convention: on success the cursor stands just behind what was read; on
// failure they return false with m_strError set, and callers return at once without moving the
// cursor.
class CUsdaParser
{
  public:
    explicit CUsdaParser(const std::string& s) : m_s(s) {}

    bool Parse(SUsdaLayer& rLayer, std::string& rstrError)
    {
        if (m_s.compare(0, 10, "#usda 1.0\n") != 0 && m_s.compare(0, 9, "#usda 1.0") != 0)
            return Fail("the layer does not start with #usda 1.0", rstrError);
        // Reading goes on at the end of the header line. A text of the header alone, without a
        // line break, puts the cursor at the end and gives an empty layer.
        m_i = m_s.find('\n');
        if (m_i == std::string::npos)
            m_i = m_s.size();
        SkipSpace();
        if (Peek() == '(' && !ParseMetadata(rLayer.m_mapMetadata))
            return Fail(m_strError, rstrError);
        // ParsePrim compares the parent's path with "/", so this must be set before the first prim
        // is read.
        rLayer.m_sRoot.m_strPath = "/";
        // Blanks and comments are skipped before the end test, otherwise a trailing line break
        // would be taken for the start of another prim.
        while (SkipSpace(), m_i < m_s.size())
            if (!ParsePrim(rLayer.m_sRoot, rLayer))
                return Fail(m_strError, rstrError);
        return true;
    }

  private:
    bool Fail(const std::string& strWhat, std::string& rstrError)
    {
        int nLine = 1;
        for (size_t k = 0; k < m_i && k < m_s.size(); ++k)
            nLine += m_s[k] == '\n' ? 1 : 0;
        rstrError = "line " + std::to_string(nLine) + ": " + strWhat;
        return false;
    }
    // Keeps the first message, which comes from the innermost method and is the most exact: after
    // "expected '='", a caller's "bad metadata entry" changes nothing.
    bool Error(const std::string& strWhat)
    {
        if (m_strError.empty())
            m_strError = strWhat;
        return false;
    }
    // Answers '\0' at the end of the text, so callers can test the next character without a bounds
    // check. A loop that waits for a closing character still needs its own way out at the end.
    char Peek() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }
    void SkipSpace()
    {
        while (m_i < m_s.size())
        {
            // The cast matters: std::isspace is undefined for negative values, which bytes of
            // non-ASCII text can have where char is signed.
            if (std::isspace(static_cast<unsigned char>(m_s[m_i])))
                ++m_i;
            else if (m_s[m_i] == '#')
                while (m_i < m_s.size() && m_s[m_i] != '\n')
                    ++m_i;
            else
                break;
        }
    }
    bool Expect(char c)
    {
        SkipSpace();
        if (Peek() != c)
            return Error(std::string("expected '") + c + "'");
        ++m_i;
        return true;
    }
    // A name of letters, digits, "_", ":" and "." (property names, types, keywords).
    std::string Word()
    {
        // Returns an empty string, with only blanks and comments consumed, when the next character
        // cannot be part of a name; callers check for that. Because "." counts as part of a name,
        // "points.timeSamples" arrives as one word.
        SkipSpace();
        const size_t uiStart = m_i;
        while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_' ||
                                    m_s[m_i] == ':' || m_s[m_i] == '.'))
            ++m_i;
        return m_s.substr(uiStart, m_i - uiStart);
    }
    bool QuotedString(std::string& r)
    {
        SkipSpace();
        if (Peek() != '"')
            return Error("expected a string");
        ++m_i;
        r.clear();
        while (m_i < m_s.size() && m_s[m_i] != '"')
        {
            char c = m_s[m_i++];
            // Refusing a raw line break keeps a missing closing quote from swallowing the lines
            // that follow up to the next quote.
            if (c == '\n')
                return Error("line break inside a string");
            // The character behind the backslash is consumed here, so an escaped quote does not
            // end the loop. \x takes two hexadecimal digits, \x41 giving "A"; any character
            // without a meaning of its own stands for itself, which covers \" and \\.
            if (c == '\\' && m_i < m_s.size())
            {
                const char e = m_s[m_i++];
                if (e == 'n')
                    c = '\n';
                else if (e == 't')
                    c = '\t';
                else if (e == 'r')
                    c = '\r';
                else if (e == 'x' && m_i + 2 <= m_s.size())
                {
                    c = static_cast<char>(std::strtol(m_s.substr(m_i, 2).c_str(), nullptr, 16));
                    m_i += 2;
                }
                else
                    c = e;
            }
            r += c;
        }
        if (Peek() != '"')
            return Error("unterminated string");
        ++m_i;
        return true;
    }
    // The first character decides the kind, and nested values recurse: [(0, 1), (2, 3)] becomes an
    // eList of two eTuple items, each holding two eNumber items.
    bool ParseValue(SUsdaValue& v)
    {
        SkipSpace();
        const char c = Peek();
        if (c == '"')
        {
            v.m_eKind = SUsdaValue::eString;
            return QuotedString(v.m_strText);
        }
        if (c == '@')
        {
            v.m_eKind = SUsdaValue::eAsset;
            // The triple mark has to be tested first, since a single "@" would match its first
            // character and end at the second with an empty path. Between triple marks a path may
            // contain "@" itself.
            const bool bTriple = m_s.compare(m_i, 3, "@@@") == 0;
            const std::string strEnd = bTriple ? "@@@" : "@";
            m_i += strEnd.size();
            const size_t uiEnd = m_s.find(strEnd, m_i);
            if (uiEnd == std::string::npos)
                return Error("unterminated asset path");
            v.m_strText = m_s.substr(m_i, uiEnd - m_i);
            m_i = uiEnd + strEnd.size();
            // An asset may be followed by a prim path (references).
            SkipSpace();
            if (Peek() == '<')
            {
                SUsdaValue sPath;
                if (!ParseValue(sPath))
                    return false;
                // The prim path becomes the only item: @a.usda@</Tree> gives the text "a.usda" and
                // one ePath item "/Tree".
                v.m_vItems.push_back(sPath);
            }
            return true;
        }
        if (c == '<')
        {
            v.m_eKind = SUsdaValue::ePath;
            const size_t uiEnd = m_s.find('>', m_i);
            if (uiEnd == std::string::npos)
                return Error("unterminated path");
            // Stored without the angle brackets, so that a prim's path has the same form as the
            // keys Prim looks up.
            v.m_strText = m_s.substr(m_i + 1, uiEnd - m_i - 1);
            m_i = uiEnd + 1;
            return true;
        }
        if (c == '(' || c == '[')
        {
            v.m_eKind = c == '(' ? SUsdaValue::eTuple : SUsdaValue::eList;
            const char cEnd = c == '(' ? ')' : ']';
            ++m_i;
            SkipSpace();
            // No separate end test is needed: at the end of the text ParseValue finds no value and
            // fails. After a comma the closing character is tested again, so "[1, 2,]" is accepted
            // and has two items.
            while (Peek() != cEnd)
            {
                SUsdaValue sItem;
                if (!ParseValue(sItem))
                    return false;
                v.m_vItems.push_back(std::move(sItem));
                SkipSpace();
                if (Peek() == ',')
                {
                    ++m_i;
                    SkipSpace();
                }
                else if (Peek() != cEnd)
                    return Error("expected ',' or the end of a list");
            }
            ++m_i;
            return true;
        }
        if (c == '{')
        {
            v.m_eKind = SUsdaValue::eDictionary;
            ++m_i;
            while (SkipSpace(), Peek() != '}')
            {
                if (m_i >= m_s.size())
                    return Error("unterminated dictionary");
                // An entry reads "type key = value", as in: string name = "oak". The type must be
                // there but is not stored, and the key may be quoted or plain.
                const std::string strType = Word();
                std::string strKey;
                SkipSpace();
                if (Peek() == '"')
                {
                    if (!QuotedString(strKey))
                        return false;
                }
                else
                    strKey = Word();
                if (strType.empty() || strKey.empty() || !Expect('='))
                    return Error("bad dictionary entry");
                if (!ParseValue(v.m_mapEntries[strKey]))
                    return false;
                SkipSpace();
                if (Peek() == ',' || Peek() == ';')
                    ++m_i;
            }
            ++m_i;
            return true;
        }
        if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c)))
        {
            // Numbers in the "C" notation whatever the locale.
            const char* pStart = m_s.c_str() + m_i + (c == '+' ? 1 : 0);
            // std::from_chars does not accept a leading "+", hence the skip above. It stops at the
            // first character that is not part of the number, which is where the cursor goes next;
            // a number too large for a double is reported as bad.
            const auto r = std::from_chars(pStart, m_s.c_str() + m_s.size(), v.m_dNumber);
            if (r.ec != std::errc() || r.ptr == pStart)
                return Error("bad number");
            v.m_eKind = SUsdaValue::eNumber;
            m_i = static_cast<size_t>(r.ptr - m_s.c_str());
            return true;
        }
        const std::string strWord = Word();
        if (strWord.empty())
            return Error(std::string("unexpected character '") + c + "'");
        // Only the unsigned spellings get here; "-inf" starts with a minus sign and is read by the
        // number branch.
        if (strWord == "inf" || strWord == "nan")
        {
            v.m_eKind = SUsdaValue::eNumber;
            v.m_dNumber = std::strtod(strWord.c_str(), nullptr);
            return true;
        }
        // Other bare words, such as true or None, are kept as text and not interpreted.
        v.m_eKind = SUsdaValue::eWord;
        v.m_strText = strWord;
        return true;
    }
    // "( key = value ... )" metadata; keys may carry list operations ("prepend apiSchemas").
    bool ParseMetadata(std::map<std::string, SUsdaValue>& rmap)
    {
        if (!Expect('('))
            return false;
        while (SkipSpace(), Peek() != ')')
        {
            if (m_i >= m_s.size())
                return Error("unterminated metadata");
            if (Peek() == '"')
            {
                // A documentation string on its own.
                std::string strDoc;
                if (!QuotedString(strDoc))
                    return false;
                // Filed under the key that a written-out "doc = ..." entry uses, so a lookup finds
                // either form.
                rmap["doc"].m_eKind = SUsdaValue::eString;
                rmap["doc"].m_strText = strDoc;
                continue;
            }
            std::string strKey = Word();
            // The operation stays part of the key, so "prepend apiSchemas" and "apiSchemas" are
            // separate entries and a lookup needs the full form.
            if (strKey == "prepend" || strKey == "append" || strKey == "add" || strKey == "delete" ||
                strKey == "reorder")
                strKey = strKey + " " + Word();
            if (strKey.empty() || !Expect('='))
                return Error("bad metadata entry");
            if (!ParseValue(rmap[strKey]))
                return false;
            SkipSpace();
            if (Peek() == ';')
                ++m_i;
        }
        ++m_i;
        return true;
    }
    // Reads one prim with everything nested in it. The prim is handed to its parent and the layer
    // only after its closing brace, so nested prims are entered in the layer's map before the prim
    // around them.
    bool ParsePrim(SUsdaPrim& rParent, SUsdaLayer& rLayer)
    {
        auto pPrim = std::make_unique<SUsdaPrim>();
        pPrim->m_strSpecifier = Word();
        if (pPrim->m_strSpecifier != "def" && pPrim->m_strSpecifier != "over" &&
            pPrim->m_strSpecifier != "class")
            return Error("expected def, over or class");
        SkipSpace();
        // The type is optional: in def "Tree" the name follows at once and m_strType stays empty.
        if (Peek() != '"')
            pPrim->m_strType = Word();
        if (!QuotedString(pPrim->m_strName))
            return false;
        // Needed before the body is read, as nested prims build their paths on it. The root counts
        // as an empty prefix, giving "/World" and not "//World"; below that, "/World" and "Tree"
        // give "/World/Tree".
        pPrim->m_strPath =
            (rParent.m_strPath == "/" ? std::string() : rParent.m_strPath) + "/" + pPrim->m_strName;
        SkipSpace();
        if (Peek() == '(' && !ParseMetadata(pPrim->m_mapMetadata))
            return false;
        if (!Expect('{'))
            return false;
        while (SkipSpace(), Peek() != '}')
        {
            if (m_i >= m_s.size())
                return Error("unterminated prim");
            // A nested prim reads its own specifier, so the cursor goes back to it. For a property
            // the word stays consumed and is passed on instead.
            const size_t uiSave = m_i;
            const std::string strFirst = Word();
            if (strFirst == "def" || strFirst == "over" || strFirst == "class")
            {
                m_i = uiSave;
                if (!ParsePrim(*pPrim, rLayer))
                    return false;
            }
            else if (!ParseProperty(*pPrim, strFirst))
                return false;
        }
        ++m_i;
        // A path may occur once in a layer, whatever the specifier, since the map holds one prim
        // for each path.
        if (rLayer.m_mapPrims.count(pPrim->m_strPath) != 0)
            return Error("prim " + pPrim->m_strPath + " is defined twice");
        // The map only borrows the prim. Moving the unique_ptr on the next line does not move the
        // prim itself, so this pointer stays good while the parent keeps the child.
        rLayer.m_mapPrims[pPrim->m_strPath] = pPrim.get();
        rParent.m_vChildren.push_back(std::move(pPrim));
        return true;
    }
    // Reads one property statement, whose first word the caller has already taken. The qualifiers
    // come in a fixed order, "custom" before "uniform" or "varying"; "varying" leaves no trace,
    // being the same as no qualifier here.
    bool ParseProperty(SUsdaPrim& rPrim, std::string strWord)
    {
        bool bCustom = false, bUniform = false;
        if (strWord == "custom")
        {
            bCustom = true;
            strWord = Word();
        }
        if (strWord == "uniform" || strWord == "varying")
        {
            bUniform = strWord == "uniform";
            strWord = Word();
        }
        if (strWord == "rel")
        {
            SUsdaRelationship sRel;
            sRel.m_strName = Word();
            if (sRel.m_strName.empty())
                return Error("relationship without name");
            SkipSpace();
            if (Peek() == '=')
            {
                ++m_i;
                SUsdaValue v;
                if (!ParseValue(v))
                    return false;
                // One target may stand without brackets. Other values are read through their
                // items, so a bare None, which has no items, gives no targets.
                if (v.m_eKind == SUsdaValue::ePath)
                    sRel.m_vTargets.push_back(v.m_strText);
                else
                    for (const SUsdaValue& s : v.m_vItems)
                        sRel.m_vTargets.push_back(s.m_strText);
            }
            SkipSpace();
            if (Peek() == '(' && !ParseMetadata(sRel.m_mapMetadata))
                return false;
            if (rPrim.m_mapRelationships.count(sRel.m_strName) != 0)
                return Error("relationship " + sRel.m_strName + " declared twice");
            // std::move is only a cast, so the name is still intact as the key; the contents move
            // in the assignment itself.
            rPrim.m_mapRelationships[sRel.m_strName] = std::move(sRel);
            return true;
        }
        std::string strType = strWord;
        SkipSpace();
        // Word stops at "[", so the array mark is added here: "point3f[] points" gives the type
        // "point3f[]".
        if (Peek() == '[' && m_s.compare(m_i, 2, "[]") == 0)
        {
            strType += "[]";
            m_i += 2;
        }
        if (strType.empty())
            return Error("expected a property");
        std::string strName = Word();
        if (strName.empty())
            return Error("property without name");
        std::string strSuffix;
        // Splits the suffix off so that the statements of one attribute meet in one entry:
        // "xformOp:translate.timeSamples" is filed under "xformOp:translate".
        for (const char* sz : {".timeSamples", ".connect"})
        {
            const std::string s = sz;
            if (strName.size() > s.size() && strName.compare(strName.size() - s.size(), s.size(), s) == 0)
            {
                strSuffix = s;
                strName.resize(strName.size() - s.size());
            }
        }
        // Default, samples and connections of an attribute may come in separate statements. The
        // first one fixes its place in the order, its type and its flags; later ones must repeat
        // the type.
        const bool bNew = rPrim.m_mapAttributes.count(strName) == 0;
        SUsdaAttribute& a = rPrim.m_mapAttributes[strName];
        if (bNew)
        {
            rPrim.m_vAttributeOrder.push_back(strName);
            a.m_strName = strName;
            a.m_strType = strType;
            a.m_bUniform = bUniform;
            a.m_bCustom = bCustom;
        }
        else if (a.m_strType != strType)
            return Error("attribute " + strName + " declared with two types");
        SkipSpace();
        if (strSuffix == ".timeSamples")
        {
            if (!Expect('=') || !Expect('{'))
                return false;
            while (SkipSpace(), Peek() != '}')
            {
                SUsdaValue sTime;
                if (!ParseValue(sTime) || sTime.m_eKind != SUsdaValue::eNumber)
                    return Error("bad time code");
                if (!Expect(':'))
                    return false;
                if (!ParseValue(a.m_mapSamples[sTime.m_dNumber]))
                    return false;
                SkipSpace();
                if (Peek() == ',')
                    ++m_i;
            }
            ++m_i;
            return true;
        }
        if (strSuffix == ".connect")
        {
            SUsdaValue v;
            if (!Expect('=') || !ParseValue(v))
                return false;
            // As with relationships, a single path or a list of paths; repeated statements add to
            // the connections already there.
            if (v.m_eKind == SUsdaValue::ePath)
                a.m_vConnections.push_back(v.m_strText);
            else
                for (const SUsdaValue& s : v.m_vItems)
                    a.m_vConnections.push_back(s.m_strText);
            return true;
        }
        // Without "=" the attribute is only declared: it exists, but ValueAt gives null unless a
        // sample matches.
        if (Peek() == '=')
        {
            ++m_i;
            if (a.m_bHasDefault)
                return Error("attribute " + strName + " has two defaults");
            a.m_bHasDefault = true;
            if (!ParseValue(a.m_sDefault))
                return false;
        }
        SkipSpace();
        if (Peek() == '(' && !ParseMetadata(a.m_mapMetadata))
            return false;
        return true;
    }

    // A reference, not a copy: the text must outlive the parser. Results are copied into strings
    // of their own, so the layer does not depend on it.
    const std::string& m_s;
    size_t m_i = 0;
    std::string m_strError;
};
} // namespace

bool ParseUsda(const std::string& strText, SUsdaLayer& rLayer, std::string& rstrError)
{
    CUsdaParser cParser(strText);
    return cParser.Parse(rLayer, rstrError);
}

bool ReadUsdaFile(const std::string& strPath, SUsdaLayer& rLayer, std::string& rstrError)
{
    std::ifstream cFile(strPath, std::ios::binary);
    if (!cFile)
    {
        rstrError = "cannot open " + strPath;
        return false;
    }
    std::stringstream ss;
    ss << cFile.rdbuf();
    return ParseUsda(ss.str(), rLayer, rstrError);
}
