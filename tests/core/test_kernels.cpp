// The vector kernels against plain references, over texts long enough to
// reach them: every length up to a few KiB, every start offset within a
// vector, every byte value. CTest runs this binary once per forced kernel
// (QUENRICK_KERNEL), so each kernel meets the same cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/kernel.h"
#include "core/utf8.h"
#include "mime/mime.h"
#include "recode/map_bytes.h"
#include "tests/support/support.h"
#include "translit/translit.h"

namespace {

std::string RandomText(std::mt19937 &rng, size_t cch, const std::string &alphabet)
{
    std::string s(cch, ' ');
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (char &c : s)
        c = alphabet[pick(rng)];
    return s;
}

std::string Range(int from, int to)
{
    std::string s;
    for (int b = from; b <= to; ++b)
        s += static_cast<char>(b);
    return s;
}

const std::string kAllBytes = Range(1, 255);
// The Russian letters and plain ASCII: the bridge's vector path.
const std::string kLettersAndAscii = Range(0x80, 0xAF) + Range(0xE0, 0xF1) + Range(0x20, 0x7E) + "\r\n";

// Letters and ASCII with, now and then, a byte that stops the vector path.
std::string AdversarialText(std::mt19937 &rng, size_t cch)
{
    std::string s = RandomText(rng, cch, kLettersAndAscii);
    if (cch > 0 && rng() % 2)
        for (int k = 0; k < 3; ++k)
            s[rng() % cch] = static_cast<char>(1 + rng() % 255);
    return s;
}

// The lengths every kernel is run on: each from 0 to past several vector
// loop starts, then a few longer ones.
std::vector<size_t> Lengths()
{
    std::vector<size_t> a;
    for (size_t n = 0; n <= 1100; ++n)
        a.push_back(n);
    for (size_t n : {2047, 2048, 2049, 4095, 4096, 4097, 6000})
        a.push_back(n);
    return a;
}

// A copy of s in an allocation of exactly its size, starting offset bytes
// into a block aligned for any vector, so sanitizers see every overread.
class ExactCopy {
public:
    ExactCopy(const std::string &s, size_t offset) : pBlock_(static_cast<char *>(std::aligned_alloc(64, Round(s.size() + offset))))
    {
        p_ = pBlock_ + offset;
        std::memcpy(p_, s.data(), s.size());
    }
    ~ExactCopy() { std::free(pBlock_); }
    ExactCopy(const ExactCopy &) = delete;
    ExactCopy &operator=(const ExactCopy &) = delete;
    char *data() { return p_; }

private:
    static size_t Round(size_t cb) { return (cb + 63) / 64 * 64 + 64; }
    char *pBlock_;
    char *p_;
};

TEST(Kernels, TheForcedKernelIsInUse)
{
    Kernel wanted;
    const char *pszName = std::getenv("QUENRICK_KERNEL");
    if (!pszName || !ParseKernel(pszName, &wanted))
        GTEST_SKIP() << "no kernel forced: " << KernelName(ActiveKernel()) << " in use";
    if (wanted > BestKernel())
        GTEST_SKIP() << "this processor has no " << pszName << " kernel";
    EXPECT_EQ(ActiveKernel(), wanted) << KernelName(ActiveKernel());
}

TEST(Kernels, ForcingNamesAndLimits)
{
    const Kernel active = ActiveKernel();
    for (int k = KERNEL_SCALAR; k <= kLastKernel; ++k) {
        Kernel parsed;
        ASSERT_TRUE(ParseKernel(KernelName(static_cast<Kernel>(k)), &parsed));
        EXPECT_EQ(parsed, k);
        EXPECT_EQ(ForceKernel(static_cast<Kernel>(k)), k <= BestKernel()) << k;
        EXPECT_LE(ActiveKernel(), BestKernel());
    }
    Kernel unused;
    EXPECT_FALSE(ParseKernel("neon", &unused));
    EXPECT_TRUE(ForceKernel(active));
}

// ---- Table recoding ----

TEST(KernelMapBytes, EveryLengthAndOffsetAsByteByByte)
{
    std::mt19937 rng(256);
    unsigned char abMap[256];
    // A table that changes every byte, and one that keeps ASCII as recodings do.
    for (bool fKeepAscii : {false, true}) {
        for (int b = 0; b < 256; ++b)
            abMap[b] = fKeepAscii && b < 0x80 ? static_cast<unsigned char>(b) : static_cast<unsigned char>(rng());
        auto check = [&](const std::string &s, size_t offset) {
            std::string want = s;
            for (char &c : want)
                c = static_cast<char>(abMap[static_cast<unsigned char>(c)]);
            ExactCopy copy(s, offset);
            MapBytes(reinterpret_cast<unsigned char *>(copy.data()), s.size(), abMap);
            return Hex(std::string(copy.data(), s.size())) == Hex(want);
        };
        for (size_t n : Lengths())
            EXPECT_TRUE(check(RandomText(rng, n, kAllBytes + '\0'), n % 64)) << "length " << n;
        for (size_t offset = 0; offset < 64; ++offset)
            for (size_t n : {kcbMapBytesVector - 1, kcbMapBytesVector, kcbMapBytesVector + 31, size_t{1000}})
                EXPECT_TRUE(check(RandomText(rng, n, kAllBytes), offset)) << "length " << n << ", offset " << offset;
        // Every byte value at every position of a 32-byte vector.
        std::string sEvery;
        for (int shift = 0; shift < 33; ++shift)
            for (int b = 0; b < 256; ++b)
                sEvery += static_cast<char>(b + shift);
        EXPECT_TRUE(check(sEvery, 0));
        // Blocks of ASCII alone between the others.
        EXPECT_TRUE(check(RandomText(rng, 1000, Range(1, 0x7F)) + sEvery + std::string(64, 'a') + sEvery, 3));
    }
}

TEST(KernelMapBytes, CountBytesInAsByteByByte)
{
    std::mt19937 rng(1252);
    for (int iSet = 0; iSet < 6; ++iSet) {
        // Empty, full, single bytes at both ends, and random sets.
        bool afIn[256] = {};
        for (int b = 0; b < 256; ++b)
            afIn[b] = iSet == 1 || (iSet == 2 && (b == 0 || b == 255)) || (iSet == 3 && b == 0x98) ||
                      (iSet >= 4 && rng() % (iSet == 4 ? 2 : 16) == 0);
        const ByteSet set = MakeByteSet(afIn);
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(IsInByteSet(set, static_cast<unsigned char>(b)), afIn[b]) << "set " << iSet << ", byte " << b;
        for (size_t n : Lengths()) {
            const std::string s = RandomText(rng, n, kAllBytes + '\0');
            size_t want = 0;
            for (unsigned char b : s)
                want += afIn[b];
            ExactCopy copy(s, n % 32);
            EXPECT_EQ(CountBytesIn(reinterpret_cast<const unsigned char *>(copy.data()), n, set), want)
                << "set " << iSet << ", length " << n;
        }
    }
}

// ---- The UTF-8 bridge ----

std::string ReferenceExport(const std::string &s)
{
    std::string r;
    for (unsigned char b : s) {
        const char32_t c = aCp866ToUnicode[b];
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if (c < 0x800) {
            r += static_cast<char>(0xC0 | c >> 6);
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            r += static_cast<char>(0xE0 | c >> 12);
            r += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

TEST(KernelBridge, ExportAsCharacterByCharacter)
{
    std::mt19937 rng(866);
    for (size_t n : Lengths())
        for (const std::string &s : {AdversarialText(rng, n), RandomText(rng, n, kAllBytes)}) {
            ExactCopy in(s, n % 32);
            std::vector<char> out(3 * n);
            const size_t cb = Cp866ToUtf8(in.data(), n, out.data());
            EXPECT_EQ(Hex(std::string(out.data(), cb)), Hex(ReferenceExport(s))) << "length " << n;
        }
}

// One character after the other, exactly as the bridge describes it.
Utf8Import ReferenceImport(const std::string &s, std::string *pOut, bool fDesktop)
{
    struct Char {
        size_t off;
        char32_t c;
    };
    std::vector<Char> aChars;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    size_t i = n >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < n) {
        const unsigned b = p[i];
        size_t cb = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        char32_t c = cb == 1 ? b : cb == 2 ? b & 0x1F : cb == 3 ? b & 0x0F : b & 0x07;
        bool fOk = cb > 0 && i + cb <= n;
        for (size_t k = 1; fOk && k < cb; ++k) {
            fOk = (p[i + k] & 0xC0) == 0x80;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        const char32_t cMin = cb == 2 ? 0x80 : cb == 3 ? 0x800 : cb == 4 ? 0x10000 : 0;
        if (!fOk || c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return Utf8Import{false, i, 0, 0, false};
        aChars.push_back({i, c});
        i += cb;
    }
    bool fAll1252 = true, fSomeNot866 = false;
    for (const Char &ch : aChars)
        if (ch.c >= 0x80) {
            fAll1252 &= UnicodeToWindows1252(ch.c) >= 0;
            fSomeNot866 |= UnicodeToCp866(ch.c) < 0;
        }
    Utf8Import r{true, 0, 0, 0, fDesktop && fAll1252 && fSomeNot866};
    for (const Char &ch : aChars) {
        int b = r.fWindows1252 ? UnicodeToWindows1252(ch.c) : UnicodeToCp866(ch.c);
        if (b < 0) {
            b = ClosestCp866(ch.c);
            ++r.cReplaced;
        }
        *pOut += static_cast<char>(b);
    }
    r.cchOut = pOut->size();
    return r;
}

// UTF-8 of Russian text, then mutated: other characters, cuts, stray bytes.
std::string ImportInput(std::mt19937 &rng, size_t cch)
{
    std::string s = ReferenceExport(RandomText(rng, cch, kLettersAndAscii));
    static const char *const apszOdd[] = {"\xD1\x90", "\xD0\x82", "\xD0\x80", "\xD1\x94", "\xD1\x9F", "\xE2\x80\x94",
                                          "\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xD0", "\xD1\x41", "\xFF",
                                          "\xE0\x80\x80", "\xD0\xC0"};
    switch (rng() % 4) {
    case 0: break;  // letters and ASCII only
    case 1:
        if (!s.empty())
            s.insert(rng() % s.size(), apszOdd[rng() % std::size(apszOdd)]);
        break;
    case 2:
        if (!s.empty())
            s.resize(rng() % s.size());  // may cut a letter
        break;
    case 3:
        for (int k = 0; k < 4 && !s.empty(); ++k)
            s.insert(rng() % s.size(), apszOdd[rng() % 8]);  // valid ones only
        break;
    }
    return s;
}

TEST(KernelBridge, ImportAsCharacterByCharacter)
{
    std::mt19937 rng(1251);
    std::vector<std::string> inputs;
    for (size_t n : Lengths())
        inputs.push_back(ImportInput(rng, n));
    // A long run of letters, then a character CP866 lacks; a long text taken as Windows-1252.
    inputs.push_back(ReferenceExport(RandomText(rng, 3000, kLettersAndAscii)) + "\xC3\xA9");
    inputs.push_back(std::string(100, 'a') + "\xC3\xA9\xC3\xB0" + std::string(3000, 'b'));
    for (const std::string &s : inputs) {
        for (bool fDesktop : {false, true})
        for (bool fInPlace : {false, true}) {
            std::string want;
            const Utf8Import ref = ReferenceImport(s, &want, fDesktop);
            ExactCopy in(s, s.size() % 32);
            std::vector<char> separate(s.size());
            char *pOut = fInPlace ? in.data() : separate.data();
            const Utf8Import got = fDesktop ? DesktopUtf8ToCp866(in.data(), s.size(), pOut)
                                            : Utf8ToCp866(in.data(), s.size(), pOut);
            ASSERT_EQ(got.fValid, ref.fValid) << "length " << s.size() << ": " << Hex(s);
            if (!ref.fValid) {
                EXPECT_EQ(got.offError, ref.offError) << "length " << s.size();
                continue;
            }
            EXPECT_EQ(got.fWindows1252, ref.fWindows1252);
            EXPECT_EQ(got.cReplaced, ref.cReplaced);
            EXPECT_EQ(Hex(std::string(pOut, got.cchOut)), Hex(want)) << "length " << s.size() << (fInPlace ? " in place" : "");
        }
    }
}

// A published page's bytes to UTF-8: letters and ASCII through the vector
// kernel, any other byte now and then, as the page's table says byte by byte.
TEST(KernelPages, FullPageToUtf8AsByteByByte)
{
    std::mt19937 rng(866);
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage) {
        std::string letters;
        for (int b = 0x80; b < 256; ++b) {
            const char32_t c = FullPageToUnicode(iPage, static_cast<uint8_t>(b));
            if (c >= 0x400 && c < 0x480)
                letters += static_cast<char>(b);
        }
        const std::string alphabet = letters + Range(0x20, 0x7E) + "\r\n";
        for (size_t n : Lengths()) {
            std::string s = RandomText(rng, n, alphabet.size() > 100 ? alphabet : kAllBytes);
            if (n > 0 && rng() % 2)
                s[rng() % n] = static_cast<char>(1 + rng() % 255);
            std::string want;
            for (unsigned char b : s) {
                const char32_t c = FullPageToUnicode(iPage, b);
                want += EncodeUtf8(std::u32string(1, c));
            }
            ExactCopy in(s, n % 32);
            std::vector<char> out(3 * n + 4);
            const size_t cb = FullPageToUtf8(iPage, reinterpret_cast<const unsigned char *>(in.data()), n, out.data());
            ASSERT_EQ(Hex(std::string(out.data(), cb)), Hex(want)) << FullPageCharset(iPage) << ", length " << n;
        }
    }
}

// UTF-8 into a published page: letters and ASCII through the vector kernel,
// now and then a character the kernel leaves (one the page lacks, one of
// three bytes, a cut or invalid sequence), character by character as the
// page's table says.
TEST(KernelPages, Utf8ToFullPageAsCharacterByCharacter)
{
    std::mt19937 rng(8859);
    static const char *const apszOdd[] = {"\xC2\xAB", "\xE2\x80\x94", "\xE2\x84\x96", "\xD2\x90", "\xD1\x9F",
                                          "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xC3\xA9", "\x80", "\xD0",
                                          "\xD1\x41", "\xFF", "\xE0\x80\x80"};
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage) {
        std::u32string letters;
        for (char32_t c = 0x400; c < 0x480; ++c)
            if (UnicodeToFullPage(iPage, c) >= 0)
                letters += c;
        for (char32_t c = 0x20; c < 0x7F; ++c)
            letters += c;
        for (size_t n : Lengths()) {
            std::u32string text(n, U' ');
            for (char32_t &c : text)
                c = letters[rng() % letters.size()];
            std::string s = EncodeUtf8(text);
            for (int k = rng() % 3; k > 0 && !s.empty(); --k) {
                // Inserted at a character boundary, so that only odd ones make the text invalid.
                size_t at = rng() % s.size();
                while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
                    --at;
                s.insert(at, apszOdd[rng() % std::size(apszOdd)]);
            }
            // Character by character.
            std::string want;
            size_t cReplaced = 0, offError = s.size();
            const auto *p = reinterpret_cast<const unsigned char *>(s.data());
            for (size_t i = 0; i < s.size();) {
                char32_t c;
                const size_t cb = DecodeUtf8(p + i, p + s.size(), &c);
                if (cb == 0) {
                    offError = i;
                    break;
                }
                int b = UnicodeToFullPage(iPage, c);
                if (b < 0) {
                    ++cReplaced;
                    b = UnicodeToFullPage(iPage, aCp866ToUnicode[ClosestCp866(c)]);
                    b = b < 0 ? '?' : b;
                }
                want += static_cast<char>(b);
                i += cb;
            }
            for (bool fInPlace : {false, true}) {
                ExactCopy in(s, n % 32);
                std::vector<char> separate(s.size());
                char *pOut = fInPlace ? in.data() : separate.data();
                const Utf8Import got = Utf8ToFullPage(iPage, in.data(), s.size(), pOut);
                const std::string sCase = std::string(FullPageCharset(iPage)) + ", length " + std::to_string(n) +
                                          (fInPlace ? " in place: " : ": ") + Hex(s);
                ASSERT_EQ(got.fValid, offError == s.size()) << sCase;
                if (!got.fValid) {
                    EXPECT_EQ(got.offError, offError) << sCase;
                    continue;
                }
                EXPECT_EQ(got.cReplaced, cReplaced) << sCase;
                ASSERT_EQ(Hex(std::string(pOut, got.cchOut)), Hex(want)) << sCase;
            }
        }
    }
}

// ---- Quoted-printable ----

std::string ReferenceQuotedEncode(const std::string &s)
{
    static const char szDigits[] = "0123456789ABCDEF";
    std::string r;
    unsigned col = 0;
    for (unsigned char b : s) {
        if (b >= 0x80 || b == '=') {
            r += '=';
            r += szDigits[b >> 4];
            r += szDigits[b & 15];
            col += 3;
            if (col > 71) {
                r += "=\r\n";
                col = 0;
            }
        } else {
            r += static_cast<char>(b);
            col = b == '\r' || b == '\n' ? 0 : col + 1;
        }
    }
    return r;
}

std::string ReferenceQuotedDecode(const std::string &s)
{
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string r;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '=' && i + 2 < s.size()) {
            const int hi = value(s[i + 1]), lo = value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                r += static_cast<char>(16 * hi + lo);
                i += 3;
                continue;
            }
            if (s[i + 1] == '\r' && s[i + 2] == '\n') {
                i += 3;
                continue;
            }
        }
        r += s[i++];
    }
    return r;
}

