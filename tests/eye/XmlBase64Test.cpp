/*
 * These tests pin down the base64 encoder and decoder, first on plain buffers and then through the
 * XML document class that stores binary data as element text. Encoding replaces the target string
 * and pads to a multiple of four characters. Decoding is driven by the number of bytes the caller
 * wants: it checks just the characters needed for them and writes either all of those bytes or
 * none. The document layer adds lookup by element name, a length query and error output for
 * damaged data, but stays silent for missing or empty elements.
 */
#include "eye/EyeXMLInterface.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Takes its length from the string, and a literal ends at its first zero byte. Data containing
// zeros is therefore given as byte lists in the tables below.
std::vector<unsigned char> Bytes(const std::string& strText)
{
    return std::vector<unsigned char>(strText.begin(), strText.end());
}

std::string Encode(const std::vector<unsigned char>& vBytes)
{
    // Starts with old text so that an encoder which appended instead of replacing would fail every
    // comparison, the empty input included.
    std::string strText = "previous content";
    EyeBase64Encode(vBytes.data(), static_cast<int>(vBytes.size()), strText);
    return strText;
}
} // namespace

TEST(XmlBase64Test, EncodesStandardBase64WithPadding)
{
    struct SCase
    {
        std::vector<unsigned char> vBytes;
        const char* szText;
    };
    // Each character carries 6 bits, high bits first. The bytes FB FF split into 111110, 111111
    // and 1111 filled up with two zeros, which are digits 62, 63 and 60, or "+/8", plus one "=".
    // The last row holds the digits 0 to 15 in order, which catches swapped bits or characters.
    const SCase kCases[] = {
        // RFC 4648 test vectors.
        {Bytes(""), ""},
        {Bytes("f"), "Zg=="},
        {Bytes("fo"), "Zm8="},
        {Bytes("foo"), "Zm9v"},
        {Bytes("foob"), "Zm9vYg=="},
        {Bytes("fooba"), "Zm9vYmE="},
        {Bytes("foobar"), "Zm9vYmFy"},
        // One zero byte: two letters A and two "=".
        {{0x00}, "AA=="},
        {{0x00, 0x00, 0x00}, "AAAA"},
        // The two characters past the letters and digits.
        {{0xFB, 0xFF}, "+/8="},
        {{0xFF, 0xFF, 0xFF}, "////"},
        {{0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F}, "ABCDEFGHIJKLMNOP"},
    };
    for (const SCase& sCase : kCases)
        EXPECT_EQ(Encode(sCase.vBytes), sCase.szText) << sCase.szText;
}

