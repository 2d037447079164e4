#pragma once

#include "Printer.h"

#include <QPainter>
#include <memory>
#include <optional>

class QPrinter;

namespace temirio {

// The print system's printers (CUPS) as Qt's QPrinter reaches them.
class QtPrinter : public IPrinter {
 public:
  QtPrinter();
  ~QtPrinter() override;

  // The one QPrinter, made at its first use; the printer-setup dialog works on it too.
  QPrinter& Device();

  bool SelectPrinter() override;
  bool Printing() const override;
  void SetLandscape() override;
  void SetTitle(const QString& title) override;
  TPrinterCaps Caps() override;
  bool BeginDoc() override;
  void StretchDraw(const TPrintRect& rect, const QImage& image) override;
  void EndDoc() override;
  void ShowSetupDialog(QWidget* owner) override;

 private:
  std::unique_ptr<QPrinter> printer_;
  // Open from BeginDoc to EndDoc: the job in progress.
  std::optional<QPainter> painter_;
};

}  // namespace temirio
