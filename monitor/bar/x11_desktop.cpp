/*
 * Uses the xcb connection Qt already holds to read properties the window manager keeps on the root
 * window and on other windows, and to write strut properties on the bar's own window. Each helper
 * interns the atoms it needs on every call and frees every reply with std::free. Without xcb at
 * build time, both public calls become stubs that report nothing.
 */
#include "monitor/bar/x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef ZUV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace zuv {

#ifdef ZUV_HAVE_XCB
namespace {

xcb_connection_t* Connection() {
    // Only Qt's xcb platform has an X connection; any other platform gets nullptr.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // This is the first screen's root, or 0 when the server lists no screen.
    return it.rem ? it.data->root : 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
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

}  // namespace

std::optional<TForegroundWindow> X11ForegroundWindow() {
    xcb_connection_t* c = Connection();
    if (!c) return std::nullopt;
    const xcb_window_t root = Root(c);
    const auto active = Property(c, root, Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // The property holds a single window id; fewer bytes means no window manager has set it.
    if (active.size() < sizeof(xcb_window_t)) return std::nullopt;
    xcb_window_t w = 0;
    std::memcpy(&w, active.data(), sizeof w);
    if (w == 0) return std::nullopt;

    TForegroundWindow out;
    auto title = Property(c, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"));
    // Falls back to the older STRING-typed WM_NAME; either title is copied as raw bytes.
    if (title.empty()) title = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    out.Caption.assign(title.begin(), title.end());

    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    // Without geometry no frame can be given, so the title already read is dropped too.
    if (!g) return std::nullopt;
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    // Geometry is relative to the parent, so translating (0, 0) to the root gives screen
    // coordinates; the parent-relative values are used only when that fails.
    QRect client(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
    std::free(g);
    std::free(t);
    // The frame the window manager puts around it: left, right, top, bottom.
    const auto extents = Property(c, w, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() >= 4 * sizeof(uint32_t)) {
        uint32_t e[4];
        std::memcpy(e, extents.data(), sizeof e);
        // For example, extents 1, 1, 28, 1 around an 800×600 client at (100, 128) give an 802×629
        // frame at (99, 100) and a CaptionHeight of 28.
        client.adjust(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
        out.CaptionHeight = static_cast<int>(e[2]);
    }
    out.Frame = client;
    return out;
}

bool X11SetStrut(QWidget* window, int top, int bottom, int x0, int x1) {
    xcb_connection_t* c = Connection();
    if (!c || !window) return false;
    const auto w = static_cast<xcb_window_t>(window->winId());
    // left, right, top, bottom, left_start_y, left_end_y, right_start_y, right_end_y,
    // top_start_x, top_end_x, bottom_start_x, bottom_end_x
    const uint32_t partial[12] = {0, 0, static_cast<uint32_t>(top), static_cast<uint32_t>(bottom), 0, 0, 0, 0,
                                  static_cast<uint32_t>(top ? x0 : 0), static_cast<uint32_t>(top ? x1 : 0),
                                  static_cast<uint32_t>(bottom ? x0 : 0), static_cast<uint32_t>(bottom ? x1 : 0)};
    // The span pair is filled only for an edge with a non-zero size. _NET_WM_STRUT takes the same
    // array's first four values.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, partial);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, partial);
    // Flushes so the change is sent now, not with the next request Qt happens to send.
    xcb_flush(c);
    return true;
}

#else

std::optional<TForegroundWindow> X11ForegroundWindow() { return std::nullopt; }
bool X11SetStrut(QWidget*, int, int, int, int) { return false; }

#endif

}  // namespace zuv
