#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace temirio {

// One request to sway over its IPC socket, on a connection made for it: the reply's payload.
// Throws temirio::Exception when sway cannot be reached or does not answer in time: `failure`
// (what could not be done) with the cause after it.
QByteArray SwayRequest(const QString& failure, const QString& socketPath, std::uint32_t type,
                       const QByteArray& payload = {});

// A connection of its own on which sway sends the events of `subscription` (a JSON list of event
// names); each is handed on from the event loop. When sway ends, the events end quietly. Throws
// temirio::Exception, `failure` with the cause after it, when sway cannot be reached or refuses.
class SwayEvents : public QObject {
 public:
  using THandler = std::function<void(std::uint32_t type, const QByteArray& payload)>;
  SwayEvents(const QString& failure, const QString& socketPath, const QByteArray& subscription,
             THandler onEvent);
  ~SwayEvents() override;
  SwayEvents(const SwayEvents&) = delete;
  SwayEvents& operator=(const SwayEvents&) = delete;

 private:
  void Read();
  void Close();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QByteArray received_;
  THandler onEvent_;
};

}  // namespace temirio
