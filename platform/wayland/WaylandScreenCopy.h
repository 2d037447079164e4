#pragma once

#include "ScreencopyImage.h"

#include <QString>
#include <memory>
#include <vector>

namespace temirio {

// The compositor's outputs and their copies through zwlr_screencopy_manager_v1, on a Wayland
// connection of our own: Qt's may not exist (Qt on XWayland) and must not wait on our frames.
// Each copy lands in a wl_shm buffer of ours (a memfd), kept between copies until Rest.
class WaylandScreenCopy {
 public:
  // Connects to $WAYLAND_DISPLAY and learns the globals; throws temirio::Exception when there is
  // no compositor.
  WaylandScreenCopy();
  ~WaylandScreenCopy();
  WaylandScreenCopy(const WaylandScreenCopy&) = delete;
  WaylandScreenCopy& operator=(const WaylandScreenCopy&) = delete;

  // Why this compositor lets us copy nothing; empty when it offers the screen copy.
  QString Problem() const;
  // The outputs as the compositor last described them.
  std::vector<TOutputPlace> Outputs();
  // One output's copy and the output's place.
  struct TPlacedCopy {
    TOutputCopy copy;
    TOutputPlace output;
  };
  // Copies every output at once; the copies stay valid until the next call or Rest. Throws when
  // the compositor refuses a copy, fails it or does not answer in time.
  std::vector<TPlacedCopy> CopyOutputs();
  // Drops the buffers.
  void Rest();
  // False once the connection broke: a new one is needed.
  bool Usable() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace temirio
