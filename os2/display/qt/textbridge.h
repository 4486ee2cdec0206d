// The clipboard's edge between the program's CP866 bytes and the desktop's
// UTF-8, with exact restore: the last few desktop texts read are kept with the
// bytes made of them, so that putting those very bytes back (an undo, or a
// conversion that changed nothing) gives the desktop its original text.
#ifndef OS2_DISPLAY_QT_TEXTBRIDGE_H
#define OS2_DISPLAY_QT_TEXTBRIDGE_H

#include <deque>
#include <memory>
#include <string>
#include <utility>

class TextBridge {
public:
    using Text = std::shared_ptr<const std::string>;  // big texts are kept once, not copied

    // The desktop's bytes to CP866: UTF-8 where they are valid UTF-8, else
    // taken as they are, as 8-bit text (an old program's Windows-1251 or
    // KOI8-R labelled UTF-8, which the Auto page then reads for what it is).
    static std::string ToCp866(const std::string &sDesktop);
    // Remembers the bytes made of a desktop text with that text's original bytes.
    void Remember(Text pCp866, Text pDesktop);
    // Both: the bytes made of the desktop's text, remembered with its original.
    std::string Import(const std::string &sDesktop);
    // CP866 to desktop text (UTF-8), the remembered original where the bytes match.
    Text ExportText(const char *pch, size_t cch) const;
    std::string Export(const std::string &sCp866) const { return *ExportText(sCp866.data(), sCp866.size()); }

    static constexpr size_t kRemembered = 8;
    // Above this, a text's CP866 bytes are remembered by a hash, and a match
    // is proved by converting the original again: a big text is not kept twice.
    static constexpr size_t kKeptWhole = 1 << 20;

private:
    struct Seen {
        Text pCp866;  // null above kKeptWhole
        size_t cch;
        size_t hash;
        Text pDesktop;
    };
    bool Matches(const Seen &s, const char *pch, size_t cch, size_t *pHash) const;
    std::deque<Seen> aSeen;  // newest first
};

#endif