TEST(KernelQuoted, BothWaysAsTheRulesSay)
{
    std::mt19937 rng(72);
    const std::string kDecoderNoise = "=0123456789ABCDEFa\r\n \xE0";
    for (size_t n : Lengths()) {
        // Long lines with rare escapes: the column passes 72 on plain text.
        const std::string sLongLines = RandomText(rng, n, Range(0x20, 0x7E) + "\xE0");
        for (const std::string &s : {RandomText(rng, n, kAllBytes), AdversarialText(rng, n),
                                     RandomText(rng, n, kDecoderNoise), sLongLines}) {
            ExactCopy in(s + '\0', n % 32);
            std::vector<char> out(3 * n + 3 * (n / 24) + 1);
            QuotedEncode(in.data(), out.data());
            EXPECT_EQ(Hex(out.data()), Hex(ReferenceQuotedEncode(s))) << "length " << n;
            // "=00" decodes to a NUL inside the output: compare all it wrote.
            const std::string want = ReferenceQuotedDecode(s);
            QuotedDecode(in.data(), in.data());
            EXPECT_EQ(Hex(std::string(in.data(), want.size() + 1)), Hex(want + '\0')) << "length " << n;
        }
    }
}

}  // namespace

namespace {

// ---- Base64 and UUencode ----

// The framing of both encoders around their scalar group routines.
std::string ReferenceBase64Encode(const std::string &s)
{
    std::string r;
    for (size_t g = 0; g < s.size(); g += 3) {
        if (g > 0 && g % 57 == 0)
            r += "\r\n";
        char ach[4];
        Base64EncodeGroup(static_cast<long>(s.size() - g), s.data() + g, ach);
        r.append(ach, 4);
    }
    if (!r.empty() && r.back() != '=')
        r += "===";
    return r + "\r\n";
}

std::string ReferenceUuEncode(const std::string &s)
{
    std::string r;
    for (size_t done = 0; done < s.size(); done += 45) {
        const size_t chunk = std::min<size_t>(45, s.size() - done);
        if (done > 0)
            r += "\r\n";
        r += static_cast<char>(32 + chunk);
        for (size_t g = 0; g < chunk; g += 3) {
            char abGroup[3] = {0, 0, 0}, ach[4];
            std::memcpy(abGroup, s.data() + done + g, std::min<size_t>(3, chunk - g));
            UuEncodeGroup(abGroup, ach);
            r.append(ach, 4);
        }
    }
    return r + "\r\n`\r\n";
}

// What the scalar kernel makes of a text, for steps without a simpler reference.
std::string ScalarResult(void (*codec)(const char *, char *), const std::string &s)
{
    const Kernel active = ActiveKernel();
    ForceKernel(KERNEL_SCALAR);
    std::vector<char> out(4 * s.size() + 16);
    codec(s.c_str(), out.data());
    ForceKernel(active);
    return out.data();
}

// Where a run of groups ends, at every length and offset.
TEST(KernelTransferEncodings, PlainRunLengthAsByteByByte)
{
    std::mt19937 rng(4);
    const std::string kPlain = Range(0x21, 0x7E) + "\x80\xFF";
    for (size_t n : Lengths())
        for (int iCase = 0; iCase < 3; ++iCase) {
            std::string s = RandomText(rng, n, kPlain);
            if (n > 0 && iCase > 0)
                s[rng() % n] = "\r\n ="[rng() % 4];
            if (n > 0 && iCase > 1)
                s[rng() % n] = "\r\n ="[rng() % 4];
            ExactCopy in(s, n % 32);
            for (bool fEquals : {false, true}) {
                const size_t want = std::min(s.find_first_of(fEquals ? "\r\n =" : "\r\n "), n);
                EXPECT_EQ(PlainRunLength(in.data(), n, fEquals), want) << "length " << n << ": " << Hex(s);
            }
        }
}

TEST(KernelTransferEncodings, EncodersAsTheirGroupsSay)
{
    std::mt19937 rng(57);
    for (size_t n : Lengths()) {
        const std::string s = RandomText(rng, n, kAllBytes);
        ExactCopy in(s + '\0', n % 32);
        std::vector<char> out(2 * n + 16);
        Base64Encode(in.data(), out.data());
        EXPECT_EQ(std::string(out.data()), ReferenceBase64Encode(s)) << "Base64, length " << n;
        UuEncode(in.data(), out.data());
        EXPECT_EQ(std::string(out.data()), ReferenceUuEncode(s)) << "UUencode, length " << n;
    }
}

TEST(KernelTransferEncodings, DecodersAsTheScalarKernel)
{
    std::mt19937 rng(76);
    const std::string kBase64Noise = "ABCXYZabcxyz0189+/=\r\n -\xE0";
    const std::string kUuNoise = "!\"#$%&'()*+,-./0123456789:;<=>?@AMZ[\\]^_` \r\n\x7F\xE0";
    for (size_t n : Lengths()) {
        const std::string sText = RandomText(rng, n * 3 / 4, kAllBytes);
        using Codec = void (*)(const char *, char *);
        // Lines ended by LF alone too, as other encoders write them.
        std::string sUuLf = ReferenceUuEncode(sText), sBase64Lf = ReferenceBase64Encode(sText);
        std::erase(sUuLf, '\r');
        std::erase(sBase64Lf, '\r');
        const std::tuple<Codec, std::string, std::string> aCases[] = {
            {Base64Decode, ReferenceBase64Encode(sText), kBase64Noise},
            {UuDecode, ReferenceUuEncode(sText), kUuNoise},
            {Base64Decode, sBase64Lf, kBase64Noise},
            {UuDecode, sUuLf, kUuNoise},
        };
        for (const auto &[codec, encoded, noise] : aCases) {
            std::string damaged = encoded;
            if (!damaged.empty())
                damaged[rng() % damaged.size()] = noise[rng() % noise.size()];
            for (const std::string &s : {encoded, damaged, RandomText(rng, n, noise)}) {
                const std::string want = ScalarResult(codec, s);
                ExactCopy in(s + '\0', n % 32);
                codec(in.data(), in.data());
                EXPECT_EQ(Hex(std::string(in.data(), want.size())), Hex(want)) << "length " << s.size();
            }
        }
    }
}

}  // namespace

namespace {

// ---- Seven-bit KOI8 ----

TEST(KernelTranslit, BothWaysAsTheirRulesSay)
{
    std::mt19937 rng(7);
    for (size_t n : Lengths()) {
        const std::string s = RandomText(rng, n, kAllBytes);
        std::string want7 = s, want8 = s;
        for (char &c : want7) {
            const unsigned b = static_cast<unsigned char>(c);
            c = static_cast<char>(b >= 0xC0 ? b & 0x7F : b >= 0x80 ? 0x20 : b);
        }
        for (char &c : want8) {
            const unsigned b = static_cast<unsigned char>(c);
            c = static_cast<char>(b >= 0x40 && b <= 0x7F ? b | 0x80 : b);
        }
        ExactCopy to7(s + '\0', n % 32), to8(s + '\0', n % 32);
        Koi8ToTranslit(to7.data());
        TranslitToKoi8(to8.data());
        EXPECT_EQ(Hex(std::string(to7.data(), n)), Hex(want7)) << "length " << n;
        EXPECT_EQ(Hex(std::string(to8.data(), n)), Hex(want8)) << "length " << n;
    }
}

}  // namespace
