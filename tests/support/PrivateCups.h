#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace temirio {

// A CUPS scheduler of the test's own: its configuration, spool and logs in a temporary folder,
// reached through its own local socket, so that neither the system's printers nor another test's
// are touched. Needs root, as cupsd does. Stops what it started when it goes.
class PrivateCups {
 public:
  struct Job {
    int id = 0;
    QString name;
    QString state;  // completed, canceled, aborted...
  };

  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts cupsd and waits until it answers, then points this process's print system (Qt's
  // included) and the tools it starts at it; the reason on failure, empty on success.
  QString Start();
  // The value of CUPS_SERVER that reaches this scheduler.
  QString Server() const;
  // Adds a queue on the cups-pdf driver and makes it the default; the reason on failure.
  QString AddPdfQueue(const QString& name);
  // The finished jobs of the queue, as IPP Get-Jobs reports them.
  std::vector<Job> CompletedJobs(const QString& queue) const;
  // Every job the queue was given, finished or not.
  std::vector<Job> AllJobs(const QString& queue) const;
  // Whether the page log names the job of this queue and id with `name`.
  bool PageLogNames(const QString& queue, int jobId, const QString& name) const;
  // Waits up to `seconds` for a finished job of that name.
  std::optional<Job> WaitForJob(const QString& queue, const QString& name, int seconds) const;
  // The document of a job as it was handed to the scheduler.
  QString SpoolFile(int jobId) const;
  // The scheduler's log, for a failing test to show.
  QString ErrorLog() const;

 private:
  QString Path(const QString& name) const { return folder_.filePath(name); }
  QString Run(const QString& program, const QStringList& arguments) const;
  // The jobs of the queue that IPP's which-jobs keyword selects.
  std::vector<Job> Jobs(const QString& queue, const QString& which) const;

  QTemporaryDir folder_;
  QProcess cupsd_;
};

}  // namespace temirio
