// A native Wayland window whose pixels are known from their place alone: the pixel at (x, y) of
// its surface is PatternPixel(x, y). Tests crop its surface out of captures and check each pixel,
// so that an area off by one pixel shows. Runs until killed; prints "ready WxH" once the first
// frame of each size is committed.
#include "PatternPixel.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One instance lives in main for the whole run, and the listeners reach it through their data
// pointer.
struct Window {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  // This size holds as long as the compositor leaves the choice to the window.
  int width = 320;
  int height = 240;
  // Set by the toplevel's configure event, and taken over only when the surface's configure event
  // follows.
  int pendingWidth = 0;
  int pendingHeight = 0;
  wl_buffer* buffer = nullptr;
};

void Die(const char* what) {
  std::fprintf(stderr, "pattern_window: %s\n", what);
  std::exit(1);
}

// Makes a new buffer of the current size, fills it with the pattern and commits it. Nothing is
// reused from the frame before, so a changed size needs no special case.
void Draw(Window& window) {
  const int stride = window.width * 4;
  // For 320x240 the stride is 1280 bytes and the size 307200.
  const std::size_t size = static_cast<std::size_t>(stride) * window.height;
  const int fd = memfd_create("pattern-window", MFD_CLOEXEC);
  // A new memfd is empty; without ftruncate, writing through the mapping would fault.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) Die("no shared memory");
  auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (pixels == MAP_FAILED) Die("no mapping");
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) pixels[y * window.width + x] = temirio::PatternPixel(x, y);
  }
  // The mapping is shared, so the pixels stay in the file behind fd for the compositor to read.
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(window.shm, fd, static_cast<std::int32_t>(size));
  if (window.buffer) wl_buffer_destroy(window.buffer);
  window.buffer = wl_shm_pool_create_buffer(pool, 0, window.width, window.height, stride,
                                            WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland sent its own duplicate of fd, so
  // neither is needed any more.
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_surface_attach(window.surface, window.buffer, 0, 0);
  wl_surface_damage(window.surface, 0, 0, window.width, window.height);
  // Attach and damage are only pending state until this commit applies them together.
  wl_surface_commit(window.surface);
}

// Keeps the three globals the window needs and ignores the others. One that is not announced
// leaves its pointer null, which main checks.
const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
      auto& window = *static_cast<Window*>(data);
      if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        window.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
      } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        window.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        window.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
      }
    },
    [](void*, wl_registry*, std::uint32_t) {}};

// A compositor may take a client that leaves pings unanswered for hung.
const xdg_wm_base_listener kWmBaseListener{
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

// A width or height of 0 means that the client may choose. The last two entries belong to later
// versions of the interface and get no events at the version 1 bound above.
const xdg_toplevel_listener kToplevelListener{
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
      auto& window = *static_cast<Window*>(data);
      window.pendingWidth = width;
      window.pendingHeight = height;
    },
    [](void*, xdg_toplevel*) { std::exit(0); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {}};

// This event closes a configure sequence, so the pending size is complete here. The
// acknowledgement has to come before the commit made in Draw.
const xdg_surface_listener kSurfaceListener{
    [](void* data, xdg_surface* surface, std::uint32_t serial) {
      auto& window = *static_cast<Window*>(data);
      xdg_surface_ack_configure(surface, serial);
      // Each side is judged alone: a pending 0x0 keeps 320x240, and 800x0 gives 800x240.
      if (window.pendingWidth > 0) window.width = window.pendingWidth;
      if (window.pendingHeight > 0) window.height = window.pendingHeight;
      Draw(window);
      std::printf("ready %dx%d\n", window.width, window.height);
      // Into a pipe stdout is block buffered; without the flush a waiting reader would not see the
      // line.
      std::fflush(stdout);
    }};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) Die("no compositor");
  Window window;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &window);
  // The globals are announced as events, so the check below needs this round trip first.
  wl_display_roundtrip(display);
  if (!window.compositor || !window.shm || !window.wmBase) Die("the compositor lacks a global");
  xdg_wm_base_add_listener(window.wmBase, &kWmBaseListener, nullptr);
  window.surface = wl_compositor_create_surface(window.compositor);
  window.xdgSurface = xdg_wm_base_get_xdg_surface(window.wmBase, window.surface);
  xdg_surface_add_listener(window.xdgSurface, &kSurfaceListener, &window);
  window.toplevel = xdg_surface_get_toplevel(window.xdgSurface);
  xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, &window);
  xdg_toplevel_set_app_id(window.toplevel, "temirio-pattern");
  xdg_toplevel_set_title(window.toplevel, "pattern");
  // xdg-shell wants a first commit without a buffer; it brings the first configure event, and with
  // it the first Draw.
  wl_surface_commit(window.surface);
  // Dispatch blocks until events come and gives -1 once the connection fails, which ends the
  // program with exit code 0.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
