#include "main.h"

#include "BmpFile.h"
#include "CaptureNumbering.h"
#include "ErrorDisplay.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "ScreenGrabber.h"

#include <QFileInfo>

namespace temirio {

TCaptMain* CaptMain = nullptr;

std::unique_ptr<TBitmap> GrabImage(IScreenGrabber& screen, int mode) {
  std::optional<TRect> area;
  switch (mode) {
    case 1: area = screen.PrimaryScreen(); break;
    case 2: area = screen.ForegroundWindowFrame(); break;
    case 3: area = screen.ForegroundClientArea(); break;
    default: return std::make_unique<TBitmap>();
  }
  if (!area) area = screen.PrimaryScreen();
  auto image = std::make_unique<TBitmap>(area->width, area->height);
  if (!image->Empty()) screen.Grab(*area, *image);
  return image;
}

TCaptMain::TCaptMain(TCaptMainServices services, QString settingsFileName, QWidget* parent)
    : QWidget(parent),
      HookHotKey1(this, services.keys, services.messages),
      services_(services),
      settingsFileName_(std::move(settingsFileName)) {
  setObjectName(QStringLiteral("CaptMain"));
  HookHotKey1.Activate = false;
  HookHotKey1.OnHotKey = [this](QObject* Sender, int Index) { HookHotKey1HotKey(Sender, Index); };
}

TCaptMain::~TCaptMain() {
  if (CaptMain == this) CaptMain = nullptr;
}

void TCaptMain::FormCreate() {
  LoadSettings();
  CaptureCount = 0;
  Paused = false;
  ElapsedSeconds = 0;
}

void TCaptMain::FormCloseQuery() { SaveSettings(); }

void TCaptMain::LoadSettings() {
  const QFileInfo info(settingsFileName_);
  if (!info.exists() || info.isDir()) {
    services_.messages.Show(nullptr,
                            QStringLiteral("ご利用有り難うございます。\r\n添付のテキスト類はお読み下さい。"),
                            QString::fromLatin1(kApplicationTitle), MessageButtons::Ok,
                            MessageIcon::None);
    return;
  }
  const TIniFile file(settingsFileName_);
  for (int index = 1; index <= kHotKeyCount; ++index) {
    ReadHotKeyText(file, CaptureSettings, index);
    const QString& text = HotKeyText(CaptureSettings, index);
    if (!text.isEmpty()) HookHotKey1.RegisterShortCut(index, ParseShortCut(text));
  }
  ReadOptions(file, CaptureSettings);
}

void TCaptMain::SaveSettings() {
  TIniFile file(settingsFileName_);
  WriteSettings(file, CaptureSettings);
  file.Save();
}

void TCaptMain::HookHotKey1HotKey(QObject* /*Sender*/, int Index) {
  const TCaptureSettings& settings = CaptureSettings;
  if (settings.ICON) ShowCapturingIcon();
  std::unique_ptr<TBitmap> image;
  switch (Index) {
    case 1:
    case 2:
    case 3: image = GrabImage(services_.screen, Index); break;
    case 4: DelayKey(); break;
    case 5: SequenceKey(); break;
    default: break;
  }
  if (image) {
    SoundCapture();
    const QString base = CaptureFileBase(settings.SavePath, settings.SaveFileName);
    CaptureCount = NextCaptureNumber(CaptureCount, base, [](const QString& name) {
      return QFileInfo::exists(name);
    });
    if (settings.Color >= 0 && settings.Color <= 5) {
      image->SetPixelFormat(static_cast<TPixelFormat>(settings.Color + 1));
    }
    SaveCapture(*image, base);
    if (settings.Print) PrintCapture(*image);
  }
  if (settings.ICON) ShowRunningIcon();
}

void TCaptMain::SaveCapture(const TBitmap& image, const QString& base) {
  const QString number = QString::number(CaptureCount);
  if (CaptureSettings.SaveType == TSaveType::BMP) {
    SaveBitmapToFile(image, base + number + QStringLiteral(".bmp"));
  } else {
    // The JPEG file belongs here.
  }
}

// The steps that the tray icon, the timers, the capture sound and the printout supply.
void TCaptMain::ShowCapturingIcon() {}
void TCaptMain::ShowRunningIcon() {}
void TCaptMain::DelayKey() {}
void TCaptMain::SequenceKey() {}
void TCaptMain::SoundCapture() {}
void TCaptMain::PrintCapture(const TBitmap& /*image*/) {}

}  // namespace temirio
