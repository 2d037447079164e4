#include "WaylandScreenGrabber.h"

#include "Bitmap.h"
#include "Exception.h"
#include "I3Ipc.h"
#include "KWinScreenShot.h"
#include "PortalScreenshot.h"
#include "QImagePixels.h"
#include "ScreencopyImage.h"
#include "SwayIpc.h"
#include "SwayTree.h"
#include "WaylandScreenCopy.h"

#include <QDBusConnection>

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

// A picture of the screen (KWin's, the portal's) as the one output's copy at the screen's origin;
// `image`, an RGB32 one, holds the pixels for as long as the copy is used.
std::vector<WaylandScreenCopy::TPlacedCopy> CopiesOfImage(const QImage& image) {
  const TOutputCopy copy{image.constBits(), image.width(), image.height(),
                         static_cast<int>(image.bytesPerLine()), kShmXrgb8888, false};
  return {{copy, TOutputPlace{{0, 0, image.width(), image.height()}}}};
}

}  // namespace

WaylandScreenGrabber::WaylandScreenGrabber()
    : swaySocket_(QString::fromLocal8Bit(qgetenv("SWAYSOCK"))) {
  TDesktopOffers offers;
  try {
    copy_ = std::make_unique<WaylandScreenCopy>();
    offers.screenCopyProblem = copy_->Problem();
  } catch (const Exception& error) {
    // No compositor to talk to: KWin or the portal may still give the screen.
    offers.screenCopyProblem = error.Message();
  }
  offers.swayIpc = !swaySocket_.isEmpty();
  if (!offers.screenCopyProblem.isEmpty()) {
    copy_.reset();
    // Looked for in this order, each only where the one before is missing: the portal's check
    // starts the portal.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      offers.kwinScreenShot = KWinScreenShotOffered(bus);
      offers.screenshotPortal = !offers.kwinScreenShot && ScreenshotPortalOffered(bus);
    }
  }
  plan_ = PlanGrabs(offers);
}

WaylandScreenGrabber::~WaylandScreenGrabber() = default;

QString WaylandScreenGrabber::Refusal(TCaptureKind kind) const { return plan_.Refusal(kind); }

WaylandScreenCopy& WaylandScreenGrabber::Connected() {
  if (copy_ && !copy_->Usable()) copy_.reset();
  if (!copy_) copy_ = std::make_unique<WaylandScreenCopy>();
  return *copy_;
}

TRect WaylandScreenGrabber::Held(QImage image) {
  const TRect area{0, 0, image.width(), image.height()};
  held_ = std::move(image);
  return area;
}

QImage WaylandScreenGrabber::WholeScreenImage() {
  switch (plan_.screen) {
    case TScreenSource::KWin: return KWinCaptureWorkspace(QDBusConnection::sessionBus());
    case TScreenSource::Portal: return PortalScreenshot(QDBusConnection::sessionBus());
    case TScreenSource::ScreenCopy:
    case TScreenSource::None: break;
  }
  throw Exception(plan_.Refusal(TCaptureKind::WholeScreen));
}

QImage WaylandScreenGrabber::TakeHeldOrWholeScreen() {
  if (!held_) return WholeScreenImage();
  QImage image = std::move(*held_);
  held_.reset();
  return image;
}

TRect WaylandScreenGrabber::PrimaryScreen() {
  if (plan_.screen == TScreenSource::ScreenCopy) return ScreenOfOutputs(Connected().Outputs());
  return Held(WholeScreenImage());
}

std::optional<TRect> WaylandScreenGrabber::ActiveWindow(bool withFrame) {
  switch (plan_.windows) {
    case TWindowSource::Sway: {
      const auto window = FocusedWindowOfTree(SwayRequest(kAskFocusedWindow, swaySocket_, kI3IpcGetTree));
      if (!window) return std::nullopt;
      return withFrame ? window->frame : window->client;
    }
    case TWindowSource::KWin: {
      auto image = KWinCaptureActiveWindow(QDBusConnection::sessionBus(), withFrame);
      if (!image) return std::nullopt;
      return Held(std::move(*image));
    }
    case TWindowSource::None: break;
  }
  return std::nullopt;
}

std::optional<TRect> WaylandScreenGrabber::ForegroundWindowFrame() { return ActiveWindow(true); }

std::optional<TRect> WaylandScreenGrabber::ForegroundClientArea() { return ActiveWindow(false); }

// Both take from the compositor's copies of its outputs, or from a picture of KWin's or the
// portal's, which lent_ keeps for as long as its copy is used.
void WaylandScreenGrabber::Grab(const TRect& area, TBitmap& into) {
  CheckImageOf(area, into);
  const bool compositor = plan_.screen == TScreenSource::ScreenCopy;
  if (!compositor) lent_ = TakeHeldOrWholeScreen();
  Compose(compositor ? Connected().CopyOutputs() : CopiesOfImage(lent_), area, into);
}

void WaylandScreenGrabber::GrabShared(const TRect& area, TBitmap& into) {
  CheckImageOf(area, into);
  const bool compositor = plan_.screen == TScreenSource::ScreenCopy;
  if (!compositor) lent_ = TakeHeldOrWholeScreen();
  const auto copies = compositor ? Connected().CopyOutputs() : CopiesOfImage(lent_);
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
  held_.reset();
  lent_ = QImage();
}

}  // namespace temirio
