// The clipboard's edge between the program's CP866 bytes and the desktop's
// UTF-8, with exact restore: the last few desktop texts read are kept with the
// bytes made of them, so that putting those very bytes back (an undo, or a
// conversion that changed nothing) gives the desktop its original text.
#ifndef OS2_DISPLAY_QT_TEXTBRIDGE_H
#define OS2_DISPLAY_QT_TEXTBRIDGE_H

#include <deque>
#include <string>
#include <utility>

class TextBridge {
public:
    // Desktop text (UTF-8) to CP866, remembered with its original.
    std::string Import(const std::string &sUtf8);
    // CP866 to desktop text (UTF-8), the remembered original where the bytes match.
    std::string Export(const std::string &sCp866) const;

    static constexpr size_t kRemembered = 8;

private:
    std::deque<std::pair<std::string, std::string>> aSeen;  // CP866 bytes, original UTF-8; newest first
};

#endif
