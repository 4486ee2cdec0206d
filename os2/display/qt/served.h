// Text that a process of ours serves on the desktop's clipboard until
// another program takes it: the keeper after the window's Exit, and what
// the command line's --clipboard put there. On X through Qt's clipboard, on
// a Wayland compositor without X through a data-control protocol.
#ifndef OS2_DISPLAY_QT_SERVED_H
#define OS2_DISPLAY_QT_SERVED_H

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>

namespace qtd {

enum class Desk { X, Wayland };

class Served {
public:
    virtual ~Served() = default;
    // Puts the bytes (UTF-8) on the clipboard; true once the desktop has them
    // from us. Asked again, the new bytes replace the old.
    virtual bool Own(const QByteArray &bytes) = 0;
    // Called once another program took the clipboard (or the desktop went).
    std::function<void()> onLost;
};

// On X: needs the QGuiApplication (xcb) to exist.
std::unique_ptr<Served> ServeOnX();

// Serves until the clipboard is taken (Qt's event loop; the application
// exists); fUndoable: a later --clipboard --undo may ask for the original
// back, once; ready runs once it can be asked, before the loop. Returns the
// exit code.
int KeepServing(Served &served, Desk desk, bool fUndoable, QByteArray original, const std::function<void()> &ready);

// Lets go of the standard input and output the keeper was started with
// (they become /dev/null, so that no descriptor opened later takes their
// numbers): whoever started it hears the end.
void LetGoOfStreams();

// The keeper's socket for the desk, which --undo asks on.
std::string KeeperSocketPath(Desk desk);
// Asks the keeper to put back the text it replaced: "" when it did, else why not.
std::string AskKeeperToUndo(Desk desk);

// Shows the line as a desktop notification (freedesktop notifications on the
// session bus; the application exists): "" when shown, else why not.
std::string Notify(const QString &line);

}  // namespace qtd

#endif
