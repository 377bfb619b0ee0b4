#include "cmd/handlers/restart.h"

#include <signal.h>
#include <unistd.h>

#include "cmd/state.h"
#include "config/config.h"
#include "message/buffer.h"

namespace cmd::handlers {

void restart::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (!config::Debug.AllowRestart) {
    message::SendBad(out,
                     "#RESTART command is not available. Server not running with configuration "
                     "option Debug.AllowRestart=true");
    return;
  }
  // The server's restart thread takes the signal, as it takes an operator's kill -HUP.
  ::kill(::getpid(), SIGHUP);
  message::SendInfo(out, "Restart requested.");
  s.ok = true;
}

}  // namespace cmd::handlers
