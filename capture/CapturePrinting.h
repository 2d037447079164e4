#pragma once

#include <QImage>
#include <QString>

namespace temirio {

class IPrinter;
class TBitmap;

// The job name of a capture's printout: "Temirio(" + file name stem + number + ")".
QString PrintJobTitle(const QString& saveFileName, int captureCount);

// The bitmap as an image the printer can draw, in its own depth and colour table (a 4-bit
// image, which Qt has no format for, becomes a 32-bit one of the same colours). A null image
// when Qt cannot make one that large.
QImage PrintableImage(const TBitmap& bitmap);

// Prints the image on one landscape page of the current printer under the given title, enlarged
// by a whole factor at the top-left corner of the printable area. Throws when there is no
// printer, when a job of this printer is still open, when the image to print cannot be made,
// or when the job cannot start.
void PrintBitmap(IPrinter& printer, const TBitmap& bitmap, const QString& title);

}  // namespace temirio
