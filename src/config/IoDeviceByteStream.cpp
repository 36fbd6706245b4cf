/*
 * Reads from the caller's device; with no device, every read gives 0 bytes.
 */
#include "config/IoDeviceByteStream.h"

namespace vespin {

qint64 IoDeviceByteStream::read(char* buffer, qint64 maxBytes) {
    if (device_ == nullptr) {
        return 0;
    }
    return device_->read(buffer, maxBytes);
}

}  // namespace vespin
