#include "WaylandScreenGrabber.h"

#include "Bitmap.h"
#include "Exception.h"
#include "I3Ipc.h"
#include "ScreencopyImage.h"
#include "SwayIpc.h"
#include "SwayTree.h"
#include "WaylandScreenCopy.h"

#include <algorithm>
#include <cstring>

namespace temirio {

namespace {

const QString kAskFocusedWindow = QStringLiteral("sway に前面のウィンドウを問い合わせできません");

bool Contains(const TRect& outer, const TRect& inner) {
  return Intersection(outer, inner) == inner;
}

void CheckImageOf(const TRect& area, const TBitmap& into) {
  if (into.Width() != area.width || into.Height() != area.height ||
      into.PixelFormat() != TPixelFormat::pfDevice) {
    throw Exception(QStringLiteral("画面を取り込めません (画像の大きさが違います)"));
  }
}

// The area out of every output's copy; where no one output holds all of it, what no output
// shows is black.
void Compose(const std::vector<WaylandScreenCopy::TPlacedCopy>& copies, const TRect& area,
             TBitmap& into) {
  const bool withinOne = std::any_of(copies.begin(), copies.end(), [&](const auto& placed) {
    return Contains(placed.output.logical, area);
  });
  if (!withinOne) {
    for (int y = 0; y < into.Height(); ++y) {
      std::memset(into.ScanLine(y), 0, static_cast<std::size_t>(into.Width()) * 4);
    }
  }
  for (const auto& placed : copies) CopyOutputInto(placed.copy, placed.output.logical, area, into);
}

}  // namespace

WaylandScreenGrabber::WaylandScreenGrabber()
    : swaySocket_(QString::fromLocal8Bit(qgetenv("SWAYSOCK"))) {
  try {
    copy_ = std::make_unique<WaylandScreenCopy>();
  } catch (const Exception& error) {
    connectProblem_ = error.Message();
  }
}

WaylandScreenGrabber::~WaylandScreenGrabber() = default;

QString WaylandScreenGrabber::Refusal(TCaptureKind kind) const {
  if (!copy_) return connectProblem_;
  if (const QString problem = copy_->Problem(); !problem.isEmpty()) return problem;
  if (kind != TCaptureKind::WholeScreen && swaySocket_.isEmpty()) {
    return QStringLiteral(
        "このデスクトップでは前面のウィンドウの位置がわからないため、ウィンドウを取り込めません "
        "(sway でのみ取り込めます)");
  }
  return {};
}

WaylandScreenCopy& WaylandScreenGrabber::Connected() {
  if (copy_ && !copy_->Usable()) copy_.reset();
  if (!copy_) copy_ = std::make_unique<WaylandScreenCopy>();
  return *copy_;
}

TRect WaylandScreenGrabber::PrimaryScreen() { return ScreenOfOutputs(Connected().Outputs()); }

std::optional<TRect> WaylandScreenGrabber::ForegroundWindowFrame() {
  if (swaySocket_.isEmpty()) return std::nullopt;
  const auto window = FocusedWindowOfTree(SwayRequest(kAskFocusedWindow, swaySocket_, kI3IpcGetTree));
  if (!window) return std::nullopt;
  return window->frame;
}

std::optional<TRect> WaylandScreenGrabber::ForegroundClientArea() {
  if (swaySocket_.isEmpty()) return std::nullopt;
  const auto window = FocusedWindowOfTree(SwayRequest(kAskFocusedWindow, swaySocket_, kI3IpcGetTree));
  if (!window) return std::nullopt;
  return window->client;
}

void WaylandScreenGrabber::Grab(const TRect& area, TBitmap& into) {
  CheckImageOf(area, into);
  Compose(Connected().CopyOutputs(), area, into);
}

void WaylandScreenGrabber::GrabShared(const TRect& area, TBitmap& into) {
  CheckImageOf(area, into);
  const auto copies = Connected().CopyOutputs();
  if (copies.size() == 1) {
    const TOutputCopy& copy = copies.front().copy;
    const bool ourLayout = !copy.yInvert &&
                           (copy.format == kShmXrgb8888 || copy.format == kShmArgb8888) &&
                           copies.front().output.logical == area && copy.width == area.width &&
                           copy.height == area.height;
    if (ourLayout) {
      into.Borrow(copy.width, copy.height, const_cast<std::uint8_t*>(copy.pixels), copy.stride);
      return;
    }
  }
  Compose(copies, area, into);
}

void WaylandScreenGrabber::Rest() {
  if (copy_) copy_->Rest();
}

}  // namespace temirio
