#pragma once

#include <QString>

class QImage;
class QWidget;

namespace temirio {

// What a printout needs to know of the current printer's page.
struct TPrinterCaps {
  int dpiX = 0;      // printer dots per inch, horizontally
  int dpiY = 0;      // and vertically
  int mmWidth = 0;   // width of the printable area in millimetres
  int mmHeight = 0;  // and its height
  friend bool operator==(const TPrinterCaps&, const TPrinterCaps&) = default;
};

// A rectangle on the page in printer dots, origin at the top-left corner of the printable area.
struct TPrintRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const TPrintRect&, const TPrintRect&) = default;
};

// The process's one printer: the current printer (the system's default until the user picks
// another one, or a file to print into) and the job in progress on it. Made at its first use, it
// keeps that choice and its page settings until the program ends.
class IPrinter {
 public:
  virtual ~IPrinter() = default;
  // Makes sure there is a current printer, taking the system's default one when none has been
  // chosen yet; false when no printer is installed or none is the default.
  virtual bool SelectPrinter() = 0;
  // True from BeginDoc to EndDoc: one job at a time.
  virtual bool Printing() const = 0;
  virtual void SetLandscape() = 0;
  // The job's name as the print system shows it.
  virtual void SetTitle(const QString& title) = 0;
  // The page as the current settings (orientation included) make it.
  virtual TPrinterCaps Caps() = 0;
  // Starts a job of the current title and its first page; false when the job cannot start.
  virtual bool BeginDoc() = 0;
  // Draws the image into the rectangle, each image pixel a solid block (no smoothing).
  virtual void StretchDraw(const TPrintRect& rect, const QImage& image) = 0;
  // Ends the page and the job.
  virtual void EndDoc() = 0;
  // The print system's printer dialog, owned by `owner`, opened on the current choice: the
  // printer or file and the page settings chosen there are what every later job uses.
  virtual void ShowSetupDialog(QWidget* owner) = 0;
};

}  // namespace temirio
