#include "XcbScreenGrabber.h"

#include "Bitmap.h"
#include "Exception.h"
#include "XcbConnection.h"
#include "XcbShmSegment.h"
#include "ZPixmapCopy.h"

#include <xcb/randr.h>
#include <xcb/shm.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace temirio {

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  const int left = std::max(a.left, b.left);
  const int top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

[[noreturn]] void ConnectionLost() {
  throw Exception(QStringLiteral("X サーバーとの接続が切れました"));
}

bool HasExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
  return data && data->present;
}

// The pixel layout of the root window's depth and visual, or why it cannot be read.
struct RootFormat {
  TZPixmapLayout layout;
  std::optional<QString> problem;
};

RootFormat ReadRootFormat(const XcbConnection& x) {
  const xcb_setup_t* setup = xcb_get_setup(x.get());
  const xcb_screen_t& screen = x.Screen();
  RootFormat format;
  const auto unsupported = [&] {
    format.problem =
        QStringLiteral("画面の色深度 %1 ビットには対応していません").arg(screen.root_depth);
    return format;
  };

  bool pixmapFormatFound = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth != screen.root_depth) continue;
    format.layout.bitsPerPixel = it.data->bits_per_pixel;
    format.layout.scanlinePad = it.data->scanline_pad;
    pixmapFormatFound = true;
  }
  format.layout.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  const xcb_visualtype_t* visual = nullptr;
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0 && !visual;
       xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen.root_visual) visual = visuals.data;
    }
  }
  // Only TrueColor pixels carry their colour in themselves; indexed (PseudoColor, 8 bits and
  // less) and DirectColor screens would need the colour map read back, which nothing uses today.
  if (!pixmapFormatFound || !visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
    return unsupported();
  }
  format.layout.redMask = visual->red_mask;
  format.layout.greenMask = visual->green_mask;
  format.layout.blueMask = visual->blue_mask;
  if (ZPixmapLayoutProblem(format.layout)) return unsupported();
  return format;
}

}  // namespace

// Everything that belongs to one connection; a new connection starts a new session. The shared
// segment is declared after the connection so that it is detached before the connection closes.
struct XcbScreenGrabber::Session {
  XcbConnection x;
  RootFormat format = ReadRootFormat(x);
  bool shmUsable = false;
  bool shmTakesFds = false;  // MIT-SHM 1.2
  bool randrHasPrimary = false;
  // The screen's rectangles as last asked for; RandR tells of every change, after which they are
  // asked for again, so that a grab needs no round trip before it.
  std::optional<TRect> primaryRect;
  std::optional<TRect> rootRect;
  std::unique_ptr<XcbShmSegment> segment;
  // The segment holds pages the server has written: a grab into it waits for no new ones.
  bool segmentFilled = false;
  xcb_atom_t activeWindow = x.Atom("_NET_ACTIVE_WINDOW");
  xcb_atom_t windowType = x.Atom("_NET_WM_WINDOW_TYPE");
  xcb_atom_t desktopType = x.Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
  xcb_atom_t frameExtents = x.Atom("_NET_FRAME_EXTENTS");

  Session() {
    xcb_connection_t* c = x.get();
    if (HasExtension(c, &xcb_shm_id)) {
      const auto version = FetchReply(c, xcb_shm_query_version_reply, xcb_shm_query_version(c));
      shmUsable = version != nullptr;
      shmTakesFds = version && (version->major_version > 1 ||
                                (version->major_version == 1 && version->minor_version >= 2));
    }
    if (HasExtension(c, &xcb_randr_id)) {
      // The primary output came with RandR 1.3.
      auto version = FetchReply(c, xcb_randr_query_version_reply, xcb_randr_query_version(c, 1, 3));
      randrHasPrimary = version && (version->major_version > 1 ||
                                    (version->major_version == 1 && version->minor_version >= 3));
      // A new primary output, mode or layout, and a resized root window.
      std::uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE;
      if (version && (version->major_version > 1 || version->minor_version >= 2)) {
        mask |= XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
      }
      xcb_randr_select_input(c, x.Root(), mask);
      xcb_flush(c);
    }
    if (x.Broken()) ConnectionLost();
  }

