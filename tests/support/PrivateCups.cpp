#include "PrivateCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace temirio {

namespace {

bool WriteText(const QString& fileName, const QString& text) {
  QFile file(fileName);
  // Compares bytes, not characters, as a name outside ASCII takes more bytes in UTF-8; a short
  // write counts as a failure.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups() {
  if (cupsd_.state() == QProcess::NotRunning) return;
  cupsSetServer(nullptr);
  cupsd_.terminate();
  if (!cupsd_.waitForFinished(10000)) {
    cupsd_.kill();
    cupsd_.waitForFinished(5000);
  }
}

// The configuration's Listen line, CUPS_SERVER in Run and the address in CompletedJobs all take
// the socket from here, so they cannot drift apart.
QString PrivateCups::Server() const { return Path(QStringLiteral("cups.sock")); }

QString PrivateCups::Start() {
  if (!folder_.isValid()) return QStringLiteral("no temporary folder");
  // The filters run as the scheduler's user lp: they must reach the folder, and write into its
  // temporary folder.
  const QByteArray top = QFile::encodeName(folder_.path());
  const QByteArray temp = QFile::encodeName(Path(QStringLiteral("tmp")));
  const group* lp = getgrnam("lp");
  QDir dir(folder_.path());
  for (const char* sub : {"etc", "tmp", "spool", "cache", "state"}) dir.mkpath(sub);
  if (chmod(top.constData(), 0755) != 0 || lp == nullptr ||
      chown(temp.constData(), 0, lp->gr_gid) != 0 || chmod(temp.constData(), 01770) != 0) {
    return QStringLiteral("cannot prepare the scheduler's folders");
  }
  const QString files = QStringLiteral(
                            "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                            "CacheDir %1/cache\nStateDir %1/state\nServerBin /usr/lib/cups\n"
                            "SystemGroup root\nAccessLog %1/access_log\nErrorLog %1/error_log\n"
                            "PageLog %1/page_log\n")
                            .arg(folder_.path());
  // Everyone on the socket may do anything: the socket is in a folder of this test only. A
  // finished job's attributes are let go of at once and read back from its file when asked for:
  // the file is written at once, and job names are not kept from requests the scheduler does not
  // take for the owner's, or a busy machine sees the test's job without its name.
  const QString config = QStringLiteral(
                             "Listen %1\nLogLevel debug\nBrowsing Off\nWebInterface No\n"
                             "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDirtyCleanInterval 0\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                             "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(Server());
  if (!WriteText(Path(QStringLiteral("etc/cups-files.conf")), files) ||
      !WriteText(Path(QStringLiteral("etc/cupsd.conf")), config)) {
    return QStringLiteral("cannot write the scheduler's configuration");
  }
  cupsd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
               {QStringLiteral("-f"), QStringLiteral("-c"), Path(QStringLiteral("etc/cupsd.conf")),
                QStringLiteral("-s"), Path(QStringLiteral("etc/cups-files.conf"))});
  if (!cupsd_.waitForStarted(10000)) return QStringLiteral("cupsd did not start");
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 30000) {
    if (cupsd_.state() == QProcess::NotRunning) return QStringLiteral("cupsd ended: ") + ErrorLog();
    if (Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).isEmpty()) {
      // libcups keeps the server it first reached: a second scheduler in the same process
      // would otherwise never be asked.
      qputenv("CUPS_SERVER", QFile::encodeName(Server()));
      cupsSetServer(QFile::encodeName(Server()).constData());
      return {};
    }
    QThread::msleep(100);
  }
  return QStringLiteral("cupsd does not answer");
}

// The output of a tool that succeeds is dropped; it comes back only as part of a failure.
QString PrivateCups::Run(const QString& program, const QStringList& arguments) const {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("CUPS_SERVER"), Server());
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return program + QStringLiteral(" did not finish");
  }
  const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return program + QStringLiteral(" failed: ") + output +
           QString::fromLocal8Bit(process.readAllStandardError());
  }
  // lpstat -r says "scheduler is not running" with status 0.
  if (output.contains(QStringLiteral("not running"))) return output;
  return {};
}