TEST(XmlBase64Test, DecodesIntoExactlyTheRequestedLength)
{
    struct SCase
    {
        const char* szText;
        // The number of bytes wanted, not the length of the text.
        int nLength;
        bool bOk;
        std::vector<unsigned char> vExpected; // when bOk
    };
    // n bytes need 8n / 6 characters, rounded up. Five bytes need 7, so the "!" in eighth place is
    // never looked at, while six bytes need all 8. "AA==" has 4 characters, enough for 3 bytes but
    // not for 4.
    const SCase kCases[] = {
        {"Zm9vYmFy", 6, true, Bytes("foobar")},
        {"Zm9vYg==", 4, true, Bytes("foob")},
        {"Zm9vYmE=", 5, true, Bytes("fooba")},
        {"Zm9vYg", 4, true, Bytes("foob")},    // padding is not required
        {"Zm9vYmFy", 3, true, Bytes("foo")},   // characters after the last byte are ignored
        {"Zm9vYmF!", 5, true, Bytes("fooba")}, // ... even characters outside the alphabet
        {"AA==", 1, true, {0x00}},
        {"AA==", 3, true, {0x00, 0x00, 0x00}}, // "=" counts as a zero digit
        {"+/8=", 2, true, {0xFB, 0xFF}},
        {"", 0, true, {}},
        {"Zm9vYmFy", 7, false, {}}, // too short: 8 characters hold 6 bytes
        {"AA==", 4, false, {}},
        {"Z", 1, false, {}},
        {"", 1, false, {}},
        {"Zm9v!mFy", 6, false, {}},  // a needed character outside the alphabet
        {"Zm 9vYmFy", 6, false, {}}, // white space is no base64
        {"Zm9v\nYmFy", 6, false, {}},
        {"Zm9v-mFy", 6, false, {}}, // URL-safe alphabet is not accepted
        {"Zm9vYmFy", -1, false, {}},
    };
    for (const SCase& sCase : kCases)
    {
        // Keeps at least one byte for the lengths 0 and -1, so there is a real buffer to pass and
        // to check afterwards.
        const size_t nBuffer = sCase.nLength > 0 ? static_cast<size_t>(sCase.nLength) : 1;
        std::vector<unsigned char> vBuffer(nBuffer, 0xAB);
        const bool bOk = EyeBase64Decode(sCase.szText, vBuffer.data(), sCase.nLength);
        EXPECT_EQ(bOk, sCase.bOk) << sCase.szText << " / " << sCase.nLength;
        if (sCase.bOk)
        {
            // Changes the size only for the zero-length case, where the single spare byte is
            // dropped to compare with an empty result.
            vBuffer.resize(sCase.vExpected.size());
            EXPECT_EQ(vBuffer, sCase.vExpected) << sCase.szText;
        }
        else
        {
            // A failed decode leaves the caller's bytes as they were.
            EXPECT_EQ(vBuffer, std::vector<unsigned char>(nBuffer, 0xAB)) << sCase.szText;
        }
    }
}

TEST(XmlBase64Test, EveryLengthRoundTrips)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 cRandom(1234);
    for (int nLength = 0; nLength <= 100; ++nLength)
    {
        std::vector<unsigned char> vBytes(static_cast<size_t>(nLength));
        for (unsigned char& b : vBytes)
            b = static_cast<unsigned char>(cRandom());
        const std::string strText = Encode(vBytes);
        // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 =
        // 8, and 0 bytes give 0.
        EXPECT_EQ(strText.size(), static_cast<size_t>((nLength + 2) / 3 * 4));
        // One extra byte at the end acts as a guard against writing too far, and it is removed
        // again before the comparison.
        std::vector<unsigned char> vBack(vBytes.size() + 1, 0xCD);
        ASSERT_TRUE(EyeBase64Decode(strText, vBack.data(), nLength)) << nLength;
        EXPECT_EQ(vBack.back(), 0xCD) << "nothing is written past the requested length";
        vBack.pop_back();
        EXPECT_EQ(vBack, vBytes) << nLength;
    }
}

TEST(XmlBase64Test, GuidIsTwentyFourCharactersAndReadsFromTwentyTwo)
{
    const unsigned char abGuid[16] = {0x6B, 0xA7, 0xB8, 0x10, 0x9D, 0xAD, 0x11, 0xD1,
                                      0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};
    std::string strText;
    EyeBase64Encode(abGuid, 16, strText);
    // 16 bytes are 128 bits. 22 characters carry 132 and are enough, 21 carry only 126; the
    // remaining two of the 24 are padding.
    ASSERT_EQ(strText.size(), 24u);
    EXPECT_EQ(strText.substr(22), "==");

    unsigned char abRead[16] = {};
    EXPECT_TRUE(EyeBase64Decode(strText.substr(0, 22), abRead, 16));
    EXPECT_EQ(std::memcmp(abRead, abGuid, 16), 0);

    unsigned char abUntouched[16];
    std::memset(abUntouched, 0x5A, sizeof(abUntouched));
    // With one character too few the call must fail before it writes, although the first 15 bytes
    // could be decoded.
    EXPECT_FALSE(EyeBase64Decode(strText.substr(0, 21), abUntouched, 16));
    for (unsigned char b : abUntouched)
        ASSERT_EQ(b, 0x5A);
}

