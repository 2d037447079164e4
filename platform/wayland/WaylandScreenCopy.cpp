/*
 * Copies the pixels of the compositor's outputs into shared memory. The constructor connects, and
 * the registry callbacks bind the globals and keep the list of outputs; listeners then write what
 * the compositor says into each Output. CopyOutputs opens a Frame per output, requests the copy
 * once a readable buffer is offered and waits for ready or failed. Nothing runs in the background:
 * listeners fire only inside DispatchUntil, so events change the state only during a call that
 * waits. Buffers pair with outputs by index and outlive the call, since the returned pixel
 * pointers lead into them.
 */
#include "WaylandScreenCopy.h"

#include "Exception.h"
#include "WaylandCompositor.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace temirio {

namespace {

using Clock = std::chrono::steady_clock;
// A compositor answers a copy within a frame or two; one that does not in this time is stuck.
constexpr std::chrono::seconds kAnswerTime{5};

Exception BrokenConnection() {
  return Exception(QStringLiteral("画面を取り込めません (Wayland の接続が切れました)"));
}

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  // The registry's number for this global, the only thing GlobalRemove gets to find the output by.
  std::uint32_t name = 0;
  // What callers receive. With xdg-output its rectangle is replaced as a whole on a done event,
  // from `logical` below.
  TOutputPlace place;
  int modeWidth = 0;
  int modeHeight = 0;
  // The layout's own word on the output (xdg-output), where the compositor offers it.
  bool logicalKnown = false;
  TRect logical;
};

// A wl_shm buffer over a memfd of our own, mapped for reading.
struct ShmBuffer {
  ShmBuffer(wl_shm* shm, std::uint32_t bufferFormat, int bufferWidth, int bufferHeight,
            int bufferStride)
      : format(bufferFormat), width(bufferWidth), height(bufferHeight), stride(bufferStride) {
    // Widened before multiplying, so the product is not computed in int. A 1920x1080 picture of 4
    // bytes a pixel has stride 7680 and takes 7680 * 1080 = 8294400 bytes.
    size = static_cast<std::size_t>(stride) * height;
    fd = memfd_create("temirio-screencopy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      throw Exception(QStringLiteral("画面を取り込めません (共有メモリを作れません: %1)")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
      throw Exception(QStringLiteral("画面を取り込めません (共有メモリを割り当てられません: %1)")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    pixels = static_cast<std::uint8_t*>(mapped);
    // The compositor gets the descriptor and maps the same memory itself, so what it copies shows
    // up in `pixels` without a transfer.
    pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  }
  ~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pool) wl_shm_pool_destroy(pool);
    if (pixels) munmap(pixels, size);
    if (fd >= 0) close(fd);
  }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;
  // All four must match, as equal sizes do not mean equal layouts: 1920x1080 with stride 7680 and
  // 1080x1920 with stride 4320 both take 8294400 bytes.
  bool Fits(std::uint32_t f, int w, int h, int s) const {
    return format == f && width == w && height == h && stride == s;
  }

  std::uint32_t format;
  int width;
  int height;
  int stride;
  std::size_t size = 0;
  int fd = -1;
  std::uint8_t* pixels = nullptr;
  wl_shm_pool* pool = nullptr;
  wl_buffer* buffer = nullptr;
};

// One copy of one output, from its frame's first event to ready or failed.
struct Frame {
  zwlr_screencopy_frame_v1* frame = nullptr;
  Output* output = nullptr;
  bool offered = false;  // a shm buffer of a format we read was offered
  std::uint32_t format = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  // Comes only from version 3 of the manager on; CopyOutputs does without it below that.
  bool buffersDone = false;
  // Set once the copy is requested, so that later passes of the wait do not request it again.
  bool copying = false;
  bool yInvert = false;
  bool ready = false;
  bool failed = false;
  // The listener's data is this Frame, so the proxy goes with it and no later event can reach
  // freed memory.
  ~Frame() {
    if (frame) zwlr_screencopy_frame_v1_destroy(frame);
  }
};

}  // namespace

