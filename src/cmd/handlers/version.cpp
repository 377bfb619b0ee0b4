/*
 * Reports the release and the compiler, both fixed when the program is built.
 */
#include "cmd/handlers/version.h"

#include <string>
#include <string_view>

#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {
namespace {

// The toolchain, from the compiler's own macros.
#if defined(__clang__)
constexpr std::string_view toolchain = "clang";
// Clang defines __GNUC__ as well, so its own macro is tested first; the other way round a Clang
// build would call itself gcc.
constexpr int release[] = {__clang_major__, __clang_minor__, __clang_patchlevel__};
#elif defined(__GNUC__)
constexpr std::string_view toolchain = "gcc";
constexpr int release[] = {__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__};
#else
constexpr std::string_view toolchain = "unknown";
// Three zeros keep releaseText valid here too: it reads three elements and gives 0.0.0.
constexpr int release[] = {0, 0, 0};
#endif

std::string releaseText() {
  return std::to_string(release[0]) + "." + std::to_string(release[1]) + "." +
         std::to_string(release[2]);
}

}  // namespace

void version::process(state& s) {
  message::SendInfo(s.msg.Actor.get(), "Version ", commit, ", built with ", toolchain, " version ",
                    releaseText());
  s.ok = true;
}

}  // namespace cmd::handlers