  // Forgets the rectangles once the screen has changed. This connection selects no other
  // events, so anything that arrives is RandR's news (or an error of a request without reply).
  void FollowScreenChanges() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.get())) {
      std::free(event);
      changed = true;
    }
    if (changed) primaryRect = rootRect = std::nullopt;
  }

  // The whole root window, as large as it is now (RandR can resize it after we connected).
  TRect RootRect() {
    FollowScreenChanges();
    if (rootRect) return *rootRect;
    auto geometry = FetchReply(x.get(), xcb_get_geometry_reply, xcb_get_geometry(x.get(), x.Root()));
    if (!geometry) ConnectionLost();
    rootRect = TRect{0, 0, geometry->width, geometry->height};
    return *rootRect;
  }

  TRect PrimaryRect() {
    FollowScreenChanges();
    if (!primaryRect) {
      const std::optional<TRect> output = PrimaryOutputRect();
      primaryRect = output ? *output : RootRect();
    }
    return *primaryRect;
  }

  std::optional<TRect> PrimaryOutputRect() {
    if (!randrHasPrimary) return std::nullopt;
    xcb_connection_t* c = x.get();
    auto primary = FetchReply(c, xcb_randr_get_output_primary_reply,
                              xcb_randr_get_output_primary(c, x.Root()));
    if (!primary || primary->output == XCB_NONE) return std::nullopt;
    auto output = FetchReply(c, xcb_randr_get_output_info_reply,
                             xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME));
    if (!output || output->status != XCB_RANDR_SET_CONFIG_SUCCESS || output->crtc == XCB_NONE) {
      return std::nullopt;  // a primary output that is switched off shows nothing
    }
    auto crtc = FetchReply(c, xcb_randr_get_crtc_info_reply,
                           xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME));
    if (!crtc || crtc->status != XCB_RANDR_SET_CONFIG_SUCCESS || crtc->width == 0 ||
        crtc->height == 0) {
      return std::nullopt;
    }
    return TRect{crtc->x, crtc->y, crtc->width, crtc->height};
  }

  // The active top-level client window, unless it is the desktop.
  std::optional<xcb_window_t> ActiveWindow() {
    const auto active = x.Property32(x.Root(), activeWindow, XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
    const xcb_window_t window = active[0];
    const auto types = x.Property32(window, windowType, XCB_ATOM_ATOM);
    if (std::find(types.begin(), types.end(), desktopType) != types.end()) return std::nullopt;
    return window;
  }

  // The window's inside in root coordinates; its X border lies around it.
  struct Placement {
    TRect inside;
    int border = 0;
  };

  std::optional<Placement> PlacementOf(xcb_window_t window) {
    xcb_connection_t* c = x.get();
    auto geometry = FetchReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
    auto origin = FetchReply(c, xcb_translate_coordinates_reply,
                             xcb_translate_coordinates(c, window, x.Root(), 0, 0));
    // A window closed since _NET_ACTIVE_WINDOW named it is simply no longer in front.
    if (!geometry || !origin) {
      if (x.Broken()) ConnectionLost();
      return std::nullopt;
    }
    return Placement{{origin->dst_x, origin->dst_y, geometry->width, geometry->height},
                     geometry->border_width};
  }

  // The window's ancestor that is a child of the root: the window manager's frame where the
  // manager reparents, the window itself where it does not.
  std::optional<xcb_window_t> TopLevel(xcb_window_t window) {
    xcb_connection_t* c = x.get();
    for (;;) {
      auto tree = FetchReply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
      if (!tree) {
        if (x.Broken()) ConnectionLost();
        return std::nullopt;
      }
      if (tree->parent == tree->root || tree->parent == XCB_NONE) return window;
      window = tree->parent;
    }
  }

  std::optional<TRect> FrameOf(xcb_window_t client) {
    const auto top = TopLevel(client);
    if (!top) return std::nullopt;
    const auto placement = PlacementOf(*top);
    if (!placement) return std::nullopt;
    const int border = placement->border;
    TRect frame{placement->inside.left - border, placement->inside.top - border,
                placement->inside.width + 2 * border, placement->inside.height + 2 * border};
    if (*top == client) {
      // No reparenting: the manager draws its decorations around the window and says how far
      // they reach (left, right, top, bottom).
      const auto extents = x.Property32(client, frameExtents, XCB_ATOM_CARDINAL);
      if (extents.size() == 4) {
        const auto [left, right, topExtent, bottom] =
            std::array<int, 4>{static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                               static_cast<int>(extents[2]), static_cast<int>(extents[3])};
        frame = {frame.left - left, frame.top - topExtent, frame.width + left + right,
                 frame.height + topExtent + bottom};
      }
    }
    return frame;
  }

  // The bytes `area` takes in the screen's pixel layout.
  std::size_t BytesOf(const TRect& area) const {
    return static_cast<std::size_t>(ZPixmapStride(format.layout, area.width)) * area.height;
  }
  // Whether `area` is not empty and lies on the screen, where the server reads it whole.
  bool OnScreen(const TRect& area) {
    return area.width > 0 && area.height > 0 && Intersect(area, RootRect()) == area;
  }

  // Makes sure a segment of at least `size` bytes is attached, where the server offers MIT-SHM.
  void PrepareSegment(std::size_t size) {
    if (!shmUsable || (segment && segment->Size() >= size)) return;
    segment.reset();
    segmentFilled = false;
    try {
      segment = std::make_unique<XcbShmSegment>(x.get(), size, shmTakesFds);
    } catch (const Exception&) {
      if (x.Broken()) ConnectionLost();
      shmUsable = false;  // a remote or sandboxed server: copy through the socket instead
    }
  }

  xcb_shm_get_image_cookie_t AskForSegment(const TRect& area) {
    segmentFilled = true;
    return xcb_shm_get_image(x.get(), x.Root(), static_cast<std::int16_t>(area.left),
                             static_cast<std::int16_t>(area.top),
                             static_cast<std::uint16_t>(area.width),
                             static_cast<std::uint16_t>(area.height), ~0u,
                             XCB_IMAGE_FORMAT_Z_PIXMAP, segment->Id(), 0);
  }

  // Has the server put `area`, which lies on the screen, into the segment.
  void ReadIntoSegment(const TRect& area) {
    auto reply = FetchReply(x.get(), xcb_shm_get_image_reply, AskForSegment(area));
    if (!reply) Failed();
  }

  // The same for the primary screen, answered to nobody: a grab that follows is queued behind it.
  void FillSegment() {
    if (format.problem || (segment && segmentFilled)) return;
    const TRect area = PrimaryRect();
    if (!OnScreen(area)) return;
    PrepareSegment(BytesOf(area));
    if (!shmUsable) return;
    xcb_discard_reply(x.get(), AskForSegment(area).sequence);
    xcb_flush(x.get());
  }

  // Reads `area`, which lies on the screen, into `into` at (x, y).
  void Read(const TRect& area, TBitmap& into, int atX, int atY) {
    const std::size_t size = BytesOf(area);
    PrepareSegment(size);
    if (shmUsable) {
      ReadIntoSegment(area);
      CopyZPixmap(segment->Data(), format.layout, area.width, area.height, into, atX, atY);
      return;
    }
    xcb_connection_t* c = x.get();
    const auto left = static_cast<std::int16_t>(area.left);
    const auto top = static_cast<std::int16_t>(area.top);
    const auto width = static_cast<std::uint16_t>(area.width);
    const auto height = static_cast<std::uint16_t>(area.height);
    auto reply = FetchReply(c, xcb_get_image_reply,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.Root(), left, top, width,
                                          height, ~0u));
    if (!reply) Failed();
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < size) Failed();
    CopyZPixmap(xcb_get_image_data(reply.get()), format.layout, area.width, area.height, into, atX,
                atY);
  }

  [[noreturn]] void Failed() {
    if (x.Broken()) ConnectionLost();
    throw Exception(QStringLiteral("画面を取り込めません"));
  }
};