struct WaylandScreenCopy::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
  std::uint32_t managerVersion = 0;
  zxdg_output_manager_v1* xdgOutputManager = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  // Kept per output, in the outputs' order, between copies.
  std::vector<std::unique_ptr<ShmBuffer>> buffers;

  ~State() {
    // Proxies are destroyed while the display is still connected, so the disconnect comes last.
    // After a failed connect every pointer here is null and nothing is done.
    buffers.clear();
    for (const auto& output : outputs) DestroyOutput(*output);
    if (manager) zwlr_screencopy_manager_v1_destroy(manager);
    if (xdgOutputManager) zxdg_output_manager_v1_destroy(xdgOutputManager);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  static void DestroyOutput(Output& output) {
    if (output.xdgOutput) zxdg_output_v1_destroy(output.xdgOutput);
    // Release, known from version 3 on, tells the compositor that we are done with the output;
    // destroy only drops our side of it and is all that older versions have.
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output.output);
    } else {
      wl_output_destroy(output.output);
    }
  }

  // Dispatches until `done` holds, at most kAnswerTime.
  template <class Done>
  void DispatchUntil(Done done) {
    // One deadline for the whole wait: events that arrive without making `done` true do not extend
    // it.
    const auto deadline = Clock::now() + kAnswerTime;
    for (;;) {
      if (wl_display_dispatch_pending(display) < 0) throw BrokenConnection();
      // Checked after the dispatch and before blocking, since the queued events may already have
      // settled it. `done` may send requests, as the one in CopyOutputs does; the flush below
      // carries them out before the poll.
      if (done()) return;
      // Fails when events are already queued; they have to be dispatched before a read can be
      // announced.
      if (wl_display_prepare_read(display) != 0) continue;
      // EAGAIN means a full socket, not a broken one: what is left stays queued for the flush of
      // the next pass.
      if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        throw BrokenConnection();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd watched{wl_display_get_fd(display), POLLIN, 0};
      // With no time left poll is skipped and 0 stands for its timeout, so a negative number,
      // which poll takes as waiting forever, is never passed.
      const int polled = left.count() > 0 ? poll(&watched, 1, static_cast<int>(left.count())) : 0;
      if (polled <= 0) {
        // An announced read must end in a read or a cancel; left open, it would block other
        // readers of this display.
        wl_display_cancel_read(display);
        // A signal only interrupted the wait; the next pass polls again with the time that
        // remains.
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) throw BrokenConnection();
        throw Exception(QStringLiteral("画面を取り込めません (コンポジターが応答しません)"));
      }
      // This only moves events from the socket to the queue; the listeners run in the dispatch at
      // the top of the loop.
      if (wl_display_read_events(display) < 0) throw BrokenConnection();
    }
  }

  // The compositor handles requests in order, so once the sync is answered, the events caused by
  // earlier requests have been dispatched too.
  void Roundtrip() {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    try {
      DispatchUntil([&] { return done; });
    } catch (...) {
      // The listener points at `done` on this stack frame, so the callback must not outlive it,
      // whichever way the wait ends.
      wl_callback_destroy(callback);
      throw;
    }
    wl_callback_destroy(callback);
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto& state = *static_cast<State*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
      // Binding above the offered version is a protocol error, and above 3 the listener would not
      // know the events. The result is kept because it decides whether buffer_done will come.
      state.managerVersion = std::min<std::uint32_t>(version, 3);
      state.manager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
          registry, name, &zwlr_screencopy_manager_v1_interface, state.managerVersion));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
      // Version 3: its outputs' changes end with wl_output.done, as the output's own do.
      state.xdgOutputManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
          registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
      // Globals come in no promised order: outputs announced before this manager are caught up on
      // here, later ones in their own branch below.
      for (const auto& output : state.outputs) state.WatchLayout(*output);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
      auto output = std::make_unique<Output>();
      output->name = name;
      // Version 3 at most: the name and description events of 4 tell nothing we use.
      output->output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
      // The listener keeps the Output's address, which stays the same when the vector grows
      // because the vector holds pointers.
      wl_output_add_listener(output->output, &kOutputListener, output.get());
      state.WatchLayout(*output);
      state.outputs.push_back(std::move(output));
      // Buffers belong to outputs by position, so a changed list makes the old pairing
      // meaningless.
      state.buffers.clear();
    }
  }

  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& state = *static_cast<State*>(data);
    for (auto it = state.outputs.begin(); it != state.outputs.end(); ++it) {
      // Globals other than outputs are reported here too; their numbers match no entry and are
      // passed over.
      if ((*it)->name != name) continue;
      DestroyOutput(**it);
      state.outputs.erase(it);
      state.buffers.clear();
      return;
    }
  }

  static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

  void WatchLayout(Output& output) {
    // Does nothing before the manager is known or when the output is already watched, so both
    // branches of Global can call it whatever the order.
    if (!xdgOutputManager || output.xdgOutput) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
  }

  static constexpr zxdg_output_v1_listener kXdgOutputListener{
      [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto& output = *static_cast<Output*>(data);
        output.logical.left = x;
        output.logical.top = y;
        output.logicalKnown = true;
      },
      [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto& output = *static_cast<Output*>(data);
        output.logical.width = width;
        output.logical.height = height;
      },
      // done: only sent below version 3, where it ends the changes itself.
      [](void* data, zxdg_output_v1*) {
        auto& output = *static_cast<Output*>(data);
        // Until a position has come, wl_output's own values stay in force.
        if (output.logicalKnown) output.place.logical = output.logical;
      },
      [](void*, zxdg_output_v1*, const char*) {},
      [](void*, zxdg_output_v1*, const char*) {},
  };

  static constexpr wl_output_listener kOutputListener{
      [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
         std::int32_t, const char*, const char*, std::int32_t transform) {
        auto& output = *static_cast<Output*>(data);
        // Written at once and not held until done; where xdg-output has given a position, the done
        // handler below overwrites it.
        output.place.logical.left = x;
        output.place.logical.top = y;
        output.place.transform = transform;
      },
      [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
         std::int32_t) {
        // An output may list several modes; only the one in use gives its size.
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        auto& output = *static_cast<Output*>(data);
        output.modeWidth = width;
        output.modeHeight = height;
      },
      [](void* data, wl_output*) {
        auto& output = *static_cast<Output*>(data);
        // From version 3 of xdg-output on, this event also ends its changes, so the layout's
        // rectangle is taken over here.
        if (output.logicalKnown) {
          output.place.logical = output.logical;
          return;
        }
        // Without xdg-output: wl_output's position, and the mode as the size, which is the
        // logical size of the only outputs ever copied (OutputLayoutProblem).
        output.place.logical.width = output.modeWidth;
        output.place.logical.height = output.modeHeight;
      },
      [](void* data, wl_output*, std::int32_t factor) {
        static_cast<Output*>(data)->place.scale = factor;
      },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
      nullptr,
      nullptr,
#endif
  };

  static constexpr zwlr_screencopy_frame_v1_listener kFrameListener{
      // buffer
      [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
         std::uint32_t height, std::uint32_t stride) {
        auto& frame = *static_cast<Frame*>(data);
        // The first readable offer wins. Later ones are ignored, so format, size and stride always
        // come from the same offer.
        if (frame.offered || !IsReadableShmFormat(format)) return;
        frame.offered = true;
        frame.format = format;
        frame.width = static_cast<int>(width);
        frame.height = static_cast<int>(height);
        frame.stride = static_cast<int>(stride);
      },
      // flags
      [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
        static_cast<Frame*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
      },
      // ready
      [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
        static_cast<Frame*>(data)->ready = true;
      },
      // failed
      [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; },
      // damage
      [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
         std::uint32_t) {},
      // linux_dmabuf: we read shared memory only
      [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
      // buffer_done
      [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->buffersDone = true; },
  };
};

