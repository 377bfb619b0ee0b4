#pragma once
// Start-up of the attribute module: enters every attribute kind into the registry under its
// record-jar field names. Runs once, before any file is read; safe to call again.

namespace attr {

void RegisterKinds();

}  // namespace attr
