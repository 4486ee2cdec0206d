// The compositor's clipboard through a data-control protocol
// (ext-data-control-v1, or zwlr_data_control_manager_v1 where only that is
// offered: sway, Hyprland, KDE Plasma): a client of ours without a window
// that reads and sets the first seat's selections and hears when another
// client takes them. GNOME and weston offer neither.
#ifndef OS2_DISPLAY_QT_WLCLIP_H
#define OS2_DISPLAY_QT_WLCLIP_H

#include <memory>
#include <string>

#include "os2/display/qt/served.h"
#include "os2/display/qt/xreader.h"

namespace qtd {

class WlClip;

enum class WlOpen { Ok, NoCompositor, NoDataControl };

// Connects to WAYLAND_DISPLAY and learns the selections as they are now.
std::shared_ptr<WlClip> WlClipConnect(WlOpen *pOpen);

// Reads the selection (fPrimary: the primary selection), each wait as
// bounded as the X reader's; fTextOnly as there.
XRead WlClipRead(WlClip &clip, bool fPrimary, bool fTextOnly);
// Whether the compositor has a primary selection to read.
bool WlClipHasPrimary(const WlClip &clip);

// Serving through it (the Qt application exists: its loop runs the
// connection).
std::unique_ptr<Served> ServeOnWayland(std::shared_ptr<WlClip> clip);

}  // namespace qtd

#endif
