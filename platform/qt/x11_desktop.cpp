#include "platform/qt/x11_desktop.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#ifdef ZUV_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#endif

namespace zuv {

#ifdef ZUV_HAVE_XCB
namespace {

xcb_connection_t* Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : 0;
}

// An atom keeps its number for as long as the X server runs: each name is asked for once per
// connection, not on every call (the caption text asks for the active window every second).
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    static xcb_connection_t* known = nullptr;
    static std::map<std::string, xcb_atom_t, std::less<>> atoms;
    if (c != known) {
        atoms.clear();
        known = c;
    }
    if (const auto it = atoms.find(std::string_view(name)); it != atoms.end()) return it->second;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    if (atom != XCB_ATOM_NONE) atoms.emplace(name, atom);
    return atom;
}

// The property's bytes (at most 64 KiB), empty when missing.
std::vector<char> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    std::vector<char> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 16384), nullptr);
    if (r) {
        const int len = xcb_get_property_value_length(r);
        const char* data = static_cast<const char*>(xcb_get_property_value(r));
        if (len > 0) out.assign(data, data + len);
        std::free(r);
    }
    return out;
}

// The frame the window manager put around the window, from the window's own property.
std::optional<QMargins> FrameExtents(xcb_connection_t* c, xcb_window_t w) {
    const auto extents = Property(c, w, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() < 4 * sizeof(uint32_t)) return std::nullopt;
    uint32_t e[4];  // left, right, top, bottom
    std::memcpy(e, extents.data(), sizeof e);
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

// Where the window's client area is on the screen.
std::optional<QPoint> ClientPosition(xcb_connection_t* c, xcb_window_t w) {
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, Root(c), 0, 0), nullptr);
    if (!t) return std::nullopt;
    const QPoint at(t->dst_x, t->dst_y);
    std::free(t);
    return at;
}

// The number of the virtual desktop shown now (0 when the window manager does not say).
uint32_t CurrentDesktop(xcb_connection_t* c) {
    uint32_t desktop = 0;
    const auto current = Property(c, Root(c), Atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (current.size() >= sizeof desktop) std::memcpy(&desktop, current.data(), sizeof desktop);
    return desktop;
}

}  // namespace

std::optional<TForegroundWindow> X11ForegroundWindow() {
    xcb_connection_t* c = Connection();
    if (!c) return std::nullopt;
    const xcb_window_t root = Root(c);
    const auto active = Property(c, root, Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.size() < sizeof(xcb_window_t)) return std::nullopt;
    xcb_window_t w = 0;
    std::memcpy(&w, active.data(), sizeof w);
    if (w == 0) return std::nullopt;

    TForegroundWindow out;
    auto title = Property(c, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"));
    if (title.empty()) title = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    out.Caption.assign(title.begin(), title.end());

    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return std::nullopt;
    const QRect client(ClientPosition(c, w).value_or(QPoint(g->x, g->y)), QSize(g->width, g->height));
    std::free(g);
    out.Frame = client;
    if (const auto frame = FrameExtents(c, w)) {
        out.Frame = client.marginsAdded(*frame);
        out.CaptionHeight = frame->top();
    }
    return out;
}

namespace {

// The native window of a created top-level window, 0 otherwise.
xcb_window_t NativeWindow(const QWidget* window) {
    if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) return 0;
    // The window's own handle: a widget whose flags changed keeps the id of the native window
    // it had before.
    const QWindow* handle = window->windowHandle();
    return handle && handle->handle() ? static_cast<xcb_window_t>(handle->winId()) : 0;
}

}  // namespace

bool X11SetStrut(QWidget* window, const QRect& strip, TStripEdge edge) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return false;
    window->winId();
    const xcb_window_t w = NativeWindow(window);
    if (!w) return false;
    // Struts count from the edges of the whole X screen, not of one monitor.
    uint32_t rootHeight = 0;
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, Root(c)), nullptr)) {
        rootHeight = g->height;
        std::free(g);
    }
    uint32_t top = 0, bottom = 0, x0 = 0, x1 = 0;
    if (!strip.isEmpty()) {
        x0 = static_cast<uint32_t>(std::max(0, strip.left()));
        x1 = static_cast<uint32_t>(std::max(0, strip.right()));
        if (edge == TStripEdge::Top) top = static_cast<uint32_t>(std::max(0, strip.bottom() + 1));
        else bottom = static_cast<uint32_t>(std::max<int64_t>(0, int64_t{rootHeight} - strip.top()));
    }
    // left, right, top, bottom, left_start_y, left_end_y, right_start_y, right_end_y,
    // top_start_x, top_end_x, bottom_start_x, bottom_end_x
    const uint32_t partial[12] = {0, 0, top, bottom, 0, 0, 0, 0, top ? x0 : 0, top ? x1 : 0,
                                  bottom ? x0 : 0, bottom ? x1 : 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, partial);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, partial);
    xcb_flush(c);
    return true;
}

