// The desktop's helper programs (xdg-open, xdg-email), started and watched without waiting.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sysfiles {

// Starts Program (found on PATH) with Args, never through a shell, and returns at once: a helper
// may run as long as the program it starts. When it ends with a failure (an exit status other than
// 0, as "no method available" gives when nothing handles the address), Failed runs on the main
// thread. False, and Failed is not called, when the helper cannot be started at all.
bool StartDesktopHelper(const std::string& program, const std::vector<std::string>& args,
                        std::function<void()> failed);
// Whether Program is on PATH.
bool HasDesktopHelper(const std::string& program);

}  // namespace sysfiles
