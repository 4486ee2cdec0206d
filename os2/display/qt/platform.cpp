// Which of Qt's platforms the window opens on, found out before the
// application object exists: Qt aborts when the one it was given cannot open.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os2/display/qt/qtint.h"

namespace qtd {
namespace {

std::string Env(const char *psz)
{
    const char *v = getenv(psz);
    return v ? v : "";
}

bool XOpens(const std::string &display)
{
    if (display.empty()) return false;
    xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
    bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
}

// The compositor's socket answers (as libwayland-client finds it).
bool WaylandOpens(const std::string &name)
{
    if (name.empty()) return false;
    std::string path = name;
    if (name[0] != '/') {
        std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The plugin file behind one of Qt's platform names, when Debian ships it.
std::string PluginFile(const std::string &name)
{
    if (name == "wayland") return "libqwayland-generic.so";
    if (name == "wayland-egl") return "libqwayland-egl.so";
    static const char *const aPlain[] = {"xcb", "offscreen", "minimal", "minimalegl", "eglfs", "linuxfb", "vnc", "vkkhrdisplay"};
    for (const char *p : aPlain)
        if (name == p) return std::string("libq") + p + ".so";
    return "";
}

bool PluginThere(const std::string &file)
{
    std::vector<std::string> dirs;
    for (const std::string &base : {Env("QT_PLUGIN_PATH"), QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()}) {
        size_t start = 0;
        while (start <= base.size() && !base.empty()) {
            size_t end = base.find(':', start);
            if (end == std::string::npos) end = base.size();
            if (end > start) dirs.push_back(base.substr(start, end - start));
            start = end + 1;
        }
    }
    struct stat st;
    for (const std::string &d : dirs)
        if (stat((d + "/platforms/" + file).c_str(), &st) == 0) return true;
    return false;
}

// Whether Qt can open NAME here; why not in *pWhy.
bool Opens(const std::string &name, std::string *pWhy)
{
    const std::string base = name.substr(0, name.find(':'));  // "xcb:option" and the like
    const std::string file = PluginFile(base);
    const bool fWayland = base == "wayland" || base == "wayland-egl";
    if (file.empty()) {
        *pWhy = "Qt has no platform \"" + name + "\"";
        return false;
    }
    if (!PluginThere(file)) {
        *pWhy = "Qt's platform \"" + base + "\" is not installed" + (fWayland ? " (install qt6-wayland)" : "");
        return false;
    }
    if (base == "xcb" && !XOpens(Env("DISPLAY"))) {
        *pWhy = Env("DISPLAY").empty() ? "no X display (DISPLAY is not set)" : "X display \"" + Env("DISPLAY") + "\" does not open";
        return false;
    }
    if (fWayland && !WaylandOpens(Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY"))) {
        *pWhy = "no Wayland compositor answers at \"" + (Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY")) + "\"";
        return false;
    }
    return true;
}

}  // namespace

bool NativeWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

bool XDisplayOpens() { return XOpens(Env("DISPLAY")); }

int ChoosePlatform()
{
    // The user's choice, which may list several to try in turn.
    const std::string asked = Env("QT_QPA_PLATFORM");
    if (!asked.empty()) {
        std::string tried;
        size_t start = 0;
        while (start <= asked.size()) {
            size_t end = asked.find(';', start);
            if (end == std::string::npos) end = asked.size();
            const std::string one = asked.substr(start, end - start);
            start = end + 1;
            if (one.empty()) continue;
            std::string why;
            if (Opens(one, &why)) {
                setenv("QT_QPA_PLATFORM", one.c_str(), 1);
                return 1;
            }
            tried += (tried.empty() ? "" : "; ") + why;
        }
        fprintf(stderr, "quenrick: the window cannot open on QT_QPA_PLATFORM=%s: %s\n", asked.c_str(), tried.c_str());
        return -1;
    }
    // X where it works, Xwayland included: only there does a program hear of
    // every clipboard change. A Wayland session without X: natively.
    std::string why;
    if (Opens("xcb", &why)) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return 1;
    }
    if (!Env("WAYLAND_DISPLAY").empty()) {
        std::string whyWayland;
        if (Opens("wayland", &whyWayland)) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            return 1;
        }
        fprintf(stderr, "quenrick: the window cannot open: %s; %s\n", why.c_str(), whyWayland.c_str());
        return -1;
    }
    return 0;
}

}  // namespace qtd
