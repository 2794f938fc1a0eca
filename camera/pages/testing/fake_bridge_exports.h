#pragma once

#include "camera/pages/testing/fake_bridge.h"
#include "platform/win32/modules.h"

namespace pages::testing {

// The bridge's exports, in their shapes, over one fake camera, for a fake
// module of the platform's loader (win32::FakeModule).
win32::Modules::Exports FakeBridgeExports();
// The camera behind them; ResetExportedCamera starts a fresh one.
FakeBridge &ExportedCamera();
void ResetExportedCamera();

} // namespace pages::testing