std::optional<QMargins> X11FrameExtents(const QWidget* window) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = NativeWindow(window);
    if (!c || !w) return std::nullopt;
    return FrameExtents(c, w);
}

std::optional<QPoint> X11ClientPosition(const QWidget* window) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = NativeWindow(window);
    if (!c || !w) return std::nullopt;
    return ClientPosition(c, w);
}

bool X11SetOnAllDesktops(QWidget* window, bool all) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return false;
    window->winId();
    const xcb_window_t w = NativeWindow(window);
    if (!w) return false;
    const xcb_atom_t desktop = Atom(c, "_NET_WM_DESKTOP");
    constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
    // Before the window is asked to be mapped, the window manager reads the property as it
    // maps it. Once asked, it is asked through the root window, also while the window manager
    // has not mapped the window yet: it has the map request before the message, whereas the
    // property may be read already.
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->isVisible()) {
        if (all) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        else xcb_delete_property(c, w, desktop);
    } else {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = desktop;
        m.data.data32[0] = all ? kAllDesktops : CurrentDesktop(c);
        m.data.data32[1] = 1;  // from an application
        xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }
    xcb_flush(c);
    return true;
}

void X11AwaitWithdrawn(QWidget* window, int maxMs) {
    xcb_connection_t* c = Connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created)) return;
    const xcb_window_t w = NativeWindow(window);
    if (!w) return;
    const xcb_window_t root = Root(c);
    const xcb_atom_t state = Atom(c, "WM_STATE");
    xcb_flush(c);
    // The window manager is another program: its answer comes without this one's events.
    for (int waited = 0; waited <= maxMs; waited += 2) {
        xcb_window_t parent = 0;
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            parent = tree->parent;
            std::free(tree);
        }
        if (parent == 0) return;  // the window is gone
        if (parent == root && Property(c, w, state, state).empty()) return;
        usleep(2000);
    }
}

std::optional<QRect> X11WorkArea() {
    xcb_connection_t* c = Connection();
    if (!c) return std::nullopt;
    const auto areas = Property(c, Root(c), Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    const uint32_t desktop = CurrentDesktop(c);
    uint32_t a[4];  // x, y, width, height per desktop
    if (areas.size() < (desktop + 1) * sizeof a) return std::nullopt;
    std::memcpy(a, areas.data() + desktop * sizeof a, sizeof a);
    return QRect(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]));
}

namespace {

// Sees the window manager frame or move a window of this program and reports the window once
// Qt has handled the same event.
class TFrameWatch : public QAbstractNativeEventFilter {
public:
    TFrameWatch(xcb_atom_t extents, std::function<void(QWidget*)> framed)
        : extents_(extents), framed_(std::move(framed)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = 0;
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->atom == extents_ && p->state == XCB_PROPERTY_NEW_VALUE) window = p->window;
        } else if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window;
        }
        if (!window) return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (NativeWindow(w) != window) continue;
            QMetaObject::invokeMethod(
                w, [this, w = QPointer<QWidget>(w)] { if (w) framed_(w); }, Qt::QueuedConnection);
            break;
        }
        return false;
    }

private:
    xcb_atom_t extents_;
    std::function<void(QWidget*)> framed_;
};

}  // namespace

bool X11WatchFrames(std::function<void(QWidget*)> framed) {
    xcb_connection_t* c = Connection();
    if (!c) return false;
    static TFrameWatch* watch = nullptr;
    if (watch) return true;
    watch = new TFrameWatch(Atom(c, "_NET_FRAME_EXTENTS"), std::move(framed));
    qApp->installNativeEventFilter(watch);
    return true;
}

#else

std::optional<TForegroundWindow> X11ForegroundWindow() { return std::nullopt; }
bool X11SetStrut(QWidget*, const QRect&, TStripEdge) { return false; }
bool X11SetOnAllDesktops(QWidget*, bool) { return false; }
void X11AwaitWithdrawn(QWidget*, int) {}
std::optional<QMargins> X11FrameExtents(const QWidget*) { return std::nullopt; }
std::optional<QPoint> X11ClientPosition(const QWidget*) { return std::nullopt; }
std::optional<QRect> X11WorkArea() { return std::nullopt; }
bool X11WatchFrames(std::function<void(QWidget*)>) { return false; }

#endif

}  // namespace zuv
