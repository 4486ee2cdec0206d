// The data-control client. The two protocols are one protocol under two
// names, with the same requests and events in the same order: one code
// speaks both through libwayland's generic calls, with the interfaces of
// whichever the compositor offers.
#include "os2/display/qt/wlclip.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace qtd {
namespace {

struct Protocol {
    const char *pszManager;
    const wl_interface *pManager, *pDevice, *pSource, *pOffer;
    uint32_t ulVersion;  // the newest we speak: the first with the primary selection
};
const Protocol kExt = {"ext_data_control_manager_v1", &ext_data_control_manager_v1_interface,
                       &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface,
                       &ext_data_control_offer_v1_interface, 1};
const Protocol kWlr = {"zwlr_data_control_manager_v1", &zwlr_data_control_manager_v1_interface,
                       &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface,
                       &zwlr_data_control_offer_v1_interface, 2};
constexpr uint32_t kWlrPrimarySince = ZWLR_DATA_CONTROL_DEVICE_V1_PRIMARY_SELECTION_SINCE_VERSION;

// The opcodes, the same in both.
enum : uint32_t {
    kCreateSource = ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
    kGetDevice = ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
    kSetSelection = ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION,
    kDeviceDestroy = ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY,
    kSourceOffer = ZWLR_DATA_CONTROL_SOURCE_V1_OFFER,
    kSourceDestroy = ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY,
    kReceive = ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE,
    kOfferDestroy = ZWLR_DATA_CONTROL_OFFER_V1_DESTROY,
};
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == kCreateSource &&
              EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == kGetDevice &&
              EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == kSetSelection &&
              EXT_DATA_CONTROL_DEVICE_V1_DESTROY == kDeviceDestroy && EXT_DATA_CONTROL_SOURCE_V1_OFFER == kSourceOffer &&
              EXT_DATA_CONTROL_SOURCE_V1_DESTROY == kSourceDestroy && EXT_DATA_CONTROL_OFFER_V1_RECEIVE == kReceive &&
              EXT_DATA_CONTROL_OFFER_V1_DESTROY == kOfferDestroy);

// The events, as libwayland calls them for either protocol.
struct DeviceEvents {
    void (*dataOffer)(void *, wl_proxy *, wl_proxy *);
    void (*selection)(void *, wl_proxy *, wl_proxy *);
    void (*finished)(void *, wl_proxy *);
    void (*primarySelection)(void *, wl_proxy *, wl_proxy *);
};
struct OfferEvents {
    void (*offer)(void *, wl_proxy *, const char *);
};
struct SourceEvents {
    void (*send)(void *, wl_proxy *, const char *, int32_t);
    void (*cancelled)(void *, wl_proxy *);
};
static_assert(sizeof(DeviceEvents) == sizeof(ext_data_control_device_v1_listener) &&
              sizeof(DeviceEvents) == sizeof(zwlr_data_control_device_v1_listener) &&
              sizeof(OfferEvents) == sizeof(zwlr_data_control_offer_v1_listener) &&
              sizeof(SourceEvents) == sizeof(zwlr_data_control_source_v1_listener));

template <class Events> void Listen(wl_proxy *p, const Events &events, void *pv)
{
    wl_proxy_add_listener(p, reinterpret_cast<void (**)(void)>(const_cast<Events *>(&events)), pv);
}

void Destroy(wl_proxy *p, uint32_t opcode)
{
    if (p) wl_proxy_marshal_flags(p, opcode, nullptr, wl_proxy_get_version(p), WL_MARSHAL_FLAG_DESTROY);
}

// In the order asked for: the UTF-8 ones, then an X program's Latin-1.
const char *const apszTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING"};
const char *const apszFileTypes[] = {"text/uri-list", "x-special/gnome-copied-files"};
// What we offer: the same UTF-8 bytes under each name.
const char *const apszServedTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};

}  // namespace