TEST(XmlBase64Test, BlobsTravelThroughTheDocument)
{
    EyeXMLInterface xml;
    xml.NewDocument("R", "");
    const float afValues[3] = {1.0f, -2.5f, 1e-30f};
    ASSERT_TRUE(xml.WriteBinary("Floats", afValues, sizeof(afValues)));
    const unsigned char bZero = 0;
    ASSERT_TRUE(xml.WriteBinary("Zero", &bZero, 1));
    // A null pointer is accepted with length 0 and still creates the element. The read below gets
    // an empty string instead of its default "missing".
    ASSERT_TRUE(xml.WriteBinary("Nothing", nullptr, 0));
    EXPECT_EQ(xml.ReadString("Zero", ""), "AA==");
    EXPECT_EQ(xml.ReadString("Nothing", "missing"), "");

    float afRead[3] = {};
    ASSERT_TRUE(xml.ReadBinary("Floats", afRead, sizeof(afRead)));
    EXPECT_EQ(std::memcmp(afRead, afValues, sizeof(afValues)), 0);
    EXPECT_EQ(xml.GetBinaryLength("Floats"), 12);
    // Padding is taken off: "AA==" counts as 1 byte here, although a decode may ask it for 3.
    EXPECT_EQ(xml.GetBinaryLength("Zero"), 1);
    EXPECT_EQ(xml.GetBinaryLength("Nothing"), 0);
    // -1 marks an element that does not exist, as opposed to 0 for one that is empty.
    EXPECT_EQ(xml.GetBinaryLength("Missing"), -1);

    // A shorter read takes the first bytes.
    float fFirst = 0.0f;
    ASSERT_TRUE(xml.ReadBinary("Floats", &fFirst, sizeof(float)));
    EXPECT_EQ(fFirst, 1.0f);

    // Missing and empty elements fail quietly and leave the buffer.
    unsigned char abBuffer[4] = {7, 7, 7, 7};
    CCapturedOutput output(false);
    EXPECT_FALSE(xml.ReadBinary("Missing", abBuffer, 1));
    EXPECT_FALSE(xml.ReadBinary("Nothing", abBuffer, 1));
    // Even a request for zero bytes fails on an empty element, unlike EyeBase64Decode, which
    // accepts empty text with length 0.
    EXPECT_FALSE(xml.ReadBinary("Nothing", abBuffer, 0));
    EXPECT_EQ(abBuffer[0], 7);
    EXPECT_EQ(output.Text(), "");
}

TEST(XmlBase64Test, DamagedBlobIsReportedAndLeavesTheTargetUnchanged)
{
    EyeXMLInterface xml;
    // The "*" is the 21st of the 22 characters that 16 bytes need, so 15 good bytes come before
    // it. A decoder that wrote as it went would leave those in the target.
    ASSERT_TRUE(xml.LoadFromString("<R><Guid>a7i4EJ2tEdGAtADAT9Qw*A==</Guid><Short>AAAA</Short></R>"));
    unsigned char abGuid[16];
    std::memset(abGuid, 0x11, sizeof(abGuid));
    {
        // Each capture lives in its own block, so the text examined belongs to that one read.
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.ReadBinary("Guid", abGuid, 16));
        EXPECT_NE(output.Text().find("<error>"), std::string::npos);
        // The message has to name the element, so that the damaged place in a document can be
        // found.
        EXPECT_NE(output.Text().find("Guid"), std::string::npos) << output.Text();
    }
    for (unsigned char b : abGuid)
        ASSERT_EQ(b, 0x11) << "a damaged GUID must not be half-written";

    unsigned char abArray[4] = {0x22, 0x22, 0x22, 0x22};
    {
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.ReadBinary("Short", abArray, 4)) << "4 characters hold only 3 bytes";
        EXPECT_NE(output.Text().find("Short"), std::string::npos) << output.Text();
    }
    EXPECT_EQ(abArray[0], 0x22);
    // The size a caller can check before it allocates for a count read from the document.
    EXPECT_EQ(xml.GetBinaryLength("Short"), 3);
}
