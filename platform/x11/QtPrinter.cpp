#include "QtPrinter.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace temirio {

namespace {

// Only the setup dialog names a file: a PDF printer with a file name is the file output chosen
// there, where one without is what QPrinter makes while there is no printer.
bool IsFileOutput(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

}  // namespace

QtPrinter::QtPrinter() = default;

QtPrinter::~QtPrinter() { EndDoc(); }

QPrinter& QtPrinter::Device() {
  // The printer's own resolution, so that a pixel is a whole number of the printer's dots.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool QtPrinter::SelectPrinter() {
  QPrinter& printer = Device();
  if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
    return true;
  }
  // The file output stays the current printer. Turned into a queue, it would still write the
  // file, but the setup dialog would then offer that queue, and take it on confirming.
  if (IsFileOutput(printer)) return true;
  // Made while there was no printer, QPrinter writes PDF files; asking for the native format
  // again takes the system's default printer, if there is one now.
  if (QPrinterInfo::defaultPrinter().isNull()) return false;
  printer.setOutputFormat(QPrinter::NativeFormat);
  return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

bool QtPrinter::Printing() const { return painter_.has_value(); }

void QtPrinter::SetLandscape() { Device().setPageOrientation(QPageLayout::Landscape); }

void QtPrinter::SetTitle(const QString& title) { Device().setDocName(title); }

TPrinterCaps QtPrinter::Caps() {
  const QPrinter& printer = Device();
  return {printer.logicalDpiX(), printer.logicalDpiY(), printer.widthMM(), printer.heightMM()};
}

bool QtPrinter::BeginDoc() {
  painter_.emplace();
  // A printer that went away since it was chosen, or a queue the print system refuses.
  if (!painter_->begin(&Device())) {
    painter_.reset();
    return false;
  }
  return true;
}

void QtPrinter::StretchDraw(const TPrintRect& rect, const QImage& image) {
  if (!painter_ || image.isNull()) return;
  // No smoothing: every image pixel becomes a solid block of dots.
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_->drawImage(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                      image);
}

void QtPrinter::EndDoc() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
}

void QtPrinter::ShowSetupDialog(QWidget* owner) {
  // A job still open keeps the settings it started with.
  if (Printing()) return;
  // On the printer every job is printed with, so that a choice made here sticks. Qt's dialog
  // puts a printer picked in its list on the printer at once, so a cancel puts back what was.
  QPrinter& printer = Device();
  const QPrinter::OutputFormat format = printer.outputFormat();
  const QString name = printer.printerName();
  const QString fileName = printer.outputFileName();
  const QPageLayout layout = printer.pageLayout();
  const bool fileOutput = IsFileOutput(printer);
  const auto putBack = [&] {
    printer.setOutputFormat(format);
    if (format == QPrinter::NativeFormat) printer.setPrinterName(name);
    printer.setOutputFileName(fileName);
    printer.setPageLayout(layout);
  };
  QPrintDialog dialog(&printer, owner);
  // The dialog only chooses: its accept button, "印刷" in Qt's own dialog, prints nothing.
  dialog.setWindowTitle(QStringLiteral("プリンタの設定"));
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* accept = buttons->button(QDialogButtonBox::Ok)) accept->setText(QStringLiteral("OK"));
  }
  // Made on a file output, the dialog has just put the default queue on the printer, and would
  // offer that queue; given the file output back, it opens on the file and its name.
  if (fileOutput) putBack();
  if (dialog.exec() == QDialog::Accepted) return;
  putBack();
}

}  // namespace temirio
