// The transfer encodings: worked examples, round trips, output lengths, and
// every codec run in the work-buffer layout the jobs give it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/workbuf.h"
#include "mime/mime.h"
#include "tests/support/support.h"

namespace {

using Codec = void (*)(const char *, char *);

struct Row {
    std::string input;
    std::string expected;
};

const std::string kClose = "\r\n`\r\n";

std::string Repeat(const std::string &s, size_t count)
{
    std::string r;
    for (size_t i = 0; i < count; ++i)
        r += s;
    return r;
}

std::string HexAround(const std::string &s, size_t at)
{
    const size_t from = at < 8 ? 0 : at - 8;
    std::string r;
    char sz[8];
    for (size_t i = from; i < s.size() && i < from + 24; ++i) {
        std::snprintf(sz, sizeof sz, i == at ? "[%02X]" : " %02X", static_cast<unsigned char>(s[i]));
        r += sz;
    }
    return r;
}

// Equal bytes, or the first difference with a hex dump of both around it.
::testing::AssertionResult SameBytes(const std::string &got, const std::string &want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << want.size()
                                         << ", first difference at " << at << "\n   got:" << HexAround(got, at)
                                         << "\n  want:" << HexAround(want, at);
}

// Input and output in allocations of their own, each exactly as large as
// what the codec reads and writes, so that a read past the input's NUL or a
// write past the output's NUL is caught by the address sanitizer. The extent
// written is found from two runs over differently filled scratch buffers.
// Result: every byte written before the final NUL (a decoder may write zero
// bytes before it; an encoder must not).
std::string RunSeparate(Codec codec, const std::string &input)
{
    std::unique_ptr<char[]> pIn(new char[input.size() + 1]);
    std::memcpy(pIn.get(), input.c_str(), input.size() + 1);
    const size_t cbScratch = 4 * input.size() + 64;
    std::vector<char> aZeros(cbScratch, '\0'), aOnes(cbScratch, '\xFF');
    codec(pIn.get(), aZeros.data());
    codec(pIn.get(), aOnes.data());
    size_t cbWritten = cbScratch;
    while (cbWritten > 0 && aZeros[cbWritten - 1] == '\0' && aOnes[cbWritten - 1] == '\xFF')
        --cbWritten;
    if (cbWritten == 0 || aOnes[cbWritten - 1] != '\0') {
        ADD_FAILURE() << "no NUL at the end of the output";
        return std::string(aOnes.data(), cbWritten);
    }

    std::unique_ptr<char[]> pOut(new char[cbWritten]);
    codec(pIn.get(), pOut.get());
    const std::string result(pOut.get(), cbWritten - 1);
    EXPECT_TRUE(SameBytes(result, std::string(aOnes.data(), cbWritten - 1)));
    return result;
}

// The job's layout: one buffer of exactly the kind's size, the input at the
// kind's offset, the output from the start. Result: the first cbResult bytes.
std::string RunInWorkBuffer(Codec codec, unsigned usKind, const std::string &input, size_t cbResult)
{
    const WorkBufferLayout layout = LayoutWorkBuffer(usKind, input.size());
    std::unique_ptr<char[]> pBuffer(new char[layout.cbBuffer]);
    std::memset(pBuffer.get(), 0x55, layout.cbBuffer);
    char *pszSource = pBuffer.get() + layout.offSource;
    std::memcpy(pszSource, input.c_str(), input.size() + 1);
    codec(pszSource, pBuffer.get());
    return std::string(pBuffer.get(), cbResult < layout.cbBuffer ? cbResult : layout.cbBuffer);
}

void ExpectRows(Codec codec, const std::vector<Row> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(SameBytes(RunSeparate(codec, rows[i].input), rows[i].expected)) << "row " << i;
}

// Texts without NUL: random bytes, and runs of one byte (0xE0 makes the
// longest Quoted-printable, as "=" does, "a" the shortest).
std::vector<std::string> SampleTexts(size_t cchMax, std::mt19937 &rng)
{
    std::vector<std::string> texts;
    std::uniform_int_distribution<int> byte(1, 255);
    for (size_t n = 0; n <= cchMax; ++n) {
        std::string random(n, ' ');
        for (auto &c : random)
            c = static_cast<char>(byte(rng));
        texts.push_back(random);
        texts.push_back(std::string(n, '\xE0'));
        texts.push_back(std::string(n, 'a'));
    }
    return texts;
}

// Texts of the characters a decoder reacts to, in random order.
std::vector<std::string> NoiseTexts(const std::string &alphabet, size_t cchMax, std::mt19937 &rng)
{
    std::vector<std::string> texts;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (size_t n = 0; n <= cchMax; ++n)
        for (int copy = 0; copy < 3; ++copy) {
            std::string s(n, ' ');
            for (auto &c : s)
                c = alphabet[pick(rng)];
            texts.push_back(s);
        }
    return texts;
}

size_t CeilDiv(size_t a, size_t b)
{
    return (a + b - 1) / b;
}

// ---- UUencode ----

TEST(UuEncode, WorkedExamples)
{
    ExpectRows(UuEncode, {
        {"", kClose},
        {"abc", "#86)C" + kClose},
        {"ab", "\"86(`" + kClose},
        {"a", "!80``" + kClose},
        {"abcd", "$86)C9```" + kClose},
        {"\xFF\xFF\xFF", "#____" + kClose},
        {std::string(45, 'a'), "M" + Repeat("86%A", 15) + kClose},
        {std::string(46, 'a'), "M" + Repeat("86%A", 15) + "\r\n!80``" + kClose},
        {std::string(90, 'a'), "M" + Repeat("86%A", 15) + "\r\nM" + Repeat("86%A", 15) + kClose},
    });
}

TEST(UuDecode, WorkedExamples)
{
    ExpectRows(UuDecode, {
        {"#86)C" + kClose, "abc"},
        {"#86)C", "abc"},
        {"#86)C\n", "abc"},
        {" #86)C", "abc"},
        {"#86)C\n#86)C\n", "abcabc"},
        {"#86)C\r#86)C", "abcabc"},
        {"\"86(`\r\n#86)C\r\n", "ab"},       // a line of two bytes ends decoding
        {"#86)C86)C", "abc"},                // after the counted bytes, no line break
        {"&86)C\r\n#86)C", "abcabc"},        // a short line ends at its line break
        {"&86)C86)C", "abcabc"},
        {"&86)C 86)C", "abcX\x98\xE0"},      // a space at a group start is a line break
        {"&86)C\t86)C", "abc\xA5\x85\x89"},  // other control characters are data
        {"#\r\n86", "\xB6\xA6\x16"},         // right after the length, nothing is skipped
        {"\t86)C", "abc"},                   // TAB is the length 41
        {"begin 644 f\r\n", "\x14r"},
        {"`", ""},
        {"", ""},
        {"\r\n \r\n", ""},
    });
}

// The text ends inside a group or right after its length character: the
// group still comes out, the missing characters counting as value 32.
TEST(UuDecode, GroupCutByTheEndOfTheText)
{
    ExpectRows(UuDecode, {
        {"#86)", "ab`"},
        {"#8", "b\x08 "},
        {"#", "\x82\x08 "},
        {"!", "\x82"},
        {"\"", "\x82\x08"},
        {"M", "\x82\x08 "},
        {"#86)C\r\nM86)", "abcab`"},
    });
}

// In place, such a group writes up to two bytes past the input's NUL.
TEST(UuDecode, GroupCutByTheEndOfTheTextInPlace)
{
    for (const Row &row : std::vector<Row>{{"#", "\x82\x08 "}, {"M", "\x82\x08 "}, {"#86)", "ab`"}}) {
        std::unique_ptr<char[]> pBuffer(new char[row.input.size() + 3]);
        std::memcpy(pBuffer.get(), row.input.c_str(), row.input.size() + 1);
        UuDecode(pBuffer.get(), pBuffer.get());
        EXPECT_TRUE(SameBytes(pBuffer.get(), row.expected)) << row.input;
    }
}

TEST(UuGroups, CountLimitsTheBytesWritten)
{
    for (long k = -1; k <= 4; ++k) {
        char abOut[4] = {'?', '?', '?', '?'};
        UuDecodeGroup("86)C", abOut, k);
        const size_t cch = k < 0 ? 0 : (k > 3 ? 3 : k);
        EXPECT_EQ(std::string(abOut, 4), std::string("abc").substr(0, cch) + std::string(4 - cch, '?')) << k;
    }
    char abOut[5] = {};
    UuEncodeGroup("\x00\x00\x01", abOut);
    EXPECT_STREQ(abOut, "```!");
}

// ---- Base64 ----

TEST(Base64Encode, WorkedExamples)
{
    ExpectRows(Base64Encode, {
        {"", "\r\n"},  // no last character to judge the trailer by
        {"abc", "YWJj===\r\n"},
        {"ab", "YWI=\r\n"},
        {"a", "YQ==\r\n"},
        {"abcd", "YWJjZA==\r\n"},
        {"\xFF\xFF\xFF", "////===\r\n"},
        {"\xFB\xEF\xBE", "++++===\r\n"},
        {std::string(57, 'a'), Repeat("YWFh", 19) + "===\r\n"},
        {std::string(58, 'a'), Repeat("YWFh", 19) + "\r\nYQ==\r\n"},
        {std::string(114, 'a'), Repeat("YWFh", 19) + "\r\n" + Repeat("YWFh", 19) + "===\r\n"},
    });
}

TEST(Base64Decode, WorkedExamples)
{
    ExpectRows(Base64Decode, {
        {"YWJj===\r\n", "abc"},
        {"YWJj", "abc"},
        {"YWJj\r\n", "abc"},
        {"YQ==", "a"},
        {"YQ", "a"},
        {"YWI=", "ab"},
        {"YWJ", "ab"},
        {"YWJj ZGVm", "abcdef"},
        {"YWJj\r\nZGVm", "abcdef"},
        {" \r\n YWJj", "abc"},
        {"YW\r\nJj", "a"},        // the group cut by the line break ends decoding
        {"YW=j", "a"},
        {"YWJj=ZGVm", "abc"},
        {"=YWJj", ""},
        {"Y", ""},
        {"", ""},
        {"YW-j", "a`#"},          // outside the alphabet counts as "A"
        {"\tQ==", "\x01"},
        {"YWJjZ", "abc"},         // a lone character after whole groups is dropped
        {"YQBi", std::string("a\0b", 3)},  // as a text, "a"
    });
}

TEST(Base64Groups, CountLimitsWhatIsReadAndWritten)
{
    // The source ends where the count says: a read past it is caught.
    const char *const apszGroup[] = {"YQ==", "YWI=", "YWJj"};
    for (long k = 1; k <= 3; ++k) {
        std::unique_ptr<char[]> pIn(new char[k]);
        std::memcpy(pIn.get(), "abc", k);
        char abOut[5] = {};
        Base64EncodeGroup(k, pIn.get(), abOut);
        EXPECT_STREQ(abOut, apszGroup[k - 1]);
    }
    char abOut[5] = {'?', '?', '?', '?', 0};
    Base64EncodeGroup(0, "abc", abOut);
    EXPECT_STREQ(abOut, "????");
    Base64EncodeGroup(7, "abc", abOut);
    EXPECT_STREQ(abOut, "YWJj");

    for (long k = 0; k <= 4; ++k) {
        std::unique_ptr<char[]> pIn(new char[k > 0 ? k : 1]);
        std::memcpy(pIn.get(), "YWJj", k);
        char abBytes[3] = {'?', '?', '?'};
        Base64DecodeGroup(k, pIn.get(), abBytes);
        const size_t cch = k <= 1 ? 0 : k - 1;
        EXPECT_EQ(std::string(abBytes, 3), std::string("abc").substr(0, cch) + std::string(3 - cch, '?')) << k;
    }
}

TEST(Base64Index, MatchesThePositionInTheAlphabet)
{
    for (int b = 0; b < 256; ++b) {
        const void *p = b ? std::memchr(szBase64Alphabet, b, 64) : nullptr;
        const int expected = p ? static_cast<int>(static_cast<const char *>(p) - szBase64Alphabet) : 64;
        EXPECT_EQ(Base64Index(static_cast<unsigned char>(b)), expected) << b;
    }
    EXPECT_STREQ(szBase64Trailer, "===");
}

// ---- Quoted-printable ----

TEST(QuotedEncode, WorkedExamples)
{
    ExpectRows(QuotedEncode, {
        {"", ""},
        {"abc", "abc"},
        {"\xE0\xE1", "=E0=E1"},
        {Cp866Of("Привет, мир"), "=8F=E0=A8=A2=A5=E2, =AC=A8=E0"},
        {"\x80\xAB\xFF\x7F", "=80=AB=FF\x7F"},
        // "=" is escaped too, so that nothing reads back as an escape.
        {"=", "=3D"},
        {"a=b", "a=3Db"},
        {"a=41b", "a=3D41b"},
        {"x=\r\ny", "x=3D\r\ny"},
        {std::string(24, '='), Repeat("=3D", 24) + "=\r\n"},
        {std::string(23, '\xE0') + "==", Repeat("=E0", 23) + "=3D=\r\n=3D"},
        {std::string(69, 'x') + "=", std::string(69, 'x') + "=3D=\r\n"},
        {"\t \r\n\x01", "\t \r\n\x01"},
        {"\xE0\r\n\xE1", "=E0\r\n=E1"},
        {std::string(24, '\xE0'), Repeat("=E0", 24) + "=\r\n"},
        {std::string(25, '\xE0'), Repeat("=E0", 24) + "=\r\n=E0"},
        {std::string(48, '\xE0'), Repeat("=E0", 24) + "=\r\n" + Repeat("=E0", 24) + "=\r\n"},
        {std::string(69, 'x') + "\xE0", std::string(69, 'x') + "=E0=\r\n"},
        {std::string(68, 'x') + "\xE0", std::string(68, 'x') + "=E0"},
        {std::string(100, 'x') + "\xE0", std::string(100, 'x') + "=E0=\r\n"},
        {std::string(100, 'x') + "\n\xE0", std::string(100, 'x') + "\n=E0"},
        {std::string(70, 'x') + "\r\xE0", std::string(70, 'x') + "\r=E0"},
        {std::string(23, '\xE0') + "\r\n\xE0", Repeat("=E0", 23) + "\r\n=E0"},
    });
}

TEST(QuotedDecode, WorkedExamples)
{
    ExpectRows(QuotedDecode, {
        {"", ""},
        {"=41", "A"},
        {"=E0", "\xE0"},
        {"=8F=E0=A8=A2=A5=E2, =AC=A8=E0", Cp866Of("Привет, мир")},
        {"==41", "=A"},
        {"=3D", "="},
        {"=41=", "A="},
        {"x=\r\ny", "xy"},
        {"a=\r\n", "a"},
        {"=\r\n=\r\n", ""},
        {"a=41b", "aAb"},
        {" \t\r\n", " \t\r\n"},
        {"plain text=41 and=E0=\r\nmore text", "plain textA and\xE0more text"},
        // Not escapes: copied as they stand.
        {"=e0", "=e0"},
        {"=4G", "=4G"},
        {"=4", "=4"},
        {"a=", "a="},
        {"=", "="},
        {"=\nc", "=\nc"},
        {"=\r", "=\r"},
    });
}

// ---- All three ----

struct Codecs {
    const char *pszName;
    Codec encode;
    Codec decode;
    unsigned usEncodeKind;
};

const Codecs aCodecs[] = {
    {"UUencode", UuEncode, UuDecode, BUF_BASE64},
    {"Base64", Base64Encode, Base64Decode, BUF_BASE64},
    {"Quoted", QuotedEncode, QuotedDecode, BUF_QUOTED},
};

// Every text without NUL comes back, texts that read like escapes and soft
// line breaks included.
TEST(TransferEncodings, RoundTrip)
{
    std::mt19937 rng(1);
    std::vector<std::string> texts = SampleTexts(300, rng);
    for (const std::string &text : NoiseTexts("=0123456789ABCDEFe\r\n \xE0", 300, rng))
        texts.push_back(text);
    texts.push_back("=41 =\r\n = =4 =e0");
    texts.push_back("x=10 =E0 end=\r\nnext line=");
    for (const Codecs &c : aCodecs)
        for (const std::string &text : texts) {
            EXPECT_TRUE(SameBytes(RunSeparate(c.decode, RunSeparate(c.encode, text)), text))
                << c.pszName << ", length " << text.size();
        }
}

TEST(TransferEncodings, EncodedLength)
{
    for (size_t n = 1; n <= 200; ++n) {
        const std::string text(n, '\xE0');
        size_t cchUu = 2 * (CeilDiv(n, 45) - 1) + 5;
        for (size_t done = 0; done < n; done += 45)
            cchUu += 1 + 4 * CeilDiv(n - done < 45 ? n - done : 45, 3);
        EXPECT_EQ(RunSeparate(UuEncode, text).size(), cchUu) << n;

        const size_t cchBase64 = 4 * CeilDiv(n, 3) + 2 * (CeilDiv(n, 57) - 1) + 2 + (n % 3 == 0 ? 3 : 0);
        EXPECT_EQ(RunSeparate(Base64Encode, text).size(), cchBase64) << n;

        // Only escapes, of either kind: the bound is reached.
        EXPECT_EQ(RunSeparate(QuotedEncode, text).size(), 3 * n + 3 * (n / 24)) << n;
        EXPECT_EQ(RunSeparate(QuotedEncode, std::string(n, '=')).size(), 3 * n + 3 * (n / 24)) << n;
        std::string mixed = text;
        for (size_t i = 0; i < n; i += 5)
            mixed[i] = 'x';
        EXPECT_LE(RunSeparate(QuotedEncode, mixed).size(), 3 * n + 3 * (n / 24)) << n;
    }
}

// Encoders read their input from the tail of their own output buffer,
// decoders work in place: the bytes must be those of separate buffers.
TEST(TransferEncodings, SameBytesInTheWorkBuffer)
{
    std::mt19937 rng(2);
    std::vector<std::string> texts = SampleTexts(300, rng);
    for (size_t n : {1000, 4096, 65537}) {
        std::string random(n, ' ');
        for (auto &ch : random)
            ch = static_cast<char>(1 + rng() % 255);
        texts.push_back(random);
        texts.push_back(std::string(n, '\xE0'));
        texts.push_back(std::string(n, '='));  // grows as much as 0xE0 in Quoted
    }
    const std::string asNoise[] = {
        std::string("#86)CM`! \r\n\t~") + "\x7F\xE0",
        "YWJjZA+/=- \r\n\t\xE0",
        "=0123456789ABCDEFe \r\n\t\xE0x",
    };
    for (size_t ic = 0; ic < 3; ++ic) {
        const Codecs &c = aCodecs[ic];
        std::vector<std::string> encodings = NoiseTexts(asNoise[ic], 300, rng);
        for (const std::string &text : texts) {
            const std::string encoded = RunSeparate(c.encode, text) + '\0';
            EXPECT_TRUE(SameBytes(RunInWorkBuffer(c.encode, c.usEncodeKind, text, encoded.size()), encoded))
                << c.pszName << " encoding, length " << text.size();
            encodings.push_back(encoded.substr(0, encoded.size() - 1));
        }
        for (const std::string &encoded : encodings) {
            const std::string decoded = RunSeparate(c.decode, encoded) + '\0';
            EXPECT_TRUE(SameBytes(RunInWorkBuffer(c.decode, BUF_INPLACE, encoded, decoded.size()), decoded))
                << c.pszName << " decoding, length " << encoded.size();
        }
    }
}

}  // namespace