QString PrivateCups::AddPdfQueue(const QString& name) {
  // -E has to come after -p: there it enables the queue and lets it accept jobs, while before it
  // the option asks for encryption.
  const QString added = Run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("cups-pdf:/"), QStringLiteral("-m"),
                             QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")});
  if (!added.isEmpty()) return added;
  // Makes the queue the default, for programs that name no printer.
  return Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

std::vector<PrivateCups::Job> PrivateCups::CompletedJobs(const QString& queue) const {
  return Jobs(queue, QStringLiteral("completed"));
}

std::vector<PrivateCups::Job> PrivateCups::AllJobs(const QString& queue) const {
  return Jobs(queue, QStringLiteral("all"));
}

std::vector<PrivateCups::Job> PrivateCups::Jobs(const QString& queue, const QString& which) const {
  const QString request = Path(QStringLiteral("get-jobs.test"));
  WriteText(request, QStringLiteral(
                         "{\n  OPERATION Get-Jobs\n  GROUP operation-attributes-tag\n"
                         "  ATTR charset attributes-charset utf-8\n"
                         "  ATTR naturalLanguage attributes-natural-language en\n"
                         "  ATTR uri printer-uri $uri\n"
                         "  ATTR name requesting-user-name $user\n"
                         "  ATTR keyword which-jobs %1\n"
                         "  ATTR keyword requested-attributes job-id,job-name,job-state\n"
                         "  STATUS successful-ok\n}\n")
                         .arg(which));
  // ipptool reaches a local socket through a host name that is the socket's path, encoded.
  const QString uri = QStringLiteral("ipp://") +
                      QString::fromLatin1(QUrl::toPercentEncoding(Server())) +
                      QStringLiteral("/printers/") + queue;
  const passwd* user = getpwuid(geteuid());
  QProcess process;
  const QString userName = QString::fromLocal8Bit(user ? user->pw_name : "root");
  process.start(QStringLiteral("ipptool"), {QStringLiteral("-tv"), QStringLiteral("-d"),
                                            QStringLiteral("user=") + userName, uri, request});
  process.waitForFinished(60000);
  std::vector<Job> jobs;
  Job job;
  const auto lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    const QString value = line.section(QStringLiteral(" = "), 1);
    if (line.startsWith(QStringLiteral("job-id "))) job.id = value.toInt();
    if (line.startsWith(QStringLiteral("job-name "))) job.name = value;
    if (line.startsWith(QStringLiteral("job-state "))) job.state = value;
    if (line == QStringLiteral("-- separator --")) {
      if (job.id != 0) jobs.push_back(job);
      job = {};
    }
  }
  if (job.id != 0) jobs.push_back(job);
  return jobs;
}

// Completed jobs in IPP include cancelled and aborted ones, so look at the state of the job
// returned. Gives nullopt once the time is up.
std::optional<PrivateCups::Job> PrivateCups::WaitForJob(const QString& queue, const QString& name,
                                                        int seconds) const {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000) {
    for (const Job& job : CompletedJobs(queue)) {
      // The page log is asked only for a job listed without a name, and that job is returned with
      // its name still empty.
      if (job.name == name || (job.name.isEmpty() && PageLogNames(queue, job.id, name))) {
        return job;
      }
    }
    QThread::msleep(200);
  }
  return std::nullopt;
}

// The scheduler may let go of a finished job's attributes and list it without its name; the page
// log's line for the job ("<queue> <user> <id> [<time>] total <pages> - <host> <name> ...") still
// names it.
bool PrivateCups::PageLogNames(const QString& queue, int jobId, const QString& name) const {
  QFile file(Path(QStringLiteral("page_log")));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The space at the end keeps queue "pdf" from matching lines of "pdf2".
  const QString prefix = QStringLiteral("%1 ").arg(queue);
  const QString id = QString::number(jobId);
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    // Field 2, counted from 0, is the job id: "pdf ann 7 [...]" gives "7". It is compared whole,
    // so 7 does not match 17.
    if (line.startsWith(prefix) && line.section(u' ', 2, 2) == id &&
        line.contains(QLatin1Char(' ') + name + QLatin1Char(' '))) {
      return true;
    }
  }
  return false;
}

QString PrivateCups::SpoolFile(int jobId) const {
  // Pads the id to five digits: job 7 gives spool/d00007-001, the job's first document.
  // PreserveJobFiles in the configuration keeps it after printing.
  return Path(QStringLiteral("spool/d%1-001").arg(jobId, 5, 10, QLatin1Char('0')));
}

QString PrivateCups::ErrorLog() const {
  QFile file(Path(QStringLiteral("error_log")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Only the last 20000 bytes, as the debug level makes the log long and the end tells why cupsd
  // stopped.
  return QString::fromLocal8Bit(file.readAll().right(20000));
}

}  // namespace temirio
