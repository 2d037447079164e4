/*
 * Stores the message as UTF-8, the encoding Message() decodes from.
 */
#include "Exception.h"

namespace temirio {

Exception::Exception(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace temirio