class WlClip {
public:
    ~WlClip()
    {
        for (auto &kv : offers) Destroy(kv.first, kOfferDestroy);
        Destroy(device, kDeviceDestroy);
        if (seat) wl_seat_destroy(seat);
        if (manager) wl_proxy_destroy(manager);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr, *device = nullptr;
    const Protocol *proto = nullptr;
    uint32_t ulVersion = 0;
    std::map<wl_proxy *, std::vector<std::string>> offers;  // every live offer and its types
    wl_proxy *selection = nullptr, *primary = nullptr;
    bool fFinished = false;
    std::function<void()> onChanged;  // the selection changed, to anything

    void Replace(wl_proxy **pp, wl_proxy *offer)
    {
        wl_proxy *old = *pp;
        *pp = offer;
        // An offer stands for one selection, unless the other holds it too.
        if (old && old != selection && old != primary) {
            offers.erase(old);
            Destroy(old, kOfferDestroy);
        }
    }
};

namespace {

void OnGlobal(void *pv, wl_registry *registry, uint32_t name, const char *pszInterface, uint32_t ulVersion)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    if (strcmp(pszInterface, "wl_seat") == 0 && c.seat == nullptr) {
        c.seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        return;
    }
    // The standard protocol where both are offered.
    const Protocol *p = strcmp(pszInterface, kExt.pszManager) == 0   ? &kExt
                        : strcmp(pszInterface, kWlr.pszManager) == 0 ? &kWlr
                                                                     : nullptr;
    if (p == nullptr || (c.proto == &kExt && p == &kWlr)) return;
    if (c.manager) wl_proxy_destroy(c.manager);
    c.proto = p;
    c.ulVersion = std::min(ulVersion, p->ulVersion);
    c.manager = static_cast<wl_proxy *>(wl_registry_bind(registry, name, p->pManager, c.ulVersion));
}

void OnGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

void OnOfferType(void *pv, wl_proxy *offer, const char *pszType)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    c.offers[offer].push_back(pszType);
}
const OfferEvents kOffer = {OnOfferType};

void OnDataOffer(void *pv, wl_proxy *, wl_proxy *offer)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    c.offers[offer];
    Listen(offer, kOffer, pv);
}
void OnSelection(void *pv, wl_proxy *, wl_proxy *offer)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    c.Replace(&c.selection, offer);
    if (c.onChanged) c.onChanged();
}
void OnFinished(void *pv, wl_proxy *)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    c.fFinished = true;
    if (c.onChanged) c.onChanged();
}
void OnPrimarySelection(void *pv, wl_proxy *, wl_proxy *offer)
{
    WlClip &c = *static_cast<WlClip *>(pv);
    c.Replace(&c.primary, offer);
}
const DeviceEvents kDevice = {OnDataOffer, OnSelection, OnFinished, OnPrimarySelection};

bool HasType(const std::vector<std::string> &types, const char *pszType)
{
    return std::find(types.begin(), types.end(), pszType) != types.end();
}

}  // namespace

std::shared_ptr<WlClip> WlClipConnect(WlOpen *pOpen)
{
    auto c = std::make_shared<WlClip>();
    *pOpen = WlOpen::NoCompositor;
    c->display = wl_display_connect(nullptr);
    if (c->display == nullptr) return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistry, c.get());
    if (wl_display_roundtrip(c->display) < 0) return nullptr;
    *pOpen = WlOpen::NoDataControl;
    if (c->manager == nullptr || c->seat == nullptr) return nullptr;
    c->device = static_cast<wl_proxy *>(wl_proxy_marshal_flags(c->manager, kGetDevice, c->proto->pDevice, c->ulVersion,
                                                                0, nullptr, c->seat));
    Listen(c->device, kDevice, c.get());
    // The device tells the selections as they are now.
    if (wl_display_roundtrip(c->display) < 0) return nullptr;
    *pOpen = WlOpen::Ok;
    return c;
}

bool WlClipHasPrimary(const WlClip &clip) { return clip.proto == &kExt || clip.ulVersion >= kWlrPrimarySince; }

XRead WlClipRead(WlClip &clip, bool fPrimary, bool fTextOnly)
{
    XRead result;
    wl_proxy *offer = fPrimary ? clip.primary : clip.selection;
    if (offer == nullptr) return result;
    const std::vector<std::string> &types = clip.offers[offer];
    if (fTextOnly)
        for (const char *pszFiles : apszFileTypes)
            if (HasType(types, pszFiles)) return result;
    const char *pszType = nullptr;
    for (const char *psz : apszTextTypes)
        if (pszType == nullptr && HasType(types, psz)) pszType = psz;
    if (pszType == nullptr) return result;
    int afd[2];
    if (pipe2(afd, O_CLOEXEC) != 0) return result;
    wl_proxy_marshal_flags(offer, kReceive, nullptr, wl_proxy_get_version(offer), 0, pszType, afd[1]);
    close(afd[1]);
    wl_display_flush(clip.display);
    // The owner writes straight into the pipe; each piece as bounded as a request on X.
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        pollfd p = {afd[0], POLLIN, 0};
        const int n = poll(&p, 1, kOwnerWaitMs);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(afd[0]);
            result.kind = XRead::NoAnswer;
            return result;
        }
        const ssize_t cb = read(afd[0], buf, sizeof buf);
        if (cb < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (cb <= 0) break;
        bytes.append(buf, static_cast<size_t>(cb));
    }
    close(afd[0]);
    result.kind = XRead::Text;
    result.sBytes = strcmp(pszType, "STRING") == 0 ? Latin1ToUtf8(bytes) : std::move(bytes);
    return result;
}