WaylandScreenCopy::WaylandScreenCopy() : state_(std::make_unique<State>()) {
  state_->display = wl_display_connect(nullptr);
  if (!state_->display) throw Exception(NoCompositorText());
  state_->registry = wl_display_get_registry(state_->display);
  // The listener's data is the State on the heap, whose address holds for as long as the
  // connection does.
  wl_registry_add_listener(state_->registry, &State::kRegistryListener, state_.get());
  // The globals, then the outputs' first description.
  state_->Roundtrip();
  // The binds are sent while the first roundtrip dispatches the globals, so the events they cause
  // are certain to be in only after a second one.
  state_->Roundtrip();
}

// Defaulted here because State is incomplete in the header and unique_ptr needs the whole type to
// delete it.
WaylandScreenCopy::~WaylandScreenCopy() = default;

QString WaylandScreenCopy::Problem() const {
  if (!state_->manager) {
    return QStringLiteral(
        "このデスクトップでは画面を取り込めません (コンポジターが画面のコピー "
        "zwlr_screencopy_manager_v1 を提供していません)");
  }
  if (!state_->shm) return QStringLiteral("このデスクトップでは画面を取り込めません (wl_shm がありません)");
  return {};
}

// A display error is permanent in libwayland: once set, it stays, and only a new connection helps.
bool WaylandScreenCopy::Usable() const { return wl_display_get_error(state_->display) == 0; }

