#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace temirio {

// One request to sway over its IPC socket, on a connection made for it: the reply's payload.
// Throws temirio::Exception when sway cannot be reached or does not answer in time: `failure`
// (what could not be done) with the cause after it.
QByteArray SwayRequest(const QString& failure, const QString& socketPath, std::uint32_t type,
                       const QByteArray& payload = {});

}  // namespace temirio
