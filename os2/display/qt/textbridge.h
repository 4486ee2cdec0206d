// The clipboard's edge between the program's CP866 bytes and the desktop's
// UTF-8. One rule each way, whatever passed through before; the exact restore
// of a desktop text is the keeper of that text's to ask for (CF_DESKTOPTEXT).
#ifndef OS2_DISPLAY_QT_TEXTBRIDGE_H
#define OS2_DISPLAY_QT_TEXTBRIDGE_H

#include <QByteArray>
#include <memory>
#include <string>

class TextBridge {
public:
    using Text = std::shared_ptr<const std::string>;  // big texts are kept once, not copied

    // The desktop's bytes to CP866: UTF-8 where they are valid UTF-8, else
    // taken as they are, as 8-bit text (an old program's Windows-1251 or
    // KOI8-R labelled UTF-8, which the Auto page then reads for what it is).
    static std::string Import(const std::string &sDesktop);
    // CP866 to desktop text (UTF-8, the CR of each CR LF dropped), sized
    // exactly before it is written.
    static QByteArray ExportText(const char *pch, size_t cch);
    static std::string Export(const std::string &sCp866)
    {
        const QByteArray out = ExportText(sCp866.data(), sCp866.size());
        return std::string(out.constData(), static_cast<size_t>(out.size()));
    }

    // Above this, the driver lets go of a text's CP866 bytes once the model
    // has them: a big text is not kept twice.
    static constexpr size_t kKeptWhole = 1 << 20;
};

#endif