std::vector<TOutputPlace> WaylandScreenCopy::Outputs() {
  // Takes in output changes that arrived since the last call, as nothing reads the connection in
  // between; throws when it is broken.
  state_->Roundtrip();
  std::vector<TOutputPlace> places;
  for (const auto& output : state_->outputs) places.push_back(output->place);
  return places;
}

std::vector<WaylandScreenCopy::TPlacedCopy> WaylandScreenCopy::CopyOutputs() {
  State& state = *state_;
  if (const QString problem = Problem(); !problem.isEmpty()) throw Exception(problem);
  // Layout changes and new or removed outputs must be in before the checks below and before frames
  // are paired with outputs.
  state.Roundtrip();
  std::vector<TOutputPlace> places;
  for (const auto& output : state.outputs) places.push_back(output->place);
  if (const QString problem = OutputLayoutProblem(places); !problem.isEmpty()) throw Exception(problem);
  if (places.size() > 1 && !state.xdgOutputManager) {
    // wlroots says 0, 0 for every output's own position: only xdg-output places them.
    throw Exception(QStringLiteral(
        "画面を取り込めません (コンポジターがディスプレイの配置 zxdg_output_manager_v1 を伝えません)"));
  }

  // Every output's frame is asked for before any is waited on, so that the copies show one
  // moment as nearly as the compositor's frames allow.
  std::vector<std::unique_ptr<Frame>> frames;
  for (const auto& output : state.outputs) {
    auto frame = std::make_unique<Frame>();
    frame->output = output.get();
    // The 0 leaves the mouse pointer out of the picture.
    frame->frame = zwlr_screencopy_manager_v1_capture_output(state.manager, 0, output->output);
    zwlr_screencopy_frame_v1_add_listener(frame->frame, &State::kFrameListener, frame.get());
    frames.push_back(std::move(frame));
  }
  // Keeps the buffers of the last copy in their places for reuse; after Rest or a change of
  // outputs the new entries are null.
  state.buffers.resize(frames.size());
  const bool announcesEnd = state.managerVersion >= ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
  // Run after each dispatch, because the outputs' offers arrive at different times; frames already
  // copying or failed are skipped.
  const auto startCopies = [&] {
    bool allStarted = true;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      Frame& frame = *frames[i];
      if (frame.copying || frame.failed) continue;
      // From version 3 on, buffer_done ends the list of offers, so a missing readable format is
      // certain only then. Below that nothing marks the end, and the first readable offer is acted
      // on.
      const bool offersKnown = announcesEnd ? frame.buffersDone : frame.offered;
      if (!offersKnown) {
        allStarted = false;
        continue;
      }
      if (!frame.offered) {
        throw Exception(QStringLiteral(
            "画面を取り込めません (コンポジターが読める形式の共有メモリに画面をコピーしません)"));
      }
      auto& buffer = state.buffers[i];
      if (!buffer || !buffer->Fits(frame.format, frame.width, frame.height, frame.stride)) {
        // Released before the new one is made, so that two screens' worth of memory is not held at
        // once.
        buffer.reset();
        buffer = std::make_unique<ShmBuffer>(state.shm, frame.format, frame.width, frame.height,
                                             frame.stride);
      }
      zwlr_screencopy_frame_v1_copy(frame.frame, buffer->buffer);
      frame.copying = true;
    }
    return allStarted;
  };
  state.DispatchUntil([&] {
    startCopies();
    // Looks at the frames in order: ready, failed, waiting ends the wait at the second, while
    // waiting, failed goes on until the first is settled or the time is up.
    for (const auto& frame : frames) {
      if (frame->failed) return true;
      if (!frame->ready) return false;
    }
    return true;
  });
  std::vector<TPlacedCopy> copies;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& frame = *frames[i];
    if (frame.failed) {
      throw Exception(QStringLiteral("画面を取り込めません (コンポジターが画面のコピーに失敗しました)"));
    }
    const ShmBuffer& buffer = *state.buffers[i];
    TOutputCopy copy;
    // Points into the mapped buffer and copies nothing; the frames end with this call, the buffers
    // stay in the state.
    copy.pixels = buffer.pixels;
    copy.width = buffer.width;
    copy.height = buffer.height;
    copy.stride = buffer.stride;
    copy.format = buffer.format;
    copy.yInvert = frame.yInvert;
    copies.push_back({copy, frame.output->place});
  }
  return copies;
}

// Pixel pointers from the last CopyOutputs are dead after this; the next one maps new memory, and
// the connection stays open.
void WaylandScreenCopy::Rest() { state_->buffers.clear(); }

}  // namespace temirio