XcbScreenGrabber::XcbScreenGrabber() = default;
XcbScreenGrabber::~XcbScreenGrabber() = default;

XcbScreenGrabber::Session& XcbScreenGrabber::Connected() {
  if (session_ && session_->x.Broken()) session_.reset();
  if (!session_) session_ = std::make_unique<Session>();
  return *session_;
}

TRect XcbScreenGrabber::PrimaryScreen() { return Connected().PrimaryRect(); }

std::optional<TRect> XcbScreenGrabber::ForegroundWindowFrame() {
  Session& session = Connected();
  const auto window = session.ActiveWindow();
  return window ? session.FrameOf(*window) : std::nullopt;
}

std::optional<TRect> XcbScreenGrabber::ForegroundClientArea() {
  Session& session = Connected();
  const auto window = session.ActiveWindow();
  if (!window) return std::nullopt;
  const auto placement = session.PlacementOf(*window);
  if (!placement) return std::nullopt;
  return placement->inside;
}

void XcbScreenGrabber::Grab(const TRect& area, TBitmap& into) {
  if (into.Width() != area.width || into.Height() != area.height ||
      into.PixelFormat() != TPixelFormat::pfDevice) {
    throw Exception(QStringLiteral("画面を取り込めません (画像の大きさが違います)"));
  }
  Session& session = Connected();
  if (session.format.problem) throw Exception(*session.format.problem);
  const TRect visible = Intersect(area, session.RootRect());
  // The server refuses to read outside the root window, so only the part on the screen is read
  // and the rest is black.
  if (!(visible == area)) std::fill(into.Bits().begin(), into.Bits().end(), std::uint8_t{0});
  if (visible.width == 0) return;
  session.Read(visible, into, visible.left - area.left, visible.top - area.top);
}

// The conversion that follows reads the pixels where the server put them: no copy in between.
void XcbScreenGrabber::GrabShared(const TRect& area, TBitmap& into) {
  Session& session = Connected();
  if (session.format.problem) throw Exception(*session.format.problem);
  if (IsDeviceLayout(session.format.layout) && session.OnScreen(area)) {
    session.PrepareSegment(session.BytesOf(area));
    if (session.shmUsable) {
      session.ReadIntoSegment(area);
      into.Borrow(area.width, area.height, session.segment->Data(),
                  ZPixmapStride(session.format.layout, area.width));
      return;
    }
  }
  Grab(area, into);
}

void XcbScreenGrabber::Rest() {
  if (!session_ || !session_->segment) return;
  session_->segmentFilled = false;
  if (!session_->segment->Release()) session_->segment.reset();
}

void XcbScreenGrabber::Wake() {
  try {
    Connected().FillSegment();
  } catch (const Exception&) {
    // No server, or it went away: the grab that follows says so.
  }
}

}  // namespace temirio
