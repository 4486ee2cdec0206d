// The clipboard's edge between the program's CP866 bytes and the desktop's
// UTF-8. One rule each way, whatever passed through before; the exact restore
// of a desktop text is the keeper of that text's to ask for (CF_DESKTOPTEXT).
#ifndef OS2_DISPLAY_QT_TEXTBRIDGE_H
#define OS2_DISPLAY_QT_TEXTBRIDGE_H

#include <string>

class TextBridge {
public:
    // Desktop text (UTF-8) to CP866.
    std::string Import(const std::string &sUtf8) const;
    // CP866 to desktop text (UTF-8).
    std::string Export(const std::string &sCp866) const;
};

#endif