namespace {

// A transfer to a reader that may be slow: written as it takes it, never
// blocking the others.
struct Transfer {
    int fd;
    QByteArray bytes;
    qsizetype off = 0;
    QSocketNotifier *pNotifier = nullptr;
};

class WaylandServed : public Served {
public:
    explicit WaylandServed(std::shared_ptr<WlClip> c) : clip(std::move(c))
    {
        clip->onChanged = [this] {
            if (clip->fFinished) Lose();
        };
        pDisplay = new QSocketNotifier(wl_display_get_fd(clip->display), QSocketNotifier::Read);
        QObject::connect(pDisplay, &QSocketNotifier::activated, [this] {
            if (wl_display_dispatch(clip->display) < 0) Lose();
        });
        // Requests made meanwhile go out before the loop sleeps.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] {
            wl_display_dispatch_pending(clip->display);
            wl_display_flush(clip->display);
        });
    }
    ~WaylandServed() override
    {
        delete pDisplay;
        for (Transfer *t : transfers) End(t);
        Destroy(source, kSourceDestroy);
        clip->onChanged = nullptr;
    }

    bool Own(const QByteArray &b) override
    {
        wl_proxy *s = static_cast<wl_proxy *>(
            wl_proxy_marshal_flags(clip->manager, kCreateSource, clip->proto->pSource, clip->ulVersion, 0, nullptr));
        Listen(s, kSource, this);
        for (const char *pszType : apszServedTypes)
            wl_proxy_marshal_flags(s, kSourceOffer, nullptr, wl_proxy_get_version(s), 0, pszType);
        wl_proxy_marshal_flags(clip->device, kSetSelection, nullptr, clip->ulVersion, 0, s);
        wl_proxy *previous = source;
        source = s;
        bytes = b;
        fCancelled = false;
        // Ours once the compositor has it and no other client's came in between.
        if (wl_display_roundtrip(clip->display) < 0 || fCancelled) {
            source = previous;
            return false;
        }
        return true;
    }

private:
    static void OnSend(void *pv, wl_proxy *, const char *, int32_t fd)
    {
        auto *self = static_cast<WaylandServed *>(pv);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto *t = new Transfer{fd, self->bytes};
        self->transfers.push_back(t);
        if (self->Write(t)) return;
        t->pNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
        QObject::connect(t->pNotifier, &QSocketNotifier::activated, [self, t] { self->Write(t); });
    }
    static void OnCancelled(void *pv, wl_proxy *s)
    {
        auto *self = static_cast<WaylandServed *>(pv);
        const bool fCurrent = s == self->source;
        Destroy(s, kSourceDestroy);
        if (!fCurrent) return;  // one of ours that a newer one of ours replaced
        self->source = nullptr;
        self->fCancelled = true;
        self->Lose();
    }
    static constexpr SourceEvents kSource = {OnSend, OnCancelled};

    // Writes what the reader takes; true once the transfer is over.
    bool Write(Transfer *t)
    {
        while (t->off < t->bytes.size()) {
            const ssize_t n = write(t->fd, t->bytes.constData() + t->off, static_cast<size_t>(t->bytes.size() - t->off));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return false;
            if (n <= 0) break;  // the reader went
            t->off += n;
        }
        transfers.erase(std::find(transfers.begin(), transfers.end(), t));
        End(t);
        return true;
    }
    static void End(Transfer *t)
    {
        if (t->pNotifier) {
            t->pNotifier->setEnabled(false);  // before its descriptor goes
            t->pNotifier->deleteLater();
        }
        close(t->fd);
        delete t;
    }
    void Lose()
    {
        if (fLost) return;
        fLost = true;
        if (onLost) onLost();
    }

    std::shared_ptr<WlClip> clip;
    QSocketNotifier *pDisplay = nullptr;
    wl_proxy *source = nullptr;
    QByteArray bytes;
    bool fCancelled = false, fLost = false;
    std::vector<Transfer *> transfers;
};

}  // namespace

std::unique_ptr<Served> ServeOnWayland(std::shared_ptr<WlClip> clip)
{
    return std::make_unique<WaylandServed>(std::move(clip));
}

}  // namespace qtd
