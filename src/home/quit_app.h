#pragma once
// Ends the application process at once with exit code 0. The preferences
// are on disk before it ends: every setter of the store writes through, and
// the store's pending cache writes are waited for (bounded), so nothing that
// was saved is lost.
namespace vexo {

class StorageService;

[[noreturn]] void quitApp();
// The same over a given store (tests); null: no store to wait for.
[[noreturn]] void quitApp(StorageService* storage);

} // namespace vexo
