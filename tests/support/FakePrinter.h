/*
 * Stands in for a printer by noting each call and keeping what would have been printed. BeginDoc
 * opens a job, StretchDraw holds the picture and its place, and EndDoc joins them with the title
 * and orientation set by then into one entry of `jobs`. Public fields set the answers beforehand.
 */
#pragma once

#include "Printer.h"

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace temirio {

// A printer that records every call and every finished job instead of printing.
class FakePrinter : public IPrinter {
 public:
  struct Job {
    QString title;
    bool landscape;
    TPrintRect rect;
    QImage image;
  };

  bool SelectPrinter() override {
    calls.push_back("SelectPrinter");
    return installed;
  }
  bool Printing() const override { return printing; }
  void SetLandscape() override {
    calls.push_back("SetLandscape");
    landscape = true;
  }
  void SetTitle(const QString& text) override {
    calls.push_back("SetTitle");
    title = text;
  }
  TPrinterCaps Caps() override {
    calls.push_back("Caps");
    return caps;
  }
  bool BeginDoc() override {
    calls.push_back("BeginDoc");
    // A refused start is still in `calls`, but leaves `printing` as it was.
    if (!startsJobs) return false;
    printing = true;
    return true;
  }
  void StretchDraw(const TPrintRect& rect, const QImage& image) override {
    calls.push_back("StretchDraw");
    drawn = {rect, image};
    // Lets a test run a nested capture while the job is open.
    if (whileDrawing) whileDrawing();
  }
  void EndDoc() override {
    calls.push_back("EndDoc");
    printing = false;
    jobs.push_back({title, landscape, drawn.rect, drawn.image});
  }
  void ShowSetupDialog(QWidget* owner) override {
    calls.push_back("ShowSetupDialog");
    setupOwners.push_back(owner);
  }

  bool installed = true;
  bool startsJobs = true;
  bool printing = false;
  TPrinterCaps caps{600, 600, 280, 190};
  std::function<void()> whileDrawing;

  bool landscape = false;
  QString title;
  // Holds pointers to string literals, so compare the entries as text, not by address.
  std::vector<const char*> calls;
  std::vector<Job> jobs;
  std::vector<QWidget*> setupOwners;

 private:
  // Only the latest StretchDraw is kept: a second one before EndDoc replaces the first.
  struct {
    TPrintRect rect;
    QImage image;
  } drawn;
};

}  // namespace temirio
