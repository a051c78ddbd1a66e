// Password provider on Linux.
#include "platform/linux/LinuxPasswordProvider.h"

#include "common/RuntimeError.h"

namespace nimbolo {

void LinuxPasswordProvider::ChangePassword(std::int32_t) { Raise(ErrorNumber::DllFunctionNotFound); }

} // namespace nimbolo
